// The zevez binary itself: its options, a bad script, and the exit status as the system reports
// it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/program_run.h"

namespace zevez {
namespace {

// Runs the built program through the shell and checks its exit status and combined output as the
// system delivers them. The tests pass option words, or small script, map and configuration files
// from a scratch directory, to run_zevez, which starts the child, collects its output and waits
// for its end.
struct process_result {
  int status = -1;
  std::string output;  // standard output and standard error together
};

process_result run_zevez(const std::string& args) {
  // args is shell text, split at blanks, so a path put into it must not need quoting.
  std::string command = std::string(ZEVEZ_BINARY_DIR) + "/zevez " + args + " 2>&1";
  process_result r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  // Reading to the end before pclose keeps a child with much output from blocking on a full pipe.
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.output.append(buf.data(), n);
  int raw = pclose(pipe);
  // WEXITSTATUS has a meaning only after a normal exit; -1 stands for anything else, as when popen
  // fails.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(binary_test, HelpAndVersionExitWithZero) {
  process_result help = run_zevez("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: zevez"), std::string::npos);
  process_result version = run_zevez("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("zevez ") + ZEVEZ_VERSION + "\n");
  EXPECT_EQ(run_zevez("--bogus").status, 2);
  EXPECT_EQ(run_zevez("--scale 0 x.cfg").status, 2);
}

TEST(binary_test, BadScriptLineIsReportedBeforeTheProgramStarts) {
  testing::scratch_dir dir;
  std::string script = dir.write("s.script", "idle 1\n# fine\nkey Up Sideways\n");
  process_result r = run_zevez("--script " + script + " " + dir.path("none.cfg"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("line 3"), std::string::npos) << r.output;
  // none.cfg is never written, so a program that got as far as reading it would have printed this
  // message.
  EXPECT_EQ(r.output.find("Configuration file open error"), std::string::npos) << "not started";
}

TEST(binary_test, FatalErrorsExitWith255AndCtrlCWithZero) {
  testing::scratch_dir dir;
  std::string script = dir.write("s.script", "key Ctrl+C\n");
  process_result missing = run_zevez("--script " + script + " " + dir.path("none.cfg"));
  // The parent sees only the low 8 bits of an exit status, so -1 arrives as 255.
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.output, "Configuration file open error !!!\n");
  std::string map = dir.write("one.map", testing::make_map_file({}));
  std::string cfg = dir.write("z.cfg", "map1_file=" + map + "\n");
  process_result quit = run_zevez("--script " + script + " " + cfg);
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.output, "");
}

}  // namespace
}  // namespace zevez
