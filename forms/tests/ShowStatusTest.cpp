// The status window: its title, its gauge's range and steps, and how
// often it is drawn while the caller steps it.
#include "forms/ShowStatusCF.h"

#include <gtest/gtest.h>

#include "platform/ui/Gauges.h"
#include "platform/ui/StdCtrls.h"
#include "testing/TestSupport.h"

namespace kv {
namespace {

using platform::testing::TempFolder;

TEST(ShowStatus, RangeStepsAndTitle) {
  TempFolder folder;
  TStatusProgress progress(nullptr);
  TfrmShowStatus& window = *progress.Window();
  ASSERT_NE(window.Label1, nullptr);
  ASSERT_NE(window.StatusBar, nullptr);
  EXPECT_EQ(window.Label1->Caption(), "处理进度");

  // A range of 0 to 0 still shows the window and sets both the label and the window caption to the
  // title; only the gauge stays hidden.
  progress.ShowProgress("查询结果转 Excel 文件进度", 0, 0);
  EXPECT_TRUE(window.Visible());
  EXPECT_FALSE(window.StatusBar->Visible()) << "a range of 0 to 0 shows no gauge";
  EXPECT_EQ(window.Label1->Caption(), "查询结果转 Excel 文件进度");
  EXPECT_EQ(window.Caption(), "查询结果转 Excel 文件进度");

  progress.ShowProgress("title", 0, 3);
  EXPECT_TRUE(window.StatusBar->Visible());
  EXPECT_EQ(window.StatusBar->Progress(), 0);
  // Five steps on a range of 0 to 3 stop at 3, so the position is clamped to the maximum.
  for (int i = 0; i < 5; ++i) progress.StepProgress();
  EXPECT_EQ(window.StatusBar->Progress(), 3) << "more steps than the range leave the gauge full";
  // Raising the maximum keeps the clamped position of 3, so one more step reaches 4.
  progress.SetMaximum(10);
  progress.StepProgress();
  EXPECT_EQ(window.StatusBar->Progress(), 4);
  progress.CloseProgress();
  EXPECT_FALSE(window.Visible()) << "closing hides the window";
}

// Drawn when shown, then at most once per 100 ms of steps.
TEST(ShowStatus, DrawsAtMostEvery100Milliseconds) {
  TempFolder folder;
  TStatusProgress progress(nullptr);
  TfrmShowStatus& window = *progress.Window();
  std::uint64_t now = 3600000;
  // The replaced clock makes draws depend only on the value of now.
  window.Clock = [&now] { return now; };
  progress.ShowProgress("title", 0, 1000);
  EXPECT_EQ(window.Draws, 1);
  struct Step {
    int advanceMs;
    int draws;
  };
  // The interval counts from the last draw: 0+40+59 is 99 ms, so no draw; 1 more reaches 100 and
  // draws; then 99 doesn't, 1 more does.
  const Step steps[] = {{0, 1}, {40, 1}, {59, 1}, {1, 2}, {99, 2}, {1, 3}, {500, 4}};
  for (const Step& s : steps) {
    now += static_cast<std::uint64_t>(s.advanceMs);
    progress.StepProgress();
    EXPECT_EQ(window.Draws, s.draws) << "after " << s.advanceMs << " ms";
  }
}

}  // namespace
}  // namespace kv
