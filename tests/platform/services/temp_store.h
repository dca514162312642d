// A fresh folder per test for a store file, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sr {

class TempStoreTest : public ::testing::Test {
 protected:
  // Folder sr_<prefix>_<pid>_<test>; the store file inside it is named `file`.
  TempStoreTest(std::string prefix, std::string file) : prefix_(std::move(prefix)), file_(std::move(file)) {}
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("sr_" + prefix_ + "_" + std::to_string(getpid()) + "_" + SafeName());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / file_).string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A parameterised test's name holds a '/', which would nest the folder and leave its
  // parent behind.
  static std::string SafeName() {
    std::string n = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : n)
      if (c == '/') c = '_';
    return n;
  }

  std::filesystem::path dir_;
  std::string path_;

 private:
  std::string prefix_, file_;
};

}  // namespace sr
