#include "run/command_line.h"

#include <gtest/gtest.h>

#include "platform/memory_platform.h"

namespace kestramo {
namespace {

TEST(CommandLineTest, InformationRequestsAnswerOnTheScreenAndNothingElseDoes) {
  struct Case {
    const char* argument;
    std::string answer;  // empty: not an information request
  };
  const Case cases[] = {
      {"--help", usageText()},
      {"-h", usageText()},
      {"/?", usageText()},
      {"--version", std::string("kestramo ") + KESTRAMO_VERSION + "\n"},
      {"6", ""},
      {"--HELP", ""},
      {"", ""},
      {"-help", ""},
  };
  for (const Case& c : cases) {
    MemoryScreen screen;
    EXPECT_EQ(answerInformationRequest(c.argument, screen), !c.answer.empty()) << c.argument;
    EXPECT_EQ(screen.output, c.answer) << c.argument;
  }
}

}  // namespace
}  // namespace kestramo
