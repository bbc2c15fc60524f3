/*
 * Drives a header-and-detail document window on top of TfrmSingle: the header records come from
 * MainDataSet() and the body grid shows the data module's cdsBody1. On top of editing, it offers
 * document status changes (confirm, cancel confirmation, void, restore) and can hand those changes
 * to a sign-off workflow. The status read from ConfirmField chooses the stamp picture and, through
 * ShowStatus and then UpdateSignOffCommands, the enabled commands; ApplyRights and FormShow call
 * the two in that order, because the sign-off pass only narrows what ShowStatus enabled. DoSave
 * posts header and rows, copies header keys into the rows and applies through the data module,
 * then confirms, prints or sends a new document. Void and restore are saves of the status field,
 * while confirm and cancel confirmation go through an OLE transaction manager object.
 */
#include "forms/DoubleCF.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "controls/FDBGrid.h"
#include "forms/KVConfirmDate.h"
#include "forms/SetJXInfo.h"
#include "kernel/CorvaneINI.h"
#include "kernel/KentraGeneratorU.h"
#include "kernel/KnlRadical.h"
#include "kernel/TransManagerC.h"
#include "kernel/UserDefINI.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Paths.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Font.h"
#include "lang/CodeConverter.h"
#include "workflow/JXInfoForm.h"

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::TObject;
using platform::Variant;
using platform::Word;

// Registers the published handlers and components by name on top of TfrmSingle's class info, so
// the form resource can bind its events and controls to them. The function-local static is built
// on the first call, and later calls return the same object.
const platform::TClassInfo& TfrmDouble::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmDouble>("TfrmDouble", TfrmSingle::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmDouble, gdBody1Enter)
                                               .PUBLISHED_HANDLER(TfrmDouble, gdBody1Exit)
                                               .PUBLISHED_HANDLER(TfrmDouble, gdBody1KeyDown)
                                               .PUBLISHED_HANDLER(TfrmDouble, gdBody1TitleClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, gdBody1CalcTitleImage)
                                               .PUBLISHED_HANDLER(TfrmDouble, btnReFreshClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, KVPagerClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miOpenF2WindowClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miOpenF3WindowClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miOpenF4WindowClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, StatusCommandClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miBBConfirmClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miBBCancelConfirmClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miGoConfirmClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miGoUnConfirmClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miGoInvalidClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, btnTesseraClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miViewTesseraClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, mConfirmErpClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, mUpdateConfirmClick)
                                               .PUBLISHED_COMPONENT(TfrmDouble, sprBody)
                                               .PUBLISHED_COMPONENT(TfrmDouble, pgBody)
                                               .PUBLISHED_COMPONENT(TfrmDouble, tbsBody1)
                                               .PUBLISHED_COMPONENT(TfrmDouble, gdBody1)
                                               .PUBLISHED_COMPONENT(TfrmDouble, pnlFoot)
                                               .PUBLISHED_COMPONENT(TfrmDouble, ImgConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnUnConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnInvalid)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnFlow)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnAttach)
                                               .PUBLISHED_COMPONENT(TfrmDouble, btnTessera)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miUnConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miInvalid)
                                               .PUBLISHED_HANDLER(TfrmDouble, miBodyToExcelClick)
                                               .PUBLISHED_HANDLER(TfrmDouble, miBodyToExcel2Click)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miBodyToExcel)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miBodyToExcel2)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miBBConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miBBCancelConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, KVPager)
                                               .PUBLISHED_COMPONENT(TfrmDouble, mnuCopy)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miGoConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miGoUnConfirm)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miGoInvalid)
                                               .PUBLISHED_COMPONENT(TfrmDouble, miViewTessera)
                                               .PUBLISHED_COMPONENT(TfrmDouble, mConfirmErp)
                                               .PUBLISHED_COMPONENT(TfrmDouble, mUpdateConfirm)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmDouble);

TfrmDouble::TfrmDouble(platform::TComponent* owner) : TfrmSingle(owner) {}

TfrmDouble::~TfrmDouble() = default;

// Null when the form's DataModule is not a TdmDouble; the methods below test the result before
// they touch detail data.
TdmDouble* TfrmDouble::DoubleModule() const { return dynamic_cast<TdmDouble*>(DataModule); }

// The detail data set, or null when there is no TdmDouble module.
TClientDataSet* TfrmDouble::BodyDataSet() const {
  TdmDouble* dm = DoubleModule();
  return dm ? dm->cdsBody1 : nullptr;
}

namespace {

// Key values as the sign-off queue keys a document.
AnsiString JoinKeys(const std::vector<AnsiString>& values) {
  // Example: {"A", "001"} gives "A||001", and an empty vector gives an empty text. IsQueued,
  // SendForSignOff and MarkPendingSent all join keys through this function, so their key texts can
  // be compared with each other.
  AnsiString text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "||" : "") + values[i];
  return text;
}

}  // namespace

// --- the stamps ---

platform::TBitmap TfrmDouble::StampPicture(const AnsiString& name) {
  // A round red stamp, 49 x 48, on a transparent white ground: a tick for
  // confirmed, a cross for void, a bar for not approved.
  constexpr platform::TColor kInk = 0x002020D0;  // red 208, green 32, blue 32
  platform::TBitmap stamp(49, 48, platform::clWhite);
  stamp.SetTransparentColor(platform::clWhite);
  // Any name other than the three returns an empty bitmap. ShowStatus passes an empty StampName
  // for a document that has no stamp, so it gets an empty picture and hides the image.
  if (name != "CONFIRM" && name != "INVALID" && name != "NOGOOD") return platform::TBitmap();
  // The centre of the 49 x 48 grid. Pixels whose distance r from it lies in [20, 23] make the
  // outer ring and those in [16.5, 17.5] the inner ring. For example, pixel (24, 1) has r = 22.5
  // and is inked.
  const double cx = 24, cy = 23.5;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 49; ++x) {
      const double r = std::hypot(x - cx, y - cy);
      if ((r >= 20 && r <= 23) || (r >= 16.5 && r <= 17.5)) stamp.SetPixel(x, y, kInk);
    }
  // Draws a stroke three pixels thick: 61 evenly spaced points from (x0, y0) to (x1, y1), each
  // inked as a 3 x 3 block around its truncated position. With that many points, strokes as long
  // as these leave no gaps.
  auto thick = [&](double x0, double y0, double x1, double y1) {
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
      const double x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) stamp.SetPixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy, kInk);
    }
  };
  // The tick runs down-right from (15, 24) to (21, 31) and then up to (33, 16). The cross joins
  // opposite corners of the box from (16, 16) to (32, 31). NOGOOD gets one horizontal bar through
  // the centre.
  if (name == "CONFIRM") {
    thick(15, 24, 21, 31);
    thick(21, 31, 33, 16);
  } else if (name == "INVALID") {
    thick(16, 16, 32, 31);
    thick(32, 16, 16, 31);
  } else {
    thick(14, 23.5, 34, 23.5);
  }
  return stamp;
}

// The tool bar's pictures 12-18: confirm, cancel confirmation, void,
// message centre, attachments, attachments present, sign-off.
static void AddDocumentImages(platform::TImageList* images) {
  // Runs only while the list holds exactly 12 pictures. The seven pictures added below therefore
  // land at indexes 12 to 18, and a second call adds nothing.
  if (!images || images->Count() != 12) return;
  // Each picture is an 18 x 18 bitmap on fuchsia, and fuchsia is made the transparent colour. The
  // drawing lambda passed in paints on it before it is returned.
  auto framed = [](auto draw) {
    platform::TBitmap b(18, 18, platform::clFuchsia);
    b.SetTransparentColor(platform::clFuchsia);
    draw(b);
    return b;
  };
  // A line of 25 points, two pixels wide horizontally (d = 0 and 1), with each point placed by
  // integer division. Example: from (3, 9) to (7, 13), point 12 lands at (3 + 4*12/24, 9 +
  // 4*12/24) = (5, 11).
  auto line = [](platform::TBitmap& b, int x0, int y0, int x1, int y1, platform::TColor c) {
    for (int i = 0; i <= 24; ++i)
      for (int d = 0; d < 2; ++d)
        b.SetPixel(x0 + (x1 - x0) * i / 24 + d, y0 + (y1 - y0) * i / 24, c);
  };
  images->Add(framed([&](auto& b) {  // confirm: a tick
    line(b, 3, 9, 7, 13, platform::clGreen);
    line(b, 7, 13, 14, 4, platform::clGreen);
  }));
  images->Add(framed([&](auto& b) {  // cancel confirmation: a tick struck out
    line(b, 3, 9, 7, 13, platform::clGreen);
    line(b, 7, 13, 14, 4, platform::clGreen);
    line(b, 3, 3, 14, 14, platform::clRed);
  }));
  images->Add(framed([&](auto& b) {  // void: a barred circle
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 18; ++x) {
        // Squared distance from the centre (9, 9). Values from 30 to 49 keep a ring roughly 5.5 to
        // 7 pixels out.
        const int d2 = (x - 9) * (x - 9) + (y - 9) * (y - 9);
        if (d2 >= 30 && d2 <= 49) b.SetPixel(x, y, platform::clMaroon);
      }
    line(b, 4, 13, 13, 4, platform::clMaroon);
  }));
  images->Add(framed([&](auto& b) {  // message centre: an envelope
    b.FillRect(2, 5, 16, 14, platform::clWhite);
    line(b, 2, 5, 9, 10, platform::clNavy);
    line(b, 9, 10, 15, 5, platform::clNavy);
  }));
  images->Add(framed([&](auto& b) {  // attachments: a clip
    b.FillRect(6, 3, 8, 15, platform::clGray);
    b.FillRect(10, 3, 12, 12, platform::clGray);
    b.FillRect(6, 3, 12, 5, platform::clGray);
  }));
  images->Add(framed([&](auto& b) {  // attachments present: a red clip
    b.FillRect(6, 3, 8, 15, platform::clRed);
    b.FillRect(10, 3, 12, 12, platform::clRed);
    b.FillRect(6, 3, 12, 5, platform::clRed);
  }));
  images->Add(framed([&](auto& b) {  // sign-off: a pen on a line
    b.FillRect(2, 14, 16, 15, platform::clBlack);
    line(b, 4, 12, 13, 3, platform::clNavy);
  }));
}

// --- create, show ---

void TfrmDouble::FormCreate(TObject* sender) {
  // DoSave confirms a new document directly only when ConfirmAfterSave is 1, so this value leaves
  // saved documents unconfirmed unless a program sets 1.
  ConfirmAfterSave = 2;
  // A program that keeps its body hidden says so in its resource.
  bodyVisible_ = pgBody->Visible();
  // The base creation runs after bodyVisible_ has been taken from the resource. The document
  // pictures are then appended to imgBase, and the header's starting height is kept for ShowBody.
  TfrmSingle::FormCreate(sender);
  AddDocumentImages(imgBase);
  HeadHeight = pgHead->Height();
  CopyTableCode = "F01";
  // The body grid starts read-only. PrepareBody makes it writable for add and edit, while DoCancel
  // and ShowEditState(1) make it read-only again.
  gdBody1->SetReadOnly(true);
}

void TfrmDouble::FormShow(TObject* sender) {
  TfrmSingle::FormShow(sender);
  // ShowStatus runs first and UpdateSignOffCommands second, because the sign-off pass switches off
  // commands that ShowStatus may have enabled.
  ShowStatus();
  UpdateSignOffCommands();
}

void TfrmDouble::LoadRights() {
  TfrmSingle::LoadRights();
  // With RefreshByKey true, Refresh pages by key through PagingCondition. DoSave sets it to false
  // for the one Refresh that follows a save.
  RefreshByKey = true;
  BatchMode = false;
  if (TdmDouble* dm = DoubleModule()) dm->SetMultiSelectedVisible(true);
}

void TfrmDouble::AfterStart() {
  TfrmSingle::AfterStart();
  RefreshByKey = true;
  // The program record's body check: 0 none, 1 warn, 2 refuse, 3 none.
  BodyCheckMode = Brokers ? Brokers->BodyCheckMode : 0;
  // The sign-off button is shown only when SignOffOffered holds. LoadSignOffSettings reads
  // settings only while the button is visible, so these two lines must stay in this order.
  if (btnTessera) btnTessera->SetVisible(SignOffOffered());
  LoadSignOffSettings();
}

void TfrmDouble::ApplyUserSettings() {
  TfrmSingle::ApplyUserSettings();
  // HeadHeight is taken only while the header shares the window with the body. While the header
  // fills the client area, its height says nothing about the split.
  if (pgHead && pgHead->Align() != platform::alClient) HeadHeight = pgHead->Height();
}

// --- the body below the header ---

bool TfrmDouble::SiteBrowsePageShown() const { return pgHead && tbsBrowse && pgHead->ActivePage() == tbsBrowse; }

bool TfrmDouble::SiteDetailPagesVisible() const { return pgBody && pgBody->Visible(); }

// Hiding the body keeps the header's height and then aligns the header to the whole client area;
// showing puts it back on top at that height. Example: a header 200 high with the browse page
// chosen gives HeadHeight 200 and alClient; choosing an edit page then gives alTop and height 200
// again.
void TfrmDouble::ShowBody(bool show) {
  if (!pgHead) return;
  if (!show) {
    if (sprBody) sprBody->SetVisible(false);
    if (pgBody) pgBody->SetVisible(false);
    if (pgHead->Align() != platform::alClient) {
      HeadHeight = pgHead->Height();
      pgHead->SetAlign(platform::alClient);
    }
    return;
  }
  // A program that keeps its body hidden has pgBody invisible at design
  // time; its header pages keep the whole window.
  if (!pgBody || !bodyVisible_) return;
  if (pgHead->Align() == platform::alClient) {
    pgHead->SetAlign(platform::alTop);
    // A HeadHeight of 0 or less (never taken) leaves the height the header had while aligned to
    // the client.
    if (HeadHeight > 0) pgHead->SetHeight(HeadHeight);
  }
  if (sprBody) sprBody->SetVisible(true);
  pgBody->SetVisible(true);
}

void TfrmDouble::pgHeadChange(TObject* sender) {
  TfrmSingle::pgHeadChange(sender);
  if (!pgHead) return;
  // The body is shown on every page except the browse page. The record counters are switched off
  // here and switched back on by SiteRefreshDetailDisplay.
  const bool browse = tbsBrowse && pgHead->ActivePage() == tbsBrowse;
  ShowBody(!browse);
  if (TdmDouble* dm = DoubleModule()) dm->ShowRecordCounters(false);
  if (browse && StatusBar1) {
    // The header counter: "n/total", "0/0" without records.
    SetStatusText(2, LangText("TfrmDouble", "sHeadRecCount", "单头笔数", true));
  }
}

// --- state and rights ---

AnsiString TfrmDouble::DocumentStatus() const {
  // Example: a ConfirmField value of " Y " gives "Y". No data, a missing field or an empty
  // ConfirmField give an empty text, which ShowStatus and NeedsSignOff read as not confirmed.
  TClientDataSet* ds = MainDataSet();
  if (ConfirmField.IsEmpty() || !ds || !ds->Active() || ds->IsEmpty()) return AnsiString();
  TField* f = ds->FindField(ConfirmField);
  return f ? platform::Trim(f->AsString()) : AnsiString();
}

void TfrmDouble::ShowStatus() {
  auto enable = [](auto* c, bool on) {
    if (c) c->SetEnabled(on);
  };
  // All status controls start disabled and the stamp starts cleared, so every early return below
  // leaves them off.
  for (auto* b : {btnConfirm, btnUnConfirm, btnInvalid}) enable(b, false);
  for (auto* m : {miConfirm, miUnConfirm, miInvalid, miGoConfirm, miGoUnConfirm, miGoInvalid, mConfirmErp, mUpdateConfirm})
    enable(m, false);
  StampName = AnsiString();
  TClientDataSet* ds = MainDataSet();
  // known needs open, non-empty data and an existing status field; without it there is no stamp
  // and no status command.
  const bool known = ds && ds->Active() && !ds->IsEmpty() && !ConfirmField.IsEmpty() && ds->FindField(ConfirmField);
  bool confirm = false, unconfirm = false, invalid = false;
  if (known) {
    const AnsiString status = DocumentStatus();
    // Empty or N allows confirm and void. U (stamp NOGOOD) allows confirm and cancel confirmation.
    // Y (stamp CONFIRM) allows only cancel confirmation. V (stamp INVALID) allows the void
    // command, which then restores the document. Any other letter allows nothing.
    if (status.IsEmpty() || status == "N") {
      confirm = invalid = true;
    } else if (status == "U") {
      StampName = "NOGOOD";
      confirm = unconfirm = true;
    } else if (status == "Y") {
      StampName = "CONFIRM";
      unconfirm = true;
    } else if (status == "V") {
      StampName = "INVALID";
      invalid = true;  // restoring the void document
    }
  }
  if (ImgConfirm) {
    // When UICodePage() returns "437", the hint gets "_ENG" appended to a non-empty stamp name.
    // The picture itself is always drawn from StampName alone.
    const AnsiString name = UICodePage() == "437" && !StampName.IsEmpty() ? StampName + "_ENG" : StampName;
    ImgConfirm->SetPicture(StampPicture(StampName));
    ImgConfirm->SetHint(name);
    ImgConfirm->SetVisible(!StampName.IsEmpty());
  }
  // Until the status commands exist they stay off whatever the status.
  if (!StatusCommandsAvailable() || Editing()) return;
  // A direct command needs three things: the status allows it, the program's Can flag is set, and
  // the user's Rights contain the matching right.
  const bool c = confirm && CanConfirm && Rights.Contains(prConfirm);
  const bool u = unconfirm && CanUnConfirm && Rights.Contains(prUnConfirm);
  const bool v = invalid && CanInvalid && Rights.Contains(prInvalid);
  // The void item is checked on a void document, so the same item reads as its restore command.
  if (miInvalid) miInvalid->SetChecked(known && DocumentStatus() == "V");
  enable(btnConfirm, c);
  enable(miConfirm, c);
  enable(btnUnConfirm, u);
  enable(miUnConfirm, u);
  enable(btnInvalid, v);
  enable(miInvalid, v);
  // The sign-off items are offered with the change they send to a user who
  // may send; the sign-off settings then decide which of the two remains
  // (UpdateSignOffCommands).
  enable(miGoConfirm, confirm && CanSendSignOff && Rights.Contains(prConfirm));
  enable(miGoUnConfirm, unconfirm && CanSendSignOff && Rights.Contains(prUnConfirm));
  enable(miGoInvalid, invalid && CanSendSignOff && Rights.Contains(prInvalid));
  // The documents the workflow approved.
  if (known && !SignOffStatusField.IsEmpty() && ds->FindField(SignOffStatusField)) {
    const AnsiString status = DocumentStatus(), state = SignOffStatus();
    const bool confirmed = status == "Y";
    if (mConfirmErp)
      mConfirmErp->SetCaption(confirmed ? LangText("TfrmDouble", "sCancelUnhandled", "取消审核'未处理'单据", true)
                                        : LangText("TfrmDouble", "sConfirmApproved", "审核'已核准'单据", true));
    if (confirmed) {
      enable(mConfirmErp, state == "0");
    } else if (status == "U") {
      enable(mConfirmErp, c);
      enable(mUpdateConfirm, state != "0");
    } else if (status != "V" && state == "3") {
      enable(mConfirmErp, CanConfirm && Rights.Contains(prConfirm));
      enable(mUpdateConfirm, true);
    }
  }
}

void TfrmDouble::ApplyRights() {
  TfrmSingle::ApplyRights();
  // A confirmed, void or not approved document is neither changed nor
  // deleted.
  const AnsiString status = DocumentStatus();
  if (status == "Y" || status == "V" || status == "U") {
    for (auto* b : {btnEdit, btnDelete})
      if (b) b->SetEnabled(false);
    for (auto* m : {miEdit, miDelete})
      if (m) m->SetEnabled(false);
  }
  // The copy menu is hidden and disabled in this form, whatever the base class decided.
  if (mnuCopy) {
    mnuCopy->SetVisible(false);
    mnuCopy->SetEnabled(false);
  }
  if (btnAttach) btnAttach->SetEnabled(false);
  // excel copies the main export item's state as TfrmSingle::ApplyRights left it, so this must run
  // after the base call.
  const bool excel = miTable2Excel && miTable2Excel->Enabled();
  // The detail exports are offered wherever the main data set's are.
  for (auto* m : {miBodyToExcel, miBodyToExcel2})
    if (m) {
      m->SetVisible(true);
      m->SetEnabled(excel);
    }
  if (miViewTessera) miViewTessera->SetEnabled(false);
  // The refresh reads the documents again (the single-table form has it
  // off).
  if (btnReFresh) btnReFresh->SetEnabled(!Editing() && EditState == esBrowse);
  // The pager and flow buttons need a record and a form that is not editing.
  if (KVPager) KVPager->SetEnabled(HasRecords() && !Editing());
  if (btnFlow) btnFlow->SetEnabled(HasRecords() && !Editing());
  // The status and sign-off passes run after all the lines above, so their decisions on the status
  // commands are final.
  ShowStatus();
  UpdateSignOffCommands();
}

// --- sign-off settings and commands ---

bool TfrmDouble::SignOffOffered() const {
  // Needs a sign-off status field and SYS060 equal to "Y". After that, SYS174 equal to "Y" is
  // enough; otherwise both ProgramAttr5 and ProgramAttr6 must be non-blank.
  if (!Brokers || SignOffStatusField.IsEmpty()) return false;
  if (platform::Trim(Brokers->GetSysParam("SYS060")) != "Y") return false;
  if (platform::Trim(Brokers->GetSysParam("SYS174")) == "Y") return true;
  return !platform::Trim(Brokers->ProgramAttr5).IsEmpty() && !platform::Trim(Brokers->ProgramAttr6).IsEmpty();
}

void TfrmDouble::LoadSignOffSettings() {
  // Both lists are cleared first, so without the button they stay empty and NeedsSignOff answers
  // false.
  SignOffTypes.Clear();
  SignOffValues.clear();
  // Only a form that offers the hand-over asks for the settings.
  if (!Brokers || !btnTessera || !btnTessera->Visible()) return;
  AnsiString sql, fields;
  // Both queries give ten columns in the same order: the document type first, then values[0] to
  // values[8]. In the SYS174 branch, values[1] to values[5] are blank and values[8] is the
  // constant 'N', so restoring never needs sign-off there.
  if (platform::Trim(Brokers->GetSysParam("SYS174")) == "Y") {
    sql = " SELECT MC002, MC006, '' AAA, '' MD003, '' MD005, '' MD004,'' BBB, MC007, MC008, 'N' CCC  FROM $$JXSMC "
          " WHERE MC001 = " + QuotedText(Brokers->ProgramCode) + " ORDER BY MC002 ";
    fields = "MC002,MC006,AAA,MD003,MD005,MD004,BBB,MC007,MC008,CCC";
  } else {
    sql = " SELECT MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008  FROM $$ADMMQ AS ADMMQ "
          " LEFT JOIN $$ADMMR AS ADMMR ON (MQ001=MR001 AND MQ002=MR002)  WHERE MQ001= " +
          QuotedText(Brokers->ProgramCode) + " order by MQ002";
    fields = "MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008";
  }
  Variant rows;
  try {
    // SimpleSql receives the statement, the field list, the database and "N"; the rows come back
    // as a variant array of row arrays.
    Variant params = platform::VarArrayOf({Variant(sql), Variant(fields), Variant(Brokers->Database), Variant("N")});
    rows = Brokers->CallCounter("SimpleSql", params);
  } catch (const std::exception& e) {
    // Without settings no change goes through sign-off; the user still has
    // the direct commands the rights allow.
    WriteAlert("SignOff", "LoadSignOffSettings: " + AnsiString(e.what()), "D");
    return;
  }
  if (!platform::VarIsArray(rows)) return;
  for (int i = platform::VarArrayLowBound(rows, 1); i <= platform::VarArrayHighBound(rows, 1); ++i) {
    const Variant row = rows.GetElement({i});
    // Rows with fewer than ten elements are skipped, because the loop below reads elements low to
    // low + 9.
    if (!platform::VarIsArray(row) || platform::VarArrayHighBound(row, 1) - platform::VarArrayLowBound(row, 1) < 9)
      continue;
    const int low = platform::VarArrayLowBound(row, 1);
    const AnsiString type = platform::Trim(platform::VarToStr(row.GetElement({low})));
    // A type with several form fields comes in several rows: its first
    // row holds it.
    if (type.IsEmpty() || SignOffTypes.IndexOf(type) >= 0) continue;
    std::array<AnsiString, 9> values;
    for (int v = 0; v < 9; ++v) values[v] = platform::Trim(platform::VarToStr(row.GetElement({low + 1 + v})));
    SignOffTypes.Add(type);
    SignOffValues.push_back(values);
  }
}

// Works like DocumentStatus, but for SignOffStatusField: a trimmed value, or an empty text when
// there is no data or no field.
AnsiString TfrmDouble::SignOffStatus() const {
  TClientDataSet* ds = MainDataSet();
  if (SignOffStatusField.IsEmpty() || !ds || !ds->Active() || ds->IsEmpty()) return AnsiString();
  TField* f = ds->FindField(SignOffStatusField);
  return f ? platform::Trim(f->AsString()) : AnsiString();
}

namespace {

// "T is one of" the sign-off states of a text: a non-empty part of it.
bool SignOffStateIn(const AnsiString& state, const char* states) {
  // Example: "0" and "N" are in "02N" and "3" is not; an empty state is in no list.
  return !state.IsEmpty() && AnsiString(states).Pos(state) != 0;
}

}  // namespace

// kind 3 is confirm, 2 is cancel confirmation, 1 is void and 0 is restore, the numbering that
// ChangeStatus, StatusCommandClick and SendForSignOff use.
bool TfrmDouble::NeedsSignOff(int kind) {
  if (!btnTessera || !btnTessera->Visible() || SignOffTypes.Count() == 0) return false;
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  // Uses the setting row of the document type (the first main key value), or the "****" row when
  // the type has none. Without either row, no change needs sign-off.
  int at = SignOffTypes.IndexOf(DocumentType());
  if (at < 0) at = SignOffTypes.IndexOf("****");
  if (at < 0 || at >= static_cast<int>(SignOffValues.size())) return false;
  const std::array<AnsiString, 9>& values = SignOffValues[at];
  // A document without status is not confirmed (as the status display
  // reads it).
  AnsiString status = DocumentStatus();
  if (status.IsEmpty()) status = "N";
  const AnsiString state = SignOffStatus();
  // Each kind checks its setting column, the sign-off states it may start from and the document
  // status. Example: values[6] = Y, state "3" and status Y mean cancel confirmation needs
  // sign-off; state "1" means it does not. A confirmation also stores values[0] in SignOffMode,
  // which DoSave and AskSignOffInfo read.
  switch (kind) {
    case 3:
      // Confirm accepts Y, C or y, but DoSave sends a new document at once only in modes Y and C.
      if ((values[0] == "Y" || values[0] == "C" || values[0] == "y") && SignOffStateIn(state, "02N") && status == "N") {
        SignOffMode = values[0];
        return true;
      }
      return false;
    case 2: return values[6] == "Y" && SignOffStateIn(state, "03N") && status == "Y";
    case 1: return values[7] == "Y" && SignOffStateIn(state, "02N") && status == "N";
    case 0: return values[8] == "Y" && SignOffStateIn(state, "0N") && status == "V";
    default: return false;
  }
}

void TfrmDouble::UpdateSignOffCommands() {
  const bool visible = btnTessera && btnTessera->Visible();
  // The sign-off button is enabled only while btnFirst is enabled. The work below needs a visible
  // button and a sign-off status field in the header data.
  if (btnTessera) btnTessera->SetEnabled(visible && btnFirst && btnFirst->Enabled());
  TClientDataSet* ds = MainDataSet();
  if (!visible || SignOffStatusField.IsEmpty() || !ds || !ds->FindField(SignOffStatusField)) return;
  auto enable = [](auto* c, bool on) {
    if (c) c->SetEnabled(on);
  };
  auto enabled = [](auto* c) { return c && c->Enabled(); };
  if (miViewTessera) miViewTessera->SetEnabled(true);
  const AnsiString state = SignOffStatus();
  // States 1, 4, 5, 6 and S lock the document. States 0, 2 and 3 choose between the direct command
  // and the send. Any other state, N or blank included, withdraws the send items and the viewer.
  if (SignOffStateIn(state, "1456S")) {
    // In the workflow: nothing changes the document until it comes back.
    for (auto* b : {btnEdit, btnDelete, btnConfirm, btnUnConfirm, btnInvalid}) enable(b, false);
    for (auto* m : {miEdit, miDelete, miConfirm, miUnConfirm, miInvalid, miGoConfirm, miGoUnConfirm, miGoInvalid})
      enable(m, false);
  } else if (SignOffStateIn(state, "023")) {
    // A change that needs sign-off can only be sent, not done directly.
    const struct {
      platform::TMenuItem* send;
      platform::TToolButton* button;
      platform::TMenuItem* item;
      int kind;
    } commands[] = {{miGoConfirm, btnConfirm, miConfirm, 3},
                    {miGoUnConfirm, btnUnConfirm, miUnConfirm, 2},
                    {miGoInvalid, btnInvalid, miInvalid, 1}};
    // For each change, the send item stays on only if ShowStatus enabled it and the setting
    // requires sign-off. The button stays on only if it was on and the send item is off, and the
    // menu item follows the button. Example: confirm allowed and NeedsSignOff(3) true leave
    // miGoConfirm on, with btnConfirm and miConfirm off.
    for (const auto& c : commands) {
      enable(c.send, enabled(c.send) && NeedsSignOff(c.kind));
      enable(c.button, enabled(c.button) && !enabled(c.send));
      enable(c.item, enabled(c.button));
    }
  } else {
    for (auto* m : {miGoConfirm, miGoUnConfirm, miGoInvalid, miViewTessera}) enable(m, false);
  }
}

void TfrmDouble::RecordChanged(TDataSet* dataSet) {
  TfrmSingle::RecordChanged(dataSet);
  // Moving in the body refreshes the status-bar text built from the body's fields.
  if (dataSet && dataSet == BodyDataSet()) ShowStatusPanelFields();
}

void TfrmDouble::ShowEditState(int kind) {
  // kind 1 makes the body grid read-only and disables the footer panel and its speed buttons; any
  // other kind enables them. The base call then handles the rest of the form.
  if (gdBody1) gdBody1->SetReadOnly(kind == 1);
  if (pnlFoot) {
    pnlFoot->SetEnabled(kind != 1);
    for (int i = 0; i < pnlFoot->ControlCount(); ++i)
      if (auto* b = dynamic_cast<platform::TSpeedButton*>(pnlFoot->Controls(i))) b->SetEnabled(kind != 1);
  }
  TfrmSingle::ShowEditState(kind);
}

void TfrmDouble::ShowStatusPanelFields() {
  TClientDataSet* body = BodyDataSet();
  // Takes up to five of the listed fields, trims their display texts and joins them with spaces
  // into status panel 1. A name not found is skipped but still counts toward the five. Example:
  // values "X" and " 12 " give "X 12".
  if (StatusPanelFields.IsEmpty() || !body || !body->Active()) return;
  AnsiString text;
  int n = 0;
  for (const AnsiString& name : TdmBase::KeyEntries(StatusPanelFields)) {
    if (++n > 5) break;
    if (TField* f = body->FindField(name)) {
      const AnsiString value = platform::Trim(f->DisplayText());
      if (!text.IsEmpty()) text += " ";
      text += value;
    }
  }
  SetStatusText(1, text);
}

void TfrmDouble::SiteDetailRowAdded() {
  // A new body row starts at the grid's first column.
  if (gdBody1 && gdBody1->Columns()->Count() > 0) gdBody1->SetSelectedIndex(0);
}

void TfrmDouble::SiteDetailDataChanged() { ShowStatusPanelFields(); }

void TfrmDouble::SiteHeaderPosted() {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* body = BodyDataSet();
  // Nothing is done without a header-to-detail map or without body rows.
  if (!dm || platform::Trim(dm->HeaderToDetailMap).IsEmpty() || !body || !body->Active() || body->IsEmpty()) return;
  // The header was just posted: writing the rows must not put it back
  // into edit.
  struct KeepHeader {
    TdmDouble& dm;
    bool follows;
    explicit KeepHeader(TdmDouble& d) : dm(d), follows(d.DetailFollowsHeader) { dm.DetailFollowsHeader = false; }
    ~KeepHeader() { dm.DetailFollowsHeader = follows; }
  } keep(*dm);
  // Every row gets the map applied, and any row the map left in edit or insert is posted. The row
  // number is restored afterwards. keep's destructor restores DetailFollowsHeader even when a post
  // throws.
  const int current = body->RecNo();
  for (body->First(); !body->Eof(); body->Next()) {
    dm->ApplyHeaderToDetailMap();
    if (body->State() == TDataSetState::dsEdit || body->State() == TDataSetState::dsInsert) body->Post();
  }
  if (current > 0) body->SetRecNo(current);
}

void TfrmDouble::SiteRefreshDetailDisplay() {
  if (TdmDouble* dm = DoubleModule()) dm->ShowRecordCounters(true);
  ShowStatusPanelFields();
}

bool TfrmDouble::ClosingDateRefuses() {
  // Compares the trimmed document date with ClosingDate as text. A date equal to ClosingDate or
  // sorting before it refuses the change and shows E 000009. A blank date, a missing field or no
  // ClosingDate lets the change pass.
  if (!ClosingDateCheck || ClosingDate.IsEmpty()) return false;
  TdmSingle* dm = SingleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  TField* date = dm->DocumentDateField.IsEmpty() ? nullptr : ds->FindField(dm->DocumentDateField);
  if (!date) return false;
  const AnsiString value = platform::Trim(date->AsString());
  if (value.IsEmpty() || value > ClosingDate) return false;
  if (Brokers) Brokers->ShowMessageCode("E", "000009");
  return true;
}

// --- commands ---

void TfrmDouble::PrepareBody() {
  // Clears the stamp and makes the body grid writable, restores the detail index and reapplies
  // rights, then puts back the kept header height.
  TdmDouble* dm = DoubleModule();
  if (!dm) return;
  StampName = AnsiString();
  if (ImgConfirm) ImgConfirm->SetVisible(false);
  if (gdBody1) gdBody1->SetReadOnly(false);
  dm->RestoreDetailIndex();
  ApplyRights();
  if (pgHead && pgHead->Align() != platform::alClient && HeadHeight > 0) pgHead->SetHeight(HeadHeight);
}

bool TfrmDouble::DoAdd(bool reset) {
  TdmDouble* dm = DoubleModule();
  if (!TfrmSingle::DoAdd(reset)) return false;
  // pgHeadChange makes the body follow the page that the base add left active.
  pgHeadChange(pgHead);
  if (!dm) return true;
  // The body must be open before CloneDetailCursor runs; if cloning fails, the add ends with an
  // exception.
  if (dm->cdsBody1 && !dm->cdsBody1->Active()) dm->cdsBody1->Open();
  if (EditState == esInsert) PrepareBody();
  if (!dm->CloneDetailCursor()) throw platform::Exception("Copy Body Clone Error!!");
  return true;
}

bool TfrmDouble::DoEdit() {
  // The closing date and status checks come before the base edit, so a refused edit leaves the
  // record in browse.
  if (ClosingDateRefuses()) return false;
  const AnsiString status = DocumentStatus();
  if (status == "Y" || status == "V" || status == "U") return false;
  if (!TfrmSingle::DoEdit()) return false;
  pgHeadChange(pgHead);
  TdmDouble* dm = DoubleModule();
  if (!dm) return true;
  if (EditState == esEdit) PrepareBody();
  if (!dm->CloneDetailCursor()) throw platform::Exception("Copy Body Clone Error!!");
  // Visit the rows once so that their calculated values are fresh.
  if (TClientDataSet* body = dm->cdsBody1; body && body->Active() && !body->IsEmpty()) {
    const platform::TBookmark place = body->Bookmark();
    body->First();
    if (body->BookmarkValid(place)) body->GotoBookmark(place);
  }
  return true;
}

bool TfrmDouble::DoDelete(bool ask) {
  // EAbort counts as not deleted and shows no message. Other exceptions are logged and shown as E
  // 000007. Rights are reapplied after every outcome.
  if (Editing() || ClosingDateRefuses()) return false;
  // A confirmed, void or not approved document is not deleted, whoever
  // asks (its commands are disabled, a program or the host may still call).
  const AnsiString status = DocumentStatus();
  if (status == "Y" || status == "V" || status == "U") return false;
  bool deleted = false;
  try {
    deleted = TfrmSingle::DoDelete(ask);
  } catch (const platform::EAbort&) {
    deleted = false;
  } catch (const std::exception& e) {
    WriteAlert("BaseCF-484", AnsiString(e.what()), "D");
    if (Brokers) Brokers->ShowMessageCode("E", "000007");
    deleted = false;
  }
  if (deleted) SetEditState(esBrowse);
  ApplyRights();
  return deleted;
}

void TfrmDouble::AfterQuery(bool ran) {
  pgHeadChange(pgHead);
  if (ran) {
    // A query that ran also opens the body. First, followed by a return to the kept bookmark when
    // it is still valid, revisits the current header record.
    if (TClientDataSet* body = BodyDataSet(); body && !body->Active()) body->Open();
    if (TClientDataSet* main = MainDataSet(); main && main->Active() && !main->IsEmpty()) {
      const platform::TBookmark place = main->Bookmark();
      main->First();
      if (main->BookmarkValid(place)) main->GotoBookmark(place);
    }
  }
}

bool TfrmDouble::CheckRequired(TDataSet* dataSet) {
  TdmDouble* dm = DoubleModule();
  // Only a body row in edit gets the detail key check. Focus moves to the body grid first, so the
  // failing row is the one shown. The base header checks then run in every case that gets this
  // far.
  if (dm && dataSet && dataSet == dm->cdsBody1 && dataSet->Editing()) {
    if (gdBody1 && gdBody1->CanFocus()) SetActiveControl(gdBody1);
    // The row's copy of a number the server draws stays empty until the
    // server numbers the document: it is not asked for.
    AnsiString numbered;
    if (dm->AutoNumber) {
      const AnsiString pair = dm->GetAutoNumberField();
      // GetAutoNumberField answers a pair separated by a comma; the trimmed text after the first
      // comma names the row field left out of the check. Without a comma, no field is left out.
      if (const std::size_t comma = pair.Pos(",")) numbered = platform::Trim(pair.Mid(comma + 1));
    }
    if (!CheckKeyFields(dataSet, dm->DetailKeyFields, numbered, false)) return false;
  }
  return TfrmSingle::CheckRequired(dataSet);
}

AnsiString TfrmDouble::PagingCondition() const {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return AnsiString();
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
  bool allStrings = true;
  AnsiString columns, values;
  std::vector<std::pair<AnsiString, AnsiString>> terms;  // column, value as SQL
  for (std::size_t i = 0; i < keys.size(); ++i) {
    TField* f = ds->FindField(keys[i]);
    if (!f) continue;
    // Example: MainTable TA and key TA002 give the column "TA.TA002". A numeric key value is
    // written unquoted, and any other value is quoted.
    const AnsiString column = dm->MainTable + "." + keys[i];
    const bool numeric = IsNumericKey(f);
    if (numeric) allStrings = false;
    terms.emplace_back(column, numeric ? f->AsString() : QuotedText(f->AsString()));
    // The whole key as one text, each value padded to its field's length.
    AnsiString padded = f->AsString();
    while (static_cast<int>(padded.Length()) < f->Size()) padded += " ";
    values += padded;
    // ServerSQLType 0 joins the columns with "+". Any other type pads each column with RPAD to its
    // field size and joins them with "||". Example: TA001 of size 4 and TA002 of size 11 give
    // "RPAD(TA.TA001,4,' ')||RPAD(TA.TA002,11,' ')".
    if (ServerSQLType == 0) {
      columns += (columns.IsEmpty() ? "" : "+") + column;
    } else {
      columns += (columns.IsEmpty() ? AnsiString() : AnsiString("||")) + "RPAD(" + column + "," +
                 platform::IntToStr(f->Size()) + ",' ')";
    }
  }
  // From the current document onwards in key order. Comparing every key
  // field but the last with "=" would never leave the current document's
  // first fields (one employee and date of the slip): a key of several
  // fields is compared as a whole.
  AnsiString condition;
  // A single key gives k>=v, plus the padded whole-key test when the key is a string. Several
  // string keys compare the padded concatenation. Example: "A1" (size 4) and "0001" (size 6) give
  // columns >= 'A1  0001  '. Keys with a number use the chain below.
  if (terms.size() == 1) {
    condition = terms[0].first + ">=" + terms[0].second + " and ";
    if (allStrings) condition += columns + ">=" + QuotedText(values) + " and ";
  } else if (allStrings && !terms.empty()) {
    condition = columns + ">=" + QuotedText(values) + " and ";
  } else if (!terms.empty()) {
    // (k1>v1) or (k1=v1 and k2>v2) or ... or (k1=v1 and ... and kn>=vn)
    AnsiString chain, equal;
    // Example: k1 = 'A' and k2 = 5 give "((k1>'A') or (k1='A' and k2>=5)) and ". The last key uses
    // >=, so the current document itself is included.
    for (std::size_t i = 0; i < terms.size(); ++i) {
      const bool last = i + 1 == terms.size();
      chain += AnsiString(chain.IsEmpty() ? "(" : " or (") + equal + terms[i].first + (last ? ">=" : ">") +
               terms[i].second + ")";
      equal += terms[i].first + "=" + terms[i].second + " and ";
    }
    condition = "(" + chain + ") and ";
  }
  // The user's query keeps its own precedence ("or" included).
  const AnsiString query = platform::Trim(QueryWhere);
  const bool none = query.IsEmpty() || query == "1=1" || platform::SameText(query, "All");
  if (!none) return condition + "(" + query + ")";
  // Without a user query, the trailing " and " (five characters) is cut. With no key terms the
  // result is empty, and Refresh falls back to the base refresh.
  if (condition.Length() >= 5) condition = condition.SubString(1, condition.Length() - 5);
  return condition;
}

void TfrmDouble::Refresh() {
  TClientDataSet* ds = MainDataSet();
  if (!ds || !ds->Active() || Editing()) return;
  // The wait cursor lasts for the whole refresh and is restored when wait goes out of scope.
  platform::TScreenCursor wait;
  // RefreshByKey is false only after a save. That refresh re-reads around the saved document once,
  // and later ones page by key again.
  if (!RefreshByKey) {
    // The saved document is read again, the list the user had kept around it.
    ReopenWithCurrent(MainWhere, MainOrder);
    RefreshByKey = true;
  } else {
    const AnsiString order = MainOrder;
    const AnsiString where = PagingCondition();
    if (where.IsEmpty()) {
      TfrmSingle::Refresh();
    } else {
      const AnsiString saved = MainWhere;
      OpenMainData(ds, where, order);
      // Paging keeps the user's own condition for the next page.
      MainWhere = saved;
    }
  }
  // RecordChanged runs after every branch, so status and panels follow the record that is now
  // current.
  RecordChanged(ds);
}

void TfrmDouble::btnReFreshClick(TObject*) { Refresh(); }

bool TfrmDouble::OpenMainData(TDataSet* dataSet, const AnsiString& where, const AnsiString& order) {
  // After the base opens cdsMain, the body is opened. When the body has no index of its own, it is
  // ordered by the first detail key past the header's key count. Example: header keys TA001,TA002
  // and detail keys TB001,TB002,TB003 give the index TB003, which is also set on DetailCursor. The
  // resulting index is kept as DefaultDetailIndexFieldNames.
  const bool opened = TfrmSingle::OpenMainData(dataSet, where, order);
  TdmDouble* dm = DoubleModule();
  if (!opened || !dm || dataSet != dm->cdsMain || !dataSet->Active()) return opened;
  TClientDataSet* body = dm->cdsBody1;
  if (body && !body->Active()) body->Open();
  if (body && body->Active() && body->IndexFieldNames().IsEmpty() && body->IndexName().IsEmpty()) {
    const std::vector<AnsiString> bodyKeys = TdmBase::KeyEntries(dm->DetailKeyFields);
    const std::size_t headerKeys = TdmBase::KeyEntries(dm->MainKeyFields).size();
    if (headerKeys < bodyKeys.size() && body->FindField(bodyKeys[headerKeys])) {
      body->SetIndexFieldNames(bodyKeys[headerKeys]);
      if (dm->DetailCursor && dm->DetailCursor->Active()) dm->DetailCursor->SetIndexFieldNames(bodyKeys[headerKeys]);
    }
  }
  if (body) dm->DefaultDetailIndexFieldNames = body->IndexFieldNames();
  return opened;
}

void TfrmDouble::CompleteBodyRows() {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* body = BodyDataSet();
  if (!dm || !body || !body->Active() || body->IsEmpty()) return;
  const platform::TBookmark place = body->Bookmark();
  // The body's events and its data source stay quiet during the loop. Every row is put in edit,
  // given the header's keys and posted. The bookmark then returns the user to the row they were
  // on.
  TEventSuspension quietBody(*body, dm->dsBody1);
  body->First();
  while (!body->Eof()) {
    body->Edit();
    dm->CopyHeaderKeys();
    // A row the map changes is saved with its own stamps and counter.
    if (dm->ApplyHeaderToDetailMap()) dm->SetSystemColumns(body);
    body->Post();
    body->Next();
  }
  if (body->BookmarkValid(place)) body->GotoBookmark(place);
}

bool TfrmDouble::DoSave() {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  TClientDataSet* body = BodyDataSet();
  bool result = false;
  // A save outside add or edit, or without a module or open data, fails at once and sets
  // SaveFailed.
  if (!dm || !ds || !ds->Active() || EditState == esBrowse) {
    SaveFailed = true;
    return false;
  }
  const bool inserting = EditState == esInsert;
  // Puts a posted, non-empty header back into edit so the user can correct it after a refused
  // save, then reapplies rights. The header may be in browse here because step 1 posted it.
  auto backToEdit = [&] {
    if (ds->Active() && ds->State() == TDataSetState::dsBrowse && !ds->IsEmpty()) {
      try {
        ds->Edit();
      } catch (const std::exception&) {
        // The record could not go back into edit: it stays as posted, the
        // user's values with it, and the save's failure was told.
      }
    }
    ApplyRights();
  };
  // 1. What the controls hold reaches the records.
  try {
    // The body row is posted before the header. An EAbort from either post ends the save as
    // failed, with no message from here.
    if (body && body->Editing()) body->Post();
    if (ds->Editing()) ds->Post();
  } catch (const platform::EAbort&) {
    SaveFailed = true;
    return false;
  }
  // The number the header holds before applying; it is compared with the number the server
  // assigned once the save succeeds.
  if (dm->AutoNumber && !dm->AutoNumberField.IsEmpty())
    if (TField* f = ds->FindField(dm->AutoNumberField)) SavedNumber = f->AsString();
  // 2. The body check.
  if (pgBody && pgBody->Visible() && gdBody1 && gdBody1->Visible() && pgBody->Height() > 5 && body &&
      body->Active() && body->IsEmpty() && (BodyCheckMode == 1 || BodyCheckMode == 2)) {
    // The check applies only when the body page and grid are visible, the page is more than 5
    // pixels high, and the open body is empty. Mode 2 shows E 000032 and refuses. Mode 1 asks with
    // W 100079 and refuses unless the answer is OK.
    const AnsiString text = LangText("TfrmDouble", "sNoBodyRec", "单身没有资料", true);
    bool refused = true;
    if (BodyCheckMode == 2) {
      if (Brokers) Brokers->ShowMessageCode("E", "000032", {text});
    } else if (Brokers) {
      refused = Brokers->ShowMessageCode("W", "100079", {text}, 0) != platform::mrOk;
    }
    if (refused) {
      backToEdit();
      SaveFailed = true;
      return false;
    }
  }
  // 3. The closing date.
  if (ClosingDateRefuses()) {
    backToEdit();
    SaveFailed = true;
    return false;
  }
  try {
    // 4. Every body row carries the header key; a new header is prepared.
    {
      // Events stay quiet while the header is put back into edit. An existing document gets its
      // keys copied into every row, a new one is prepared by PrepareInsertSave, and then the
      // header is posted again.
      TEventSuspension quiet(*ds, dm->dsMain);
      if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
      if (!inserting) CompleteBodyRows();
      if (inserting) dm->PrepareInsertSave();
      if (ds->Editing()) ds->Post();
    }
    // 5. Apply, telling the server whether it numbers the document.
    dm->ServerNumbering(dm->AutoNumber);
    // The OK button and item are disabled during the apply; ApplyRights decides them again
    // afterwards.
    for (auto* b : {btnOK})
      if (b) b->SetEnabled(false);
    if (miOK) miOK->SetEnabled(false);
    try {
      result = dm->ApplyChanges(ds);
    } catch (...) {
      dm->ServerNumbering(false);
      throw;
    }
    dm->ServerNumbering(false);
    // 6. Afterwards.
    if (result) {
      AfterSaveHook();
      AssignedNumber = AnsiString();
      bool renumbered = false;
      // Only a new document can be renumbered. When the number read back differs from SavedNumber,
      // the user is shown the field's label and the new number (I 000006).
      if (inserting) {
        AssignedNumber = dm->ReadAssignedNumber();
        if (dm->AutoNumber && !AssignedNumber.IsEmpty() && AssignedNumber != SavedNumber) {
          renumbered = true;
          TField* numberField = ds->FindField(dm->AutoNumberField);
          if (Brokers)
            Brokers->ShowMessageCode("I", "000006",
                                     {numberField ? numberField->DisplayLabel() : dm->AutoNumberField, AssignedNumber});
        }
      }
      // A new document whose confirmation goes through sign-off is sent
      // at once in the modes "Y" and "C"; otherwise it is confirmed at once
      // (under the number the server gave it) when the program asks for it.
      if (inserting && NeedsSignOff(3) && (SignOffMode == "Y" || SignOffMode == "C")) SendForSignOff(3, true);
      else if (ConfirmAfterSave == 1 && CanConfirm && inserting) ChangeStatus(3, false);
      // With values[0] = y the send test above fails, so the document is confirmed directly when
      // ConfirmAfterSave is 1. In mode Y, AskSignOffInfo skips its dialog, since EditState is
      // still esInsert at this point. A new document is printed when PrintAfterSave is 1.
      if (PrintAfterSave == 1 && inserting) DoPrint();
      if (OneShot) {
        // The saved document for the host: field names and values.
        ReturnValue = Variant();
        if (!ds->IsEmpty()) SetReturnRecord();
        SetEditState(esBrowse);
        MarkPendingSent(dm->AutoNumberField);
        Close();
      } else if (KeepOnAdd && inserting) {
        RefreshByKey = true;
        SetEditState(esBrowse);
        MarkPendingSent(dm->AutoNumberField);
        KeepSavedPlace(renumbered ? dm->AutoNumberField : AnsiString(), renumbered ? AssignedNumber : AnsiString());
        DoAdd(false);
      } else {
        // The next Refresh reads this document again before paging on
        // (documents are confirmed after saving only from the status layer
        // on).
        RefreshByKey = false;
        SetEditState(esBrowse);
        MarkPendingSent(dm->AutoNumberField);
        // The list the user had, with the saved document (by the number it
        // received) among it.
        if (inserting) ShowListAgain(renumbered ? dm->AutoNumberField : AnsiString(), renumbered ? AssignedNumber : AnsiString());
        RecordChanged(ds);
      }
      PendingSentMark = AnsiString();
      ApplyRights();
    } else {
      if (Brokers) Brokers->ShowMessageCode("E", "000008");
      backToEdit();
    }
  } catch (const platform::EAbort&) {
    // EAbort leaves the save failed without rethrowing. Any other exception is logged, the header
    // is put back into edit, SaveFailed is set and the exception goes on to the caller.
    backToEdit();
    result = false;
  } catch (const std::exception& e) {
    WriteAlert("Radical", "DoubleCF-876 :" + AnsiString(e.what()), "D");
    backToEdit();
    SaveFailed = true;
    throw;
  }
  // SaveFailed ends up as the opposite of the result on every path that returns.
  SaveFailed = !result;
  return result;
}

bool TfrmDouble::DoCancel(bool ask) {
  const bool cancelled = TfrmSingle::DoCancel(ask);
  // A cancelled edit makes the body grid read-only again; rights are reapplied whatever the
  // answer.
  if (cancelled && gdBody1) gdBody1->SetReadOnly(true);
  ApplyRights();
  return cancelled;
}

bool TfrmDouble::DoPrint() {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!Brokers || !dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  // Prints by the key values, which for a new numbered document carry AssignedNumber (see
  // DocumentKeyValues).
  return PrintByKeys(DocumentKeyValues(), GetVoucherKey());
}

AnsiString TfrmDouble::DocumentType() const {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return AnsiString();
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
  // The document type is the trimmed value of the first main key field; the sign-off settings are
  // looked up by it.
  TField* f = keys.empty() ? nullptr : ds->FindField(keys[0]);
  return f ? platform::Trim(f->AsString()) : AnsiString();
}

std::vector<AnsiString> TfrmDouble::DocumentKeyValues() const {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  std::vector<AnsiString> values;
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return values;
  for (const AnsiString& name : TdmBase::KeyEntries(dm->MainKeyFields)) {
    TField* f = ds->FindField(name);
    AnsiString value = f ? f->AsString() : AnsiString();
    // While inserting, the numbered key field reports AssignedNumber, the number the server gave
    // on saving, since the record may still hold the number it was entered with.
    if (EditState == esInsert && dm->AutoNumber && platform::SameText(name, dm->AutoNumberField)) value = AssignedNumber;
    values.push_back(value);
  }
  return values;
}

// --- keys ---

void TfrmDouble::FormKeyDown(TObject* sender, Word& key, platform::TShiftState shift) {
  // F2 to F4 are swallowed while the read-only body grid has focus, so no lookup opens over a grid
  // that cannot be changed.
  if (key >= VK_F2 && key <= VK_F4 && gdBody1 && ActiveControl() == gdBody1 && gdBody1->ReadOnly()) {
    key = 0;
    return;
  }
  // Ctrl+Down switches from the browse page to the first page, shows the body through pgHeadChange
  // and focuses the body grid.
  if (key == platform::VK_DOWN && shift == platform::TShiftState{platform::ssCtrl} && pgBody && pgBody->Visible() &&
      gdBody1) {
    if (pgHead && pgHead->ActivePage() == tbsBrowse) pgHead->SetActivePageIndex(0);
    pgHeadChange(pgHead);
    if (gdBody1->CanFocus()) SetActiveControl(gdBody1);
    key = 0;
    return;
  }
  TfrmSingle::FormKeyDown(sender, key, shift);
}

void TfrmDouble::FormKeyPress(TObject* sender, char& key) {
  if (key == '\r') {
    platform::TWinControl* control = ActiveControl();
    if (control && (control == gdBody1 || control == gdHead)) {
      // Enter never saves nor leaves a grid; a grid that moves along the
      // row with Enter (the body grid) still gets it.
      if (!control->WantsKey(platform::VK_RETURN, {})) key = 0;
      return;
    }
    TClientDataSet* ds = MainDataSet();
    // Enter on FinalControl while the header is not in browse moves into the body grid's first
    // column instead of reaching the base handler.
    if (control && control == FinalControl && ds && ds->State() != TDataSetState::dsBrowse && pgBody &&
        pgBody->Visible() && gdBody1 && gdBody1->CanFocus()) {
      key = 0;
      SetActiveControl(gdBody1);
      gdBody1->SetSelectedIndex(0);
      return;
    }
  }
  TfrmSingle::FormKeyPress(sender, key);
}

void TfrmDouble::gdBody1KeyDown(TObject*, Word& key, platform::TShiftState shift) {
  // Only Ctrl+Delete is handled here, and the key is consumed even when no row is deleted.
  if (key != platform::VK_DELETE || shift != platform::TShiftState{platform::ssCtrl}) return;
  key = 0;
  TClientDataSet* body = BodyDataSet();
  if (EditState == esBrowse || !gdBody1 || gdBody1->ReadOnly() || !body || !body->Active() || body->IsEmpty()) return;
  // The deletion needs an OK answer to C 000005. A row in edit is cancelled first, then the
  // current row is deleted if one remains.
  if (!Brokers || Brokers->ShowMessageCode("C", "000005", {}, 1, 3) != platform::mrOk) return;
  if (body->Editing()) body->Cancel();
  if (!body->IsEmpty()) body->Delete();
}

void TfrmDouble::gdBody1Enter(TObject*) {
  TClientDataSet* ds = MainDataSet();
  TClientDataSet* body = BodyDataSet();
  // Nothing happens in browse, in a read-only grid, or while a body row is already being edited.
  if (EditState == esBrowse || !gdBody1 || gdBody1->ReadOnly() || !ds || !body || !body->Active() || body->Editing()) return;
  // The header is posted (its checks run) and stays in edit.
  const bool hadRows = !body->IsEmpty();
  platform::TBookmark place;
  if (hadRows) place = body->Bookmark();
  // Posting the header runs its checks, and the header goes straight back into edit. The body row
  // the user was on is found again by bookmark, and an empty body gets its first row inserted.
  if (ds->Editing()) ds->Post();
  if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  if (hadRows && body->BookmarkValid(place)) body->GotoBookmark(place);
  if (body->IsEmpty()) body->Insert();
}

void TfrmDouble::gdBody1Exit(TObject*) {
  TClientDataSet* body = BodyDataSet();
  // Leaving the grid posts a pending row, so its checks run before focus reaches another control.
  if (body && body->Editing()) body->Post();
}

void TfrmDouble::gdBody1TitleClick(platform::TColumn* column) {
  TdmDouble* dm = DoubleModule();
  // Title-click sorting is allowed only while browsing.
  if (!dm || !column || !column->Field() || EditState != esBrowse) return;
  dm->SortDetailByField(column->Field()->FieldName());
}

void TfrmDouble::gdBody1CalcTitleImage(TObject*, TField* field, int& image) {
  TdmDouble* dm = DoubleModule();
  if (!dm || !field || field != dm->DetailSortField.get()) return;
  // Title image 0 marks ascending order and 1 descending, shown only on the column of the current
  // detail sort field.
  image = TdmSingle::IsAscending(dm->cdsBody1) ? 0 : 1;
}

void TfrmDouble::SendLookupKey(unsigned message) {
  platform::TWinControl* control = ActiveControl();
  if (!control) return;
  // The message is posted to this form's own queue with the focused control's handle as its
  // parameter, so the lookup is handled after this click handler returns.
  platform::Application().PostMessage(Handle(), message, static_cast<std::intptr_t>(control->Handle()));
}

void TfrmDouble::miOpenF2WindowClick(TObject*) { SendLookupKey(WM_KVF2KEY); }
void TfrmDouble::miOpenF3WindowClick(TObject*) { SendLookupKey(WM_KVF3KEY); }
void TfrmDouble::miOpenF4WindowClick(TObject*) { SendLookupKey(WM_KVF4KEY); }

void TfrmDouble::StatusCommandClick(TObject* sender) {
  // Confirm asks for the confirmation date; cancel confirmation does not.
  if (sender == btnConfirm || sender == miConfirm) {
    ChangeStatus(3, true);
  } else if (sender == btnUnConfirm || sender == miUnConfirm) {
    ChangeStatus(2, false);
  } else if (sender == btnInvalid || sender == miInvalid) {
    // Void, or restore a document shown as void.
    if (!Brokers || Brokers->ShowMessageCode("C", "200002", {}, 0) != platform::mrOk) return;
    ChangeStatus(DocumentStatus() == "V" ? 0 : 1, false);
  } else {
    // The sign-off hand-over of status changes belongs to a later layer.
    NotAvailable(LangText("TfrmDouble", "sStatusCommand", "单据状态变更", true));
  }
}

// --- sending for sign-off ---

bool TfrmDouble::IsQueued() {
  // True when the queue already holds a row for this company, program and joined key values, the
  // same key text that MarkSentWhenQueued looks for.
  if (!Brokers) return false;
  Variant row;
  return Brokers->ValidateValue("JXJOBQUE", "02",
                                platform::VarArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->ProgramCode),
                                                      Variant(JoinKeys(DocumentKeyValues()))}),
                                row);
}

bool TfrmDouble::AskSignOffInfo(Variant& info) {
  if (!Brokers) return false;
  // In mode Y, a new document is sent with urgency 1 and the user as related person, without the
  // dialog. Otherwise the dialog, created once and kept on the form, must end with OK.
  if (SignOffMode == "Y" && EditState == esInsert) {
    info = platform::VarArrayOf({Variant(1), Variant(Brokers->UserID)});
    return true;
  }
  if (!SignOffInfoForm) SignOffInfoForm = platform::CreateForm<TfrmSetJXINFO>(this);
  SignOffInfoForm->Prepare(Brokers->UserID);
  if (SignOffInfoForm->ShowModal() != platform::mrOk) return false;
  info = platform::VarArrayOf({Variant(SignOffInfoForm->Urgency), Variant(SignOffInfoForm->RelatedPerson)});
  return true;
}

bool TfrmDouble::SendForSignOff(int kind, bool showErrors) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  TClientDataSet* body = BodyDataSet();
  // The steps run in order, and any refusal ends the send with false: parameters, queue, setting,
  // rights, form fields, message text, server check, dialog, pictures, hand-over and sent mark.
  if (!Brokers || !dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  // 1. Sign-off in use, the document not queued yet, the change one that
  // goes through sign-off and allowed to this user.
  if (platform::Trim(Brokers->GetSysParam("SYS060")) != "Y") return false;
  if (IsQueued()) {
    Brokers->ShowMessageCode("E", "200130", {}, 0);
    return false;
  }
  if (!SignOffOffered() || !NeedsSignOff(kind)) return false;
  StatusKind = kind;
  if (!dm->CanModifyRecord() || !CanChangeStatus(kind)) return false;
  // 2. The form's fields from the sign-off setting of the document type.
  const std::vector<AnsiString> keyNames = TdmBase::KeyEntries(dm->MainKeyFields);
  const std::vector<AnsiString> keys = DocumentKeyValues();
  const AnsiString keyText = JoinKeys(keys);
  Variant formRows;
  // Reads the ADMMQ setting rows for the program and document type. Having none is reported as E
  // 200132 when showErrors is set.
  if (!Brokers->QueryValue("ADMMQ", "02", platform::VarArrayOf({Variant(Brokers->ProgramCode), Variant(DocumentType())}),
                           formRows) ||
      !platform::VarIsArray(formRows) || platform::VarArrayHighBound(formRows, 1) < platform::VarArrayLowBound(formRows, 1)) {
    if (showErrors) Brokers->ShowMessageCode("E", "200132", {}, 0);
    return false;
  }
  // 3. The form information, the field list and the values handed back.
  const AnsiString detailTable = dm->ProgramSetting("D11_TABLE");
  AnsiString formId, formInfo, fieldList;
  std::vector<std::pair<AnsiString, Variant>> handed;
  bool first = true;
  // Element 1 of the first row gives the form ID; elements 3, 4 and 5 give field, table and label.
  // A main-table field is read from the header with prefix "M;", and a field of the D11_TABLE
  // table from the current body row with "D;"; other fields are skipped. Example: numeric body
  // field F labelled Qty holding 5 gives "Qty,N,5;" and "D;F,N,Qty||".
  for (const Variant& row : platform::VarArrayElements(formRows)) {
    if (!platform::VarIsArray(row)) continue;
    const int low = platform::VarArrayLowBound(row, 1);
    auto element = [&](int i) {
      // An element past the end of the row reads as an empty text.
      return low + i <= platform::VarArrayHighBound(row, 1) ? platform::Trim(platform::VarToStr(row.GetElement({low + i})))
                                                            : AnsiString();
    };
    if (first) formId = element(1);
    first = false;
    const AnsiString name = element(3), table = element(4), label = element(5);
    TField* f = nullptr;
    AnsiString prefix;
    if (!table.IsEmpty() && platform::SameText(table, dm->MainTable)) {
      f = ds->FindField(name);
      prefix = "M;";
    } else if (!table.IsEmpty() && platform::SameText(table, detailTable) && body && body->Active()) {
      f = body->FindField(name);
      prefix = "D;";
    }
    if (!f) continue;
    // Small integers, integers and floats are marked "N"; every other field type is marked "C".
    const platform::TFieldType type = f->DataType();
    const AnsiString letter =
        type == platform::ftSmallint || type == platform::ftInteger || type == platform::ftFloat ? "N" : "C";
    AnsiString value = f->AsString();
    Variant raw = f->Value();
    if (prefix == "M;" && EditState == esInsert && dm->AutoNumber && platform::SameText(name, dm->AutoNumberField)) {
      value = AssignedNumber;
      raw = Variant(AssignedNumber);
    }
    formInfo += label + "," + letter + "," + value + ";";
    fieldList += prefix + name + "," + letter + "," + label + "||";
    handed.emplace_back(name, raw);
  }
  // The trailing "||" after the last field is cut.
  if (fieldList.Length() >= 2) fieldList = fieldList.SubString(1, fieldList.Length() - 2);
  if (!handed.empty()) {
    // ReturnValue becomes a 2 x n array, with field names in row 0 and raw values in row 1.
    const int bounds[] = {0, 1, 0, static_cast<int>(handed.size()) - 1};
    Variant record = platform::VarArrayCreate(bounds, platform::varVariant);
    for (std::size_t i = 0; i < handed.size(); ++i) {
      record.PutElement({0, static_cast<int>(i)}, Variant(handed[i].first));
      record.PutElement({1, static_cast<int>(i)}, handed[i].second);
    }
    ReturnValue = record;
  }
  // 4. The document's message text.
  AnsiString message;
  if (!DocumentMessageText(message)) return false;
  // 5, 6. The server checks the change before it is sent.
  const char* actions[] = {"3", "2", "1", "0"};
  const AnsiString action = kind >= 0 && kind <= 3 ? actions[kind] : "";
  Variant pair, args;
  // With askDate true, a confirmation asks for its date here, before the server check.
  if (!PrepareStatusTransaction(kind, true, pair, args)) return false;
  {
    Variant result;
    bool done = false;
    {
      platform::TScreenCursor wait;
      Variant manager = platform::CreateOleObject(kTransManagerClass);
      done = platform::OleCall(manager, "DoCheck", {args, pair}).AsBool();
      if (done) {
        result = platform::VarArrayOf({Variant(), Variant(), platform::OleCall(manager, "ReturnSeq")});
      } else {
        result = platform::VarArrayOf({platform::OleCall(manager, "ErrorCode"), platform::OleCall(manager, "ResultDesc"),
                                       platform::OleCall(manager, "ErrorDescript")});
      }
      platform::OleCall(manager, "CloseCOM");
    }
    // ShowStatusResult reports the outcome and answers true only for a refusal coded E.
    const bool refused = ShowStatusResult(done, result);
    // A refusal ends the send; so does a check that failed without the
    // server's coded answer (the change was not checked).
    if (refused || (!done && !platform::VarIsArray(result[1]))) return false;
  }
  // 7. Urgency and related person.
  Variant info;
  if (!AskSignOffInfo(info)) return false;
  // 8, 9. The voucher format and the tables.
  AnsiString format;
  try {
    // If the default format cannot be read, the failure is logged and the send goes on with an
    // empty format.
    format = TUserDefIni().GetDefaultFormat(PrintProgramCode, GetVoucherKey());
  } catch (const std::exception& e) {
    WriteAlert("SignOff", "GetDefaultFormat: " + AnsiString(e.what()), "D");
  }
  // Example: "TA;TA001,TA002||TB;TB001,TB002,TB003" lists the main table and its keys, then the
  // detail table and its keys.
  const AnsiString tables =
      dm->MainTable + ";" + dm->MainKeyFields + "||" + detailTable + ";" + dm->DetailKeyFields;
  // 10. The voucher's pictures, unless switched off or the workflow keeps
  // its own settings.
  const bool withPictures = !platform::SameText(platform::Trim(CreateGifBeforeSendJX), "N") &&
                            platform::Trim(Brokers->GetSysParam("SYS174")) != "Y";
  std::string pictureBytes;
  AnsiString pictureSizes;
  if (withPictures) {
    AnsiString why;
    // A failed attempt is retried once. A second failure is logged with the reason, reported to
    // the user, and ends the send.
    if (!MakeSignOffPictures(keys, format, pictureBytes, pictureSizes, why) &&
        !MakeSignOffPictures(keys, format, pictureBytes, pictureSizes, why)) {
      WriteAlert("SignOff", Brokers->ProgramCode + " " + platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::Now()) +
                                " " + why, "D");
      platform::MessageDlg(LangText("TfrmDouble", "sSendPictureFailed",
                                    "送签生成图片失败，请检查相关设置，\r并把log文件发给研发相关人员进行分析！", true),
                           platform::mtError, {platform::mbOK});
      return false;
    }
  }
  // 11. The hand-over.
  std::vector<Variant> handedOver{Variant(formId), Variant(message), Variant(formInfo), Variant(action),
                                  Variant(PrintProgramCode), Variant(SignOffStatus()), Variant(keyText),
                                  pair[0], pair[1], info[0], info[1], Variant(format)};
  if (withPictures) {
    handedOver.push_back(platform::VarByteArrayOf(pictureBytes));
    handedOver.push_back(Variant(pictureSizes));
  }
  handedOver.push_back(Variant(tables));
  handedOver.push_back(Variant(fieldList));
  // The hand-over holds form ID, message, form info, action, print program, sign-off state, key
  // text, transaction object and program, urgency, related person and format. Picture bytes and
  // sizes follow when pictures were made, and the tables and field list come last.
  const Variant job = platform::VarArrayOf(std::move(handedOver));
  if (!Brokers->SendDocument(1, job)) return false;
  // 12. The document is marked as sent once its queue row is there. A new
  // document the server numbered differently is still held under the
  // number it was entered with: a save now would reach the document of
  // that number, so it is marked once it is shown under its own.
  std::vector<AnsiString> heldKeys;
  for (const AnsiString& name : keyNames)
    if (TField* f = ds->FindField(name)) heldKeys.push_back(f->AsString());
  // Example: a document entered as A||0001 and numbered A||0005 by the server has held keys
  // A||0001, but keyText is A||0005 (DocumentKeyValues uses AssignedNumber), so the mark waits in
  // PendingSentMark.
  if (JoinKeys(heldKeys) != keyText) {
    PendingSentMark = keyText;
    return true;
  }
  MarkSentWhenQueued(keyText);
  return true;
}

AnsiString SignOffPictureName(const std::vector<AnsiString>& keys) {
  AnsiString name;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) name += "-";
    for (char c : keys[i].View()) {
      const auto u = static_cast<unsigned char>(c);
      // "*" is a blank as it always was; what could leave the folder or
      // match other files is replaced.
      if (c == '*') name += " ";
      else if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        name += "_";
      else name += AnsiString(1, c);
    }
  }
  const AnsiString trimmed = platform::Trim(name);
  // A name that trims to nothing, or holds only dots after trimming, gets "_" in front; for
  // example ".." becomes "_..", so it cannot name the folder itself or its parent.
  if (trimmed.IsEmpty() || trimmed.View().find_first_not_of('.') == std::string_view::npos) return "_" + name;
  return name;
}

namespace {

// The pictures a render of base wrote: base + "-" + page + extension, in
// page order.
std::vector<AnsiString> PictureFilesOf(const AnsiString& folder, const AnsiString& base, const AnsiString& extension) {
  // rest is the text between base + "-" and the extension, and only one to four digits count as a
  // page. Example: base "A 1" and file "A 1-12.GIF" give page 12. The numeric sort puts page 10
  // after page 9.
  std::vector<std::pair<int, AnsiString>> pages;
  for (const AnsiString& file : platform::FindFiles(folder, base + "-*" + extension)) {
    const std::string_view rest = file.View().substr(base.Length() + 1, file.Length() - base.Length() - 1 - extension.Length());
    if (rest.empty() || rest.size() > 4 || rest.find_first_not_of("0123456789") != std::string_view::npos) continue;
    pages.emplace_back(std::stoi(std::string(rest)), file);
  }
  std::sort(pages.begin(), pages.end());
  std::vector<AnsiString> files;
  for (auto& page : pages) files.push_back(folder + page.second);
  return files;
}

}  // namespace

bool TfrmDouble::MakeSignOffPictures(const std::vector<AnsiString>& keys, const AnsiString& format, std::string& bytes,
                                     AnsiString& sizes, AnsiString& why) {
  bytes.clear();
  sizes = AnsiString();
  if (!Brokers || !platform::VarIsDispatch(Brokers->Manager)) {
    why = "no host to make the voucher pictures";
    return false;
  }
  // A "§" anywhere in ProgramAttr5 selects JPEG pictures; otherwise they are GIF.
  const bool jpeg = Brokers->ProgramAttr5.Pos("§") != 0;
  const AnsiString extension = jpeg ? ".JPG" : ".GIF";
  const AnsiString folder =
      platform::IncludeTrailingPathDelimiter(TCorvaneIniC().ClientPath) + "c_temp\\" + SignOffPictureName({Brokers->CompanyID}) + "\\";
  if (!platform::ForceDirectories(folder)) {
    why = "the folder " + folder + " cannot be made";
    return false;
  }
  const AnsiString base = SignOffPictureName(keys);
  // Only the pictures of this document, as an earlier send left them.
  for (const AnsiString& old : PictureFilesOf(folder, base, extension)) platform::DeleteFile(old);
  try {
    std::vector<Variant> keyValues(keys.begin(), keys.end());
    Variant caller = platform::VarArrayOf({Variant(Brokers->UserID), Variant(Brokers->CompanyID), Variant(PrintProgramCode)});
    // ExecWork receives the caller (user, company, print program) and the work, which holds the
    // key values, 1 for JPEG or 2 for GIF, the path prefix folder + base, and the format. A
    // negative answer becomes the reason for failure.
    Variant work = platform::VarArrayOf(
        {11, 0, platform::VarArrayOf({platform::VarArrayOf(std::move(keyValues)), jpeg ? 1 : 2, Variant(folder + base), 96,
                                      Variant(format)})});
    Variant out;
    const Variant answer = platform::OleCall(Brokers->Manager, "ExecWork",
                                             {platform::ByRef(caller), Variant(), platform::ByRef(work), 0, platform::ByRef(out)});
    // A dispatch object handed back in out is told to Quit.
    if (!platform::VarIsEmptyOrNull(out) && platform::VarIsDispatch(out)) platform::OleCall(out, "Quit");
    if (!platform::VarIsEmptyOrNull(answer) && answer.AsInteger() < 0)
      why = "the host answered " + platform::VarToStr(answer);
  } catch (const std::exception& e) {
    why = e.what();
  }
  const std::vector<AnsiString> files = PictureFilesOf(folder, base, extension);
  // Each page found is read, appended to bytes, recorded in sizes and deleted, even after a
  // failure. Example: pages of 1200 and 800 bytes give sizes "1200;800" and 2000 bytes in a row.
  for (const AnsiString& file : files) {
    std::string content;
    if (why.IsEmpty() && !platform::ReadFileBytes(file, content)) why = "the picture " + file + " cannot be read";
    bytes += content;
    if (!sizes.IsEmpty()) sizes += ";";
    sizes += platform::IntToStr(static_cast<int>(content.size()));
    platform::DeleteFile(file);
  }
  if (why.IsEmpty() && files.empty()) why = "the host made no picture";
  // On any failure, including no page at all, both outputs are emptied before returning false.
  if (!why.IsEmpty()) {
    bytes.clear();
    sizes = AnsiString();
    return false;
  }
  return true;
}

bool TfrmDouble::MarkSentWhenQueued(const AnsiString& keyText) {
  if (!Brokers) return false;
  Variant rows;
  try {
    // Looks for one queue row with this company, program and key text. Only when the row exists is
    // the sign-off state saved as S.
    Variant params = platform::VarArrayOf(
        {Variant("select TOP 1 1 AS REC from JXJOBQUE(nolock) where JX001=" + QuotedText(Brokers->CompanyID) +
                 " and JX002=" + QuotedText(Brokers->ProgramCode) + " and JX003=" + QuotedText(keyText) + " "),
         Variant("REC"), Variant(Brokers->Database), Variant("N")});
    rows = Brokers->CallCounter("SimpleSql", params);
  } catch (const std::exception& e) {
    // The job may well be queued: the user learns that the document was
    // not marked, and why.
    WriteAlert("SignOff", "JXJOBQUE " + keyText + ": " + AnsiString(e.what()), "D");
    ShowErrorText(Brokers->ConvertForDisplay(AnsiString(e.what())));
    return false;
  }
  if (!platform::VarIsArray(rows) || platform::VarArrayHighBound(rows, 1) < platform::VarArrayLowBound(rows, 1))
    return false;
  if (SaveSignOffStatus("S")) return true;
  // Refused (the data module told the server's reason) or failed (told
  // above): the queued document stays unmarked.
  WriteAlert("SignOff", "The document " + keyText + " is queued for sign-off but was not marked sent.", "D");
  return false;
}

void TfrmDouble::MarkPendingSent(const AnsiString& numberField) {
  // Takes the pending key text and clears it, so each mark is tried only once. Nothing more
  // happens without data or while editing.
  if (PendingSentMark.IsEmpty()) return;
  const AnsiString keyText = PendingSentMark;
  PendingSentMark = AnsiString();
  TClientDataSet* ds = MainDataSet();
  if (!ds || !ds->Active() || ds->IsEmpty() || Editing()) return;
  if (JoinKeys(DocumentKeyValues()) != keyText) {
    // Still held under the number it was entered with: read it again under
    // its own. The form's condition stays the user's.
    AnsiString names;
    Variant values;
    // CurrentKey gives the key names and values, with the numbered field set to AssignedNumber.
    // The header is opened on that number's condition and the record located; MainWhere and
    // MainOrder are then put back to the user's.
    if (!CurrentKey(names, values, numberField, AssignedNumber)) return;
    const AnsiString where = MainWhere, order = MainOrder;
    const bool found = OpenMainData(ds, MainKeyCondition(numberField, AssignedNumber), order) && ds->Locate(names, values);
    MainWhere = where;
    MainOrder = order;
    if (!found) {
      WriteAlert("SignOff", "The document sent as " + keyText + " is not found to be marked sent.", "D");
      return;
    }
  }
  // The document is marked only when its current keys equal the key text that was sent.
  if (JoinKeys(DocumentKeyValues()) == keyText) MarkSentWhenQueued(keyText);
}

bool TfrmDouble::SaveSignOffStatus(const AnsiString& state) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  TField* field = ds && !SignOffStatusField.IsEmpty() ? ds->FindField(SignOffStatusField) : nullptr;
  // Refused without a status field, without data, or while editing.
  if (!dm || !field || !ds->Active() || ds->IsEmpty() || Editing()) return false;
  bool saved = false;
  try {
    {
      // A save of the status alone, stamped and counted as every save.
      TEventSuspension quiet(*ds, dm->dsMain);
      ds->Edit();
      field->SetAsString(state);
      dm->SetSystemColumns(ds);
      ds->Post();
    }
    ApplyRights();
    saved = dm->ApplyChanges(ds);
    // A refused apply drops the pending change, so the record shows the stored state again.
    if (!saved && ds->ChangeCount() > 0) ds->CancelUpdates();
  } catch (const std::exception& e) {
    WriteAlert("SignOff", "SaveSignOffStatus: " + AnsiString(e.what()), "D");
    if (ds->Editing()) ds->Cancel();
    if (ds->ChangeCount() > 0) ds->CancelUpdates();
    saved = false;
    // A refusal is told by the data module; a failure of the call is told
    // here.
    if (Brokers) ShowErrorText(Brokers->ConvertForDisplay(AnsiString(e.what())));
  }
  ApplyRights();
  return saved;
}

// On a confirmed document the item cancels confirmation; otherwise it confirms. Neither asks for a
// date.
void TfrmDouble::mConfirmErpClick(TObject*) { ChangeStatus(DocumentStatus() == "Y" ? 2 : 3, false); }

// Puts the sign-off state back to "0" through a save of the status alone.
void TfrmDouble::mUpdateConfirmClick(TObject*) { SaveSignOffStatus("0"); }

void TfrmDouble::miGoConfirmClick(TObject*) { SendForSignOff(3, true); }
void TfrmDouble::miGoUnConfirmClick(TObject*) { SendForSignOff(2, true); }
void TfrmDouble::miGoInvalidClick(TObject*) { SendForSignOff(1, true); }

void TfrmDouble::btnTesseraClick(TObject*) {
  // Sends a confirmation when that send is on offer; otherwise drops down the button's menu.
  if (miGoConfirm && miGoConfirm->Enabled()) SendForSignOff(3, true);
  else if (btnTessera) btnTessera->DropDown();
}

// --- sign-off information ---

void TfrmDouble::ShowErrorText(const AnsiString& text) {
  if (Brokers) Brokers->ShowMessageCode("E", "000032", {text});
}

namespace {

// The first row's values of a SimpleSql answer; empty without a row.
std::vector<AnsiString> FirstRowValues(const Variant& rows) {
  std::vector<AnsiString> values;
  if (!platform::VarIsArray(rows) || platform::VarArrayHighBound(rows, 1) < platform::VarArrayLowBound(rows, 1))
    return values;
  const Variant row = rows.GetElement({platform::VarArrayLowBound(rows, 1)});
  if (!platform::VarIsArray(row)) return values;
  for (const Variant& v : platform::VarArrayElements(row)) values.push_back(platform::VarToStr(v));
  return values;
}

}  // namespace

void TfrmDouble::miViewTesseraClick(TObject*) {
  TClientDataSet* ds = MainDataSet();
  if (!Brokers || !ds || !ds->Active() || ds->IsEmpty()) return;
  // 1. Not in the workflow yet, or on its way there: nothing to show.
  const AnsiString state = SignOffStatus();
  // States 0, S and N have no approval record to show, so the user is told and nothing is fetched.
  if (state == "0" || state == "S" || state == "N") {
    ShowErrorText(LangText("TfrmDouble", "sNoTesseraInfo", "表单未送签或在传送中，无签核信息 !", true));
    return;
  }
  // 2. The workflow's own settings: its page of the job.
  if (platform::Trim(Brokers->GetSysParam("SYS174")) == "Y") {
    // With SYS174 equal to "Y", the opinion page is shown through ShowApprovalOpinion instead of
    // the grid of recipients.
    ShowApprovalOpinion();
    return;
  }
  // 3. The form ID of the document type's setting and the message text.
  Variant setting;
  // Element 1 of the ADMMQ setting is the form ID. A failed lookup, or a setting with fewer than
  // two elements, ends quietly.
  if (!Brokers->ValidateValue("ADMMQ", "02",
                              platform::VarArrayOf({Variant(Brokers->ProgramCode), Variant(DocumentType())}), setting) ||
      !platform::VarIsArray(setting) ||
      platform::VarArrayHighBound(setting, 1) < platform::VarArrayLowBound(setting, 1) + 1)
    return;
  const AnsiString formId =
      platform::Trim(platform::VarToStr(setting.GetElement({platform::VarArrayLowBound(setting, 1) + 1})));
  AnsiString message;
  if (!DocumentMessageText(message)) return;
  // 4. The approval record.
  AnsiString record;
  try {
    // GetJXApprove receives the user, the form ID, the message text and "936", and answers one
    // text with the approval record.
    Variant params = platform::VarArrayOf(
        {Variant(Brokers->UserID), Variant(formId), Variant(message), Variant(AnsiString("936"))});
    platform::TScreenCursor wait;
    record = platform::VarToStr(Brokers->CallCounter("GetJXApprove", params));
  } catch (const std::exception& e) {
    WriteAlert("SignOff", "GetJXApprove: " + AnsiString(e.what()), "D");
    ShowErrorText(Brokers->ConvertForDisplay(AnsiString(e.what())));
    return;
  }
  if (record.IsEmpty()) return;
  // 5. One row per recipient; an error answer is told.
  std::vector<TApprovalRow> rows;
  AnsiString error;
  // ParseApprovalRecord splits the answer into one TApprovalRow per recipient, or gives an error
  // text built with sTesseraErrorInfo, which is shown instead.
  if (!ParseApprovalRecord(record, rows, error, LangText("TfrmDouble", "sTesseraErrorInfo", kTesseraErrorInfo, true))) {
    ShowErrorText(error);
    return;
  }
  ShowSignOffInfo(rows);
}

void TfrmDouble::ShowSignOffInfo(const std::vector<TApprovalRow>& rows) {
  platform::TComponentPtr<TfrmJXInfo> form = platform::CreateForm<TfrmJXInfo>(this);
  struct Release {
    platform::TComponentPtr<TfrmJXInfo>& form;
    // release deletes the form on every way out of this function, including an exception from
    // ShowModal.
    ~Release() { delete form.get(); }
  } release{form};
  // The grid's save file sits in the module's export folder and is named from the program code and
  // the document keys.
  if (TdmDouble* dm = DoubleModule())
    form->SaveFileName = dm->ExportFolderPath() + SignOffInfoFileName(Brokers ? Brokers->ProgramCode : AnsiString(),
                                                                      DocumentKeyValues());
  form->Fill(rows);
  form->StringGrid1->Font()->SetCharset(platform::DEFAULT_CHARSET);
  LoadLanguage(form.get(), false);
  if (KvConverter) KvConverter->ConvertForm(form.get(), true);
  form->ShowModal();
}

void TfrmDouble::ShowApprovalOpinion() {
  TClientDataSet* ds = MainDataSet();
  if (!Brokers || !ds || !ds->Active() || ds->IsEmpty()) return;
  // 1. The first five key values; further ones join the fifth with "||".
  const std::vector<AnsiString> keys = DocumentKeyValues();
  std::array<AnsiString, 5> five;
  // Example: keys a, b, c, d, e, f give five = a, b, c, d, "e||f". Three keys leave the last two
  // slots empty.
  for (std::size_t i = 0; i < keys.size(); ++i) five[std::min<std::size_t>(i, 4)] += (i > 4 ? "||" : "") + keys[i];
  AnsiString url;
  try {
    platform::TScreenCursor wait;
    // 2. The form and the job (sheet number) the hand-over was answered with.
    AnsiString sql = " SELECT ME007 FROM $$JXSME WHERE ME001 = " + QuotedText(Brokers->ProgramCode);
    const char* columns[] = {"ME002", "ME003", "ME004", "ME005", "ME006"};
    // All five ME columns are compared, empty slots included.
    for (int i = 0; i < 5; ++i) sql += AnsiString(" AND ") + columns[i] + " = " + QuotedText(five[i]);
    Variant params =
        platform::VarArrayOf({Variant(sql), Variant(AnsiString("ME007")), Variant(Brokers->Database), Variant(AnsiString("N"))});
    const std::vector<AnsiString> handOver = FirstRowValues(Brokers->CallCounter("SimpleSql", params));
    AnsiString formId, sheetNo;
    // HandOverForm splits the ME007 value, or an empty text when no row came back, into form ID
    // and sheet number.
    HandOverForm(handOver.empty() ? AnsiString() : handOver[0], formId, sheetNo);
    // 3. The workflow's addresses of the company.
    params = platform::VarArrayOf({Variant(" SELECT MB008, MB009, MB010, MB011 FROM KVTMB WHERE MB001 = " +
                                           QuotedText(Brokers->CompanyID)),
                                   Variant(AnsiString("MB008,MB009,MB010,MB011")), Variant(Brokers->Database),
                                   Variant(AnsiString("N"))});
    std::vector<AnsiString> site = FirstRowValues(Brokers->CallCounter("SimpleSql", params));
    // resize keeps four address slots even when no row came back, so the indexes below stay valid.
    site.resize(4);
    // 4, 5. The request through the relay.
    params = platform::VarArrayOf({Variant(site[0]), Variant(site[1]),
                                   Variant(ApproveOpinionRequest(platform::Trim(site[3]), platform::Trim(site[2]),
                                                                 Brokers->UserID, formId, sheetNo)),
                                   Variant(AnsiString("N"))});
    url = OpinionPageAddress(platform::VarToStr(Brokers->CallCounter("CallWebService", params)));
  } catch (const std::exception& e) {
    WriteAlert("SignOff", "ShowApprovalOpinion: " + AnsiString(e.what()), "D");
    ShowErrorText(Brokers->ConvertForDisplay(AnsiString(e.what())));
    return;
  }
  // 6. Only a web page goes to the browser.
  if (!IsWebPageAddress(url)) {
    WriteAlert("SignOff", "ShowApprovalOpinion: not a web address: " + url, "D");
    return;
  }
  // The page opens in the shell's default handler for the address.
  platform::Application().ShellExecute(platform::TApplication::TShellVerb::Open, url);
}

// --- status changes ---

bool TfrmDouble::AskConfirmDate(AnsiString& date) {
  TClientDataSet* ds = MainDataSet();
  TField* field = ds && !ConfirmDateField.IsEmpty() ? ds->FindField(ConfirmDateField) : nullptr;
  if (!ConfirmDateForm) ConfirmDateForm = platform::CreateForm<TKVConfirmDateForm>(this);
  // The dialog starts from the date field's value, or from date when the field is missing, and
  // also receives SYS025 and the field's label.
  ConfirmDateForm->Prepare(Brokers ? Brokers->GetSysParam("SYS025") : AnsiString(), field ? field->AsString() : date,
                           field ? field->DisplayLabel() : AnsiString());
  if (ConfirmDateForm->ShowModal() != platform::mrOk) return false;
  date = ConfirmDateForm->ConfirmDate;
  return true;
}

AnsiString TfrmDouble::GetTransactionProgram() const { return Brokers ? Brokers->ProgramCode : AnsiString(); }

void TfrmDouble::GetTransactionTarget(Variant& pair) {
  AnsiString object = GetTransactionObjectName(), program = GetTransactionProgram();
  // The program record may name its own object and program.
  if (Brokers && !platform::Trim(Brokers->ProgramAttr2).IsEmpty()) object = platform::Trim(Brokers->ProgramAttr2);
  if (Brokers && !platform::Trim(Brokers->ProgramAttr3).IsEmpty()) program = platform::Trim(Brokers->ProgramAttr3);
  // pair is [object, program]; a non-blank ProgramAttr2 or ProgramAttr3 replaces the value the
  // form gives.
  pair = platform::VarArrayOf({Variant(object), Variant(program)});
}

bool TfrmDouble::PrepareStatusTransaction(int kind, bool askDate, Variant& pair, Variant& args) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty() || !Brokers) return false;
  // params hold "", "N", then DO for confirm, UNDO for cancel confirmation or an empty text for
  // other kinds. The key values follow, then FLAG as an integer (0 when the field is missing or
  // not a number), "", the date and the program code.
  std::vector<Variant> params{Variant(""), Variant("N"), Variant(kind == 3 ? "DO" : kind == 2 ? "UNDO" : "")};
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    TField* f = ds->FindField(keys[i]);
    AnsiString value = f ? f->AsString() : AnsiString();
    // A new document the server numbered: the number it was given.
    if (kind == 3 && EditState == esInsert && i + 1 == keys.size() && !AssignedNumber.IsEmpty()) value = AssignedNumber;
    params.push_back(Variant(value));
  }
  TField* flag = ds->FindField("FLAG");
  params.push_back(flag ? platform::StrToIntDef(flag->AsString(), 0) : 0);
  params.push_back(Variant(""));
  AnsiString date;
  if (kind == 3) {
    TField* dateField = ConfirmDateField.IsEmpty() ? nullptr : ds->FindField(ConfirmDateField);
    // The confirmation date is the server date when SYS025 is "1" or the form has no date field;
    // otherwise it is the field's value. askDate lets the user change it, and CheckConfirmDate can
    // still refuse it.
    if (platform::Trim(Brokers->GetSysParam("SYS025")) == "1" || !dateField) {
      dm->LoadServerDate();
      date = dm->ServerDate;
    } else {
      date = dateField->AsString();
    }
    if (askDate) {
      if (!dateField && !ConfirmDateField.IsEmpty()) {
        platform::ShowMessage("There is no ConfirmDate !");
        return false;
      }
      if (!AskConfirmDate(date)) return false;
    }
    if (!CheckConfirmDate(date)) return false;
  }
  params.push_back(Variant(date));
  params.push_back(Variant(Brokers->ProgramCode));
  GetTransactionTarget(pair);
  // args hold "TXN" plus the transaction program, the company, "S", the user, "", params, the two
  // code pages, ProgramFlag7 and an empty slot.
  args = platform::VarArrayOf({Variant("TXN" + pair[1].AsString()), Variant(Brokers->CompanyID), Variant("S"),
                               Variant(Brokers->UserID), Variant(""), platform::VarArrayOf(std::move(params)),
                               Variant(UICodePage()), Variant(SysCodePage()), Brokers->ProgramFlag7, Variant()});
  return true;
}

bool TfrmDouble::RunStatusTransaction(int kind, Variant& result, bool askDate) {
  Variant pair, args;
  // result starts as three empty slots, so callers can index it even when preparation fails.
  result = platform::VarArrayOf({Variant(), Variant(), Variant("")});
  if (!PrepareStatusTransaction(kind, askDate, pair, args)) return false;
  platform::TScreenCursor wait;
  Variant manager = platform::CreateOleObject(kTransManagerClass);
  // DoIt2 performs the change. On success, slot 2 of result holds ReturnSeq; on failure, slots 0
  // to 2 hold ErrorCode, ResultDesc and ErrorDescript. CloseCOM follows either answer.
  const bool done = platform::OleCall(manager, "DoIt2", {args, pair}).AsBool();
  if (done) {
    result = platform::VarArrayOf({Variant(), Variant(), platform::OleCall(manager, "ReturnSeq")});
  } else {
    result = platform::VarArrayOf({platform::OleCall(manager, "ErrorCode"), platform::OleCall(manager, "ResultDesc"),
                                   platform::OleCall(manager, "ErrorDescript")});
  }
  platform::OleCall(manager, "CloseCOM");
  return done;
}

bool TfrmDouble::ShowStatusResult(bool done, const Variant& result) {
  // A success shows the returned sequence text, when there is one, and returns false.
  if (done) {
    const AnsiString seq = platform::VarToStr(result[2]);
    if (!seq.IsEmpty()) platform::ShowMessage(seq);
    return false;
  }
  const Variant& desc = result[1];
  // For a coded answer, desc[0]'s first letter is the message kind, desc[1] the code and desc[2]
  // up to ten arguments. Example: a desc starting "E" gives ShowMessageCode("E", code, args) and
  // true. Without a code, slot 2's text is shown and false is returned.
  if (platform::VarIsArray(desc) && platform::VarArrayHighBound(desc, 1) >= 1) {
    const AnsiString kind = platform::VarToStr(desc[0]).SubString(1, 1);
    std::vector<platform::FormatArg> args;
    std::vector<AnsiString> texts;
    if (platform::VarArrayHighBound(desc, 1) >= 2 && platform::VarIsArray(desc[2]))
      for (const Variant& a : platform::VarArrayElements(desc[2]))
        if (texts.size() < 10) texts.push_back(platform::VarToStr(a));
    for (const AnsiString& t : texts) args.push_back(t);
    if (Brokers) Brokers->ShowMessageCode(kind, platform::VarToStr(desc[1]), args, 0);
    return kind == "E";
  }
  const AnsiString text = platform::VarToStr(result[2]);
  if (!text.IsEmpty()) platform::ShowMessage(text);
  return false;
}

bool TfrmDouble::ChangeStatus(int kind, bool askDate) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  StatusKind = kind;
  if (!dm->CanModifyRecord() || !CanChangeStatus(kind)) return false;
  bool result = false;
  if (kind == 0 || kind == 1) {
    // Void and restore are a save of the status field. The stamps and the
    // save counter are those of any save (the record's own events stay
    // silent meanwhile).
    // The status goes into the rows' mirror field with this save only.
    struct MirrorMap {
      TdmDouble& dm;
      AnsiString saved;
      MirrorMap(TdmDouble& d, const AnsiString& map) : dm(d), saved(d.HeaderToDetailMap) {
        if (!map.IsEmpty()) dm.HeaderToDetailMap = map;
      }
      ~MirrorMap() { dm.HeaderToDetailMap = saved; }
    } mirror(*dm, StatusMirrorField.IsEmpty() ? AnsiString() : ConfirmField + "->" + StatusMirrorField);
    // mirror sets HeaderToDetailMap to "ConfirmField->StatusMirrorField" only when a mirror field
    // exists, and its destructor restores the map on every way out. CompleteBodyRows below
    // therefore copies the new status into each row.
    try {
      {
        TEventSuspension quiet(*ds, dm->dsMain);
        SetEditState(esEdit);
        ds->Edit();
        // Kind 1 writes V and kind 0 writes N.
        ds->FieldByName(ConfirmField).SetAsString(kind == 1 ? "V" : "N");
        dm->SetSystemColumns(ds);
        CompleteBodyRows();
        ds->Post();
      }
      SetEditState(esBrowse);
      result = dm->ApplyChanges(ds);
      // A refused save leaves the document as it is stored.
      if (!result && ds->ChangeCount() > 0) ds->CancelUpdates();
    } catch (const std::exception&) {
      if (ds->Editing()) ds->Cancel();
      if (ds->ChangeCount() > 0) ds->CancelUpdates();
      SetEditState(esBrowse);
      result = false;
    }
    RecordChanged(ds);
  } else {
    Variant args, pair, answer;
    // BatchMode suppresses the date question and the result messages. After a successful
    // confirmation of a document still in esInsert, no refresh is done here.
    result = RunStatusTransaction(kind, answer, BatchMode ? false : askDate);
    if (result) {
      AfterStatusDone(kind, args, answer);
      if (!(kind == 3 && EditState == esInsert)) Refresh();
      if (kind == 3 && !BatchMode) ShowStatusResult(true, answer);
    } else if (!platform::VarIsEmpty(answer[0]) || !platform::VarToStr(answer[2]).IsEmpty()) {
      // A failure that carries an error code or a description is handled, shown outside batches
      // and refreshed. A failure carrying neither, such as declined preparation, passes silently.
      AfterStatusFailed(kind, args, answer);
      if (!BatchMode) ShowStatusResult(false, answer);
      Refresh();
    }
  }
  // Command rights are reloaded after every attempt, successful or not.
  LoadCommandRights();
  return result;
}

AnsiString TfrmDouble::BatchSummary(int total, int done, int errors, int failed, const AnsiString& failedList) {
  // The list of failed documents is added to the text only when at least one document failed.
  if (failed > 0)
    return platform::SafeFormat(
        LangText("TfrmDouble", "sConfirmInfo", "共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s", true),
        {total, done, errors, failed, failedList});
  return platform::SafeFormat(LangText("TfrmDouble", "sConfirmInfo2", "共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.", true),
                              {total, done, errors, failed});
}

void TfrmDouble::AddFailedDocument(AnsiString& list, int failedSoFar, const AnsiString& keys) {
  list = list + keys + ",";
  // Example: the fifth failure (failedSoFar 4) ends its line with a break, so the list shows five
  // keys per line.
  if ((failedSoFar + 1) % 5 == 0) list = list + "\r\n";
}

void TfrmDouble::UpdateBatchCommands() {
  TfrmSingle::UpdateBatchCommands();
  // Each batch command then waits for a selection.
  const bool selected = gdHead && gdHead->SelectedRows().Count() > 0;
  // Both batch items need their status command on offer and at least one selected row.
  if (miBBConfirm) miBBConfirm->SetEnabled(BatchStatusOffered(3) && selected);
  if (miBBCancelConfirm) miBBCancelConfirm->SetEnabled(BatchStatusOffered(2) && selected);
  if (miBBPrint && !selected) miBBPrint->SetEnabled(false);
}

bool TfrmDouble::BatchStatusOffered(int kind) const {
  // With the right, while browsing a program with a status field.
  if (!StatusCommandsAvailable() || EditState != esBrowse || ConfirmField.IsEmpty()) return false;
  // Kind 3 asks for the confirm flag and right; any other kind asks for the cancel-confirmation
  // flag and right.
  return kind == 3 ? CanConfirm && Rights.Contains(prConfirm) : CanUnConfirm && Rights.Contains(prUnConfirm);
}

bool TfrmDouble::SelectionOffered(bool print) const {
  // Documents can be selected for any batch command on offer.
  return BatchStatusOffered(3) || BatchStatusOffered(2) || print;
}

void TfrmDouble::miBBConfirmClick(TObject*) { BatchStatus(3); }
void TfrmDouble::miBBCancelConfirmClick(TObject*) { BatchStatus(2); }

void TfrmDouble::BatchStatus(int kind) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  // Nothing is done without a selection. BatchMode stays on until the end, which keeps
  // RunStatusTransaction's callers free of dialogs.
  if (!dm || !ds || !ds->Active() || !gdHead || gdHead->SelectedRows().Count() == 0) return;
  BatchMode = true;
  int total = 0, done = 0, errors = 0, failed = 0;
  bool ask = true, stopped = false;
  AnsiString failedList;
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
  const std::vector<platform::TBookmark> marks = gdHead->SelectedRows().List();
  ds->DisableControls();
  for (const platform::TBookmark& mark : marks) {
    if (stopped) break;
    if (!ds->BookmarkValid(mark)) continue;
    ds->GotoBookmark(mark);
    TField* signOff = SignOffStatusField.IsEmpty() ? nullptr : ds->FindField(SignOffStatusField);
    // A document whose sign-off state is neither N nor blank is skipped and not counted.
    if (signOff && platform::Trim(signOff->AsString()) != "N" && !platform::Trim(signOff->AsString()).IsEmpty()) continue;
    const AnsiString status = DocumentStatus();
    // Confirm takes blank or N documents, and cancel confirmation takes Y documents; any other
    // document is skipped and not counted.
    if (kind == 3 ? !(status.IsEmpty() || status == "N") : status != "Y") continue;
    ++total;
    AnsiString keyText;
    // keyText joins the key values with "-" for the list of failures.
    for (const AnsiString& k : keys)
      if (TField* f = ds->FindField(k)) keyText = keyText + (keyText.IsEmpty() ? "" : "-") + f->AsString();
    try {
      Variant answer;
      StatusKind = kind;
      // ok needs the module's and the form's permission plus a successful transaction; no date is
      // asked in a batch.
      bool ok = dm->CanModifyRecord() && CanChangeStatus(kind) && RunStatusTransaction(kind, answer, false);
      bool asked = false;
      if (ok) {
        if (ask) ShowStatusResult(true, answer);
      } else if (ask && platform::VarIsArray(answer) && platform::VarIsArray(answer[1]) &&
                 platform::VarToStr(answer[1][0]).SubString(1, 1) == "E") {
        // An E-coded failure asks whether to go on: Yes continues, Yes to All stops the asking,
        // and No or Cancel stops the batch. Every failure counts as failed, and exceptions count
        // as errors instead.
        asked = true;
        AnsiString text = platform::VarToStr(answer[2]);
        text = text + "\r\n" + LangText("TfrmDouble", "sContinue", "是否继续?", true);
        const int reply = platform::MessageDlg(text, platform::mtConfirmation,
                                               {platform::mbYes, platform::mbNo, platform::mbCancel, platform::mbYesToAll}, 0);
        if (reply == platform::mrYesToAll) ask = false;
        else if (reply != platform::mrYes) stopped = true;
      } else if (ask && !ok) {
        ShowStatusResult(false, answer);
      }
      if (ok && !asked) {
        ++done;
      } else {
        AddFailedDocument(failedList, failed, keyText);
        ++failed;
      }
    } catch (const std::exception&) {
      ++errors;
    }
  }
  gdHead->SelectedRows().Clear();
  {
    // The list ends without its last ",".
    std::string list = failedList.Bytes();
    // Example: "A-1,B-2," becomes "A-1,B-2". After a fifth entry, the comma before the line break
    // is the last one and is the one removed.
    const std::size_t comma = list.rfind(',');
    if (comma != std::string::npos) list.erase(comma, 1);
    failedList = AnsiString(list.c_str());
  }
  // The summary is shown before the grid's controls are enabled again and the data refreshed.
  if (Brokers) Brokers->ShowMessageCode("I", "200010", {BatchSummary(total, done, errors, failed, failedList)}, 0);
  ds->EnableControls();
  Refresh();
  BatchMode = false;
}

// --- the message centre ---

bool TfrmDouble::BuildMessageCentreText(AnsiString& text) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty() || !Brokers) return false;
  AnsiString key;
  for (const AnsiString& name : TdmBase::KeyEntries(dm->MainKeyFields)) {
    TField* f = ds->FindField(name);
    if (!f) continue;
    key += (key.IsEmpty() ? "" : "||") + f->AsString();
  }
  AnsiString lines;
  if (key.IsEmpty() || !DocumentMessageText(lines)) return false;
  // The text is the program name, "$$" and an HTML fragment. In it, the message lines are wrapped
  // in a vlnk link made of company, program and the key values joined with "||".
  text = "VLNK:" + Brokers->GetProgramName() + "$$" + "<font size=\"2\"><p>&nbsp</p> " + "<A href=\"vlnk://Orvane/" +
         Brokers->CompanyID + "/" + Brokers->ProgramCode + "/query/" + key + "\">" + lines + "</font>" + "</A>";
  return true;
}

bool TfrmDouble::DocumentMessageText(AnsiString& text) {
  TdmDouble* dm = DoubleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || ds->IsEmpty()) return false;
  AnsiString lines;
  bool any = false;
  const std::vector<AnsiString> names = TdmBase::KeyEntries(dm->MainKeyFields);
  const std::vector<AnsiString> values = DocumentKeyValues();
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    TField* f = ds->FindField(names[i]);
    if (!f) continue;
    any = true;
    // Example: one key gives "<p>Label : value</p>"; a second key gives "<p><p>L1 : v1</p>L2 :
    // v2</p>".
    lines = "<p>" + lines + f->DisplayLabel() + " : " + values[i] + "</p>";
  }
  if (!any) return false;
  text = lines;
  return true;
}

void TfrmDouble::miBodyToExcelClick(TObject*) {
  // Both exports pass the header, the body, true and the form's owner to the data module's
  // exporter.
  if (TdmDouble* dm = DoubleModule()) dm->ExportDetailToExcel(dm->cdsMain, dm->cdsBody1, true, Owner());
}
void TfrmDouble::miBodyToExcel2Click(TObject*) {
  if (TdmDouble* dm = DoubleModule()) dm->ExportDetailToXlsFile(dm->cdsMain, dm->cdsBody1, true, Owner());
}

void TfrmDouble::KVPagerClick(TObject*) {
  AnsiString text;
  if (!BuildMessageCentreText(text)) return;
  // The text goes as copy data to the main menu window named in the call. If that window is not
  // found, the text is logged and the user told; otherwise this form is minimized.
  if (!platform::Application().SendCopyData("KVT_Corvane_MainMenu", 0, text)) {
    WriteAlert("MessageCentre", text, "D");
    platform::ShowMessage(LangText("TfrmDouble", "sNoTargetWindow", "目标窗口没找到！", true));
    return;
  }
  SetWindowState(platform::wsMinimized);
}

}  // namespace kv
