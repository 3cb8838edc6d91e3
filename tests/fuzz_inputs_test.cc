// The fuzz targets' seeds and the inputs of their findings, replayed through
// the same property checks in every build of the suite (the sanitizer build
// included), so a finding that was fixed stays fixed.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "checks.h"
#include "test_support.h"

namespace kestramo::fuzz {
namespace {

using Check = std::string (*)(std::string_view);

TEST(FuzzInputs, SeedsAndFindingsKeepEveryProperty) {
  const struct {
    const char* target;
    Check check;
  } targets[] = {
    {"fields", checkFieldsAndConfiguration},
    {"lines", checkLinesAndAnalysis},
    {"numbers", checkNumbers},
    {"run", checkWholeRun},
#if KESTRAMO_IMPORT
    {"import", checkImport},
#endif
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t.target);
    std::size_t seeds = 0;
    for (const auto& input : test_support::fuzzInputs(t.target, seeds)) {
      EXPECT_EQ(t.check(input.bytes), "") << input.path;
    }
    EXPECT_GT(seeds, 0u);
  }
}

}  // namespace
}  // namespace kestramo::fuzz
