// Small helpers shared by the shell template's components: activation of optional scene
// objects, warnings that are written once per component, and the key of an owned player.
#pragma once
#include <string>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/services/log.h"

namespace sr::shell {

inline void SetActive(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}

// A warning that a misbehaving scene would otherwise repeat every frame or press.
class WarnOnce {
 public:
  void operator()(const std::string& line) {
    if (said_) return;
    said_ = true;
    Log::Warn(line);
  }

 private:
  bool said_ = false;
};

inline std::string UnlockedPlayerKey(int n) { return "UnlockedPlayer" + std::to_string(n); }

}  // namespace sr::shell
