// A tap target that opens a configured web link.
#pragma once
#include <string>

#include "platform/core/registry.h"

namespace sr {

class LinkButton : public Component {
 public:
  static const char* KindName() { return "LinkButton"; }
  static void Describe(Fields<LinkButton>& f);

  std::string Link;  // the link to open

  // Opens Link; bound to UI presses as "Tap".
  void Tap();

 protected:
  void OnTap() override { Tap(); }
};

}  // namespace sr
