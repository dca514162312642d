// A fresh folder under the system's temp folder for the children a benchmark starts (their
// preference stores), removed with everything in it when the benchmark ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sr {

struct BenchTempDir {
  std::filesystem::path path;  // empty when the folder could not be made
  explicit BenchTempDir(const char* prefix) {
    std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
    if (mkdtemp(t.data())) path = t;
  }
  ~BenchTempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  BenchTempDir(const BenchTempDir&) = delete;
  BenchTempDir& operator=(const BenchTempDir&) = delete;
};

}  // namespace sr
