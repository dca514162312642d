// Records, enums by name, scene events and operation arguments: read from a scene, carried
// through a template copy, and every kind of bad value refused with its path. Also the build
// list's start scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/registry.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Defines component kinds whose fields cover records, enums, scene events and operation arguments,
// then feeds them small JSON scenes written to a temporary folder. One test loads a template,
// instantiates it and checks that references and events in the copy reach the copy's own objects.
// A parameterised test wraps each bad component list in the same scene and compares every reported
// problem with its path. The last test reads build lists. The kinds must be registered before a
// scene is validated, which the fixture does when its suite starts.
enum class Release { Norvane = 0, Cobalt = 3 };

// A record read from a JSON object: Describe ties each key to a member. The order of the calls
// matters to the tests, as the error for a non-object lists the fields as banner, firstPriority,
// release, marker. Keys left out keep the defaults given here.
struct Slot {
  std::string banner;
  int firstPriority = 0;
  Release release = Release::Norvane;
  Ref<GameObject> marker;
  static void Describe(RecordFields<Slot>& f) {
    // The enum pairs carry explicit numbers because Cobalt is 3, not 1: a value is found by its
    // name, not by its position in the list.
    f.Add("banner", &Slot::banner)
        .Add("firstPriority", &Slot::firstPriority)
        .Enum("release", &Slot::release, {{"Norvane", 0}, {"Cobalt", 3}})
        .Add("marker", &Slot::marker);
  }
};

// Records each operation it receives as one string, so a test can compare both the order of the
// calls and the argument that arrived. The four operations take nothing, an int, a bool and a
// string.
class Receiver : public Component {
 public:
  static const char* KindName() { return "Receiver"; }
  static void Describe(Fields<Receiver>& f) {
    f.Operation("Ping", &Receiver::Ping)
        .Operation("Count", &Receiver::Count)
        .Operation("Toggle", &Receiver::Toggle)
        .Operation("Say", &Receiver::Say);
  }
  void Ping() { heard.push_back("ping"); }
  void Count(int n) { heard.push_back("count " + std::to_string(n)); }
  void Toggle(bool b) { heard.push_back(b ? "on" : "off"); }
  void Say(const std::string& s) { heard.push_back("say " + s); }
  std::vector<std::string> heard;
};

// Holds one field of each sort under test, both alone and in lists. A component written as just
// its type is valid, since every field has a default.
class Ledger : public Component {
 public:
  static const char* KindName() { return "Ledger"; }
  static void Describe(Fields<Ledger>& f) {
    // Range has no field name of its own: it limits the field added just before it. So budget
    // takes 0 to 5, and each element of prices takes -1 to 1000. Moving a Range call would limit
    // another field.
    f.Add("main", &Ledger::main)
        .Add("slots", &Ledger::slots)
        .Enum("release", &Ledger::release, {{"Norvane", 0}, {"Cobalt", 3}})
        .Enum("releases", &Ledger::releases, {{"Norvane", 0}, {"Cobalt", 3}})
        .Add("onDone", &Ledger::onDone)
        .Add("stages", &Ledger::stages)
        .Add("pick", &Ledger::pick)
        .Add("budget", &Ledger::budget)
        .Range(0, 5)
        .Add("prices", &Ledger::prices)
        .Range(-1, 1000);
  }
  Slot main;
  std::vector<Slot> slots;
  Release release = Release::Norvane;
  // An enum list kept as plain numbers: "Cobalt", "Norvane" in the file becomes 3, 0 here.
  std::vector<int> releases;
  SceneEvent onDone;
  std::vector<SceneEvent> stages;
  OperationArgument pick;
  int budget = 5;
  std::vector<int> prices;
};

// Holds a template of the file so the test can copy it.
class Holder : public Component {
 public:
  static const char* KindName() { return "Holder"; }
  static void Describe(Fields<Holder>& f) { f.Asset("kit", &Holder::kit, "template"); }
  std::shared_ptr<Template> kit;
};

// Owns a folder named after the process id, so test processes running at the same time do not
// share files. The destructor removes the folder with everything in it.
struct TempDir {
  fs::path dir = fs::temp_directory_path() / ("sr_fieldtypes_" + std::to_string(getpid()));
  TempDir() { fs::create_directories(dir); }
  ~TempDir() { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir / name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed out for reading.
    std::ofstream(p) << text;
    return p;
  }
};

struct FieldTypes : ::testing::Test {
  static void SetUpTestSuite() {
    Registry::Get().Register<Receiver>();
    Registry::Get().Register<Ledger>();
    Registry::Get().Register<Holder>();
  }
  TempDir tmp;
};

TEST_F(FieldTypes, RecordsEnumsEventsAndArgumentsLoadAndCopyThroughATemplate) {
  // The scene holds the template's own copy of everything; a second copy must point at itself.
  std::string path = tmp.Write("good.json", R"({
    "templates": [ { "id": "kit", "objects": [
      { "id": "root", "components": [ { "type": "Ledger",
          "main": { "banner": "top", "firstPriority": 2, "release": "Cobalt", "marker": "@ear" },
          "slots": [ { "banner": "a" }, { "banner": "b", "firstPriority": 7, "marker": "@ear" } ],
          "release": "Cobalt", "releases": ["Cobalt", "Norvane"], "pick": "left",
          "onDone": [ { "target": "@ear", "operation": "Count", "argument": 3 },
                      { "target": "@ear", "component": "Receiver", "operation": "Ping" } ],
          "stages": [ [ { "target": "@ear", "operation": "Toggle", "argument": true } ],
                      [ { "target": "@ear", "operation": "Say", "argument": "hi" } ] ] } ] },
      { "id": "ear", "parent": "root", "components": [ { "type": "Receiver" } ] } ] } ],
    "objects": [ { "id": "holder", "components": [ { "type": "Holder", "kit": "#kit" } ] } ] })");
  // Validation needs no world and gives an empty list for a good file. It comes first so that a
  // mistake in the JSON shows up as its full list of problems.
  ASSERT_EQ(ValidateSceneFile(path), std::vector<std::string>{});
  World world;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(world, path, problems)) << problems[0];
  GameObject* holder = world.Find("holder");
  ASSERT_NE(holder, nullptr);
  std::shared_ptr<Template> kit = holder->GetComponent<Holder>()->kit;
  ASSERT_NE(kit, nullptr);
  GameObject* copy = world.Instantiate(*kit);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->transform().children().size(), 1u);
  // The ear is the copied root's only child. Taking the pointer from the copy lets the checks
  // below tell it from the template's own ear, which has the same id in the file.
  GameObject* ear = copy->transform().children()[0];
  auto& l = *copy->GetComponent<Ledger>();
  auto& rx = *ear->GetComponent<Receiver>();

  EXPECT_EQ(l.main.banner, "top");
  EXPECT_EQ(l.main.firstPriority, 2);
  EXPECT_EQ(l.main.release, Release::Cobalt);
  EXPECT_EQ(l.main.marker.get(), ear);
  ASSERT_EQ(l.slots.size(), 2u);
  EXPECT_EQ(l.slots[0].banner, "a");
  // The first slot names no marker, so its reference stays null instead of taking the one from its
  // neighbour.
  EXPECT_EQ(l.slots[0].marker.get(), nullptr);
  EXPECT_EQ(l.slots[1].firstPriority, 7);
  EXPECT_EQ(l.slots[1].marker.get(), ear) << "a reference inside a record follows the copy";
  EXPECT_EQ(l.release, Release::Cobalt);
  EXPECT_EQ(l.releases, (std::vector<int>{3, 0}));
  EXPECT_EQ(l.pick, OperationArgument{std::string("left")});

  l.onDone.Invoke();
  for (auto& stage : l.stages) stage.Invoke();
  // Bindings run in file order: the two of onDone first, then one from each stage. The strings
  // also show that 3, true and "hi" arrived as int, bool and string.
  EXPECT_EQ(rx.heard, (std::vector<std::string>{"count 3", "ping", "on", "say hi"}));
  // objects follows the file, so index 1 is the template's ear.
  EXPECT_TRUE(kit->objects[1]->GetComponent<Receiver>()->heard.empty()) << "the template's own object is not called";

  // Skipped, not called: a disabled component, then an inactive object.
  rx.SetEnabled(false);
  l.onDone.Invoke();
  rx.SetEnabled(true);
  ear->SetActive(false);
  l.onDone.Invoke();
  // The four entries are those from before. Had either of the two later Invoke calls got through,
  // it would have added two more.
  EXPECT_EQ(rx.heard.size(), 4u);
}

struct BadField {
  const char* name;
  const char* components;             // the "components" of object "rig"; object "ear" carries a Receiver
  std::vector<std::string> problems;  // after "FILE: object \"rig\": "
};

// The expected paths differ by container: a record field is joined with a dot (main.marker), a
// record in a list is indexed in brackets ([2].bannr), and a plain list value has a bare index
// (releases: 1). Lines stand in the order they are reported, not in file order: in
// EventArgumentsThatDoNotFit the malformed argument of stage 3 precedes the mismatches of stages 0
// to 2, which depend on the target's operations. The budget of -2147483648 is the lowest 32-bit
// int, so it is refused by the range and not by its type.
const BadField kBadFields[] = {
    {"RecordNotAnObject",
     R"([{ "type": "Ledger", "main": 3 }])",
     {"Ledger: main: expected an object with fields banner, firstPriority, release, marker, got int 3"}},
    {"RecordFieldUnknownOrMistyped",
     R"([{ "type": "Ledger", "slots": [{}, {}, { "firstPriority": "high", "bannr": "x" }] }])",
     {"Ledger: slots: [2].firstPriority: expected int, got string \"high\"",
      "Ledger: slots: [2].bannr: unknown field"}},
    {"RecordReferenceToNoObject",
     R"([{ "type": "Ledger", "main": { "marker": "@ghost" } }])",
     {"Ledger: main.marker: no object \"ghost\" in this file"}},
    {"UnknownEnumName",
     R"([{ "type": "Ledger", "release": "Norvan", "releases": ["Cobalt", 1] }])",
     {"Ledger: release: unknown name \"Norvan\"; the names are Norvane, Cobalt",
      "Ledger: releases: 1: expected one of Norvane, Cobalt, got int 1"}},
    {"EnumInsideARecord",
     R"([{ "type": "Ledger", "main": { "release": "Beta" } }])",
     {"Ledger: main.release: unknown name \"Beta\"; the names are Norvane, Cobalt"}},
    {"IntsOutsideTheirRange",
     R"([{ "type": "Ledger", "budget": -2147483648, "prices": [-1, 1000, 1001, -2] }])",
     {"Ledger: budget: expected int from 0 to 5, got int -2147483648",
      "Ledger: prices: 2: expected int from -1 to 1000, got int 1001",
      "Ledger: prices: 3: expected int from -1 to 1000, got int -2"}},
    {"ArgumentNotAValue",
     R"([{ "type": "Ledger", "pick": 1.5 }])",
     {"Ledger: pick: expected int, bool or string, got float 1.5"}},
    {"EventNotAList",
     R"([{ "type": "Ledger", "onDone": { "target": "@ear" } }])",
     {"Ledger: onDone: expected list of bindings [{\"target\": \"@id\", \"operation\": \"name\"}, ...], got object"}},
    {"EventBindingMalformed",
     R"([{ "type": "Ledger", "onDone": [ { "target": "ear", "operation": "Ping" }, { "target": "@ear" },
         { "target": "@ear", "operation": "Ping", "when": 1 }, 4 ] }])",
     {"Ledger: onDone: [0].target: expected object reference \"@id\", got string \"ear\"",
      "Ledger: onDone: [1].operation: missing", "Ledger: onDone: [2].when: unknown key",
      "Ledger: onDone: [3]: expected a binding {\"target\": \"@id\", \"operation\": \"name\"}, got int 4"}},
    {"EventTargetsAndOperations",
     R"([{ "type": "Ledger", "onDone": [ { "target": "@ghost", "operation": "Ping" },
         { "target": "@ear", "operation": "Pong" }, { "target": "@ear", "component": "Ledger", "operation": "Ping" },
         { "target": "@ear", "component": "Recever", "operation": "Ping" } ] }])",
     {"Ledger: onDone: [0].target: no object \"ghost\" in this file",
      "Ledger: onDone: [1].target: object \"ear\" has no component with operation \"Pong\"",
      "Ledger: onDone: [2].target: object \"ear\" has no Ledger with operation \"Ping\"",
      "Ledger: onDone: [3].target: unknown component kind \"Recever\""}},
    {"EventArgumentsThatDoNotFit",
     R"([{ "type": "Ledger", "stages": [ [ { "target": "@ear", "operation": "Count" } ],
         [ { "target": "@ear", "operation": "Count", "argument": "3" } ],
         [ { "target": "@ear", "operation": "Ping", "argument": true } ],
         [ { "target": "@ear", "operation": "Say", "argument": [1] } ] ] }])",
     {"Ledger: stages: [3]: [0].argument: expected int, bool or string, got array",
      "Ledger: stages: [0]: [0].target: operation \"Count\" of Receiver needs an argument of type int, given none",
      "Ledger: stages: [1]: [0].target: operation \"Count\" of Receiver needs an argument of type int, given string",
      "Ledger: stages: [2]: [0].target: operation \"Ping\" of Receiver takes no argument, given bool"}},
};

class BadFieldValue : public FieldTypes, public ::testing::WithParamInterface<BadField> {};

TEST_P(BadFieldValue, IsRefusedWithItsPath) {
  const BadField& c = GetParam();
  // The component list is pasted in unchanged as that of "rig". "ear" always exists with a
  // Receiver, so a case can aim at a real target or name one that is missing.
  std::string path = tmp.Write(std::string(c.name) + ".json",
                               std::string(R"({ "objects": [ { "id": "ear", "components": [ { "type": "Receiver" } ] },
                                                 { "id": "rig", "components": )") +
                                   c.components + " } ] }");
  std::vector<std::string> expected;
  for (auto& p : c.problems) expected.push_back(path + ": object \"rig\": " + p);
  // Comparing whole lists makes an extra, missing or reordered line fail, not just a wrong text.
  EXPECT_EQ(ValidateSceneFile(path), expected);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadFieldValue, ::testing::ValuesIn(kBadFields),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FieldTypes, BuildListNamesItsStartScene) {
  struct Case {
    const char* text;
    std::string start;  // empty: refused with `error`
    std::string error;
  };
  const Case cases[] = {
      {R"({ "scenes": ["menu", "course_01"], "start": "course_01" })", "course_01", ""},
      {R"({ "scenes": ["menu", "course_01"] })", "menu", ""},
      {R"({ "scenes": ["menu"], "start": "course_09" })", "", ": start: \"course_09\" is not one of the scenes listed"},
      {R"({ "scenes": ["menu"], "start": 0 })", "", ": start: 0 is not one of the scenes listed"},
      {R"({ "scenes": ["menu"], "begin": "menu" })", "", ": unknown key \"begin\""},
  };
  for (const Case& c : cases) {
    // The same file name is used for each case; opening the stream truncates it, so nothing of the
    // previous list remains.
    std::string path = tmp.Write("build.json", c.text);
    std::vector<std::string> names;
    std::string start, error;
    bool ok = ReadBuildList(path, names, start, error);
    // An empty expected start marks a refusal, so one field decides both the result and which
    // output is checked. Without a "start" key the first scene listed is expected, here "menu".
    EXPECT_EQ(ok, !c.start.empty()) << c.text;
    if (ok) EXPECT_EQ(start, c.start) << c.text;
    else EXPECT_EQ(error, path + c.error) << c.text;
  }
}

}  // namespace
}  // namespace sr
