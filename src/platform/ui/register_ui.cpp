// Registers this module's component kinds and asset loaders.
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace sr {
void RegisterUiComponents() {
  auto& r = Registry::Get();
  r.Register<Canvas>();
  r.Register<RectTransform>();
  r.Register<Image>();
  r.Register<Text>();
  r.Register<Button>();
}
}  // namespace sr
