// shardrun validate: the scene loader's checks over files and folders, one line per problem.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include "app/app.h"
#include "app/asset_roots.h"
#include "platform/audio/audio.h"
#include "platform/boot.h"
#include "platform/core/asset.h"
#include "platform/services/quote.h"
#include "platform/scenefile/scenefile.h"
#include "platform/services/log.h"

namespace sr {

namespace fs = std::filesystem;

namespace {

// Every name of a build list needs its scene beside it.
void CheckBuildList(const fs::path& list, std::vector<std::string>& problems) {
  std::vector<std::string> names;
  std::string error;
  if (!ReadBuildList(list.string(), names, error)) {
    problems.push_back(error);
    return;
  }
  for (const auto& n : names)
    if (!fs::is_regular_file(list.parent_path() / (n + ".json")))
      problems.push_back(BareName(list.string()) + ": scenes: " + QuoteName(n) + " has no file " + n +
                         ".json beside the list");
}

void CheckFolder(const fs::path& dir, std::vector<std::string>& problems, int& files) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") found.push_back(it->path());
  if (ec) problems.push_back(BareName(dir.string()) + ": cannot read the folder: " + ec.message());
  std::sort(found.begin(), found.end());
  for (const auto& p : found) {
    if (p.filename() == "build.json") {
      CheckBuildList(p, problems);
      continue;
    }
    // Animation clips and other settings files live among the assets too.
    if (!LooksLikeSceneFile(p.string())) continue;
    ++files;
    for (auto& line : ValidateSceneFile(p.string())) problems.push_back(line);
  }
}

}  // namespace

int RunValidate(const std::vector<std::string>& paths, const std::string& assetDir) {
  Log::SetConsoleLevel(LogLevel::Error);
  RegisterAllComponents();
  SetPicturesDecodedOnLoad(true);
  SetSoundDecodersCheckedAtLoad(true);
  // Asset names in the scenes resolve against the folders the game would take them from,
  // wherever it runs from.
  if (std::string error; !SetUpAssetRoots(assetDir, error)) {
    std::cerr << "shardrun: " << error << "\n";
    return 1;
  }
  std::vector<std::string> targets = paths;
  if (targets.empty())
    for (const auto& root : AssetStore::Get().roots())
      if (fs::is_directory(fs::path(root) / "scenes")) targets.push_back((fs::path(root) / "scenes").string());

  std::vector<std::string> problems;
  int files = 0;
  for (const auto& t : targets) {
    std::error_code ec;
    if (fs::is_directory(t, ec)) {
      CheckFolder(t, problems, files);
    } else if (fs::exists(t, ec)) {
      ++files;
      if (fs::path(t).filename() == "build.json") CheckBuildList(t, problems);
      else
        for (auto& line : ValidateSceneFile(t)) problems.push_back(line);
    } else {
      problems.push_back(BareName(t) + ": no such file or folder");
    }
  }
  // A piece's lines come with every scene that uses it, and with the piece itself.
  std::set<std::string> shown;
  std::vector<std::string> unique;
  for (const auto& p : problems)
    if (shown.insert(p).second) unique.push_back(p);
  problems = std::move(unique);
  for (const auto& p : problems) std::cout << p << "\n";
  std::cout.flush();
  std::cerr << files << (files == 1 ? " scene file" : " scene files") << " checked, " << problems.size()
            << (problems.size() == 1 ? " problem" : " problems") << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace sr
