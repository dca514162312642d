// Operations a scene binds by name (button presses, scene events) and the event value that
// calls a list of them.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace sr {

// What an operation takes: nothing, or one int, bool or string set in the scene.
enum class ArgType { None, Int, Bool, String };
using OperationArgument = std::variant<std::monostate, int, bool, std::string>;

const char* ArgTypeName(ArgType t);
ArgType ArgTypeOf(const OperationArgument& a);

// Calls `operation` on the component of `target` of kind `component` (any kind carrying the
// operation when empty). False with `why` when none has it or the argument does not fit.
// A disabled component is skipped without a complaint when `skipDisabled` is set.
bool CallOperation(GameObject& target, const std::string& component, const std::string& operation,
                   const OperationArgument& argument, bool skipDisabled, std::string& why);

struct SceneEventBinding {
  Ref<GameObject> target;      // object whose component is called
  std::string component;       // kind name; empty: the first component with the operation
  std::string operation;       // registered operation of that kind
  OperationArgument argument;  // passed to an operation that takes one
};

// A list of bound operations set in a scene ("onCutSceneEndEvent": [{"target": "@obj", ...}]).
struct SceneEvent {
  std::vector<SceneEventBinding> bindings;

  // Calls each binding in order; an object that is gone or inactive, or a disabled
  // component, is skipped, since the scene that bound it has moved on.
  void Invoke() const;
  bool empty() const { return bindings.empty(); }
};

}  // namespace sr
