// Load-time checks that the object carrying a component also carries what it works on.
#pragma once
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace sr {

template <class... Needed>
void CheckCarries(Component& c, std::vector<std::string>& problems) {
  GameObject& obj = c.gameObject();
  auto one = [&]<class T>(T*) {
    if (!obj.GetComponent<T>()) problems.push_back(std::string("needs a ") + T::KindName() + " on its object");
  };
  (one(static_cast<Needed*>(nullptr)), ...);
}

}  // namespace sr
