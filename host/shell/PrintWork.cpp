/*
 * Turns print and picture requests from programs into PDF files and images. The two parsers turn
 * ExecWork's arrays into requests. Queue collects print requests and schedules one deferred Flush,
 * which groups consecutive requests and renders each group as one PDF, then opens it for preview
 * or sends it to print. Impl does the server work shared by printing and pictures: it opens the
 * program's connection and reads the table and key fields from its settings, then finds the
 * voucher layout, reads each document by its keys and fetches the company name. The alive_ token
 * keeps a scheduled Flush from running after the object is gone.
 */
#include "host/shell/PrintWork.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "host/print/VoucherLayout.h"
#include "host/print/VoucherRender.h"
#include "host/shell/ArrayItems.h"
#include "host/shell/HostTexts.h"
#include "host/shell/ShellServices.h"
#include "host/shell/WorkCenter.h"
#include "platform/core/Automation.h"
#include "platform/core/Paths.h"
#include "platform/core/TextSplit.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"

namespace host {

using platform::AnsiString;
using platform::Variant;
using detail::ElementOr;
using detail::Elements;

namespace {

// A text between apostrophes for the server's query, apostrophes doubled.
std::string Quoted(const std::string& text) {
  // For example, O'Neil becomes 'O''Neil'.
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// A print identifier names a program: letters, digits and "_" only, so
// that it can stand in the format query.
bool IsProgramCode(const std::string& code) {
  // One to 20 characters; an empty or longer code is refused.
  if (code.empty() || code.size() > 20) return false;
  for (unsigned char ch : code)
    if (!(std::isalnum(ch) || ch == '_')) return false;
  return true;
}

// The variant as text, then as UTF-8 for the renderer.
std::string Utf8(const Variant& value) { return platform::VarToStr(value).ToUtf8(); }

// The program's connection and what the printing needs of its settings.
struct TProgramSource {
  // Owned by the source, so each opened program source keeps its own connection for its lifetime.
  std::unique_ptr<platform::TSocketConnection> connection;
  std::string table;
  // Listed in the order the settings give them; a request's keys are matched to them by position.
  std::vector<std::string> keyFields;
};

struct TFormat {
  std::string caption;
  std::string layout;
};

}  // namespace

// The parameter array is [preview, keys array, format caption]. The request is reset only after
// the keys element has proved to be an array.
bool ParsePrintRequest(const AnsiString& program, const Variant& parameter, TPrintRequest& request) {
  const Variant& p = parameter.Deref();
  if (!platform::VarIsArray(p)) return false;
  const Variant keys = ElementOr(p, 1);
  if (!platform::VarIsArray(keys)) return false;
  request = TPrintRequest{};
  request.Program = platform::Trim(program);
  const Variant preview = ElementOr(p, 0);
  // An Empty or Null preview means print.
  request.Preview = !platform::VarIsEmptyOrNull(preview) && preview.AsBool();
  for (const Variant& key : Elements(keys)) request.Keys.push_back(platform::VarToStr(key));
  const Variant format = ElementOr(p, 2);
  if (!platform::VarIsEmptyOrNull(format)) request.Format = platform::Trim(platform::VarToStr(format));
  // At least one key and a program code are required.
  return !request.Keys.empty() && !request.Program.IsEmpty();
}

// The parameter array is [keys array, kind, base path, dpi, format caption]. Kind 1 makes JPEG and
// kind 2 makes GIF; any other kind, or none, is refused.
bool ParsePictureRequest(const AnsiString& program, const Variant& parameter, TPictureRequest& request) {
  const Variant& p = parameter.Deref();
  if (!platform::VarIsArray(p)) return false;
  const Variant keys = ElementOr(p, 0);
  if (!platform::VarIsArray(keys)) return false;
  request = TPictureRequest{};
  request.Program = platform::Trim(program);
  for (const Variant& key : Elements(keys)) request.Keys.push_back(platform::VarToStr(key));
  const Variant kind = ElementOr(p, 1);
  if (platform::VarIsEmptyOrNull(kind)) return false;
  const int code = kind.AsInteger();
  if (code != 1 && code != 2) return false;
  request.Jpeg = code == 1;
  request.BasePath = platform::VarToStr(ElementOr(p, 2));
  const Variant dpi = ElementOr(p, 3);
  // A missing dpi keeps the value of the freshly reset request, which Pictures checks against the
  // range 10 to 300.
  if (!platform::VarIsEmptyOrNull(dpi)) request.Dpi = dpi.AsInteger();
  const Variant format = ElementOr(p, 4);
  if (!platform::VarIsEmptyOrNull(format)) request.Format = platform::Trim(platform::VarToStr(format));
  return !request.Keys.empty() && !request.Program.IsEmpty() && !request.BasePath.IsEmpty();
}

struct TPrintWork::Impl {
  TWorkCenter& center;
  std::string folder;
  std::vector<TPrintRequest> queued;
  // True while a Flush is scheduled and has not yet started, so Queue schedules at most one at a
  // time.
  bool flushPending = false;
  // Counts the PDFs written by this object, giving file names such as ABC-1.pdf and ABC-2.pdf.
  int files = 0;

  Impl(TWorkCenter& c, std::string f) : center(c), folder(std::move(f)) {}

  TProgramSource Open(const std::string& program) {
    TProgramSource source;
    source.connection = center.Accounts().ProgramConnection(AnsiString(program.c_str()));
    // A null connection means no application server is connected for the program.
    if (!source.connection) throw platform::Exception(HostText("No application server is connected."));
    // The program's settings: "NAME=VALUE" lines.
    const AnsiString settings = platform::VarToStr(platform::OleCall(source.connection->AppServer(), "SvrData"));
    for (const AnsiString& line :
         platform::SplitDelimited(settings, "\n", platform::TEmptyItems::Drop, platform::TItemTrim::Whitespace)) {
      // Pos is 1-based and 0 means there is no "=". So "M11_KEY=TA001, TA002" gives the name
      // M11_KEY and the key fields TA001 and TA002; lines without "=" are skipped.
      const std::size_t eq = line.Pos("=");
      if (eq == 0) continue;
      const AnsiString name = line.SubString(1, eq - 1), value = line.SubString(eq + 1, line.Length());
      if (name == "M11_TABLE") source.table = value.Bytes();
      if (name == "M11_KEY")
        for (const AnsiString& key :
             platform::SplitDelimited(value, ",", platform::TEmptyItems::Drop, platform::TItemTrim::Blanks))
          source.keyFields.push_back(key.Bytes());
    }
    // Both the table and at least one key field are needed to name a document.
    if (source.table.empty() || source.keyFields.empty())
      throw platform::Exception(HostText("The program %s has no documents to print.", {AnsiString(program.c_str())}));
    return source;
  }

  std::vector<TFormat> Formats(TProgramSource& source, const std::string& program) {
    // The upper-cased program code is wrapped in %, so any format whose NT001 contains it matches;
    // rows come sorted by NT002.
    const std::string sql = "select NT001,NT002,NT003 from WARRANT where UPPER(NT001) like " +
                            Quoted("%" + platform::UpperCase(AnsiString(program.c_str())).Bytes() + "%") +
                            " order by NT002";
    Variant rows = platform::OleCall(
        source.connection->AppServer(), "SimpleSql",
        {Variant(AnsiString(sql.c_str())), Variant(AnsiString("NT002,NT003")), Variant(center.Identity().Database)});
    std::vector<TFormat> formats;
    // The first cell of each row is the format's caption, the second its layout text.
    for (const Variant& row : Elements(rows)) formats.push_back({Utf8(ElementOr(row, 0)), Utf8(ElementOr(row, 1))});
    return formats;
  }

  hostprint::PrintDocument Document(TProgramSource& source, const TPrintRequest& request) {
    // Keys pair with key fields by position, so their counts have to agree.
    if (request.Keys.size() != source.keyFields.size())
      throw platform::Exception(HostText("The document to print is not named by its keys."));
    std::string where;
    // Builds, for example, TA.TA001 = 'A' AND TA.TA002 = '001', with each key quoted.
    for (std::size_t i = 0; i < source.keyFields.size(); ++i) {
      if (!where.empty()) where += " AND ";
      where += source.table + "." + source.keyFields[i] + " = " + Quoted(request.Keys[i].Bytes());
    }
    platform::TClientDataSet data(nullptr);
    data.SetRemoteServer(source.connection.get());
    data.SetProviderName("pvdMain");
    // -1 fetches all records in one packet.
    data.SetPacketRecords(-1);
    // The where clause goes to provider pvdMain as the first parameter, followed by an empty
    // second one.
    data.OpenWithParams(platform::VarArrayOf({Variant(AnsiString(where.c_str())), Variant(AnsiString())}));
    if (data.IsEmpty()) {
      AnsiString keys;
      // Keys are joined with "-" for the message, for example A-001.
      for (const AnsiString& key : request.Keys) keys += (keys.IsEmpty() ? "" : "-") + key;
      throw platform::Exception(HostText("The document %s to print was not found.", {keys}));
    }
    hostprint::PrintDocument document;
    for (int i = 0; i < data.FieldCount(); ++i) {
      platform::TField* field = data.Fields(i);
      // A nested dataset field becomes the document's detail rows, one map of field name to text
      // per record; every other field goes into the header.
      if (auto* nested = dynamic_cast<platform::TDataSetField*>(field)) {
        platform::TClientDataSet* rows = nested->NestedDataSet();
        if (!rows || !rows->Active()) continue;
        for (rows->First(); !rows->Eof(); rows->Next()) {
          hostprint::FieldValues values;
          for (int j = 0; j < rows->FieldCount(); ++j)
            values[rows->Fields(j)->FieldName().Bytes()] = rows->Fields(j)->AsString().ToUtf8();
          document.rows.push_back(std::move(values));
        }
        continue;
      }
      document.header[field->FieldName().Bytes()] = field->AsString().ToUtf8();
    }
    return document;
  }

  std::string CompanyName(TProgramSource& source) {
    const AnsiString company = center.Identity().CompanyID;
    // A failed query, or an empty name, falls back to the company code.
    try {
      Variant rows = platform::OleCall(
          source.connection->AppServer(), "SimpleSql",
          {Variant(AnsiString(("select MB002 from KVTMB where MB001 = " + Quoted(company.Bytes())).c_str())),
           Variant(AnsiString("MB002")), Variant(center.Identity().Database)});
      const std::string name = Utf8(ElementOr(ElementOr(rows, 0), 0));
      if (!name.empty()) return name;
    } catch (const std::exception&) {
      // The code stands for the name.
    }
    return company.ToUtf8();
  }

  static std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // Local time as YYYY/MM/DD HH:MM; localtime_r is the reentrant POSIX form.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return text;
  }

  // The layout of the format named caption (the program's first when
  // there is none of that caption).
  hostprint::VoucherLayout Layout(TProgramSource& source, const std::string& program, const AnsiString& caption,
                                  const AnsiString& shownProgram) {
    const std::vector<TFormat> formats = Formats(source, program);
    const TFormat* format = nullptr;
    // The loop does not stop at a match, so when two formats share a caption, the later one in
    // NT002 order wins.
    for (const TFormat& f : formats)
      if (f.caption == caption.ToUtf8()) format = &f;
    // An empty or unknown caption falls back to the first format in NT002 order.
    if (!format && !formats.empty()) format = &formats.front();
    if (!format) throw platform::Exception(HostText("The program %s has no voucher format.", {shownProgram}));
    hostprint::LayoutParseResult layout = hostprint::ParseVoucherLayout(format->layout);
    // A layout that does not parse is reported with its caption, line and reason.
    if (!layout.ok)
      throw platform::Exception(
          HostText("The voucher format %s cannot be used: line %s: %s",
                   {AnsiString::FromUtf8(format->caption), AnsiString(std::to_string(layout.line).c_str()),
                    AnsiString::FromUtf8(layout.error)}));
    return std::move(layout.layout);
  }

  // One PDF of the requests (one program, format and preview flag).
  std::string Print(const std::vector<TPrintRequest>& requests) {
    // requests is not empty here, because Flush gives each group at least one request, and all of
    // them share program, format and preview.
    const TPrintRequest& first = requests.front();
    const std::string program = platform::UpperCase(first.Program).Bytes();
    // The code goes into the format query and the file name, so it has to be a plain program code.
    if (!IsProgramCode(program))
      throw platform::Exception(HostText("The program %s has no documents to print.", {first.Program}));
    TProgramSource source = Open(program);
    const hostprint::VoucherLayout layout = Layout(source, program, first.Format, first.Program);
    std::vector<hostprint::PrintDocument> documents;
    for (const TPrintRequest& request : requests) documents.push_back(Document(source, request));
    const hostprint::PrintContext context{CompanyName(source), Now()};

    std::error_code ec;
    // A failure to create the folder is not checked here; RenderPdf's error is the one reported.
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + program + "-" + std::to_string(++files) + ".pdf";
    std::string error;
    if (!hostprint::RenderPdf(layout, documents, context, path, error))
      throw platform::Exception(AnsiString::FromUtf8(error));
    return path;
  }
};

TPrintWork::TPrintWork(TWorkCenter& center, std::string outputFolder)
    : impl_(std::make_unique<Impl>(center, std::move(outputFolder))), alive_(std::make_shared<int>(0)) {}

TPrintWork::~TPrintWork() = default;

const std::string& TPrintWork::Folder() const { return impl_->folder; }

void TPrintWork::Queue(TPrintRequest request) {
  impl_->queued.push_back(std::move(request));
  if (impl_->flushPending) return;
  impl_->flushPending = true;
  // Later requests only join the queue until the scheduled call runs, so requests queued in one go
  // end up in one Flush.
  platform::Application().QueueCall([alive = std::weak_ptr<int>(alive_), self = this] {
    // After destruction the token is gone, lock fails and Flush is skipped.
    if (alive.lock()) self->Flush();
  });
}

std::vector<std::string> TPrintWork::Pictures(const TPictureRequest& request, const AnsiString& pictureFolder,
                                              std::string& error) {
  namespace fs = std::filesystem;
  try {
    const std::string program = platform::UpperCase(request.Program).Bytes();
    if (!IsProgramCode(program))
      throw platform::Exception(HostText("The program %s has no documents to print.", {request.Program}));
    // The pictures go where the programs keep them (below the folder, in
    // a folder of the company) and nowhere else.
    std::error_code ec;
    // Both paths are normalised, resolving ".." and any links that exist, before they are compared
    // component by component.
    const fs::path folder = fs::weakly_canonical(fs::path(platform::OsPathLiteral(pictureFolder)), ec);
    const fs::path base = fs::weakly_canonical(fs::path(platform::OsPathLiteral(request.BasePath)), ec);
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), base.begin(), base.end());
    // base has to lie strictly below the folder. With folder /x/c_temp, /x/c_temp/ACME/v1 passes,
    // while /x/c_temp itself or /x/other is refused; an empty folder is refused too.
    if (pictureFolder.IsEmpty() || ec || end != folder.end() || std::distance(rest, base.end()) < 1)
      throw platform::Exception(HostText("Voucher pictures are made only in the folder %s.", {pictureFolder}));
    if (request.Dpi < 10 || request.Dpi > 300)
      throw platform::Exception(HostText("Voucher pictures are made at 10 to 300 dpi."));
    TProgramSource source = impl_->Open(program);
    const hostprint::VoucherLayout layout = impl_->Layout(source, program, request.Format, request.Program);
    TPrintRequest document;
    document.Program = request.Program;
    document.Keys = request.Keys;
    // One document per call: the picture request's keys make a single print request.
    const std::vector<hostprint::PrintDocument> documents{impl_->Document(source, document)};
    const hostprint::PrintContext context{impl_->CompanyName(source), Impl::Now()};
    std::vector<std::string> files =
        hostprint::RenderImages(layout, documents, context, base.string(), request.Dpi,
                                request.Jpeg ? hostprint::ImageFormat::Jpeg : hostprint::ImageFormat::Gif, error);
    return files;
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

std::vector<std::string> TPrintWork::Flush() {
  // Cleared first, so a request queued while printing schedules a new Flush.
  impl_->flushPending = false;
  std::vector<TPrintRequest> queued;
  // The queue is taken over whole; requests queued meanwhile wait for that next Flush.
  queued.swap(impl_->queued);
  // Consecutive requests of one program, format and preview flag make one
  // document.
  std::vector<std::vector<TPrintRequest>> groups;
  for (TPrintRequest& request : queued) {
    // Only neighbours are merged, so programs A, A, B, A give three PDFs.
    if (groups.empty() ||
        std::tie(groups.back().front().Program, groups.back().front().Format, groups.back().front().Preview) !=
            std::tie(request.Program, request.Format, request.Preview))
      groups.emplace_back();
    groups.back().push_back(std::move(request));
  }
  std::vector<std::string> written;
  for (const auto& group : groups) {
    // A failing group shows its message, and the remaining groups still print.
    try {
      const std::string path = impl_->Print(group);
      written.push_back(path);
      // Preview opens the PDF; otherwise it goes straight to printing.
      if (group.front().Preview) ShellOpenDocument(AnsiString::FromUtf8(path));
      else ShellPrintDocument(AnsiString::FromUtf8(path));
    } catch (const std::exception& e) {
      HostMessageDlg(HostText("The document cannot be printed: %s", {AnsiString(e.what())}), platform::mtError,
                     {platform::mbOK});
    }
  }
  // The paths of the PDFs written, in queue order.
  return written;
}

}  // namespace host
