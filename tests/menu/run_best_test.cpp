// The best distance on the game-over screen and the finish table, and the "new best" mark.
#include <gtest/gtest.h>

#include "menu/RunBest.h"
#include "menu_fixture.h"

namespace sr::test {
namespace {

struct BestCase {
  const char* name;
  int before;  // stored when the course loads
  int after;   // stored by the game over or the finish
  bool newBest;
};
class Best : public MenuWorld, public ::testing::WithParamInterface<BestCase> {};

TEST_P(Best, ShowsTheStoredBestOnceTheTableIsUp) {
  const BestCase& c = GetParam();
  world.prefs().SetInt("course_best", c.before);
  GameObject& table = world.CreateObject("Table");
  table.SetActive(false);
  GameObject& label = world.CreateObject("Label");
  label.AddComponent<Text>();
  GameObject& mark = world.CreateObject("NewBest");
  mark.SetActive(false);
  GameObject& holder = world.CreateObject("Holder");
  holder.SetActive(false);  // fields first, then Awake, as a scene load does
  RunBest& r = holder.AddComponent<RunBest>();
  r.AssembleName = "course_best";
  r.Watch = &table;
  r.Label = label.GetComponent<Text>();
  r.NewBest = &mark;
  holder.SetActive(true);
  Frames(2);
  EXPECT_EQ(label.GetComponent<Text>()->text, "") << "nothing while the table is away";
  world.prefs().SetInt("course_best", c.after);
  table.SetActive(true);
  Frames(1);
  EXPECT_EQ(label.GetComponent<Text>()->text, "Best " + std::to_string(c.after) + " m");
  EXPECT_EQ(mark.activeSelf(), c.newBest);
}

const BestCase kBest[] = {
    {"FirstRunIsANewBest", 0, 57, true},
    {"BeatenBest", 40, 57, true},
    {"BestNotBeaten", 90, 90, false},
};
INSTANTIATE_TEST_SUITE_P(Menu, Best, ::testing::ValuesIn(kBest),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr::test
