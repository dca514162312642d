// Calling operations bound by name in a scene.
#include "platform/core/scene_event.h"

#include "platform/services/quote.h"
#include "platform/core/registry.h"
#include "platform/services/log.h"

namespace sr {

// Runs scene bindings by finding an operation by name in the table of a component's kind and
// calling it on the live component. SceneEvent::Invoke resolves each target and hands it to
// CallOperation, which matches the argument's type before the call. A failure comes back as text,
// is logged as a warning, and the remaining bindings still run.
const char* ArgTypeName(ArgType t) {
  switch (t) {
    case ArgType::None: return "no argument";
    case ArgType::Int: return "int";
    case ArgType::Bool: return "bool";
    case ArgType::String: return "string";
  }
  return "?";
}

ArgType ArgTypeOf(const OperationArgument& a) {
  if (std::holds_alternative<int>(a)) return ArgType::Int;
  if (std::holds_alternative<bool>(a)) return ArgType::Bool;
  if (std::holds_alternative<std::string>(a)) return ArgType::String;
  return ArgType::None;
}

bool CallOperation(GameObject& target, const std::string& component, const std::string& operation,
                   const OperationArgument& argument, bool skipDisabled, std::string& why) {
  for (auto& c : target.components()) {
    const ComponentKind* k = c->kind();
    if (!k || (!component.empty() && k->name != component)) continue;
    auto op = k->operations.find(operation);
    if (op == k->operations.end()) {
      // A named kind ends the search at its first component; with no name given, later components
      // may still carry the operation.
      if (!component.empty()) break;
      continue;
    }
    // The first operation found decides: a bool given to one that takes an int fails here, and no
    // later component is tried.
    if (op->second.argument != ArgTypeOf(argument)) {
      why = "operation " + QuoteName(operation) + " takes " + ArgTypeName(op->second.argument) + ", given " +
            ArgTypeName(ArgTypeOf(argument));
      return false;
    }
    // Reported as success, so Invoke logs nothing.
    if (skipDisabled && !c->enabled()) return true;
    op->second.call(*c, argument);
    return true;
  }
  why = QuoteName(target.name()) + " has no " + (component.empty() ? "component" : BareName(component)) +
        " with operation " + QuoteName(operation);
  return false;
}

void SceneEvent::Invoke() const {
  // A binding may destroy or deactivate a later target; each is looked at when its turn comes.
  for (const auto& b : bindings) {
    GameObject* t = b.target.get();
    if (!t || !t->activeInHierarchy()) continue;
    std::string why;
    if (!CallOperation(*t, b.component, b.operation, b.argument, true, why)) Log::Warn("scene event: " + why);
  }
}

}  // namespace sr
