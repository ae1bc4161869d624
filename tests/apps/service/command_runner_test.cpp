/*
 * Runs real child processes through ProcessCommandRunner and checks what comes back, including a
 * program that does not exist. It also checks FailureText, which turns a result into one line for
 * the user.
 */
#include "apps/service/command_runner.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(ProcessCommandRunner, KeepsOutputErrorsAndExitCodeApart) {
  ProcessCommandRunner runner;
  const CommandResult result = runner.Run({"sh", "-c", "echo loaded; echo kaputt >&2; exit 3"});
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.Output, "loaded\n");
  EXPECT_EQ(result.Errors, "kaputt\n");
  // The error stream is preferred to the output "loaded", and its line break is trimmed.
  EXPECT_EQ(FailureText({"sh"}, result), "kaputt");

  // More than a pipe holds on both streams at once must not block.
  const CommandResult big = runner.Run({"sh", "-c", "head -c 200000 /dev/zero; head -c 200000 /dev/zero >&2"});
  EXPECT_EQ(big.ExitCode, 0);
  EXPECT_EQ(big.Output.size(), 200000u);
  EXPECT_EQ(big.Errors.size(), 200000u);
}

TEST(ProcessCommandRunner, AProgramThatIsMissingAnswersMinusOneWithTheReason) {
  ProcessCommandRunner runner;
  const CommandResult result = runner.Run({"kalvex-no-such-program"});
  EXPECT_EQ(result.ExitCode, -1);
  EXPECT_NE(result.Errors.find("kalvex-no-such-program: "), std::string::npos);
}

TEST(ProcessCommandRunner, FailureTextFallsBackToOutputThenToTheExitCode) {
  // The braces hold exit code, output and errors. Errors of only white space count as empty, so
  // the trimmed output is taken.
  EXPECT_EQ(FailureText({"systemctl", "enable", "x.service"}, {1, "  Unit not found.\n", " \n"}), "Unit not found.");
  EXPECT_EQ(FailureText({"systemctl", "enable", "x.service"}, {4, "", ""}),
            "systemctl enable x.service: Exit-Code 4");
}

}  // namespace
}  // namespace kalvex
