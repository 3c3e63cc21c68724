// MessageBoxA in unattended runs and under a test observer.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include <windows.h>

#include "win32_message_box.h"

namespace {

// Checks the two ways MessageBoxA answers without a user: an unattended run prints the box to
// stderr and returns a default, and an installed observer receives the box and picks the answer.
// IsUnattendedRun depends on environment variables, and the observer outlives the call that sets
// it, so tests changing either put it back.
TEST(Win32MessageBox, UnattendedRunPrintsCaptionAndTextAndAnswersAtOnce) {
  ASSERT_TRUE(win32::IsUnattendedRun());  // set for every test by the build
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Could not load required media.", "Error!", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO), IDYES);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("[Error!]: Could not load required media."), std::string::npos);
  EXPECT_NE(output.find("[Question]: Go on?"), std::string::npos);
}

TEST(Win32MessageBox, AnsiTextIsShownAsUtf8) {
  testing::internal::CaptureStderr();
  // The bytes are Windows-1251 text; 0xCD, for example, has to come out as U+041D.
  MessageBoxA(nullptr, "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xB9\xA8", "\xD1", MB_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MessageBox [\u0421]: \u041D\u0435 \u043D\u0430\u0439\u0434\u0435\u043D \u2116\u0401\n");
}

TEST(Win32MessageBox, ObserverSeesEveryBoxAndChoosesTheAnswer) {
  std::string seen;
  win32::SetMessageBoxObserver([&](HWND, const char* text, const char* caption, UINT type) {
    seen += std::string(caption) + "|" + text + "|" + std::to_string(type) + ";";
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK), IDCANCEL);
  // The null text must reach the observer as an empty string, because the lambda appends it to a
  // std::string.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "", MB_OK), IDCANCEL);
  // The lambda refers to the local variable seen, so it has to be removed before this test
  // returns.
  win32::SetMessageBoxObserver(nullptr);
  EXPECT_EQ(seen, "Cant create log  file|Warning|0;||0;");
}

TEST(Win32MessageBox, CiAloneMakesTheRunUnattended) {
  const std::string saved = getenv("BRENNMOOR_UNATTENDED");
  const char* ci = getenv("CI");
  // The value is copied because the pointer from getenv may not survive unsetenv; afterwards ci
  // serves only to tell whether the variable was set.
  const std::string savedCi = ci != nullptr ? ci : "";
  unsetenv("BRENNMOOR_UNATTENDED");
  unsetenv("CI");
  EXPECT_FALSE(win32::IsUnattendedRun());
  setenv("CI", "true", 1);
  EXPECT_TRUE(win32::IsUnattendedRun());
  unsetenv("CI");
  if (ci != nullptr) setenv("CI", savedCi.c_str(), 1);
  setenv("BRENNMOOR_UNATTENDED", saved.c_str(), 1);
}

}  // namespace
