// Run under Wine by .ci/windows, on real files of the Windows host.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/store_files.h"
#include "test_support.h"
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
  const test_support::ScratchDirectory scratch;
  const fs::path store = fs::path(scratch.path()) / "history.db";
  for (const bool cameMeanwhile : {true, false}) {
    SCOPED_TRACE(cameMeanwhile ? "another run's store came meanwhile" : "the name is free");
    fs::remove(store);
    std::unique_ptr<StoreDirectory> directory;
    ASSERT_TRUE(openStoreDirectory(store.string(), true, directory).ok());
    ASSERT_FALSE(directory->storeExists());
    std::string aside;
    ASSERT_TRUE(directory->createAside(aside).ok());
    if (cameMeanwhile) std::ofstream(store, std::ios::binary) << "another run's days";
    const test_support::WindowsCallWatch watch;
    bool placed = true;
    ASSERT_TRUE(directory->placeAside(aside, placed).ok());
    EXPECT_EQ(watch.calls(), std::vector<std::string>{"move WRITE_THROUGH"});
    EXPECT_EQ(placed, !cameMeanwhile);
    EXPECT_EQ(bytesOf(store), cameMeanwhile ? "another run's days" : "");
    directory->remove(aside);
  }
}

}  // namespace
}  // namespace kestramo
