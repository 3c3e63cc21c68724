// rescomp on small scripts: accepted statements, generated and missing files, bad scripts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include "tests/support/scratch_folder.h"

namespace {

// Each test works in a folder named after itself, where Run leaves the script, the output and the
// error text. SetUp supplies data.bin so that scripts have an existing file to embed.
class RescompTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    mkdir(dir_.c_str(), 0700);
    Write("data.bin", "payload");
  }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // rescomp starts.
    std::ofstream(dir_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
  }

  // Gives an empty string when out.s does not exist.
  std::string Output() {
    std::ifstream in(dir_ + "/out.s");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs rescomp on the script and returns its exit status.
  int Run(const std::string& script) {
    Write("test.rc", script);
    // The paths go to the shell unquoted, so the scratch folder's path must hold no spaces or
    // shell characters.
    const std::string command = std::string(RESCOMP_PATH) + " --output " + dir_ + "/out.s --search " + dir_ +
                                " " + dir_ + "/test.rc 2>" + dir_ + "/errors.txt";
    const int status = system(command.c_str());
    // An abnormal end gives -1, which keeps it distinct from the status 1 that bad scripts are
    // expected to return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
};

TEST_F(RescompTest, EmbedsFilesOfEveryAcceptedForm) {
  ASSERT_EQ(Run("#define ID_DATA 12\n"
                "LANGUAGE 9, 1\n"
                "/* block\n comment */\n"
                "ID_DATA CustomData \"data.bin\"\n"
                "0x10 \"Quoted Type\" \"data.bin\"\n"
                "NAMED 10 data.bin\n"
                "13 CustomData \"later.bin\"  // generated\n"),
            0);
  const std::string out = Output();
  EXPECT_NE(out.find(".quad 3, .Lentries"), std::string::npos) << out;  // the generated one is left out
  EXPECT_NE(out.find("CustomData"), std::string::npos);
  EXPECT_NE(out.find("Quoted Type"), std::string::npos);
  // The 12 comes from ID_DATA, and the 16 below from 0x10, which shows that defines and
  // hexadecimal ids are resolved.
  EXPECT_NE(out.find(", 0, 0, 12, .Ldata0"), std::string::npos);
  EXPECT_NE(out.find(", 0, 0, 16, .Ldata1"), std::string::npos);
  EXPECT_NE(out.find("0, 10, .Lname2, 0, .Ldata2"), std::string::npos);
  EXPECT_NE(out.find(".incbin \"" + dir_ + "/data.bin\""), std::string::npos);
}

TEST_F(RescompTest, RejectsBadScripts) {
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"missing file", "1 CustomData \"absent.bin\"\n"},
      {"generated mark on another line", "// generated\n1 CustomData \"absent.bin\"\n"},
      {"defined twice", "1 CustomData \"data.bin\"\n1 customdata \"data.bin\"\n"},
      {"bitmap that is no BMP", "1 BITMAP \"data.bin\"\n"},
      {"no file name", "1 CustomData\n"},
      {"unterminated string", "1 CustomData \"data.bin\n"},
      {"unknown directive", "#pragma code_page(1252)\n"},
      {"id too large", "70000 CustomData \"data.bin\"\n"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, with the name
    // telling which one failed.
    EXPECT_EQ(Run(c.script), 1) << c.name;
  }
}

TEST_F(RescompTest, RewritesOutputOnlyWhenSomethingChanged) {
  const std::string script = "1 CustomData \"data.bin\"\n2 CustomData \"later.bin\" // generated\n";
  ASSERT_EQ(Run(script), 0);
  struct stat before {};
  stat((dir_ + "/out.s").c_str(), &before);
  const std::string first = Output();
  // Leaves time for a rewrite to show as a different modification time, since the check below
  // compares only the nanosecond part.
  usleep(20000);
  ASSERT_EQ(Run(script), 0);
  struct stat after {};
  stat((dir_ + "/out.s").c_str(), &after);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  // The script stays the same; only the marked file now exists, so its entry joins the output and
  // the count becomes 2.
  Write("later.bin", "made now");
  ASSERT_EQ(Run(script), 0);
  EXPECT_NE(Output(), first);
  EXPECT_NE(Output().find(".quad 2, .Lentries"), std::string::npos);
}

}  // namespace
