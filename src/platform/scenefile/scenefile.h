// Scene files: JSON descriptions of objects, components, field values and templates.
// A file is checked completely before anything reaches the world, so a bad file leaves the
// world as it was and reports one line per problem:
//   FILE: object "ID": COMPONENT: FIELD: message
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace sr {

// Loads the scene at `path` into the world: Awake for every new component, then OnEnable,
// as one batch. On failure nothing is added and `problems` holds one line per problem.
bool LoadSceneFile(World& world, const std::string& path, std::vector<std::string>& problems);

// The same checks without touching any live world.
std::vector<std::string> ValidateSceneFile(const std::string& path);

// Whether the file's top level looks like a scene (has "objects" or "templates"), so a folder
// walk can skip animation clips and other JSON. Unreadable or malformed files count as scenes
// so that their problems get reported.
bool LooksLikeSceneFile(const std::string& path);

// Scene names are file names: letters, digits, '_' and '-' only (a name never becomes a path
// outside the scenes folders).
bool IsValidSceneName(const std::string& name);

// assets/scenes/<name>.json under the first asset root that has it; empty when none does.
std::string FindSceneFile(const std::string& name);

// Scenes whose files are on their way (the page fetches the courses after the menu's first
// frame): a scene that names one passes its checks as if its file were here, and loading one
// waits for it (SceneManager::SetArrived). Empty again once they have come or failed to.
void SetScenesOnTheirWay(std::vector<std::string> names);
// A scene name with a file, or on its way.
bool SceneIsKnown(const std::string& name);

// Reads {"scenes": ["menu", "course_01", ...], "start": "course_01"}. `start` is the scene the
// game opens with (the first of the list when the file names none) and must be in the list.
// False with `error` on a bad file.
bool ReadBuildList(const std::string& path, std::vector<std::string>& names, std::string& start, std::string& error);
bool ReadBuildList(const std::string& path, std::vector<std::string>& names, std::string& error);

// A SceneManager loader that maps a scene name to its file across the asset roots.
SceneManager::Loader SceneFileLoader();

// Checks a scene by name without touching the world, so that a bad scene never replaces a
// good one that is playing.
SceneManager::Checker SceneFileChecker();

// Sets the world's scene loader, its checker, its build list and start scene (scenes/build.json of the asset roots).
// False with `error` when the build list exists but cannot be read.
bool InstallSceneFiles(World& world, std::string& error);

// Inline assets: a scene's top-level "clips": [{"id": "door_open", ...}] are referenced as
// "#door_open" from asset fields of type "animclip". The module that owns the asset type
// registers a reader for the entry's JSON text; `id` names the entry (a clip's default name).
using InlineAssetReader =
    std::function<std::shared_ptr<Asset>(const std::string& id, const std::string& jsonText, std::string& error)>;
void RegisterInlineAssetReader(const std::string& assetType, InlineAssetReader reader);

// "layerCollisions" in a scene's settings reach physics through this hook (the app installs
// it; without it the pairs are checked and ignored).
using LayerCollisionHook = std::function<void(World&, int layerA, int layerB, bool collide)>;
void SetLayerCollisionHook(LayerCollisionHook hook);

}  // namespace sr
