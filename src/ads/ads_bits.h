// What the ads manager's files share: the networks' names, its pause reason, and the guard
// every call into a network goes through.
#pragma once
#include <exception>
#include <string>

#include "platform/services/log.h"

namespace sr::ads {

inline constexpr const char* kAdmob = "Admob";
inline constexpr const char* kVistro = "Vistro";
inline constexpr const char* kFacebook = "Facebook";
inline constexpr const char* kAdColony = "AdColony";
inline constexpr const char* kChartboost = "Chartboost";
inline constexpr const char* kDefault = "Default";
inline constexpr const char* kMainMenu = "Main Menu";
inline constexpr const char* kPauseReason = "ads manager";

// Every call into a network, the dialog or the rate box goes through here: an error is
// reported and counts as "nothing shown", never as a crash.
template <class F>
bool Guarded(const char* what, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    Log::Warn(std::string("ads: ") + what + " failed: " + e.what());
  } catch (...) {
    Log::Warn(std::string("ads: ") + what + " failed");
  }
  return false;
}

}  // namespace sr::ads
