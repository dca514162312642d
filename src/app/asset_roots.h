// Where the game's assets are: an installed copy beside the executable, or a copy carried
// with it (a developer's build folder is one: its assets/ links to the checkout's).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace sr {

// The folder an installed copy keeps its assets in, for an executable in `exeDir`
// (<prefix>/games/shardrun with <prefix>/share/shardrun).
std::filesystem::path InstalledAssetDir(const std::filesystem::path& exeDir);

// The asset folders for an executable in `exeDir`, most specific first. An installed layout
// wins over the store's roots from before (`builtIn`: only programs run inside the build tree
// have any), which may hold files newer than what was installed. Empty when no candidate
// holds a scenes folder.
std::vector<std::string> FindAssetRoots(const std::filesystem::path& exeDir, const std::vector<std::string>& builtIn);

// Points the asset store at `assetDir` when given, else at FindAssetRoots() for the running
// executable. False, with one line naming the folder looked in, when there are none.
bool SetUpAssetRoots(const std::string& assetDir, std::string& error);

}  // namespace sr
