// Renders documents with a voucher format to PDF (print and preview) and to
// page images. Texts are UTF-8 (bytes that are not print as the replacement
// character); the fonts are found through fontconfig. A render may run on
// any thread; the text library keeps a font map per thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/print/VoucherLayout.h"

namespace hostprint {

using FieldValues = std::map<std::string, std::string>;  // field name -> text

// One document: its header values and its detail rows, in order. A field
// the layout names but the document lacks prints empty.
struct PrintDocument {
  FieldValues header;
  std::vector<FieldValues> rows;
};

// What the special values of the labels show.
struct PrintContext {
  std::string companyName;
  std::string printTime;  // as it is to appear
};

// The pages a document takes: one, or more when its rows overflow the
// detail band (the header repeats on each).
int DocumentPageCount(const VoucherLayout& layout, const PrintDocument& document);

// Every document from a new page, into the PDF file `path`. The file is
// written under a temporary name and renamed when complete. False with
// `error` set when there is no document or the file cannot be written (no
// file is left then).
bool RenderPdf(const VoucherLayout& layout, const std::vector<PrintDocument>& documents, const PrintContext& context,
               const std::string& path, std::string& error);

enum class ImageFormat { Png, Jpeg, Gif };
// ".png", ".JPG", ".GIF".
const char* ImageExtension(ImageFormat format);

// Every page as an image file at `dpi`: basePath + "-1" + the extension,
// "-2" ..., in page order. Returns the files written; on failure (no
// document, a dpi outside 10..600, a file that cannot be written) an empty
// list, `error` set and no file left.
std::vector<std::string> RenderImages(const VoucherLayout& layout, const std::vector<PrintDocument>& documents,
                                      const PrintContext& context, const std::string& basePath, int dpi,
                                      ImageFormat format, std::string& error);

// Frees the process-wide font caches of the text libraries (the font map,
// fontconfig's configuration), for the end of a process whose leak check
// should not count them. Call it on the thread that rendered, after the
// last render of the process; nothing is rendered after it.
void ReleaseRenderCaches();

}  // namespace hostprint
