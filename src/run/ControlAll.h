// Gravity setter of a course; also opens the game's store page on request.
#pragma once
#include <string>

#include "platform/core/registry.h"

namespace sr {

class ControlAll : public Component {
 public:
  static const char* KindName() { return "ControlAll"; }
  static void Describe(Fields<ControlAll>& f);

  bool GravityTrue = false;     // (0, -9.81, 0)
  bool GravityFalse = false;    // (0, 0, 0)
  bool GravityAnti = false;     // (0, 9.81, 0)
  bool GravityDefault = false;  // (GravityDefaultX, Y, Z)
  float GravityDefaultX = 0.f;
  float GravityDefaultY = -9.81f;
  float GravityDefaultZ = 0.f;

  // Opens the store page through the platform's link opener.
  void RateUs();
  // The store page of this build.
  static std::string StoreLink(const std::string& appId);

 protected:
  void Awake() override;
};

}  // namespace sr
