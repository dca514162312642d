// Opening fade: music in, cover out, per rendered frame.
#pragma once
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {

class OpenWorld : public Component {
 public:
  static const char* KindName() { return "OpenWorld"; }
  static void Describe(Fields<OpenWorld>& f);

  Ref<GameObject> Music;  // level music (AudioSource)
  Ref<Image> Fon;         // the cover

  bool stopped() const { return Stop; }

 protected:
  void Update() override;

 private:
  bool Stop = false;  // the fade is over
};

}  // namespace sr
