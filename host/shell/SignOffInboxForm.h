// TSignOffInboxForm: the sign-off jobs waiting for the logged-in user's
// decision (the server's "SignOff.Inbox": the jobs whose current step the
// user is a recipient of, oldest first). The chosen job shows what the
// sender's program handed over: the form information, the voucher's
// pictures (page by page, scaled to the window), urgency, sender and time,
// and every recipient's decision so far; "Full size" hands the page shown
// to the browser as it was rendered. "Approve" and "Reject" decide the
// current step with the opinion typed; the server then runs the
// document's status change (on the last step) or hands the job on, and
// the list is read again. A decision the server refuses (another
// recipient decided first, the change is not allowed) is told with the
// server's reason and the job stays.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace host {

// One line of the form information text "label,C|N,value;...".
struct TFormInfoLine {
  platform::AnsiString Label;
  platform::AnsiString Value;
};
std::vector<TFormInfoLine> ParseFormInfo(const platform::AnsiString& text);

// A stamp of the server ("YYYYMMDD hhmmss", "YYYYMMDDhh:mm:ss") as the
// system shows date and time; anything else as it stands.
platform::AnsiString ShownStamp(const platform::AnsiString& stamp);

// The pending job as the list shows it.
struct TInboxJob {
  platform::AnsiString Number, Program, Keys, FormInfo, Urgency, Sender, SentAt, Step, Action;
};

class TSignOffInboxForm : public platform::TForm {
  PLATFORM_CLASS(TSignOffInboxForm)

 public:
  // inbox: the server's "SignOff.Inbox" of the logged-in user; a page
  // shown at full size is written to pictureFolder first.
  TSignOffInboxForm(platform::TComponent* owner, platform::Variant inbox, platform::AnsiString company,
                    std::string pictureFolder);

  // Reads the pending jobs again and shows the first (or the one of the
  // same number as before); false (after telling the user) when the
  // server cannot be asked.
  bool Refresh();
  const std::vector<TInboxJob>& Jobs() const { return jobs_; }
  // Shows the job of the list's row (0-based).
  bool ShowJob(int index);
  // Decides the current job: true when the server took the decision.
  bool Decide(bool approve);
  // The pages of the shown job's pictures and the one shown (0-based).
  int PageCount() const { return static_cast<int>(pictures_.size()); }
  int Page() const { return page_; }
  void ShowPage(int page);
  // Hands the page shown to the browser at full size; false (after telling
  // the user) when it cannot be written.
  bool ShowFullSize();

  platform::TLabel* lblJobs = nullptr;
  platform::TStringGrid* grdJobs = nullptr;
  platform::TMemo* memInfo = nullptr;
  platform::TStringGrid* grdHistory = nullptr;
  platform::TImage* imgVoucher = nullptr;
  platform::TLabel* lblPage = nullptr;
  platform::TButton* btnPriorPage = nullptr;
  platform::TButton* btnNextPage = nullptr;
  platform::TButton* btnFullSize = nullptr;
  platform::TLabel* lblOpinion = nullptr;
  platform::TEdit* edOpinion = nullptr;
  platform::TButton* btnApprove = nullptr;
  platform::TButton* btnReject = nullptr;
  platform::TButton* btnRefresh = nullptr;
  platform::TButton* btnClose = nullptr;
  platform::TLabel* lblStatus = nullptr;

 private:
  void grdJobsClick(platform::TObject* sender);
  void btnApproveClick(platform::TObject* sender);
  void btnRejectClick(platform::TObject* sender);
  void btnRefreshClick(platform::TObject* sender);
  void btnPriorPageClick(platform::TObject* sender);
  void btnNextPageClick(platform::TObject* sender);
  void btnFullSizeClick(platform::TObject* sender);
  void ClearJob();
  void Tell(const platform::AnsiString& text);

  platform::Variant inbox_;
  platform::AnsiString company_;
  std::string pictureFolder_;
  std::vector<TInboxJob> jobs_;
  int shown_ = -1;
  std::vector<std::string> pictures_;  // the shown job's picture files' bytes
  int page_ = 0;
};

}  // namespace host
