// The log file's layout with the switch on and off, and ReportError's messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/log_file.h"
#include "win32_message_box.h"
#include "tests/support/scratch_folder.h"

namespace {

// Compares the log file's exact bytes and the message boxes shown while it is opened, written and
// closed. The fixture removes any earlier log and turns each message box into a Box record, so a
// test can check both outputs without user input. Tests use a local LogFile; the ReportError test
// also publishes its log through ProgramLog, which is how ReportError reaches it.
struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

class LogFileTest : public ::testing::Test {
 protected:
  static std::string LogPath() { return ScratchPath("Saver_Log.txt"); }
  void SetUp() override {
    // A log left by an earlier test would make the missing-file check fail.
    unlink(LogPath().c_str());
    win32::SetMessageBoxObserver([this](HWND, const char* text, const char* caption, UINT type) {
      boxes_.push_back({text, caption, type});
      return IDOK;
    });
  }
  void TearDown() override {
    win32::SetMessageBoxObserver(nullptr);
    // The test's local LogFile is already destroyed when TearDown runs, so the global pointer must
    // not keep its address.
    ProgramLog = nullptr;
  }

  static std::string ReadLog() {
    // Binary mode keeps line ends as written. A missing file yields an empty string.
    std::ifstream in(LogPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::vector<Box> boxes_;
};

TEST_F(LogFileTest, EnabledLogHasItsFrameAndOneLinePerMessage) {
  LogFile log;
  log.OpenLog(LogPath().c_str());
  EXPECT_TRUE(log.isOpen);
  log.LogLine("Create Saver Window complete");
  log.LogLine("All Data Was Loaded.");
  EXPECT_EQ(ReadLog(), "Log started\n\nCreate Saver Window complete\nAll Data Was Loaded.\n");  // flushed per line
  log.CloseLog();
  // Neither a line after closing nor a second CloseLog may add anything; the final text has a
  // single closing message.
  log.LogLine("after close");
  log.CloseLog();
  EXPECT_EQ(ReadLog(), "Log started\n\nCreate Saver Window complete\nAll Data Was Loaded.\n\nLog finished\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LogFileTest, DisabledLogCreatesNoFile) {
  LogFile log;
  // Switched off before OpenLog, since that call would otherwise create the file.
  log.enabled = 0;
  log.OpenLog(LogPath().c_str());
  log.LogLine("Sun Loaded.");
  log.CloseLog();
  EXPECT_EQ(access(LogPath().c_str(), F_OK), -1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LogFileTest, LogThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  LogFile log;
  log.OpenLog(ScratchPath("no/such/folder/Saver_Log.txt").c_str());
  EXPECT_FALSE(log.isOpen);
  // With isOpen false, writing and closing must stay silent: the box count below is still the one
  // from OpenLog.
  log.LogLine("dropped");
  log.CloseLog();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Warning");
  EXPECT_EQ(boxes_[0].caption, "Cant create log  file");
  EXPECT_EQ(boxes_[0].type, MB_OK);
}

TEST_F(LogFileTest, ReportErrorShowsLogsAndReturnsTheCodesMessage) {
  struct Case {
    HRESULT code;
    const char* message;
  } cases[] = {
      {static_cast<HRESULT>(0x82000001),
       "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
       "installed on your\nsystem."},
      {static_cast<HRESULT>(0x82000002), "Generic application error."},
      {static_cast<HRESULT>(0x82000003), "Could not find any compatible Direct3D\ndevices."},
      {static_cast<HRESULT>(0x8200000A),
       "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up."},
      {static_cast<HRESULT>(0x8200000C), "Could not reset the Direct3D device."},
      {E_OUTOFMEMORY, "Not enough memory."},
      {static_cast<HRESULT>(0x8876017C), "Not enough video memory."},
      {E_FAIL, "Generic application error."},
  };
  LogFile log;
  ProgramLog = &log;
  log.OpenLog(LogPath().c_str());
  // Grows by one message per case, since all cases write to the same open log. Line breaks inside
  // a message are kept, and one more ends it.
  std::string expectedLog = "Log started\n\n";
  for (const Case& c : cases) {
    // Cleared for each case so that a count of 1 proves ReportError shows exactly one box per
    // call.
    boxes_.clear();
    EXPECT_EQ(ReportError(c.code), c.code);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.message);
    EXPECT_EQ(boxes_[0].caption, "Error!");
    EXPECT_EQ(boxes_[0].type, MB_ICONERROR);
    expectedLog += std::string(c.message) + "\n";
  }
  // Read before CloseLog, so the closing message is not part of the expected text.
  EXPECT_EQ(ReadLog(), expectedLog);
  log.CloseLog();
}

}  // namespace
