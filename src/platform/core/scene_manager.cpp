// The build list and scene loads: at once, or deferred to the end of the frame.
#include "platform/core/world.h"

#include <string>

#include "platform/services/log.h"
#include "platform/services/quote.h"

namespace sr {

// Holds at most one requested scene name in pending_ and loads it when World calls RunPending at
// the frame's end, after destroyed objects are flushed. LoadSceneNow goes through the same Load at
// once. Load asks the checker before it clears the world, so a refused scene leaves the current
// one standing.
int SceneManager::BuildIndexOf(const std::string& name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return int(i);
  return -1;
}

void SceneManager::LoadScene(const std::string& name) { pending_ = name; }

void SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= buildList_.size()) {
    Log::Error("scene build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  pending_ = buildList_[size_t(buildIndex)];
}

bool SceneManager::LoadSceneNow(const std::string& name, std::string& error) {
  bool refused = false;
  return Load(name, error, refused);
}

bool SceneManager::Load(const std::string& name, std::string& error, bool& refused) {
  refused = false;
  if (!loader_) {
    error = "no scene loader installed";
    lastError_ = error;
    return false;
  }
  if (checker_ && !checker_(name, error)) {
    lastError_ = error;
    refused = true;
    return false;
  }
  world_.ClearScene();
  if (!loader_(world_, name, error)) {
    lastError_ = error;
    return false;
  }
  active_ = name;
  ++loadCount_;
  Log::Info("scene " + QuoteName(name) + " loaded (" + std::to_string(world_.objectCount()) + " objects)");
  return true;
}

void SceneManager::RunPending() {
  waiting_ = false;
  if (pending_.empty()) return;
  if (arrived_ && !arrived_(pending_)) {
    // The name stays in pending_, so the next call asks again; a LoadScene made meanwhile replaces
    // it.
    waiting_ = true;
    return;
  }
  std::string name = std::move(pending_);
  // Emptied before Load, so that a LoadScene made by a hook during the load survives for the next
  // call.
  pending_.clear();
  std::string err;
  bool refused = false;
  if (!Load(name, err, refused))
    Log::Error("scene " + QuoteName(name) + (refused ? " was not loaded: " : " could not be loaded: ") + err);
}

}  // namespace sr
