// The labelled controls: where the caption label stands, how label and
// look-up button follow their control, the button's click, the parts
// destroyed by someone else, and what the renderer is shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/DataTestSupport.h"
#include "testing/TestRenderer.h"
#include "controls/KvcEdit.h"
#include "platform/core/FloatFormat.h"
#include "testing/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/component/FormResource.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/Render.h"

namespace kv::kvcedittest {
namespace {

using namespace platform;
using namespace platform::testing;

// A form that records the look-up requests it handles, by control name.
class TLookupForm : public TForm {
 public:
  // Checks the labelled data controls. Each owns a caption label, and the button edit also owns a
  // look-up button; both parts sit on the control's parent beside it. Moving, resizing,
  // reparenting, hiding or disabling the control must carry over to these parts, which are placed
  // by LabelPosition and LabelSpacing for the label and ButtonSpacing for the button. TLookupForm
  // records the look-up requests the button posts, and the fixture gives every test a shown form,
  // a panel to move controls into and a second edit holding the focus. Later tests cover parts
  // deleted from outside, captions set in the designer, mapped combo items, what the test renderer
  // receives and reading all of this from a form resource.
  explicit TLookupForm(TComponent* owner) : TForm(owner) {}
  // WM_F2LOOKUP is taken here and not passed on. The requesting control's name is recorded, or "?"
  // when the message names no control; every other message goes to TForm.
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_F2LOOKUP) {
      TWinControl* control = LookupRequestControl(message);
      Requests.push_back(control ? control->Name().c_str() : "?");
      return;
    }
    TForm::WndProc(message);
  }
  // Holds the requesting names in the order the requests were handled.
  std::vector<std::string> Requests;
};

// The four labelled classes, made by name.
struct LabelledClass {
  const char* name;
  std::function<TWinControl*(TComponent*)> make;
};

const std::vector<LabelledClass>& LabelledClasses() {
  // Built once on first use. Each make creates a control owned by the given component, with no
  // parent set.
  static const std::vector<LabelledClass> classes = {
      {"TKvDBEdit", [](TComponent* o) -> TWinControl* { return new TKvDBEdit(o); }},
      {"TKvBtnDBEdit", [](TComponent* o) -> TWinControl* { return new TKvBtnDBEdit(o); }},
      {"TKvDBComboBox", [](TComponent* o) -> TWinControl* { return new TKvDBComboBox(o); }},
      {"TKvComboBox", [](TComponent* o) -> TWinControl* { return new TKvComboBox(o); }},
  };
  return classes;
}

// Finds the label by its component name; gives null when there is none or it is not a TLabel.
TLabel* EditLabelOf(const TComponent& control) { return dynamic_cast<TLabel*>(control.FindComponent("EditLabel")); }

// A shown form over a slip data set: TE001 (employee), TE003 (change item).
class Labelled : public ::testing::Test {
 protected:
  void SetUp() override {
    provider.AddProvider("pvdMain", {Meta("TE001", ftString, 10), Meta("TE003", ftString, 4)},
                         {Row({"E001", "0002"}), Row({"E002", "0005"}), Row({"E003", "9999"})});
    cds.SetRemoteServer(&provider);
    cds.SetProviderName("pvdMain");
    cds.Open();
    source.SetDataSet(&cds);
    // The second edit takes the focus after Show, so tests can see whether a button click moves
    // the focus to its edit.
    form = CreateForm<TLookupForm>(&owner);
    form->SetName("frmSlip");
    panel = new TPanel(form);
    panel->SetName("pnlHead");
    panel->SetParent(form);
    other = new TEdit(form);
    other->SetName("edOther");
    other->SetParent(form);
    form->Show();
    other->SetFocus();
  }
  void TearDown() override { Application().Reset(); }

  TKvBtnDBEdit* MakeButtonEdit() {
    // The edit is placed at 100,30, 120 by 21, and bound to TE001, so its button is expected at
    // 100 + 120 + 2 = 222.
    auto* edit = new TKvBtnDBEdit(form);
    edit->SetName("edTE001");
    edit->SetParent(form);
    edit->SetBounds(100, 30, 120, 21);
    edit->SetDataSource(&source);
    edit->SetDataField("TE001");
    return edit;
  }

  TComponent owner{nullptr};
  TLocalProvider provider{&owner};
  TClientDataSet cds{&owner};
  TDataSource source{&owner};
  TLookupForm* form = nullptr;
  TPanel* panel = nullptr;
  TEdit* other = nullptr;
};

TEST_F(Labelled, LabelStandsByPositionAndSpacing) {
  // A label of 65 x 13.
  struct Case {
    const char* name;
    const char* position;
    int spacing;
    int controlHeight;
    int left, top;
  };
  // The control sits at 100,50 and is 120 wide. Left of it, the label is at 100 - 65 - 4 = 31 with
  // top 50 + (21 - 13) / 2 = 54. Right of it, the label starts at 100 + 120 + spacing. Above gives
  // 50 - 13 - 4 = 33 and below gives 50 + 21 + 6 = 77. For a 12-high control, (12 - 13) / 2
  // truncates to 0, so the top stays at 50.
  const Case cases[] = {
      {"left of a 21 high control: 4 lower", "lpLeft", 4, 21, 31, 54},
      {"right of a 12 high control: -1 div 2 is 0", "lpRight", 4, 12, 224, 50},
      {"right, no spacing", "lpRight", 0, 21, 220, 54},
      {"above", "lpAbove", 4, 21, 100, 33},
      {"below", "lpBelow", 6, 21, 100, 77},
  };
  for (const LabelledClass& k : LabelledClasses()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ": " + c.name);
      TWinControl* control = k.make(form);
      control->SetParent(form);
      // Position and spacing are set through the published properties from their text values, the
      // way a form resource sets them.
      ASSERT_EQ(SetPropValue(*control, "LabelPosition", c.position).Status, TPropStatus::psOk);
      ASSERT_EQ(SetPropValue(*control, "LabelSpacing", IntToStr(c.spacing)).Status, TPropStatus::psOk);
      TLabel* label = EditLabelOf(*control);
      ASSERT_NE(label, nullptr);
      // AutoSize is turned off so the caption cannot change the label's 65 by 13 size before its
      // place is checked.
      label->SetAutoSize(false);
      label->SetWidth(65);
      label->SetHeight(13);
      // The bounds are set last, so the label's place is computed from the control's final size.
      control->SetBounds(100, 50, 120, c.controlHeight);
      EXPECT_EQ(label->Left(), c.left);
      EXPECT_EQ(label->Top(), c.top);
      EXPECT_EQ(label->Width(), 65);
      EXPECT_EQ(label->Height(), 13);
      // Each control is deleted so the next case starts from a new one.
      delete control;
    }
  }
}

TEST_F(Labelled, LabelFollowsItsControl) {
  for (const LabelledClass& k : LabelledClasses()) {
    SCOPED_TRACE(k.name);
    TWinControl* control = k.make(form);
    TLabel* label = EditLabelOf(*control);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->FocusControl(), control);
    EXPECT_EQ(label->Caption().Bytes(), "");
    // The control's Caption property is the label's caption: setting it changes the label, and
    // reading it returns the same text.
    ASSERT_EQ(SetPropValue(*control, "Caption", A(u8"员工编号")).Status, TPropStatus::psOk);
    EXPECT_EQ(label->Caption(), A(u8"员工编号"));
    AnsiString caption;
    GetPropValue(*control, "Caption", caption);
    EXPECT_EQ(caption, A(u8"员工编号"));

    control->SetParent(panel);
    EXPECT_EQ(label->Parent(), panel);
    control->SetParent(form);
    EXPECT_EQ(label->Parent(), form);
    // The label keeps the size its caption gives it.
    const int w = label->Width(), h = label->Height();
    control->SetBounds(200, 100, 120, 21);
    // With the default spacing of 4, a label w wide beside a control at left 200 starts at 200 - w
    // - 4. A later change of height recentres it vertically, while a change of width leaves it
    // where it is.
    EXPECT_EQ(label->Left(), 200 - w - 4);
    control->SetTop(120);
    EXPECT_EQ(label->Top(), 120 + (21 - h) / 2);
    control->SetHeight(25);
    EXPECT_EQ(label->Top(), 120 + (25 - h) / 2);
    control->SetWidth(60);
    EXPECT_EQ(label->Left(), 200 - w - 4);
    ASSERT_EQ(SetPropValue(*control, "LabelPosition", "lpRight").Status, TPropStatus::psOk);
    // lpRight measures from the control's right edge: 200 + 60 + 4.
    EXPECT_EQ(label->Left(), 200 + 60 + 4);
    ASSERT_EQ(SetPropValue(*control, "LabelPosition", "lpLeft").Status, TPropStatus::psOk);

    control->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    control->SetVisible(true);
    EXPECT_TRUE(label->Visible());
    control->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
    control->SetEnabled(true);
    EXPECT_TRUE(label->Enabled());

    // A negative spacing is ignored.
    ASSERT_EQ(SetPropValue(*control, "LabelSpacing", "-3").Status, TPropStatus::psOk);
    AnsiString spacing;
    GetPropValue(*control, "LabelSpacing", spacing);
    // The stored spacing stays at 4 and the label does not move.
    EXPECT_EQ(spacing.Bytes(), "4");
    EXPECT_EQ(label->Left(), 200 - w - 4);
    delete control;
  }
}

TEST_F(Labelled, CaptionIsTheLabelsNotTheEditsText) {
  TKvBtnDBEdit* edit = MakeButtonEdit();
  edit->SetCaption(A(u8"员工编号"));
  // Text comes from the TE001 field and changes with the record, while the caption stays on the
  // label.
  EXPECT_EQ(edit->Text().Bytes(), "E001");
  EXPECT_EQ(edit->Caption(), A(u8"员工编号"));
  cds.Next();
  EXPECT_EQ(edit->Text().Bytes(), "E002");
  EXPECT_EQ(edit->EditLabel()->Caption(), A(u8"员工编号"));
}

TEST_F(Labelled, ButtonStandsRightOfTheEditAndFollowsIt) {
  TKvBtnDBEdit* edit = MakeButtonEdit();
  TGSpeedButton* button = edit->F2Button();
  ASSERT_NE(button, nullptr);
  // The button is a component of the edit named F2Button, but it is parented to the form like the
  // label, flat, and shows the look-up picture by default.
  EXPECT_EQ(button, edit->FindComponent("F2Button"));
  EXPECT_EQ(button->Parent(), form);
  EXPECT_TRUE(button->Flat());
  EXPECT_EQ(button->GlyphIndex(), kLookupPicture);
  struct Case {
    const char* name;
    std::function<void()> change;
    int left, top, side;
  };
  // The button stands ButtonSpacing to the right of the edit, 2 by default, and is square at the
  // edit's height. So 100 + 120 + 2 = 222; spacing 5 gives 225; moving the edit to left 10 gives
  // 10 + 120 + 5 = 135. The cases build on each other, so the height of 25 carries into the last
  // one.
  const std::vector<Case> cases = {
      {"21 high at left 100, width 120", [] {}, 222, 30, 21},
      {"wider spacing", [&] { edit->SetButtonSpacing(5); }, 225, 30, 21},
      {"moved", [&] { edit->SetLeft(10); }, 135, 30, 21},
      {"taller", [&] { edit->SetHeight(25); }, 135, 30, 25},
      {"lower", [&] { edit->SetTop(60); }, 135, 60, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(button->Left(), c.left);
    EXPECT_EQ(button->Top(), c.top);
    EXPECT_EQ(button->Width(), c.side);
    EXPECT_EQ(button->Height(), c.side);
  }
  edit->SetParent(panel);
  EXPECT_EQ(button->Parent(), panel);

  edit->SetVisible(false);
  EXPECT_FALSE(button->Visible());
  EXPECT_FALSE(edit->EditLabel()->Visible());
  edit->SetVisible(true);
  // Disabling the edit disables the button but leaves it visible.
  edit->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  EXPECT_TRUE(button->Visible());

  // The glyph index and the hint are passed through to the button.
  edit->SetGlyphIndex(11);
  EXPECT_EQ(button->GlyphIndex(), 11);
  edit->SetButtonHint(A(u8"员工信息查询"));
  EXPECT_EQ(button->Hint(), A(u8"员工信息查询"));
}

TEST_F(Labelled, ButtonClickCallsOnDialogOrPostsTheLookupRequest) {
  TKvBtnDBEdit* edit = MakeButtonEdit();
  TGSpeedButton* button = edit->F2Button();

  // Without OnDialog: the edit takes the focus and the request is posted.
  ASSERT_TRUE(Application().DispatchClick(button));
  EXPECT_EQ(form->ActiveControl(), edit);
  Application().ProcessMessages();
  EXPECT_EQ(form->Requests, (std::vector<std::string>{"edTE001"}));

  // With OnDialog: only the handler, with the edit as sender.
  form->Requests.clear();
  // The focus goes back to the other edit, so the next part can show that OnDialog leaves the
  // focus alone.
  other->SetFocus();
  std::vector<TObject*> senders;
  struct Dialog {
    std::vector<TObject*>* senders;
    void Run(TObject* sender) { senders->push_back(sender); }
  } dialog{&senders};
  edit->OnDialog = TNotifyEvent::Bind<&Dialog::Run>(&dialog);
  ASSERT_TRUE(Application().DispatchClick(button));
  Application().ProcessMessages();
  EXPECT_EQ(senders, (std::vector<TObject*>{edit}));
  EXPECT_EQ(form->ActiveControl(), other);
  EXPECT_TRUE(form->Requests.empty());

  // A disabled edit disables its button, and gets no request either way.
  edit->OnDialog = TNotifyEvent();
  edit->SetEnabled(false);
  // DispatchClick reports false for the disabled button. Calling ButtonClick directly on the
  // disabled edit posts nothing and moves no focus.
  EXPECT_FALSE(Application().DispatchClick(button));
  edit->ButtonClick(button);
  Application().ProcessMessages();
  EXPECT_TRUE(form->Requests.empty());
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(Labelled, PartsDestroyedBySomeoneElseAreForgotten) {
  TKvBtnDBEdit* edit = MakeButtonEdit();
  edit->SetCaption(A(u8"员工编号"));
  // Deleting the parts from outside clears the edit's pointers to them and removes the label from
  // its components.
  delete edit->EditLabel();
  delete edit->F2Button();
  EXPECT_EQ(edit->EditLabel(), nullptr);
  EXPECT_EQ(edit->F2Button(), nullptr);
  EXPECT_EQ(edit->FindComponent("EditLabel"), nullptr);
  // What concerned them does nothing now.
  edit->SetCaption(A(u8"异动日期"));
  // The caption lives in the label, so with no label it reads empty. The hint likewise reads empty
  // without the button, while the glyph index is kept by the edit and reads back as 9.
  EXPECT_EQ(edit->Caption().Bytes(), "");
  // With both parts gone, these calls only change the edit itself, which still moves, hides and
  // changes parent.
  edit->SetBounds(0, 0, 80, 21);
  edit->SetVisible(false);
  edit->SetParent(panel);
  edit->SetButtonHint("x");
  EXPECT_EQ(edit->ButtonHint().Bytes(), "");
  edit->SetGlyphIndex(9);
  EXPECT_EQ(edit->GlyphIndex(), 9);
  EXPECT_EQ(edit->Parent(), panel);
}

TEST_F(Labelled, DesignerTakesTheFieldsDisplayLabelAsCaption) {
  cds.FieldByName("TE001").SetDisplayLabel(A(u8"员工编号"));
  struct Case {
    const char* name;
    bool designing;
    std::string caption;
  };
  // In the designer, binding the data field replaces the caption with the field's display label;
  // at run time the caption set before binding is kept.
  const Case cases[] = {{"in the designer", true, A(u8"员工编号").Bytes()}, {"at run time", false, "kept"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKvDBEdit edit{form};
    TKvDBComboBox combo{form};
    edit.SetDesigning(c.designing);
    combo.SetDesigning(c.designing);
    edit.SetCaption("kept");
    combo.SetCaption("kept");
    edit.SetDataSource(&source);
    combo.SetDataSource(&source);
    edit.SetDataField("TE001");
    combo.SetDataField("TE001");
    EXPECT_EQ(edit.Caption().Bytes(), c.caption);
    EXPECT_EQ(combo.Caption().Bytes(), c.caption);
  }
}

TEST_F(Labelled, DBComboBoxShowsTheMappedItemOfTheField) {
  auto* combo = new TKvDBComboBox(form);
  combo->SetName("cboTE003");
  combo->SetParent(form);
  combo->SetStyle(csDropDownList);
  combo->SetMapList(true);
  TStringList items;
  // Each item is display text, a tab, then the stored value; MapList makes the combo match the
  // field against the stored part.
  for (const char8_t* item : {u8"公司调动\t0001", u8"部门调动\t0002", u8"离职\t0003", u8"职等异动\t0005"})
    items.Add(A(item));
  combo->SetItems(items);
  combo->SetCaption(A(u8"异动项目"));
  combo->SetDataSource(&source);
  combo->SetDataField("TE003");
  struct Case {
    const char* name;
    int index;
    std::u8string text;
  };
  // The cases follow the records: 0002 is item 1 and 0005 is item 3, while 9999 matches no stored
  // value and gives index -1 with empty text.
  const Case cases[] = {{"0002", 1, u8"部门调动"}, {"0005", 3, u8"职等异动"}, {"no item holds 9999", -1, u8""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(combo->ItemIndex(), c.index);
    EXPECT_EQ(combo->Text(), A(c.text.c_str()));
    cds.Next();
  }
  cds.First();
  // Choosing item 2 as a user would puts the record into edit state and writes its stored value
  // 0003 to the field, while the combo shows the display text.
  ASSERT_TRUE(combo->UserSelect(2));
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(cds.FieldByName("TE003").AsString().Bytes(), "0003");
  EXPECT_EQ(combo->Text(), A(u8"离职"));
  EXPECT_EQ(combo->Caption(), A(u8"异动项目"));
}

TEST_F(Labelled, RendererSeesLabelButtonAndMappedText) {
  rendertest::TTestRenderer renderer;
  TRenderHost host(renderer);
  // The form is hidden while the controls are added, so showing it again yields a single snapshot
  // holding all of them.
  form->Hide();
  TKvBtnDBEdit* edit = MakeButtonEdit();
  edit->SetCaption(A(u8"员工编号"));
  auto* combo = new TKvDBComboBox(form);
  combo->SetName("cboTE003");
  combo->SetParent(form);
  combo->SetMapList(true);
  TStringList items;
  items.Add(A(u8"公司调动\t0001"));
  items.Add(A(u8"部门调动\t0002"));
  combo->SetItems(items);
  combo->SetDataSource(&source);
  combo->SetDataField("TE003");
  form->Show();
  rendertest::TTestRenderer::Round();
  ASSERT_EQ(renderer.Snapshots.size(), 1u);

  // Looks up a component's node by instance id in the latest snapshot; gives null when the
  // component is absent.
  auto node = [&](const TComponent* c) -> const RenderNode* {
    for (const RenderNode& n : renderer.Snapshots.back().Nodes)
      if (n.InstanceId == c->InstanceId()) return &n;
    return nullptr;
  };
  const RenderNode* label = node(edit->EditLabel());
  const RenderNode* button = node(edit->F2Button());
  const RenderNode* editNode = node(edit);
  const RenderNode* comboNode = node(combo);
  ASSERT_TRUE(label && button && editNode && comboNode);
  // The label and the button are nodes of the form, not of the edit.
  EXPECT_EQ(label->ParentId, form->InstanceId());
  EXPECT_EQ(button->ParentId, form->InstanceId());
  EXPECT_EQ(label->Properties.at("Caption").Utf8, reinterpret_cast<const char*>(u8"员工编号"));
  EXPECT_EQ(editNode->Properties.at("Caption").Utf8, reinterpret_cast<const char*>(u8"员工编号"));
  EXPECT_EQ(editNode->Properties.at("Text").Utf8, "E001");
  // The edit is at 100 and 120 wide, so the button's left is 222.
  EXPECT_EQ(button->Properties.at("Left").Integer, 222);
  EXPECT_EQ(label->Properties.at("Left").Integer, 100 - edit->EditLabel()->Width() - 4);
  EXPECT_EQ(comboNode->Properties.at("Text").Utf8, reinterpret_cast<const char*>(u8"部门调动"));

  // Moving the edit sends the label's and the button's new places.
  renderer.ChangeSets.clear();
  edit->SetLeft(150);
  rendertest::TTestRenderer::Round();
  ASSERT_EQ(renderer.ChangeSets.size(), 1u);
  std::map<std::uint64_t, std::int64_t> lefts;
  for (const RenderChange& change : renderer.ChangeSets[0].Changed)
    if (change.Properties.count("Left")) lefts[change.InstanceId] = change.Properties.at("Left").Integer;
  EXPECT_EQ(lefts[edit->InstanceId()], 150);
  EXPECT_EQ(lefts[edit->EditLabel()->InstanceId()], 150 - edit->EditLabel()->Width() - 4);
  EXPECT_EQ(lefts[edit->F2Button()->InstanceId()], 272);

  // Typing as the user does: the record enters edit and the edit shows it.
  renderer.ChangeSets.clear();
  ASSERT_TRUE(renderer.Focus(host, edit->InstanceId()));
  // A character typed into the focused edit goes into the field. The record enters edit state, and
  // the edit's text becomes E001 followed by 9.
  ASSERT_TRUE(renderer.Char(host, edit->InstanceId(), '9'));
  rendertest::TTestRenderer::Round();
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  std::string shown;
  // Only the last Text change sent for the edit is kept.
  for (const ChangeSet& set : renderer.ChangeSets)
    for (const RenderChange& change : set.Changed)
      if (change.InstanceId == edit->InstanceId() && change.Properties.count("Text"))
        shown = change.Properties.at("Text").Utf8;
  EXPECT_EQ(shown, "E0019");
}

TEST_F(Labelled, ReadFromAFormResource) {
  // The order of the settings is the resource's: the label and the buttons
  // stand right whatever comes first.
  static const char8_t text[] = u8R"(object frmSlip: TForm
  object edTE001: TKvBtnDBEdit
    Caption = '员工编号'
    LabelPosition = lpAbove
    GlyphIndex = 40
    ButtonHint = '员工信息查询'
    Left = 100
    Top = 30
    Width = 120
    Height = 21
  end
  object edTE005: TKvDBEdit
    Left = 100
    Top = 60
    Width = 80
    Height = 21
    Caption = '异动后'
  end
  object btnTE005: TF2Button
    F2Control = edTE005
  end
  object cboTE003: TKvDBComboBox
    Style = csDropDownList
    MapList = True
    Items = (
      '公司调动'#9'0001'
      '部门调动'#9'0002')
    Caption = '异动项目'
  end
end
)";
  // sizeof(text) - 1 leaves the terminating null out of the resource bytes. The chain holds one
  // resource and is read into a new form owned by the test's owner.
  const TFormResource resource{"TForm", "KvcEditTest.cpp", reinterpret_cast<const unsigned char*>(text),
                               sizeof(text) - 1};
  const TFormResource* chain[] = {&resource};
  auto* slip = new TLookupForm(&owner);
  ReadComponentResources(*slip, chain, ThisModule());

  auto* edit = dynamic_cast<TKvBtnDBEdit*>(slip->FindComponent("edTE001"));
  auto* after = dynamic_cast<TKvDBEdit*>(slip->FindComponent("edTE005"));
  auto* lookup = dynamic_cast<TF2Button*>(slip->FindComponent("btnTE005"));
  auto* combo = dynamic_cast<TKvDBComboBox*>(slip->FindComponent("cboTE003"));
  ASSERT_TRUE(edit && after && lookup && combo);
  EXPECT_EQ(edit->Caption(), A(u8"员工编号"));
  EXPECT_EQ(edit->EditLabel()->Parent(), slip);
  EXPECT_EQ(edit->EditLabel()->Left(), 100);
  // lpAbove puts the label at the edit's left and 4 above its top, even though Caption and
  // LabelPosition are read before the bounds.
  EXPECT_EQ(edit->EditLabel()->Top(), 30 - edit->EditLabel()->Height() - 4);
  TGSpeedButton* button = edit->F2Button();
  EXPECT_EQ(button->Parent(), slip);
  // The button is placed from the final bounds, at 100 + 120 + 2 = 222, and is square at the
  // height of 21.
  EXPECT_EQ(button->Left(), 222);
  EXPECT_EQ(button->Width(), 21);
  EXPECT_EQ(button->GlyphIndex(), 40);
  EXPECT_EQ(button->Caption().Bytes(), "40");  // a number without a picture: the number shows
  EXPECT_EQ(button->Hint(), A(u8"员工信息查询"));
  EXPECT_EQ(after->EditLabel()->Left(), 100 - after->EditLabel()->Width() - 4);
  EXPECT_EQ(lookup->F2Control(), after);
  // The separate look-up button takes its place from F2Control: right of edTE005 at 100 + 80 + 2 =
  // 182, at that edit's top and height.
  EXPECT_EQ(lookup->Left(), 182);
  EXPECT_EQ(lookup->Top(), 60);
  EXPECT_EQ(lookup->Height(), 21);
  EXPECT_EQ(combo->Caption(), A(u8"异动项目"));
  EXPECT_EQ(combo->Items()->Count(), 2);
  // The #9 in the resource is the tab between display text and stored value, so item 1 shows its
  // display text and stores 0002.
  EXPECT_EQ(combo->DisplayItem(1), A(u8"部门调动"));
  EXPECT_EQ(combo->StoredItem(1).Bytes(), "0002");
}

}  // namespace
}  // namespace kv::kvcedittest
