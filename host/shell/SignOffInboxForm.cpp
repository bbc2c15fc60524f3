/*
 * A form listing the sign-off jobs waiting for the user, with the chosen job's details, decision
 * history and voucher pictures, and buttons to approve or reject it. All data comes from the inbox
 * automation object passed in: Refresh asks it for the pending list and rebuilds the job grid,
 * ShowJob asks for one job's detail and fills the memo, history grid and picture list, and
 * ShowPage decodes and shows one picture. Decide sends the decision with the typed opinion and
 * then refreshes, so the list shows the server's state after each decision. shown_ holds the index
 * of the displayed job or -1; Decide and ShowFullSize do nothing without one.
 */
#include "host/shell/SignOffInboxForm.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "host/print/PictureFiles.h"
#include "host/shell/ArrayItems.h"
#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/ShellServices.h"
#include "platform/component/ClassBuilder.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextSplit.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Dialogs.h"

namespace host {

using detail::Place;
using platform::AnsiString;
using platform::Variant;
using detail::ElementOr;
using detail::Elements;

// Builds the run-time class description once, with TForm as parent, and returns the same instance
// on every call.
const platform::TClassInfo& TSignOffInboxForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TSignOffInboxForm>("TSignOffInboxForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TSignOffInboxForm);

namespace {

// Where the picture stands and how large it may be shown.
constexpr int kPictureLeft = 600, kPictureTop = 40, kPictureWidth = 384, kPictureHeight = 440;

// An element as text; empty for an array.
AnsiString ItemText(const Variant& array, int index) {
  const Variant item = ElementOr(array, index);
  // A nested array yields an empty text instead of a conversion.
  return platform::VarIsArray(item) ? AnsiString() : platform::VarToStr(item);
}

// The document's key values as a person reads them: "A / B / C".
AnsiString ShownKeys(const AnsiString& keys) {
  std::string text = keys.Bytes();
  // Each "||" becomes " / ": "A||B||C" shows as "A / B / C"; the search starts over from the
  // beginning after each replacement.
  for (std::size_t at; (at = text.find("||")) != std::string::npos;) text.replace(at, 2, " / ");
  return AnsiString(text.c_str());
}

// Action codes "0" to "3" get a text; any other code is shown as it came, as in the two helpers
// below.
AnsiString ActionText(const AnsiString& action) {
  if (action == "0") return HostText("Confirm the document");
  if (action == "1") return HostText("Cancel the confirmation");
  if (action == "2") return HostText("Void");
  if (action == "3") return HostText("Restore");
  return action;
}

AnsiString UrgencyText(const AnsiString& urgency) {
  if (urgency == "1") return HostText("Normal");
  if (urgency == "2") return HostText("Urgent");
  return urgency;
}

AnsiString DecisionText(const AnsiString& decision) {
  if (decision == "A") return HostText("Approved");
  if (decision == "R") return HostText("Rejected");
  return decision;
}

// The picture scaled down (never up) to fit the box, each pixel the mean
// of the pixels it stands for.
platform::TBitmap Fitted(const hostprint::Picture& picture, int boxWidth, int boxHeight) {
  // The smallest of 1 and the two box ratios: a 1000×500 picture in the 384×440 box gives min(1,
  // 0.384, 0.88) = 0.384, so 384×192; a smaller picture keeps scale 1.
  const double scale = std::min({1.0, static_cast<double>(boxWidth) / picture.width,
                                 static_cast<double>(boxHeight) / picture.height});
  const int width = std::max(1, static_cast<int>(picture.width * scale));
  const int height = std::max(1, static_cast<int>(picture.height * scale));
  platform::TBitmap bitmap(width, height, platform::clWhite);
  for (int y = 0; y < height; ++y) {
    // Each target row covers source rows y0 up to but not including y1, never fewer than one, so n
    // is never 0; in the example target column 0 covers source columns 0 and 1, since 1000/384
    // truncates to 2.
    const int y0 = y * picture.height / height, y1 = std::max(y0 + 1, (y + 1) * picture.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * picture.width / width, x1 = std::max(x0 + 1, (x + 1) * picture.width / width);
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          // Source pixels are read with red in bits 16 to 23 and blue in the low byte.
          const std::uint32_t p = picture.pixels[static_cast<std::size_t>(sy) * picture.width + sx];
          r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF, ++n;
        }
      // TColor is 0x00BBGGRR.
      bitmap.SetPixel(x, y, static_cast<platform::TColor>(((b / n) << 16) | ((g / n) << 8) | (r / n)));
    }
  }
  return bitmap;
}

void Fill(platform::TStringGrid* grid, const std::vector<AnsiString>& titles, const std::vector<std::vector<AnsiString>>& rows) {
  grid->SetColCount(static_cast<int>(titles.size()));
  // At least two rows, so the fixed title row always has a row below it, blank when there are no
  // rows.
  grid->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
  grid->SetFixedRows(1);
  for (int c = 0; c < static_cast<int>(titles.size()); ++c) grid->SetCells(c, 0, titles[c]);
  // Every body cell is written, blanking those a short row or an empty list leaves without text,
  // so nothing from an earlier fill remains.
  for (int r = 0; r + 1 < grid->RowCount(); ++r)
    for (int c = 0; c < static_cast<int>(titles.size()); ++c)
      grid->SetCells(c, r + 1, r < static_cast<int>(rows.size()) && c < static_cast<int>(rows[r].size()) ? rows[r][c] : AnsiString());
  detail::FitColumnWidths(grid);
}

}  // namespace

// Items are split on ";" with empty ones dropped; each becomes a label and a value, the type
// letter between them being skipped.
std::vector<TFormInfoLine> ParseFormInfo(const AnsiString& text) {
  std::vector<TFormInfoLine> lines;
  for (const AnsiString& item : platform::SplitDelimited(text, ";", platform::TEmptyItems::Drop, platform::TItemTrim::None)) {
    // label "," type letter "," value; the value may hold commas itself.
    const std::size_t first = item.Pos(",");
    // An item without a comma becomes a label with an empty value.
    if (first == 0) {
      lines.push_back({item, AnsiString()});
      continue;
    }
    const AnsiString rest = item.Mid(first + 1);
    const std::size_t second = rest.Pos(",");
    // Only the first two commas separate: "Total,N,1,200" gives label "Total" and value "1,200";
    // with one comma, "A,B" gives value "B".
    lines.push_back({item.SubString(1, first - 1), second == 0 ? rest : rest.Mid(second + 1)});
  }
  return lines;
}

AnsiString ShownStamp(const AnsiString& stamp) {
  // Only the digits count; exactly 14 are read as year (4 digits), then month, day, hour, minute
  // and second (2 each); any other count returns the text unchanged.
  std::string digits;
  for (char c : stamp.View())
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() != 14) return stamp;
  auto part = [&](std::size_t at, std::size_t n) { return std::stoi(digits.substr(at, n)); };
  // An impossible month or time makes the encoding raise, and the text is then shown as it came.
  try {
    return platform::DateTimeToStr(platform::EncodeDate(part(0, 4), part(4, 2), part(6, 2)) +
                                   platform::EncodeTime(part(8, 2), part(10, 2), part(12, 2), 0));
  } catch (const std::exception&) {
    return stamp;
  }
}

TSignOffInboxForm::TSignOffInboxForm(platform::TComponent* owner, Variant inbox, AnsiString company,
                                     std::string pictureFolder)
    : TForm(owner), inbox_(std::move(inbox)), company_(std::move(company)), pictureFolder_(std::move(pictureFolder)) {
  SetName("SignOffInboxForm");
  SetCaption(HostText("Sign-off inbox"));
  SetBounds(0, 0, 1000, 530);
  lblJobs = Place<platform::TLabel>(this, this, "lblJobs", 16, 8, 568, 20);
  grdJobs = Place<platform::TStringGrid>(this, this, "grdJobs", 16, 32, 568, 150);
  grdJobs->SetTabStop(true);
  grdJobs->SetOptions({platform::goFixedVertLine, platform::goFixedHorzLine, platform::goVertLine,
                       platform::goHorzLine, platform::goRowSelect});
  grdJobs->SetFixedCols(0);
  grdJobs->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::grdJobsClick>(this);
  memInfo = Place<platform::TMemo>(this, this, "memInfo", 16, 190, 568, 100);
  memInfo->SetReadOnly(true);
  memInfo->SetScrollBars(platform::ssVertical);
  grdHistory = Place<platform::TStringGrid>(this, this, "grdHistory", 16, 298, 568, 120);
  grdHistory->SetOptions({platform::goFixedVertLine, platform::goFixedHorzLine, platform::goVertLine,
                          platform::goHorzLine, platform::goRowSelect});
  grdHistory->SetFixedCols(0);
  imgVoucher = Place<platform::TImage>(this, this, "imgVoucher", kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);
  imgVoucher->SetCenter(true);
  lblPage = Place<platform::TLabel>(this, this, "lblPage", kPictureLeft, 12, 130, 20);
  btnFullSize = Place<platform::TButton>(this, this, "btnFullSize", kPictureLeft + 136, 8, 80, 26, HostText("Full size"));
  btnFullSize->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnFullSizeClick>(this);
  btnPriorPage = Place<platform::TButton>(this, this, "btnPriorPage", kPictureLeft + 220, 8, 80, 26, HostText("Prior page"));
  btnPriorPage->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnPriorPageClick>(this);
  btnNextPage = Place<platform::TButton>(this, this, "btnNextPage", kPictureLeft + 304, 8, 80, 26, HostText("Next page"));
  btnNextPage->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnNextPageClick>(this);
  lblOpinion = Place<platform::TLabel>(this, this, "lblOpinion", 16, 432, 60, 20, HostText("Opinion"));
  edOpinion = Place<platform::TEdit>(this, this, "edOpinion", 80, 428, 504, 24);
  edOpinion->SetTabStop(true);
  edOpinion->SetMaxLength(500);
  btnApprove = Place<platform::TButton>(this, this, "btnApprove", 80, 462, 96, 28, HostText("Approve"));
  btnApprove->SetTabStop(true);
  btnApprove->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnApproveClick>(this);
  btnReject = Place<platform::TButton>(this, this, "btnReject", 184, 462, 96, 28, HostText("Reject"));
  btnReject->SetTabStop(true);
  btnReject->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnRejectClick>(this);
  btnRefresh = Place<platform::TButton>(this, this, "btnRefresh", 384, 462, 96, 28, HostText("Refresh"));
  btnRefresh->SetTabStop(true);
  btnRefresh->OnClick = platform::TNotifyEvent::Bind<&TSignOffInboxForm::btnRefreshClick>(this);
  btnClose = Place<platform::TButton>(this, this, "btnClose", 488, 462, 96, 28, HostText("Close"));
  btnClose->SetTabStop(true);
  btnClose->SetCancel(true);
  btnClose->SetModalResult(platform::mrCancel);
  lblStatus = Place<platform::TLabel>(this, this, "lblStatus", 16, 500, 968, 20);
  // The first read happens here, so a failing inbox is already reported through Tell while the
  // form is built.
  Refresh();
  SetActiveControl(grdJobs);
}

// Every error goes both to the status line and to a modal dialog.
void TSignOffInboxForm::Tell(const AnsiString& text) {
  lblStatus->SetCaption(text);
  HostMessageDlg(text, platform::mtError, {platform::mbOK});
}

bool TSignOffInboxForm::Refresh() {
  // The number of the job shown before, so the same job can be selected again once the list is
  // rebuilt.
  const AnsiString before = shown_ >= 0 && shown_ < static_cast<int>(jobs_.size()) ? jobs_[shown_].Number : AnsiString();
  jobs_.clear();
  bool ok = true;
  try {
    const Variant list = platform::OleCall(inbox_, "Pending", {Variant(company_)});
    for (const Variant& row : Elements(list)) {
      // Columns 0 to 8 of each row fill the job's fields by position; a missing column gives an
      // empty field.
      TInboxJob job{ItemText(row, 0), ItemText(row, 1), ItemText(row, 2), ItemText(row, 3), ItemText(row, 4),
                    ItemText(row, 5), ItemText(row, 6), ItemText(row, 7), ItemText(row, 8)};
      jobs_.push_back(std::move(job));
    }
  } catch (const std::exception& e) {
    // A failed read leaves the list empty; the grid and label are still rebuilt to show no jobs,
    // and false is returned.
    ok = false;
    Tell(HostText("The sign-off jobs cannot be read: %s", {AnsiString(e.what())}));
  }
  std::vector<std::vector<AnsiString>> rows;
  for (const TInboxJob& job : jobs_)
    rows.push_back({job.Number, job.Program, ShownKeys(job.Keys), ActionText(job.Action), UrgencyText(job.Urgency), job.Sender,
                    ShownStamp(job.SentAt), job.Step});
  Fill(grdJobs,
       {HostText("Job"), HostText("Program"), HostText("Document"), HostText("Change"), HostText("Urgency"),
        HostText("Sender"), HostText("Sent at"), HostText("Step")},
       rows);
  lblJobs->SetCaption(jobs_.empty() ? HostText("No sign-off job is waiting for you.")
                                    : HostText("%s jobs wait for your decision, oldest first",
                                               {platform::IntToStr(static_cast<int>(jobs_.size()))}));
  // Falls back to the first job when the earlier one is gone or none was shown.
  int index = 0;
  for (int i = 0; i < static_cast<int>(jobs_.size()); ++i)
    if (jobs_[i].Number == before) index = i;
  // No job counts as shown until ShowJob has read the new one.
  shown_ = -1;
  if (jobs_.empty()) ClearJob();
  else ShowJob(index);
  return ok;
}

void TSignOffInboxForm::ClearJob() {
  shown_ = -1;
  memInfo->Clear();
  Fill(grdHistory, {HostText("Step"), HostText("Recipient"), HostText("Decision"), HostText("Decided at"), HostText("Opinion")}, {});
  pictures_.clear();
  ShowPage(0);
  btnApprove->SetEnabled(false);
  btnReject->SetEnabled(false);
}

// The detail is read before anything changes; on failure every job view is cleared and shown_
// becomes -1.
bool TSignOffInboxForm::ShowJob(int index) {
  if (index < 0 || index >= static_cast<int>(jobs_.size())) return false;
  const TInboxJob& job = jobs_[index];
  Variant detail;
  try {
    detail = platform::OleCall(inbox_, "Job", {Variant(company_), Variant(job.Number)});
  } catch (const std::exception& e) {
    ClearJob();
    Tell(HostText("The sign-off job %s cannot be read: %s", {job.Number, AnsiString(e.what())}));
    return false;
  }
  shown_ = index;
  // Grid row 0 holds the titles, so job i is row i + 1; the row is moved only when it differs.
  if (grdJobs->Row() != index + 1) grdJobs->SetRow(index + 1);
  AnsiString text = HostText("%s %s: %s, sent by %s at %s (%s)",
                             {job.Program, ShownKeys(job.Keys), ActionText(job.Action), job.Sender, ShownStamp(job.SentAt),
                              UrgencyText(job.Urgency)});
  // Element 3 of the detail is the form information, appended line by line as "label: value".
  for (const TFormInfoLine& line : ParseFormInfo(ItemText(detail, 3))) text += "\r\n" + line.Label + ": " + line.Value;
  memInfo->SetText(text);
  std::vector<std::vector<AnsiString>> history;
  // Element 14 holds the history rows; step, recipient code and name, decision, time and opinion
  // come from elements 0, 1, 2, 5, 6 and 7.
  for (const Variant& r : Elements(ElementOr(detail, 14))) {
    const AnsiString name = ItemText(r, 2);
    history.push_back({ItemText(r, 0), ItemText(r, 1) + (name.IsEmpty() ? AnsiString() : " " + name),
                       DecisionText(ItemText(r, 5)), ShownStamp(ItemText(r, 6)), ItemText(r, 7)});
  }
  Fill(grdHistory, {HostText("Step"), HostText("Recipient"), HostText("Decision"), HostText("Decided at"), HostText("Opinion")},
       history);
  pictures_.clear();
  // Element 13 holds the pictures; only array elements are kept, each as its raw bytes and each
  // one page.
  for (const Variant& image : Elements(ElementOr(detail, 13)))
    if (platform::VarIsArray(image)) pictures_.emplace_back(platform::VarArrayBytes(image));
  ShowPage(0);
  // Deciding is enabled only once a job's detail was read.
  btnApprove->SetEnabled(true);
  btnReject->SetEnabled(true);
  lblStatus->SetCaption(AnsiString());
  return true;
}

void TSignOffInboxForm::ShowPage(int page) {
  // Clamped into the pages there are; with no picture the page is 0.
  page_ = std::clamp(page, 0, std::max(0, PageCount() - 1));
  btnPriorPage->SetEnabled(page_ > 0);
  btnNextPage->SetEnabled(page_ + 1 < PageCount());
  btnFullSize->SetEnabled(!pictures_.empty());
  if (pictures_.empty()) {
    imgVoucher->SetPicture(platform::TBitmap());
    // The no-picture note appears only while a job is shown; otherwise the label is empty.
    lblPage->SetCaption(shown_ >= 0 ? HostText("The job carries no voucher picture.") : AnsiString());
    return;
  }
  hostprint::Picture picture;
  std::string error;
  // A page is decoded when shown, not when the job is read; one that fails leaves an empty image
  // and a message.
  if (!hostprint::DecodePicture(pictures_[page_], picture, error)) {
    imgVoucher->SetPicture(platform::TBitmap());
    lblPage->SetCaption(HostText("The picture cannot be shown."));
    return;
  }
  imgVoucher->SetPicture(Fitted(picture, kPictureWidth, kPictureHeight));
  lblPage->SetCaption(HostText("Page %s of %s", {platform::IntToStr(page_ + 1), platform::IntToStr(PageCount())}));
}

bool TSignOffInboxForm::ShowFullSize() {
  if (pictures_.empty() || shown_ < 0) return false;
  const std::string& bytes = pictures_[page_];
  const char* extension = ".png";
  // The extension follows the kind detected from the bytes; an unrecognized kind is refused before
  // anything is written.
  switch (hostprint::KindOf(bytes)) {
    case hostprint::PictureKind::Gif: extension = ".gif"; break;
    case hostprint::PictureKind::Jpeg: extension = ".jpg"; break;
    case hostprint::PictureKind::Png: break;
    case hostprint::PictureKind::Unknown:
      Tell(HostText("The picture cannot be shown."));
      return false;
  }
  // Named after the job and the page: the browser offers that name.
  const AnsiString path = AnsiString::FromUtf8(pictureFolder_) + "/job" + jobs_[shown_].Number + "-" +
                          platform::IntToStr(page_ + 1) + extension;
  // The folder is created when needed; a failing create or write is told with the same text as an
  // undecodable picture.
  if (!platform::ForceDirectories(AnsiString::FromUtf8(pictureFolder_)) || !platform::WriteFileBytes(path, bytes)) {
    Tell(HostText("The picture cannot be shown."));
    return false;
  }
  // ShellOpenDocument checks that the file exists before sending the request, and its answer is
  // returned.
  return ShellOpenDocument(path);
}

bool TSignOffInboxForm::Decide(bool approve) {
  if (shown_ < 0 || shown_ >= static_cast<int>(jobs_.size())) return false;
  // A copy, because Refresh rebuilds jobs_ before the confirmation below reads the job's number
  // and keys.
  const TInboxJob job = jobs_[shown_];
  Variant answer;
  try {
    answer = platform::OleCall(inbox_, "Decide",
                               {Variant(company_), Variant(job.Number), Variant(AnsiString(approve ? "A" : "R")),
                                Variant(edOpinion->Text())});
  } catch (const std::exception& e) {
    Tell(AnsiString(e.what()));
    // Refreshing after a failure shows whether the job is still waiting.
    Refresh();
    return false;
  }
  // [done, sequence, error code, [kind, number, arguments], message text]
  const Variant done = ElementOr(answer, 0);
  // A missing or false first element means refused: the server's text is element 4, and without
  // one the kind and number from element 3 are shown as "kind/number".
  if (platform::VarIsEmptyOrNull(done) || !done.AsBool()) {
    AnsiString reason = ItemText(answer, 4);
    const Variant desc = ElementOr(answer, 3);
    if (reason.IsEmpty()) reason = ItemText(desc, 0) + "/" + ItemText(desc, 1);
    Tell(HostText("The decision was not taken: %s", {reason}));
    Refresh();
    return false;
  }
  // Cleared only after an accepted decision, so a refused opinion stays in the field.
  edOpinion->SetText(AnsiString());
  Refresh();
  lblStatus->SetCaption(
      HostText(approve ? "Job %s (%s) approved." : "Job %s (%s) rejected.", {job.Number, ShownKeys(job.Keys)}));
  return true;
}

void TSignOffInboxForm::grdJobsClick(platform::TObject*) {
  // Grid row 1 is job 0; clicking the title row gives -1, which ShowJob ignores, and clicking the
  // shown job reads nothing again.
  const int index = grdJobs->Row() - 1;
  if (index != shown_) ShowJob(index);
}

void TSignOffInboxForm::btnApproveClick(platform::TObject*) { Decide(true); }
void TSignOffInboxForm::btnRejectClick(platform::TObject*) { Decide(false); }
void TSignOffInboxForm::btnRefreshClick(platform::TObject*) { Refresh(); }
void TSignOffInboxForm::btnPriorPageClick(platform::TObject*) { ShowPage(page_ - 1); }
void TSignOffInboxForm::btnNextPageClick(platform::TObject*) { ShowPage(page_ + 1); }
void TSignOffInboxForm::btnFullSizeClick(platform::TObject*) { ShowFullSize(); }

}  // namespace host
