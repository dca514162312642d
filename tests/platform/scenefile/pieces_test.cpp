// Shared pieces and instance entries: a piece's templates placed by two scenes with their own
// overrides, references into a copy, and every refusal naming the file that is at fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/registry.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Test component with four sorts of field: a plain string, a required reference, an optional
// reference and a template asset. Because Switch is required, a placed Lamp that leaves it empty
// gets the whole scene refused, so every scene text meant to load wires it, either in the piece or
// through an override.
class Lamp : public Component {
 public:
  static const char* KindName() { return "Lamp"; }
  static void Describe(Fields<Lamp>& f) {
    f.Add("Label", &Lamp::Label)
        .Required("Switch", &Lamp::Switch)
        .Add("Other", &Lamp::Other)
        .Asset("Spare", &Lamp::Spare, "template");
  }
  std::string Label;
  Ref<GameObject> Switch;
  Ref<GameObject> Other;
  std::shared_ptr<Template> Spare;
};

// A room switch: without a next room it must say it is the last.
class Gate : public Component {
 public:
  static const char* KindName() { return "Gate"; }
  static void Describe(Fields<Gate>& f) {
    f.Add("Next", &Gate::Next).Add("Last", &Gate::Last);
    // The check sees the finished component, so it can weigh two fields against each other. Last
    // starts as false, so a Gate that sets neither field breaks the rule. The pushed text ends up
    // after "Gate: " in the expected lines further down.
    f.Check([](Gate& g, std::vector<std::string>& p) {
      if (!g.Last && !g.Next) p.push_back("Next: empty, and Last is not set");
    });
  }
  Ref<GameObject> Next;
  bool Last = false;
};

// Scenes and pieces written into a folder of their own, removed afterwards.
class Pieces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The kinds have to be known to the registry before a file names them in "type". Once for the
    // suite is enough.
    Registry::Get().Register<Lamp>();
    Registry::Get().Register<Gate>();
  }
  // A room whose switch names the next room only once it is placed.
  void WriteRooms() {
    // The Gate here sets neither Next nor Last, so taken alone it would fail its own check. Each
    // instance has to override one of the two for the scene to load.
    Write("prefabs/rooms.json", R"({ "templates": [ { "id": "room", "objects": [
        { "id": "room", "name": "Room" },
        { "id": "floor", "parent": "room" },
        { "id": "switch", "parent": "room", "components": [ { "type": "Gate" } ] } ] } ] })");
  }
  void SetUp() override {
    // The process id and the test's name are both in the path, so tests running side by side or
    // one after another don't read each other's files.
    dir_ = fs::temp_directory_path() / ("sr_pieces_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "prefabs");
    fs::create_directories(dir_ / "scenes");
    // From here on, a path in "uses" such as "prefabs/panel.json" is looked up in this test's own
    // folder, so the root is set again for each test.
    AssetStore::Get().SetRoot(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& rel, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed back. Opening it also empties an existing file, so writing
    // the same path twice replaces the text. The prefabs and scenes folders must exist already,
    // which SetUp sees to.
    std::ofstream(dir_ / rel) << text;
    return (dir_ / rel).string();
  }
  std::string File(const std::string& rel) const { return (dir_ / rel).string(); }
  // A panel whose lamp is wired to the panel's own switch.
  void WritePanel() {
    // Switch points at a sibling and Other at the root, so a test can tell whether a copy's
    // references lead into that same copy. The switch has no name of its own, which the order test
    // below depends on.
    Write("prefabs/panel.json", R"({ "templates": [ { "id": "panel", "objects": [
        { "id": "panel", "name": "Panel" },
        { "id": "switch", "parent": "panel" },
        { "id": "lamp", "name": "Lamp", "parent": "panel",
          "components": [ { "type": "Lamp", "Label": "plain", "Switch": "@switch", "Other": "@panel" } ] } ] } ] })");
  }
  // Gives the first match in creation order, or null. Ids from a template repeat with each copy,
  // so this is only clear when a scene places the piece once; tests with two copies index into
  // objects() instead.
  static GameObject* BySceneId(World& w, const std::string& id) {
    for (auto& o : w.objects())
      if (o->sceneId() == id) return o.get();
    return nullptr;
  }
  fs::path dir_;
};

TEST_F(Pieces, OnePieceServesTwoScenesEachWithItsOwnOverrides) {
  WritePanel();
  // Overrides are keyed by the template object's id, then the component kind, then the field.
  // "@rig" inside the override means the scene's rig, while "@ui/switch" goes the other way, from
  // the scene into the copy: the instance's id, a slash, the id within the template.
  std::string a = Write("scenes/a.json", R"({ "uses": ["prefabs/panel.json"], "objects": [
      { "id": "rig" },
      { "id": "ui", "template": "panel", "name": "UiA", "parent": "rig", "position": [1, 2, 3],
        "overrides": { "lamp": { "Lamp": { "Label": "from a", "Other": "@rig" } } } },
      { "id": "watcher", "components": [ { "type": "Lamp", "Switch": "@ui/switch", "Other": "@ui" } ] } ] })");
  std::string b = Write("scenes/b.json", R"({ "uses": ["prefabs/panel.json"], "objects": [
      { "id": "left", "template": "panel", "active": false },
      { "id": "right", "template": "panel", "overrides": { "lamp": { "Lamp": { "Label": "from b" } } } } ] })");

  World wa;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(wa, a, problems)) << ::testing::PrintToString(problems);
  GameObject* rig = BySceneId(wa, "rig");
  GameObject* root = BySceneId(wa, "ui");
  // Only the copy's root takes the instance's id, "ui". The objects below it keep their template
  // ids, so "lamp" and "switch" are found without a prefix.
  GameObject* lamp = BySceneId(wa, "lamp");
  GameObject* sw = BySceneId(wa, "switch");
  ASSERT_TRUE(rig && root && lamp && sw);
  EXPECT_EQ(root->name(), "UiA");
  EXPECT_EQ(root->transform().parent(), &rig->transform());
  EXPECT_EQ(root->transform().localPosition(), Vec3(1, 2, 3));
  // The instance's "name" renames the root alone; the lamp keeps the name from the piece.
  EXPECT_EQ(lamp->name(), "Lamp");
  EXPECT_EQ(lamp->transform().parent(), &root->transform());
  Lamp* l = lamp->GetComponent<Lamp>();
  EXPECT_EQ(l->Label, "from a");
  EXPECT_EQ(l->Switch.get(), sw) << "inside the copy, names stay inside it";
  EXPECT_EQ(l->Other.get(), rig) << "an override's names are the scene's";
  Lamp* watcher = BySceneId(wa, "watcher")->GetComponent<Lamp>();
  EXPECT_EQ(watcher->Switch.get(), sw);
  EXPECT_EQ(watcher->Other.get(), root);

  World wb;
  ASSERT_TRUE(LoadSceneFile(wb, b, problems)) << ::testing::PrintToString(problems);
  // Object creation order is the entries' order, each copy in its template's order.
  std::vector<std::string> order;
  for (auto& o : wb.objects()) order.push_back(o->sceneId() + ":" + o->name());
  // Each instance yields three objects, so left takes indexes 0 to 2 and right 3 to 5, and the
  // lookups below count on that. "switch:switch" shows that an object without a name gets its id
  // as its name.
  EXPECT_EQ(order, (std::vector<std::string>{"left:Panel", "switch:switch", "lamp:Lamp", "right:Panel", "switch:switch",
                                             "lamp:Lamp"}));
  GameObject* leftLamp = wb.objects()[2].get();
  GameObject* rightLamp = wb.objects()[5].get();
  // The scene switches off only the root "left"; the lamp is inactive because its parent is.
  EXPECT_FALSE(leftLamp->activeInHierarchy());
  EXPECT_EQ(leftLamp->GetComponent<Lamp>()->Label, "plain");
  // Indexes 1 and 4 are the two switches. Each lamp has to hold the one from its own copy, even
  // though both share the id "switch".
  EXPECT_EQ(leftLamp->GetComponent<Lamp>()->Switch.get(), wb.objects()[1].get());
  EXPECT_EQ(rightLamp->GetComponent<Lamp>()->Label, "from b");
  EXPECT_EQ(rightLamp->GetComponent<Lamp>()->Switch.get(), wb.objects()[4].get());
  EXPECT_EQ(rightLamp->GetComponent<Lamp>()->Other.get(), wb.objects()[3].get());
}

TEST_F(Pieces, PieceTemplatesResolveAsTheScenesOwnAndPiecesUsePieces) {
  WritePanel();
  // A template may itself contain an instance entry, here p1, with overrides of its own. The scene
  // below lists only board.json, so the panel is reached through the board.
  Write("prefabs/board.json", R"({ "uses": ["prefabs/panel.json"], "templates": [ { "id": "board", "objects": [
      { "id": "board" },
      { "id": "p1", "template": "panel", "parent": "board", "overrides": { "lamp": { "Lamp": { "Label": "inner" } } } } ] } ] })");
  // "p1/lamp" walks through the nested instance to reach its lamp. "#panel" names a template that
  // comes from a piece of the piece, and "@b/p1/switch" goes two copies deep.
  std::string s = Write("scenes/s.json", R"({ "uses": ["prefabs/board.json"], "objects": [
      { "id": "b", "template": "board", "overrides": { "p1/lamp": { "Lamp": { "Spare": "#panel" } } } },
      { "id": "w", "components": [ { "type": "Lamp", "Switch": "@b/p1/switch" } ] } ] })");
  World w;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(w, s, problems)) << ::testing::PrintToString(problems);
  Lamp* lamp = BySceneId(w, "lamp")->GetComponent<Lamp>();
  // The scene's override sets only Spare, so the Label given by the board's own override has to
  // survive it. Overrides add up field by field.
  EXPECT_EQ(lamp->Label, "inner");
  ASSERT_TRUE(lamp->Spare);
  // Panel, switch and lamp: the reference brings the whole template, not just its root.
  EXPECT_EQ(lamp->Spare->objects.size(), 3u);
  EXPECT_EQ(BySceneId(w, "w")->GetComponent<Lamp>()->Switch.get(), BySceneId(w, "switch"));
}

TEST_F(Pieces, RefusalsNameTheFileAtFault) {
  // One refusal: the files to write, in order, and the exact lines expected back, also in order.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // the scene is the last
    std::vector<std::string> expected;                       // FILE(rel) replaced below
  };
  // This template wires its lamp's Switch to its own root, so it is complete by itself. That is
  // why "#t" as a Spare in BadInstances draws no line.
  const std::string good = R"({ "templates": [ { "id": "t", "objects": [ { "id": "t" },
      { "id": "lamp", "parent": "t", "components": [ { "type": "Lamp", "Switch": "@t" } ] } ] } ] })";
  // The order of the lines is part of what is tested. A piece's own faults come before the line of
  // the file that uses it: in BrokenPiece the unknown field is reported first, then the refused
  // piece, then instance "x", which finds no template "t" because a refused piece supplies none.
  // In BadInstances the faults of the entries themselves (a to d) come before those inside
  // components (c/lamp, e).
  std::vector<Case> cases = {
      {"BrokenPiece",
       {{"prefabs/bad.json", R"({ "templates": [ { "id": "t", "objects": [ { "id": "t",
            "components": [ { "type": "Lamp", "Switch": "@t", "Colour": 3 } ] } ] } ] })"},
        {"scenes/s.json", R"({ "uses": ["prefabs/bad.json"], "objects": [ { "id": "x", "template": "t" } ] })"}},
       {"prefabs/bad.json: object \"t/t\": Lamp: Colour: unknown field",
        "scenes/s.json: uses: \"prefabs/bad.json\": the piece is refused",
        "scenes/s.json: object \"x\": template: no template \"t\" in this file"}},
      {"Ring",
       {{"prefabs/a.json", R"({ "uses": ["prefabs/b.json"], "templates": [] })"},
        {"prefabs/b.json", R"({ "uses": ["prefabs/a.json"], "templates": [] })"},
        {"scenes/s.json", R"({ "uses": ["prefabs/a.json"] })"}},
       {"prefabs/b.json: uses: \"prefabs/a.json\": pieces use each other in a ring: DIR/prefabs/a.json -> "
        "DIR/prefabs/b.json -> DIR/prefabs/a.json",
        "prefabs/a.json: uses: \"prefabs/b.json\": the piece is refused",
        "scenes/s.json: uses: \"prefabs/a.json\": the piece is refused"}},
      {"PathsStayInTheAssets",
       {{"scenes/s.json", R"({ "uses": ["../outside.json", "/etc/hosts", "prefabs/none.json"] })"}},
       {"scenes/s.json: uses: \"../outside.json\": a piece path stays inside the asset folders (no \"..\", not "
        "absolute)",
        "scenes/s.json: uses: \"/etc/hosts\": a piece path stays inside the asset folders (no \"..\", not absolute)",
        "scenes/s.json: uses: \"prefabs/none.json\": no such piece in the asset folders"}},
      {"PieceWithSceneObjects",
       {{"prefabs/p.json", R"({ "objects": [ { "id": "a" } ] })"},
        {"scenes/s.json", R"({ "uses": ["prefabs/p.json"] })"}},
       {"prefabs/p.json: objects: a shared piece holds templates (and the pieces it uses) only",
        "scenes/s.json: uses: \"prefabs/p.json\": the piece is refused"}},
      {"BadInstances",
       {{"prefabs/good.json", good}, {"scenes/s.json", R"({ "uses": ["prefabs/good.json"], "objects": [
            { "id": "a", "template": "ghost" },
            { "id": "b", "template": "t", "tag": "x" },
            { "id": "c", "template": "t", "overrides": { "nobody": { "Lamp": {} }, "lamp": { "Lamp": { "Switch": 4, "Nope": 1 }, "Image": {} } } },
            { "id": "d", "template": "t", "parent": "zzz" },
            { "id": "e", "components": [ { "type": "Lamp", "Switch": "@d/ghost", "Spare": "#t" } ] } ] })"}},
       {"scenes/s.json: object \"a\": template: no template \"ghost\" in this file or the pieces it uses",
        "scenes/s.json: object \"b\": unknown key \"tag\" (an instance sets only id, name, parent, active, position, "
        "rotation, scale and overrides)",
        "scenes/s.json: object \"c\": overrides: nobody: no object \"nobody\" in template \"t\"",
        "scenes/s.json: object \"d\": parent: no object \"zzz\" in this file",
        "scenes/s.json: object \"c/lamp\": Lamp: Switch: expected object reference \"@id\" or null, got int 4",
        "scenes/s.json: object \"c/lamp\": Lamp: Nope: unknown field",
        "scenes/s.json: object \"c/lamp\": Image: overridden, but the object has no Image component",
        "scenes/s.json: object \"e\": Lamp: Switch: no object \"d/ghost\" in this file"}},
      {"OpenTemplateNeedsItsInstancesToFillIt",
       {{"prefabs/open.json",
         R"({ "templates": [ { "id": "t", "objects": [ { "id": "t", "components": [ { "type": "Lamp" } ] } ] } ] })"},
        {"scenes/s.json", R"({ "uses": ["prefabs/open.json"], "objects": [
            { "id": "filled", "template": "t", "overrides": { "t": { "Lamp": { "Switch": "@filled" } } } },
            { "id": "empty", "template": "t" },
            { "id": "copier", "components": [ { "type": "Lamp", "Switch": "@filled", "Spare": "#t" } ] } ] })"}},
       {"scenes/s.json: object \"empty\": Lamp: Switch: required reference is empty",
        "scenes/s.json: object \"copier\": Lamp: Spare: template \"#t\" leaves object \"t/t\": Lamp: Switch for its "
        "instances to fill; place it with an instance entry"}},
  };
  // The outer brace is left open on purpose: one case closes it to make a piece, the other goes on
  // with "objects" to make a scene holding the same template.
  const std::string ownRoom = R"({ "templates": [ { "id": "room", "objects": [ { "id": "room" },
      { "id": "switch", "parent": "room", "components": [ { "type": "Gate" } ] } ] } ] )";
  // Instance "a" fills Next and draws no line, "b" fills nothing and is reported. The copier is
  // refused because a template used as an asset has no instance entry to fill the gap.
  cases.push_back(
      {"ATemplatesChecksAreForItsInstances",
       {{"prefabs/rooms.json", ownRoom + "}"}, {"scenes/s.json", R"({ "uses": ["prefabs/rooms.json"], "objects": [
            { "id": "a", "template": "room", "overrides": { "switch": { "Gate": { "Next": "@b" } } } },
            { "id": "b", "template": "room" },
            { "id": "copier", "components": [ { "type": "Lamp", "Switch": "@a", "Spare": "#room" } ] } ] })"}},
       {"scenes/s.json: object \"copier\": Lamp: Spare: template \"#room\" leaves object \"room/switch\": Gate (Next: "
        "empty, and Last is not set) for its instances to fill; place it with an instance entry",
        "scenes/s.json: object \"b/switch\": Gate: Next: empty, and Last is not set"}});
  // This override sets Last to false, the value it already had, so having an override is not
  // enough: the check looks at the resulting values.
  cases.push_back(
      {"TheSameForTheScenesOwnTemplates",
       {{"scenes/s.json", ownRoom + R"(, "objects": [
            { "id": "b", "template": "room", "overrides": { "switch": { "Gate": { "Last": false } } } },
            { "id": "copier", "components": [ { "type": "Lamp", "Switch": "@b", "Spare": "#room" } ] } ] })"}},
       {"scenes/s.json: object \"copier\": Lamp: Spare: template \"#room\" leaves object \"room/switch\": Gate (Next: "
        "empty, and Last is not set) for its instances to fill; place it with an instance entry",
        "scenes/s.json: object \"b/switch\": Gate: Next: empty, and Last is not set"}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string scene;
    // Ends up holding the path of the last file written, which is the scene.
    for (auto& [rel, text] : c.files) scene = Write(rel, text);
    std::vector<std::string> expected;
    for (auto line : c.expected) {
      // Each pass swaps one four-character "DIR/" for the real folder, until none is left. The
      // Ring line needs three passes.
      for (size_t at; (at = line.find("DIR/")) != std::string::npos;) line.replace(at, 4, dir_.string() + "/");
      // Every expected line begins with a relative file path, so joining the whole line to the
      // folder gives the full path the message carries.
      expected.push_back((dir_ / line).string());
    }
    EXPECT_EQ(ValidateSceneFile(scene), expected);
    World w;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadSceneFile(w, scene, problems));
    EXPECT_TRUE(w.objects().empty()) << "a refused scene leaves nothing behind";
    // The cases share one folder, so each clears its files away before the next one writes its
    // own.
    for (auto& [rel, _] : c.files) fs::remove(dir_ / rel);
  }
}

// Rooms of a course from one piece: each instance's switch names its neighbours, the last
// says it is the last, and an object of the scene can hang under an instance's root.
TEST_F(Pieces, RoomsChainedThroughTheirOverrides) {
  WriteRooms();
  // room1 points at room2, which comes later in the file, so references may look ahead.
  // "@room1/floor" picks one of two floors that share an id.
  std::string s = Write("scenes/s.json", R"({ "uses": ["prefabs/rooms.json"], "objects": [
      { "id": "rooms" },
      { "id": "room1", "template": "room", "parent": "rooms", "position": [0, 0, 15],
        "overrides": { "switch": { "Gate": { "Next": "@room2" } } } },
      { "id": "room2", "template": "room", "name": "Room2", "parent": "rooms", "active": false, "position": [0, 0, 45],
        "overrides": { "switch": { "Gate": { "Last": true } } } },
      { "id": "extra", "parent": "room2", "position": [0, 1, -10], "components": [ { "type": "Gate", "Next": "@room1/floor" } ] } ] })");
  World w;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(w, s, problems)) << ::testing::PrintToString(problems);
  std::vector<std::string> order;
  for (auto& o : w.objects()) order.push_back(o->sceneId());
  // Eight objects: 0 is rooms, 1 to 3 room1's copy, 4 to 6 room2's copy, 7 extra. The indexes
  // below follow from this.
  EXPECT_EQ(order,
            (std::vector<std::string>{"rooms", "room1", "floor", "switch", "room2", "floor", "switch", "extra"}));
  GameObject* room1 = w.objects()[1].get();
  GameObject* room2 = w.objects()[4].get();
  Gate* first = w.objects()[3]->GetComponent<Gate>();
  Gate* last = w.objects()[6]->GetComponent<Gate>();
  EXPECT_EQ(first->Next.get(), room2);
  EXPECT_FALSE(first->Last);
  EXPECT_TRUE(last->Last);
  EXPECT_EQ(last->Next.get(), nullptr);
  EXPECT_EQ(room2->name(), "Room2");
  EXPECT_FALSE(room2->activeInHierarchy());
  EXPECT_EQ(room1->transform().parent(), &w.objects()[0]->transform());
  EXPECT_EQ(room2->transform().localPosition(), Vec3(0, 0, 45));
  GameObject* extra = w.objects()[7].get();
  EXPECT_EQ(extra->transform().parent(), &room2->transform());
  EXPECT_FALSE(extra->activeInHierarchy()) << "under an inactive room";
  // Index 2 is room1's floor; room2's, at index 5, would be the wrong copy.
  EXPECT_EQ(extra->GetComponent<Gate>()->Next.get(), w.objects()[2].get());
  EXPECT_TRUE(ValidateSceneFile(s).empty());
}

TEST_F(Pieces, AChangedPieceIsCheckedAgainAndSoAreTheScenesUsingIt) {
  WritePanel();
  Write("scenes/s.json", R"({ "uses": ["prefabs/panel.json"], "objects": [ { "id": "ui", "template": "panel" } ] })");
  SceneManager::Checker check = SceneFileChecker();
  std::string error;
  ASSERT_TRUE(check("s", error)) << error;
  EXPECT_TRUE(check("s", error));
  // Only the piece changes while s.json stays as it was, so the earlier pass must not be reused
  // just because the scene file is the same. Layer 99 lies outside 0..31.
  Write("prefabs/panel.json",
        R"({ "templates": [ { "id": "panel", "objects": [ { "id": "panel", "layer": 99 } ] } ] })");
  EXPECT_FALSE(check("s", error));
  EXPECT_NE(error.find(File("prefabs/panel.json") + ": object \"panel/panel\": layer: expected int 0..31"),
            std::string::npos)
      << error;
  // With the good text back the scene passes again, so a refusal doesn't stick either.
  WritePanel();
  EXPECT_TRUE(check("s", error)) << error;
}

}  // namespace
}  // namespace sr
