// Only regular files are read or written on a player's word: a FIFO, a device or a folder is
// refused by name at once (a FIFO with nobody at its other end would hold a plain open
// forever), and a file past its limit is refused without being read whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/backend/json_text.h"
#include "platform/services/regular_file.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

class RegularFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sr_regular_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fifo_ = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string fifo_;
};

// The browser's file system has no FIFOs (what mkfifo makes there is a plain file) and no
// player can make one; devices and folders are refused there as here.
#ifdef __EMSCRIPTEN__
constexpr bool kFifos = false;
#else
constexpr bool kFifos = true;
#endif

TEST_F(RegularFiles, FifosDevicesAndFoldersAreRefusedByName) {
  struct Case {
    std::string path;
    std::string says;
  };
  for (const Case& c : {Case{fifo_, fifo_ + ": not a regular file (a FIFO)"},
                        Case{"/dev/zero", "/dev/zero: not a regular file (a device)"},
                        Case{dir_.string(), dir_.string() + ": not a regular file (a folder)"}}) {
    if (c.path == fifo_ && !kFifos) continue;
    std::string error;
    EXPECT_FALSE(RegularFile::OpenToRead(c.path, error).ok());
    EXPECT_EQ(error, c.says);
    error.clear();
    EXPECT_FALSE(RegularFile::OpenToWrite(c.path, error).ok()) << c.path;
    EXPECT_EQ(error, c.says);
    nlohmann::json doc;
    error.clear();
    EXPECT_FALSE(ReadJsonFile(c.path, doc, error));
    EXPECT_EQ(error, c.says) << "the JSON reader of scenes and settings";
  }
}

TEST_F(RegularFiles, AFifoWithAReaderIsRefusedForWritingAndNothingIsSentToIt) {
  if (!kFifos) GTEST_SKIP() << "no FIFOs in the browser's file system";
  // The reader's end open: a non-blocking write open succeeds, so the refusal is the look.
  int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_FALSE(RegularFile::OpenToWrite(fifo_, error).ok());
  EXPECT_EQ(error, fifo_ + ": not a regular file (a FIFO)");
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
}

TEST_F(RegularFiles, WritingEmptiesARegularFileAndReadingStopsAtTheLimit) {
  std::string path = (dir_ / "file.txt").string();
  std::ofstream(path) << "old text that must go";
  std::string error;
  {
    RegularFile out = RegularFile::OpenToWrite(path, error);
    ASSERT_TRUE(out.ok()) << error;
    ASSERT_TRUE(out.WriteAll("new", 3));
  }
  std::string text;
  RegularFile in = RegularFile::OpenToRead(path, error);
  ASSERT_TRUE(in.ok()) << error;
  EXPECT_TRUE(in.ReadAll(path, 3, text, error));
  EXPECT_EQ(text, "new");

  RegularFile again = RegularFile::OpenToRead(path, error);
  EXPECT_FALSE(again.ReadAll(path, 2, text, error));
  EXPECT_EQ(error, path + ": larger than 0 MB, the most a file of the game may hold");
  EXPECT_TRUE(text.empty());
}

TEST_F(RegularFiles, AMissingFileSaysWhy) {
  std::string error;
  EXPECT_FALSE(RegularFile::OpenToRead((dir_ / "absent").string(), error).ok());
  EXPECT_EQ(error, (dir_ / "absent").string() + ": cannot read the file: No such file or directory");
  EXPECT_FALSE(RegularFile::OpenToWrite((dir_ / "no/such/folder/x").string(), error).ok());
  EXPECT_NE(error.find("cannot write the file"), std::string::npos) << error;
}

}  // namespace
}  // namespace sr
