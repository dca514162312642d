// The scripted network other tests drive: it records calls and delivers events at the next
// Tick only.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/scripted_network.h"

namespace sr::adnet {
namespace {

// Exercises the fake through an AdNetworks set. Calls act on it at once, Fill and Finish queue
// what the script wants to happen, and the set's Tick hands those events to the subscriber. Calls,
// state queries included, go into one ordered log that Ops and Count read back.
TEST(ScriptedNetwork, RecordsCallsAndAnswersFromTheScript) {
  auto net = std::make_shared<ScriptedNetwork>("Fake");
  AdNetworks set;
  set.Add(net);
  std::vector<AdEvent> seen;
  set.Subscribe([&](const AdEvent& e) { seen.push_back(e); });

  net->Initialise({"app", {"z"}, true, false});
  net->SetConsent(true);
  net->Load("video", AdFormat::Interstitial);
  EXPECT_EQ(net->State("video"), SlotState::Loading);
  // Ticket 0 means nothing was shown, since the slot is still loading. The refused attempt is
  // logged all the same, so Count("Show") is 2 below.
  EXPECT_EQ(net->Show("video"), 0u);
  net->Fill("video");
  EXPECT_TRUE(seen.empty()) << "events wait for the Tick";
  set.Tick(0.1f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, AdEvent::Type::Loaded);
  EXPECT_EQ(seen[0].network, "Fake");

  uint64_t t = net->Show("video");
  ASSERT_NE(t, 0u);
  EXPECT_EQ(net->State("video"), SlotState::Showing);
  net->Finish(t, CloseReason::Finished, true);
  set.Tick(0.1f);
  // One Finish with a reward adds two events to the earlier Loaded: Rewarded first, then Closed.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].type, AdEvent::Type::Rewarded);
  EXPECT_EQ(seen[2].type, AdEvent::Type::Closed);
  EXPECT_EQ(seen[2].ticket, t);
  EXPECT_EQ(net->State("video"), SlotState::Idle);

  // Fill, Finish and Tick leave no entry here.
  std::vector<std::string> ops = {"Initialise", "SetConsent", "Load video",  "State video",
                                  "Show video", "Show video", "State video", "State video"};
  EXPECT_EQ(net->Ops(), ops);
  EXPECT_EQ(net->Count("Show"), 2u);
  EXPECT_EQ(net->Count("Load", "other"), 0u);
  EXPECT_TRUE(net->calls[0].options.testMode);
  EXPECT_TRUE(net->calls[1].personalised);
}

TEST(ScriptedNetwork, ThrowsWhereTheScriptSays) {
  ScriptedNetwork net("Fake");
  net.throwOn = {"Show"};
  net.SetState("Default", SlotState::Ready);
  EXPECT_THROW(net.Show("Default"), std::runtime_error);
  EXPECT_EQ(net.Count("Show"), 1u) << "the call is recorded before it throws";
}

}  // namespace
}  // namespace sr::adnet
