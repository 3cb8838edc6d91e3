// Run under Wine by .ci/windows, on real files of the Windows host.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/store_files.h"
#include "windows_call_watch.h"

namespace kestramo {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// A new store made aside takes the store's name only while nothing has it:
// a store another run placed meanwhile is never replaced by an empty one,
// and a placed store's name is on the disk before the call returns.
TEST(WindowsStoreFiles, ANewStoreNeverReplacesOneThatCameMeanwhile) {
  wchar_t name[32];
  swprintf(name, 32, L"kestramo-%lu-%lu", GetCurrentProcessId(), GetTickCount());
  const fs::path directory = fs::temp_directory_path() / name;
  fs::create_directories(directory);
  const fs::path store = directory / "history.db";
  for (const bool cameMeanwhile : {true, false}) {
    SCOPED_TRACE(cameMeanwhile ? "another run's store came meanwhile" : "the name is free");
    fs::remove(store);
    std::unique_ptr<StoreDirectory> held;
    ASSERT_TRUE(openStoreDirectory(store.string(), true, held).ok());
    ASSERT_FALSE(held->storeExists());
    std::string aside;
    ASSERT_TRUE(held->createAside(aside).ok());
    if (cameMeanwhile) std::ofstream(store, std::ios::binary) << "another run's days";
    const test_support::WindowsCallWatch watch;
    bool placed = true;
    ASSERT_TRUE(held->placeAside(aside, placed).ok());
    EXPECT_EQ(watch.calls(), std::vector<std::string>{"move WRITE_THROUGH"});
    EXPECT_EQ(placed, !cameMeanwhile);
    EXPECT_EQ(bytesOf(store), cameMeanwhile ? "another run's days" : "");
    held->remove(aside);
  }
  std::error_code ignored;
  fs::remove_all(directory, ignored);
}

}  // namespace
}  // namespace kestramo
