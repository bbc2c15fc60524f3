// Bit buttons (kinds, glyphs) and gauges (progress within its range), and
// what the renderer sees of them.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"
#include "platform/ui/Gauges.h"
#include "platform/ui/Render.h"

namespace platform::bitbtntest {

// Fixture giving each test a fresh 300x200 form that owns every control made on it; the form is
// held in a TComponentPtr, which reads null once the component it points to is destroyed.
class BitBtnGaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    // Deleting the form frees whatever buttons and gauges it still owns, and only then is the
    // application reset, so the next test starts from a reset application.
    delete form_.get();
    Application().Reset();
  }
  // Each button is both owned and parented by the form, so a test may delete it early or leave it
  // for TearDown to free.
  TBitBtn* Button() {
    auto* b = new TBitBtn(form_.get());
    b->SetParent(form_.get());
    return b;
  }

  TComponentPtr<TForm> form_;
};

// Each kind must set the caption, the modal result and the Default and Cancel flags together;
// bkClose leaves the modal result at mrNone, which the next test relies on.
TEST_F(BitBtnGaugeTest, KindGivesTheStandardRole) {
  const struct {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault, isCancel;
  } cases[] = {
      {bkOK, "OK", mrOk, true, false},     {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false}, {bkNo, "&No", mrNo, false, true},
      {bkClose, "&Close", mrNone, false, false}, {bkRetry, "&Retry", mrRetry, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    TBitBtn* b = Button();
    b->SetKind(c.kind);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->ModalResult(), c.result);
    EXPECT_EQ(b->Default(), c.isDefault);
    EXPECT_EQ(b->Cancel(), c.isCancel);
    // Deleting each button keeps the rows independent of one another; the owner drops a freed
    // component from its list.
    delete b;
  }
  // Back to custom keeps what the button has.
  TBitBtn* b = Button();
  b->SetKind(bkOK);
  // Going back to bkCustom leaves the caption and modal result that bkOK gave instead of clearing
  // them.
  b->SetKind(bkCustom);
  EXPECT_EQ(b->Caption(), "OK");
  EXPECT_EQ(b->ModalResult(), mrOk);
}

TEST_F(BitBtnGaugeTest, ModalResultAndCloseButtonsEndTheirForm) {
  form_->Show();
  TBitBtn* ok = Button();
  ok->SetKind(bkOK);
  TBitBtn* close = Button();
  close->SetKind(bkClose);
  // The close button hides the shown form but sets no modal result, so ModalResult stays mrNone.
  close->Click();
  EXPECT_FALSE(form_->Visible());  // closed (hidden, the default close action)
  EXPECT_EQ(form_->ModalResult(), mrNone);
  form_->Show();
  // The form is shown again first; the OK button then hands its mrOk to the form.
  ok->Click();
  EXPECT_EQ(form_->ModalResult(), mrOk);
}

TEST_F(BitBtnGaugeTest, GlyphReachesTheRendererByContentHash) {
  TBitBtn* b = Button();
  // With no glyph the renderer gets an empty Glyph text, and no disabled part can be made from
  // nothing.
  EXPECT_EQ(RenderPropertiesOf(*b).at("Glyph").Text, "");
  EXPECT_FALSE(b->MakeDisabledGlyph());
  TBitmap picture(16, 16, clRed);
  picture.FillRect(4, 4, 12, 12, clBlue);
  b->SetGlyph(picture);
  const RenderProperties before = RenderPropertiesOf(*b);
  // The renderer receives a 16-character content hash rather than the pixels, so any change to the
  // picture shows up as a different text.
  EXPECT_EQ(before.at("Glyph").Text.Length(), 16u);
  EXPECT_EQ(before.at("NumGlyphs").Integer, 1);
  // Clears the marks left by SetGlyph, so the final TakeChanges reports only what
  // MakeDisabledGlyph changed.
  b->TakeChanges();
  ASSERT_TRUE(b->MakeDisabledGlyph());
  // MakeDisabledGlyph appends a second 16-pixel part: the width goes from 16 to 32, part 0 is
  // still the original picture, and part 2 does not exist and comes back empty.
  EXPECT_EQ(b->Glyph().Width(), 32);
  EXPECT_EQ(b->GlyphPart(0), picture);
  EXPECT_TRUE(b->GlyphPart(2).Empty());
  const RenderProperties after = RenderPropertiesOf(*b);
  EXPECT_NE(after.at("Glyph").Text, before.at("Glyph").Text);
  EXPECT_EQ(b->TakeChanges(), (std::vector<AnsiString>{"Glyph", "NumGlyphs"}));
}

// Rows trace the clamping: "inside" 50 in 0..200 is 25 percent; "above" 500 clamps to 200, 100
// percent; "below" 3 in 10..20 clamps to 10, 0 percent; with min 50 over max 40, progress 45 ends
// as 50.
TEST_F(BitBtnGaugeTest, GaugeProgressStaysInItsRange) {
  auto* gauge = new TGauge(form_.get());
  const struct {
    const char* name;
    int min, max, progress;
    int expected, percent;
  } cases[] = {
      {"inside", 0, 200, 50, 50, 25},
      {"above", 0, 200, 500, 200, 100},
      {"below", 10, 20, 3, 10, 0},
      {"min above max", 50, 40, 45, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting to 0..100 before each row keeps the previous row's bounds from clamping the new
    // min or max.
    gauge->SetMinValue(0);
    gauge->SetMaxValue(100);
    gauge->SetMinValue(c.min);
    gauge->SetMaxValue(c.max);
    gauge->SetProgress(c.progress);
    EXPECT_EQ(gauge->Progress(), c.expected);
    EXPECT_EQ(gauge->PercentDone(), c.percent);
  }
  // A range that shrinks below the progress takes it along.
  gauge->SetMinValue(0);
  gauge->SetMaxValue(40);
  gauge->SetProgress(30);
  // Lowering the max to 10 under a progress of 30 pulls the progress down to 10; AddProgress(5)
  // from 8 also stops at 10 rather than reaching 13.
  gauge->SetMaxValue(10);
  EXPECT_EQ(gauge->Progress(), 10);
  gauge->SetProgress(8);
  gauge->AddProgress(5);
  EXPECT_EQ(gauge->Progress(), 10);
  gauge->SetForeColor(clBlue);
  // The renderer sees the clamped progress, the range and the colour as an RGB value from
  // ColorToRGB.
  const RenderProperties p = RenderPropertiesOf(*gauge);
  EXPECT_EQ(p.at("Progress").Integer, 10);
  EXPECT_EQ(p.at("MaxValue").Integer, 10);
  EXPECT_EQ(p.at("ForeColor").Integer, ColorToRGB(clBlue));
}

}  // namespace platform::bitbtntest
