// The fuzz targets' seeds and the inputs of their findings, replayed through
// the same property checks in every build of the suite (the sanitizer build
// included), so a finding that was fixed stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "checks.h"

namespace kestramo::fuzz {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(std::string_view);

std::size_t replay(const std::string& directory, Check check) {
  const fs::path root = fs::path(KESTRAMO_SOURCE_DIR) / "fuzz" / directory;
  if (!fs::exists(root)) return 0;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    EXPECT_EQ(check(data.str()), "") << entry.path();
    ++count;
  }
  return count;
}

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
    const std::size_t seeds = replay(std::string("corpus/") + t.target, t.check);
    EXPECT_GT(seeds, 0u);
    replay(std::string("regressions/") + t.target, t.check);
  }
}

}  // namespace
}  // namespace kestramo::fuzz
