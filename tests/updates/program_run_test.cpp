// The installer and the release tool both start programs through run_program: what the
// program wrote on standard error must reach the failure text, and a program that cannot be
// started must not look like one that failed.
#include "quillory/updates/program_run.hpp"

#include <gtest/gtest.h>

namespace quillory::updates {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> command;
  bool succeeded;
  std::string errors;
  bool ending_given;
};

TEST(ProgramRun, ReportsHowTheProgramEnded) {
  const Case cases[] = {
      {"success", {"sh", "-c", "echo out; exit 0"}, true, "", false},
      {"exit status with its error output",
       {"sh", "-c", "printf 'disk full\\n\\n' >&2; exit 3"},
       false,
       "disk full",
       true},
      {"silent failure", {"sh", "-c", "exit 1"}, false, "", true},
      {"killed by a signal", {"sh", "-c", "kill -9 $$"}, false, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_program(c.command, true);
    ASSERT_TRUE(run.ok()) << run.message();
    EXPECT_EQ(run->succeeded, c.succeeded);
    EXPECT_EQ(run->errors, c.errors);
    EXPECT_EQ(!run->ending.empty(), c.ending_given);
  }
}

TEST(ProgramRun, AProgramThatCannotStartIsAnError) {
  auto run = run_program({"quillory-no-such-program-here"}, true);
  ASSERT_FALSE(run.ok());
  EXPECT_NE(run.message().find("quillory-no-such-program-here"), std::string::npos)
      << run.message();
}

}  // namespace
}  // namespace quillory::updates
