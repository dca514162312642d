/*
 * Registers the menu's component types with the shared Registry, once per run however often it is
 * called. A new menu component needs both its include and its Register line here.
 */
#include "menu/register.h"

#include "menu/BackKey.h"
#include "menu/Base.h"
#include "menu/BaseOpen.h"
#include "menu/BasisWay.h"
#include "menu/ComfortSetting.h"
#include "menu/DownInterface.h"
#include "menu/LanguageSetting.h"
#include "menu/LinkButton.h"
#include "menu/NextLevel.h"
#include "menu/PageRecord.h"
#include "menu/RecordUse.h"
#include "menu/RunBest.h"
#include "menu/Settings.h"
#include "platform/core/registry.h"

namespace sr {
void RegisterMenuComponents() {
  static bool done = false;
  if (done) return;
  // Set before the first Register, so a repeated call returns early and registers no type twice.
  done = true;
  Registry& r = Registry::Get();
  r.Register<Base>();
  r.Register<BasisWay>();
  r.Register<BaseOpen>();
  r.Register<RecordUse>();
  r.Register<LinkButton>();
  r.Register<Settings>();
  r.Register<DownInterface>();
  r.Register<PageRecord>();
  r.Register<BackKey>();
  r.Register<ComfortSetting>();
  r.Register<LanguageSetting>();
  r.Register<RunBest>();
  r.Register<NextLevel>();
}
}  // namespace sr
