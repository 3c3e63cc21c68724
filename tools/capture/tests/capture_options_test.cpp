// The capture tool's command line: accepted forms, defaults and refusals.
#include "tools/capture/capture_options.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

namespace {

// The parser starts reading at index 1, so a program name has to fill index 0.
bool Parse(std::vector<const char*> args, CaptureOptions* o, std::string* error) {
  args.insert(args.begin(), "brennmoor-capture");
  return ParseCaptureOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(CaptureOptions, ReadsEveryOption) {
  CaptureOptions o;
  std::string error;
  // Repeatable options appear twice here to show that their values accumulate in the order given,
  // while the fractional step checks that milliseconds need not be whole.
  ASSERT_TRUE(Parse({"--size", "1280x720", "--frames", "12", "--step-ms", "12.5", "--seed", "99", "--start-ms",
                     "4000", "--out", "/tmp/x", "--every", "3", "--set", "ShowFPS=1", "--set", "UseMoreGrass=0",
                     "--leave-out", "grass", "--leave-out", "sky"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.frames, 12);
  EXPECT_DOUBLE_EQ(o.stepMs, 12.5);
  EXPECT_EQ(o.seed, 99u);
  EXPECT_DOUBLE_EQ(o.startMs, 4000);
  EXPECT_EQ(o.outDir, "/tmp/x");
  EXPECT_EQ(o.every, 3);
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[1].first, "UseMoreGrass");
  // Zero is a value like any other and must not be taken for a missing one.
  EXPECT_EQ(o.settings[1].second, 0);
  EXPECT_EQ(o.leftOut, (std::vector<std::string>{"grass", "sky"}));
  EXPECT_FALSE(o.benchmark);
}

TEST(CaptureOptions, BenchmarkNeedsNoFolder) {
  CaptureOptions o;
  std::string error;
  EXPECT_TRUE(Parse({"--benchmark", "--size", "800x600"}, &o, &error)) << error;
  EXPECT_TRUE(o.benchmark);
  // Options that are not given keep the defaults of the struct.
  EXPECT_EQ(o.frames, 300);
  EXPECT_DOUBLE_EQ(o.stepMs, 40);
}

// 4294967295 does not fit a signed 32-bit integer, so this fails if the parser ever goes through a
// 32-bit long.
TEST(CaptureOptions, SeedSpansTheUnsignedRange) {
  for (const char* seed : {"0", "4294967295"}) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--seed", seed, "--out", "d"}, &o, &error)) << seed << ": " << error;
    EXPECT_EQ(o.seed, static_cast<unsigned>(strtoull(seed, nullptr, 10)));
  }
}

TEST(CaptureOptions, RefusesBadInput) {
  // Apart from the first row and the lone --out, each row carries a valid --out, so its refusal
  // comes from the fault named beside it and not from the final check for a folder.
  const std::vector<std::vector<const char*>> bad = {
      {"--frames", "10"},                        // no --out
      {"--size", "800", "--out", "d"},           // no height
      {"--size", "x600", "--out", "d"},          // no width
      {"--size", "800x6", "--out", "d"},         // too small
      {"--frames", "-1", "--out", "d"},          // negative
      {"--seed", "4294967296", "--out", "d"},    // beyond 32 bits
      {"--every", "0", "--out", "d"},            // would divide by zero
      {"--step-ms", "fast", "--out", "d"},       // not a number
      {"--set", "ShowFPS", "--out", "d"},        // no value
      {"--set", "=1", "--out", "d"},             // no name
      {"--out"},                                 // value missing
      {"--colour", "red", "--out", "d"},         // unknown option
  };
  for (const auto& args : bad) {
    CaptureOptions o;
    std::string error;
    // The row holding only --out has no second word to print, hence the size test.
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    // A refusal must also say why, since the tool prints this message above its usage text.
    EXPECT_FALSE(error.empty());
  }
}

TEST(CaptureOptions, SplitsTheEntryPointsCommandLine) {
  // The double blank before --out must not produce an empty argument, and the quotes must vanish
  // from both the plain and the NAME=VALUE form.
  std::vector<std::string> args = SplitCommandLine("--size 800x600  --out \"my frames\" --set \"ShowFPS=1\"");
  const std::vector<std::string> expected = {"--size", "800x600", "--out", "my frames", "--set", "ShowFPS=1"};
  EXPECT_EQ(args, expected);
  EXPECT_TRUE(SplitCommandLine("").empty());
  EXPECT_EQ(SplitCommandLine("\"\"").size(), 1u);  // an empty quoted argument
}

}  // namespace
