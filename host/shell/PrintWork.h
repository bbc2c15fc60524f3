// The host's print work: the documents a program hands over (the manager's
// ExecWork with work code 6), read from the application server on a
// connection of the logged-in user bound to the print program, laid out
// with one of the program's voucher formats (WARRANT: NT001 holds the
// print identifier, NT002 is the caption, NT003 the layout text) and
// rendered to PDF, which the browser then shows (preview) or prints.
//
// The documents one input of the user prints (a batch print runs the
// program's print once per selected document) become one PDF, a document
// per page, in the order they were handed over: Queue keeps them and asks
// the message loop to Flush once the input is done.
//
// The format is the one the program passes with the document (this
// machine's default of the document), else the program's first by
// caption. A document that is not found, a format that cannot be read
// and a file that cannot be written are told to the user; nothing is
// printed then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"

namespace host {

class TWorkCenter;

// One print the program asked for.
struct TPrintRequest {
  platform::AnsiString Program;  // the print identifier
  bool Preview = false;
  std::vector<platform::AnsiString> Keys;  // the header key values, in key order
  platform::AnsiString Format;             // the caption of the format to use; empty: the first
};

// The request of ExecWork's work array parameter [preview, [key values]
// (, format)]; false when it is not one.
bool ParsePrintRequest(const platform::AnsiString& program, const platform::Variant& parameter, TPrintRequest& request);

// The voucher pictures of one document a program sends for sign-off
// (ExecWork work code 11): the parameter [[key values], 1 JPEG | 2 GIF,
// folder + base name, dpi, format caption].
struct TPictureRequest {
  platform::AnsiString Program;  // the print identifier
  std::vector<platform::AnsiString> Keys;
  bool Jpeg = false;
  platform::AnsiString BasePath;  // the files are BasePath + "-1.GIF", "-2.GIF", ...
  int Dpi = 96;
  platform::AnsiString Format;
};
// False when the parameter is not one.
bool ParsePictureRequest(const platform::AnsiString& program, const platform::Variant& parameter,
                         TPictureRequest& request);

class TPrintWork {
 public:
  // outputFolder: where the PDF files are written (created when missing).
  TPrintWork(TWorkCenter& center, std::string outputFolder);
  ~TPrintWork();
  TPrintWork(const TPrintWork&) = delete;
  TPrintWork& operator=(const TPrintWork&) = delete;

  // Keeps the request for the round's document and makes sure a Flush
  // follows when the current input is done.
  void Queue(TPrintRequest request);
  // Prints what is queued: per program, format and preview flag one PDF,
  // handed to the browser. The files written, in order; errors are told
  // to the user.
  std::vector<std::string> Flush();
  // Renders the pages of one document as pictures, at once. The base path
  // must lie in `pictureFolder` (the programs' folder for them, c_temp of
  // the client installation). The files written, in page order; on any
  // failure none, with the reason in `error` (the program tells the user).
  std::vector<std::string> Pictures(const TPictureRequest& request, const platform::AnsiString& pictureFolder,
                                    std::string& error);
  // The folder of this process's PDF files (and of other files handed to
  // the browser, such as pictures shown at full size).
  const std::string& Folder() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<int> alive_;  // a queued Flush runs only while this lives
};

}  // namespace host
