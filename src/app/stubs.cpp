// Stand-ins for the parts of the executable still being written (run report, autopilot,
// replays); each goes when its real file lands in this folder.
#include <iostream>
#include <sstream>

#include "app/app.h"
#include "platform/core/world.h"

namespace sr {

std::string RunOutcome(World&) { return "running"; }
bool RunIsOver(World&) { return false; }

std::string RunReportJson(World& world) {
  std::string scene;
  for (char ch : world.scenes().activeSceneName())
    if (ch != '"' && ch != '\\' && static_cast<unsigned char>(ch) >= 0x20) scene += ch;
  std::ostringstream o;
  o << "{\"scene\":\"" << scene << "\",\"outcome\":\"" << RunOutcome(world)
    << "\",\"distance\":0,\"stars\":0,\"hits\":0,\"reserve\":0,\"steps\":" << world.time().fixedStepCount
    << ",\"hash\":\"" << std::hex << world.StateHash() << "\"}";
  return o.str();
}

void InstallRecorder(World&, const std::string&) {}
bool InstallReplay(World&, const std::string&, std::string& error) {
  error = "replays are not part of this build yet";
  return false;
}
}  // namespace sr
