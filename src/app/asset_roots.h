// Where the game's assets are: an installed copy beside the executable, a copy carried with
// it, or the build tree the executable was built in.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace sr {

// The asset folders for an executable in `exeDir`, most specific first. An installed layout
// (<prefix>/bin/shardrun with <prefix>/share/shardrun) wins over the folders compiled into
// the build (`builtIn`): those name the source and build trees, which may have moved away or
// hold files newer than what was installed. Empty when no candidate holds a scenes folder.
std::vector<std::string> FindAssetRoots(const std::filesystem::path& exeDir, const std::vector<std::string>& builtIn);

// Points the asset store at `assetDir` when given, else at FindAssetRoots() for the running
// executable; leaves the store as it is when nothing is found.
void SetUpAssetRoots(const std::string& assetDir);

}  // namespace sr
