// Scene files: a good file with every kind of value, templates and references; every kind
// of bad file refused with its exact line and nothing left in the world.
#include "platform/scenefile/scenefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/gravity_physics.h"
#include "platform/core/registry.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Shared log of the hooks below, in the order they run. SetUp empties it for each test, so a test
// can compare the whole list, or clear it again midway to look at one step only.
std::vector<std::string> events;

// Holds the first line of a text file, as read by the "testtext" loader in the suite set-up.
struct TextAsset : Asset {
  std::string text;
};
// Comes from JSON inside a scene file, by way of the "testclip" inline reader, not from a file of
// its own.
struct ClipAsset : Asset {
  float length = 0.f;
};

// The target for typed references such as Probe's Buddy. Value tells several Partners on one
// object apart, so a test can see which one a reference picked.
class Partner : public Component {
 public:
  static const char* KindName() { return "Partner"; }
  static void Describe(Fields<Partner>& f) { f.Add("Value", &Partner::Value); }
  int Value = 0;

 protected:
  void Awake() override { events.push_back("Awake Partner " + gameObject().name()); }
  void OnEnable() override { events.push_back("OnEnable Partner " + gameObject().name()); }
};

// Carries one field for each kind of value the tests read: plain values, vectors, a colour, a
// curve, references to objects and to components, lists of these, and four kinds of asset. The bad
// cases further down quote these field names in their expected lines.
class Probe : public Component {
 public:
  static const char* KindName() { return "Probe"; }
  static void Describe(Fields<Probe>& f) {
    f.Add("Flag", &Probe::Flag)
        .Add("Count", &Probe::Count)
        .Add("Speed", &Probe::Speed)
        .Add("Label", &Probe::Label)
        .Add("Offset", &Probe::Offset)
        .Add("Tint", &Probe::Tint)
        .Add("Ease", &Probe::Ease)
        .Add("Target", &Probe::Target)
        .Add("Buddy", &Probe::Buddy)
        .Add("Steps", &Probe::Steps)
        .Add("Targets", &Probe::Targets)
        .Add("Buddies", &Probe::Buddies)
        .Asset("Prefab", &Probe::Prefab, "template")
        .Asset("Note", &Probe::Note, "testtext")
        .Asset("Sound", &Probe::Sound, "rawsound")
        .Asset("Clip", &Probe::Clip, "testclip")
        .Check([](Probe& p, std::vector<std::string>& problems) {
          // Zero, the default, passes; -1 gives "Probe: Count: must not be negative", since the
          // component's kind is put in front of this text.
          if (p.Count < 0) problems.push_back("Count: must not be negative");
        });
  }
  bool Flag = false;
  int Count = 0;
  float Speed = 0.f;
  std::string Label;
  Vec3 Offset{0.f};
  Color Tint{1.f};
  AnimationCurve Ease;
  Ref<GameObject> Target;
  Ref<Partner> Buddy;
  std::vector<int> Steps;
  std::vector<Ref<GameObject>> Targets;
  std::vector<Ref<Partner>> Buddies;
  std::shared_ptr<Template> Prefab;
  std::shared_ptr<TextAsset> Note;
  // Typed as the plain base class: the suite set-up registers no loader for "rawsound". A missing
  // sound file is still expected to be reported by name.
  std::shared_ptr<Asset> Sound;
  std::shared_ptr<ClipAsset> Clip;

 protected:
  void Awake() override {
    // Fields and references are in place before any Awake.
    events.push_back("Awake Probe " + gameObject().name() + " Count=" + std::to_string(Count) +
                     " Target=" + (Target ? Target->name() : "none"));
  }
  void OnEnable() override { events.push_back("OnEnable Probe " + gameObject().name()); }
};

// Has nothing but a required reference, so the tests can show that leaving it out and writing null
// are the same problem.
class Needy : public Component {
 public:
  static const char* KindName() { return "Needy"; }
  static void Describe(Fields<Needy>& f) { f.Required("Must", &Needy::Must); }
  Ref<GameObject> Must;
};

// Counts the components made of its kind: a scene that is checked and then loaded makes each once.
class Tally : public Component {
 public:
  static const char* KindName() { return "Tally"; }
  static void Describe(Fields<Tally>&) {}
  // Counting in the constructor rather than in Awake also catches components that are built but
  // never woken, such as one on an inactive object or one made only by a check.
  Tally() { ++made; }
  // One count for the whole process. SetUp doesn't reset it, so a test sets it to zero just before
  // the load it measures.
  static inline int made = 0;

 protected:
  void Awake() override { events.push_back("Awake Tally " + gameObject().name()); }
};

std::string Fixtures() { return std::string(SR_TEST_DIR) + "/platform/scenefile/fixtures"; }
// World::Find sees only active objects; scenes here hold inactive ones too.
GameObject* Named(World& w, const std::string& name) {
  // The first match in the world's order, or null. When a kept object and a newer one share a
  // name, this gives whichever stands first.
  for (auto& o : w.objects())
    if (o->name() == name) return o.get();
  return nullptr;
}

std::string GoodFile() { return Fixtures() + "/scenes/good.json"; }

// Registers the kinds, the asset root and the two asset readers once for the suite. The registry
// and the asset store are shared by the whole process, so a test that moves the root has to set it
// back to Fixtures() before it ends, or later tests would look for their files in a removed
// folder.
class SceneFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Registry::Get().Register<Partner>();
    Registry::Get().Register<Probe>();
    Registry::Get().Register<Needy>();
    Registry::Get().Register<Tally>();
    AssetStore& store = AssetStore::Get();
    // Only the fixtures: the game's own scenes and build list must not shadow them.
    store.SetRoot(Fixtures());
    // Takes just the first line, and never fills in the error or returns null, so the "not found"
    // lines expected below don't come from here.
    store.RegisterLoader("testtext", [](const std::string& full, std::string&) {
      auto a = std::make_shared<TextAsset>();
      std::ifstream in(full);
      std::getline(in, a->text);
      return a;
    });
    RegisterInlineAssetReader(
        "testclip", [](const std::string& id, const std::string& json, std::string& error) -> std::shared_ptr<Asset> {
          // The id arrives without its "#". The search is for "length" and its number with no
          // space between, so it relies on the reader being handed compact JSON, however the scene
          // file itself is laid out.
          if (id != "door_open" || json.find("\"length\":1.5") == std::string::npos) {
            error = "clip without a length";
            return nullptr;
          }
          auto c = std::make_shared<ClipAsset>();
          c->length = 1.5f;
          return c;
        });
  }
  void SetUp() override { events.clear(); }
  // The hook set in the first test captures a local vector by reference, so it must not outlive
  // that test.
  void TearDown() override { SetLayerCollisionHook(nullptr); }
};

TEST_F(SceneFile, LoadsObjectsFieldsReferencesAndSettings) {
  World world;
  // The physics has to be in place before the load, because the file's gravity setting is read
  // back from it.
  world.SetPhysics(std::make_unique<test::GravityOnlyPhysics>());
  std::vector<std::array<int, 3>> layerCalls;
  // The flag is stored as 1 or 0 so that a call fits in one array and can be compared as a whole.
  SetLayerCollisionHook([&](World&, int a, int b, bool c) { layerCalls.push_back({a, b, c ? 1 : 0}); });
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSceneFile(world, GoodFile(), problems)) << ::testing::PrintToString(problems);
  EXPECT_TRUE(problems.empty());

  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.025f);
  EXPECT_EQ(world.physics()->gravity(), Vec3(0, -5, 0));
  ASSERT_EQ(layerCalls.size(), 1u);
  // Layers 2 and 5, with collision switched off.
  EXPECT_EQ(layerCalls[0], (std::array<int, 3>{2, 5, 0}));

  GameObject* course = Named(world, "Course");
  GameObject* rig = Named(world, "CameraRig");
  GameObject* percent = Named(world, "Percent");
  ASSERT_TRUE(course && rig && percent);
  EXPECT_EQ(rig->tag(), "Camera");
  EXPECT_EQ(rig->layer(), 3);
  EXPECT_EQ(rig->transform().parent(), &course->transform());
  EXPECT_EQ(rig->transform().localPosition(), Vec3(1, 2, 3));
  // The local z is 3 and the world z is 13, so the other 10 comes from the parent, Course. Were
  // the position taken as a world position, this would read 3.
  EXPECT_NEAR(rig->transform().position().z, 13.f, 1e-5f);  // local to the parent
  EXPECT_NEAR(rig->transform().forward().x, 1.f, 1e-5f);    // 90 degrees about y
  EXPECT_EQ(rig->transform().localScale(), Vec3(2, 2, 2));
  EXPECT_FALSE(percent->activeSelf());
  EXPECT_EQ(percent->tag(), "Untagged");

  Probe* p = rig->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Flag);
  EXPECT_EQ(p->Count, 42);
  EXPECT_FLOAT_EQ(p->Speed, 2.5f);
  EXPECT_EQ(p->Label, "fast");
  EXPECT_EQ(p->Offset, Vec3(1, 2, 3));
  EXPECT_EQ(p->Tint, Color(0.5f, 0.25f, 1.f, 0.75f));
  EXPECT_NEAR(p->Ease.Evaluate(0.5f), 0.5f, 1e-5f);
  EXPECT_EQ(p->Target.get(), percent);
  ASSERT_TRUE(p->Buddy);
  EXPECT_EQ(&p->Buddy->gameObject(), percent);
  EXPECT_EQ(p->Buddy->Value, 7) << "the first component of the kind";
  EXPECT_EQ(p->Steps, (std::vector<int>{3, 1, 2}));
  ASSERT_EQ(p->Targets.size(), 3u);
  EXPECT_EQ(p->Targets[0].get(), course);
  // A null in a list stays as an empty entry rather than being dropped, so the entries after it
  // keep their index.
  EXPECT_FALSE(p->Targets[1]);
  EXPECT_EQ(p->Targets[2].get(), rig);
  ASSERT_EQ(p->Buddies.size(), 1u);
  EXPECT_EQ(p->Buddies[0].get(), p->Buddy.get());
  ASSERT_TRUE(p->Note);
  EXPECT_EQ(p->Note->text, "hello from a file");
  ASSERT_TRUE(p->Clip);
  EXPECT_FLOAT_EQ(p->Clip->length, 1.5f);
  auto& partners = percent->components();
  ASSERT_EQ(partners.size(), 2u);
  // The second Partner on Percent is disabled. Buddy above reached the first, the one with Value
  // 7.
  EXPECT_FALSE(partners[1]->enabled());

  // Awake for the whole file, with fields set, then OnEnable; inactive objects wait.
  EXPECT_EQ(events, (std::vector<std::string>{"Awake Probe CameraRig Count=42 Target=Percent", "Awake Partner Keeper",
                                              "OnEnable Probe CameraRig", "OnEnable Partner Keeper"}));

  // The template lives outside the world; a copy's references point into the copy.
  ASSERT_TRUE(p->Prefab);
  ASSERT_EQ(p->Prefab->objects.size(), 2u);
  EXPECT_TRUE(p->Prefab->root()->isTemplate());
  EXPECT_EQ(p->Prefab->objects[1]->transform().parent(), &p->Prefab->root()->transform());
  Probe* tp = p->Prefab->root()->GetComponent<Probe>();
  // A template's component may refer to another template, so templates can nest.
  ASSERT_TRUE(tp && tp->Prefab);
  EXPECT_EQ(tp->Prefab->root()->name(), "LoneShard");
  // Before any copy is made, the reference already points at the template's own child.
  // Instantiating has to redirect it, which the checks on the copy below show.
  EXPECT_EQ(tp->Target.get(), p->Prefab->objects[1].get());
  GameObject* copy = world.Instantiate(*p->Prefab, Vec3(0, 0, 50), QuatIdentity());
  ASSERT_NE(copy, nullptr);
  Probe* cp = copy->GetComponent<Probe>();
  ASSERT_NE(cp, nullptr);
  ASSERT_TRUE(cp->Target);
  // Were the reference left as it was, the parent here would be the template's root rather than
  // the copy.
  EXPECT_EQ(cp->Target->transform().parent(), &copy->transform());
  EXPECT_EQ(&cp->Buddy->gameObject(), cp->Target.get());
  // The copy was placed at y 0, so this 1 is the child's own offset, carried over from the
  // template.
  EXPECT_NEAR(cp->Target->transform().position().y, 1.f, 1e-5f);
}

TEST_F(SceneFile, LoaderByNameAndIndexKeepsKeptObjects) {
  World world;
  std::string error;
  // Connects the world's scene manager to the scene files; the loads by name and by index below
  // depend on it. The build list gives the indexes, so 1 means "small".
  ASSERT_TRUE(InstallSceneFiles(world, error)) << error;
  EXPECT_EQ(world.scenes().buildList(), (std::vector<std::string>{"good", "small"}));
  ASSERT_TRUE(world.scenes().LoadSceneNow("good", error)) << error;
  EXPECT_EQ(world.scenes().activeSceneName(), "good");
  // The result of a load by index is looked at only after the next frame, whereas LoadSceneNow
  // reports success or failure in its return value.
  world.scenes().LoadScene(1);
  world.Frame(1.f / 60.f);
  EXPECT_EQ(world.scenes().activeSceneName(), "small");
  EXPECT_NE(world.Find("Only"), nullptr);
  EXPECT_NE(world.Find("Keeper"), nullptr) << "kept across loads";
  EXPECT_EQ(world.Find("CameraRig"), nullptr);

  // A path that climbs out, an absolute path, an unknown name and an empty one. The error is
  // cleared on each turn so that a message left over from the turn before can't pass for a new
  // one.
  for (const char* bad : {"../scenes/good", "/etc/passwd", "no_such_scene", ""}) {
    error.clear();
    EXPECT_FALSE(world.scenes().LoadSceneNow(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    // The scene that is playing stays.
    EXPECT_EQ(world.scenes().activeSceneName(), "small") << bad;
    EXPECT_NE(world.Find("Only"), nullptr) << bad;
  }
}

// The checker remembers files that passed, but a file edited since is checked again.
TEST_F(SceneFile, CheckerSeesAFileThatChangedAfterItPassed) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("sr_checker_" + std::to_string(getpid()));
  fs::create_directories(root / "scenes");
  fs::path file = root / "scenes" / "level.json";
  std::ofstream(file) << R"({ "name": "level", "objects": [ { "id": "a" } ] })";
  AssetStore::Get().SetRoot(root.string());
  auto check = SceneFileChecker();
  std::string error;
  EXPECT_TRUE(check("level", error)) << error;
  // Asked again with nothing changed, so a remembered pass must give the same answer.
  EXPECT_TRUE(check("level", error)) << error;
  // The new text is longer as well as different, so the two versions differ in size even if both
  // writes fall within one timestamp.
  std::ofstream(file) << R"({ "name": "level", "objects": [ { "id": "a", "components": [ { "type": "Nope" } ] } ] })";
  EXPECT_FALSE(check("level", error));
  EXPECT_NE(error.find("Nope"), std::string::npos) << error;
  // The root goes back to the fixtures because the asset store outlives this test.
  AssetStore::Get().SetRoot(Fixtures());
  fs::remove_all(root);
}

// The load that follows a check builds from what the check read: it must see the file as it
// is now, and a build that still goes wrong in the world (an asset gone since the check) takes
// back what it made without waking any of it.
TEST_F(SceneFile, LoadAfterACheckSeesTheFileAsItIsAndABuildThatFailsWakesNothing) {
  fs::path root = fs::temp_directory_path() / ("sr_checked_load_" + std::to_string(getpid()));
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "texts");
  fs::path file = root / "scenes" / "level.json";
  fs::path note = root / "texts" / "level_note.txt";
  std::ofstream(note) << "hello";
  // Writes a scene of one object whose id is also its name, since no name is given. The two ids
  // used below differ in length, so the file's size changes along with its text.
  auto write =
      [&](const std::string& id) {
        std::ofstream(file, std::ios::trunc)
            << R"({ "objects": [ { "id": ")" + id +
                   R"(", "components": [ { "type": "Probe", "Note": "texts/level_note.txt" } ] } ] })";
      };
  AssetStore::Get().SetRoot(root.string());
  World world;
  std::string error;
  ASSERT_TRUE(InstallSceneFiles(world, error)) << error;

  write("first");
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << error;
  EXPECT_NE(Named(world, "first"), nullptr);
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << "again, unchanged: " << error;
  EXPECT_NE(Named(world, "first"), nullptr);
  // The second load replaces the first object instead of adding to it.
  EXPECT_EQ(world.objectCount(), 1u);

  write("second_one");
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << error;
  EXPECT_EQ(Named(world, "first"), nullptr) << "built from a stale reading";
  ASSERT_NE(Named(world, "second_one"), nullptr);
  Probe* p = Named(world, "second_one")->GetComponent<Probe>();
  ASSERT_TRUE(p && p->Note);
  EXPECT_EQ(p->Note->text, "hello");

  // The scene file is as it was when it passed, but its asset is gone.
  AssetStore::Get().Clear();
  // The store was cleared just above; otherwise a copy of the note still held from the earlier
  // load could hide that the file is gone.
  fs::remove(note);
  // The earlier loads logged their Awake lines, so the list has to be emptied for the check below
  // to speak of the failed build alone.
  events.clear();
  error.clear();
  EXPECT_FALSE(world.scenes().LoadSceneNow("level", error));
  // Only the start of the line is compared: the file, object, component and field at fault,
  // whatever reason follows.
  EXPECT_NE(error.find(file.string() + ": object \"second_one\": Probe: Note: "), std::string::npos) << error;
  EXPECT_EQ(events, std::vector<std::string>{}) << "nothing of a refused build wakes";
  world.Frame(1.f / 60.f);
  // Counted after a frame, so that removals put off until then are done. The object from the
  // earlier load is gone too: unlike a refusal by the check, a build failing this late doesn't
  // leave the old scene playing.
  EXPECT_EQ(world.objectCount(), 0u);

  AssetStore::Get().Clear();
  AssetStore::Get().SetRoot(Fixtures());
  fs::remove_all(root);
}

// The check builds the scene outside the world and the load moves that build in: one build,
// whose objects then belong to the world as if made there, in the file's order.
TEST_F(SceneFile, ACheckedLoadBuildsOnceAndTheWorldTakesWhatTheCheckBuilt) {
  fs::path root = fs::temp_directory_path() / ("sr_built_once_" + std::to_string(getpid()));
  fs::create_directories(root / "scenes");
  fs::path file = root / "scenes" / "level.json";
  // Wraps the given entries in a file that also sets the physics step, so the test can see that
  // settings arrive along with the adopted objects.
  auto write = [&](const std::string& objects) {
    std::ofstream(file, std::ios::trunc) << R"({ "settings": { "fixedDeltaTime": 0.025 }, "objects": [ )" + objects +
                                                " ] }";
  };
  // One active object, one inactive child and one kept across loads, each with a Tally, so a
  // single build counts 3. The text is a bare list of entries, which lets the refused case at the
  // end add one more.
  const std::string three = R"({ "id": "a", "components": [ { "type": "Tally" } ] },
      { "id": "b", "parent": "a", "active": false, "components": [ { "type": "Tally" } ] },
      { "id": "c", "keep": true, "components": [ { "type": "Tally" } ] })";
  write(three);
  AssetStore::Get().SetRoot(root.string());
  World world;
  std::string error;
  ASSERT_TRUE(InstallSceneFiles(world, error)) << error;

  Tally::made = 0;
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << error;
  // Building once for the check and again for the load would give 6.
  EXPECT_EQ(Tally::made, 3) << "the load built the scene again after its check";
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.025f);
  ASSERT_EQ(world.objectCount(), 3u);
  GameObject *a = Named(world, "a"), *b = Named(world, "b"), *c = Named(world, "c");
  ASSERT_TRUE(a && b && c);
  // The build starts outside the world, so each adopted object must now name this world as its own
  // and no longer count as a template.
  for (GameObject* o : {a, b, c}) {
    EXPECT_EQ(o->world(), &world) << o->name();
    EXPECT_FALSE(o->isTemplate()) << o->name();
  }
  // Rising ids show that adoption kept the file's order.
  EXPECT_LT(a->id(), b->id());
  EXPECT_LT(b->id(), c->id());
  EXPECT_EQ(b->transform().parent(), &a->transform());
  EXPECT_FALSE(b->activeInHierarchy());
  // "b" is missing because it is inactive; it wakes only when switched on below.
  EXPECT_EQ(events, (std::vector<std::string>{"Awake Tally a", "Awake Tally c"}));
  world.Frame(1.f / 60.f);
  b->SetActive(true);
  EXPECT_EQ(events.back(), "Awake Tally b") << "an adopted object wakes when it is switched on";

  // Unchanged, the scene is not checked again; the load still builds it once.
  Tally::made = 0;
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << error;
  EXPECT_EQ(Tally::made, 3);
  // Three from the new build, plus the old "c", which is marked "keep". The old "a" and "b" are
  // gone.
  EXPECT_EQ(world.objectCount(), 4u) << "the kept object stays beside the new copy";

  // Edited: checked and built once from the new text.
  write(R"({ "id": "d", "components": [ { "type": "Tally" } ] })");
  // The file now has a single Tally, so a count of 1 shows that the edited text was built once and
  // the earlier build was not used.
  Tally::made = 0;
  ASSERT_TRUE(world.scenes().LoadSceneNow("level", error)) << error;
  EXPECT_EQ(Tally::made, 1);
  EXPECT_NE(Named(world, "d"), nullptr);
  EXPECT_EQ(Named(world, "a"), nullptr);

  // Refused by its check: nothing of its build reaches the world.
  write(three + R"(, { "id": "e", "components": [ { "type": "Tally", "Nope": 1 } ] })");
  EXPECT_FALSE(world.scenes().LoadSceneNow("level", error));
  EXPECT_NE(error.find(file.string() + ": object \"e\": Tally: Nope: unknown field"), std::string::npos) << error;
  EXPECT_NE(Named(world, "d"), nullptr) << "the scene that was playing stays";
  EXPECT_EQ(Named(world, "e"), nullptr);

  AssetStore::Get().Clear();
  AssetStore::Get().SetRoot(Fixtures());
  fs::remove_all(root);
}

TEST_F(SceneFile, GoodFileValidatesAndNonScenesAreRecognised) {
  EXPECT_EQ(ValidateSceneFile(GoodFile()), std::vector<std::string>{});
  EXPECT_TRUE(LooksLikeSceneFile(GoodFile()));
  // build.json sits in the same folder and is JSON too, so being told apart has to come from more
  // than the file's place or ending.
  EXPECT_FALSE(LooksLikeSceneFile(Fixtures() + "/scenes/build.json"));
  std::vector<std::string> names;
  std::string error;
  EXPECT_TRUE(ReadBuildList(Fixtures() + "/scenes/build.json", names, error)) << error;
  EXPECT_EQ(names.size(), 2u);
}

// One broken file: its text and every line it must produce, in order. The name serves as both the
// test's name and the file's name.
struct BadCase {
  const char* name;
  const char* json;
  std::vector<std::string> problems;  // "FILE" stands for the file's path
};

// Objects that most cases lean on: a plain object and one carrying a Partner.
#define OBJS R"({ "id": "plain" }, { "id": "pal", "components": [ { "type": "Partner" } ] })"

const BadCase kBad[] = {
    {"MalformedJson",
     "{\n  \"objects\": [\n    { \"id\": \"a\" }\n    { \"id\": \"b\" }\n  ]\n}",
     {"FILE: line 4, column 5: malformed JSON: syntax error while parsing array - unexpected '{'; expected ']'"}},
    {"NotAnObject", "[1, 2]", {"FILE: a scene file holds one JSON object, got array"}},
    {"UnknownTopLevelKey", R"({ "objets": [] })", {"FILE: unknown top-level key \"objets\""}},
    {"UnknownKind",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "SystemKiling" } ] } ] })",
     {"FILE: object \"rig\": SystemKiling: unknown component kind"}},
    {"UnknownField",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Speeed": 1 } ] } ] })",
     {"FILE: object \"rig\": Probe: Speeed: unknown field"}},
    {"WrongTypes",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Count": 1.5, "Speed": "fast",
         "Flag": 1, "Offset": [1, 2], "Tint": "red", "Label": 3, "Steps": [1, "two"], "Targets": "@rig",
         "Ease": { "keys": [[0]] }, "enabled": "yes" } ] } ] })",
     {"FILE: object \"rig\": Probe: Count: expected int, got float 1.5",
      "FILE: object \"rig\": Probe: Speed: expected float, got string \"fast\"",
      "FILE: object \"rig\": Probe: Flag: expected bool, got int 1",
      "FILE: object \"rig\": Probe: Offset: expected vector [x, y, z], got array",
      "FILE: object \"rig\": Probe: Tint: expected colour [r, g, b, a], got string \"red\"",
      "FILE: object \"rig\": Probe: Label: expected string, got int 3",
      "FILE: object \"rig\": Probe: Steps: 1: expected int, got string \"two\"",
      "FILE: object \"rig\": Probe: Targets: expected a list of object reference \"@id\" or null, got string \"@rig\"",
      "FILE: object \"rig\": Probe: Ease: curve key 0 must be [time, value] or [time, value, inTangent, outTangent]",
      "FILE: object \"rig\": Probe: enabled: expected bool, got string \"yes\""}},
    {"ReferenceWithoutAt",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Target": "rig" } ] } ] })",
     {"FILE: object \"rig\": Probe: Target: expected object reference \"@id\" or null, got string \"rig\""}},
    {"ReferenceToNoObject",
     R"({ "objects": [ )" OBJS
     R"(, { "id": "rig", "components": [ { "type": "Probe", "Target": "@ghost", "Buddies": ["@pal", "@gone"] } ] } ] })",
     {"FILE: object \"rig\": Probe: Target: no object \"ghost\" in this file",
      "FILE: object \"rig\": Probe: Buddies: 1: no object \"gone\" in this file"}},
    {"ReferenceToObjectWithoutTheKind",
     R"({ "objects": [ )" OBJS R"(, { "id": "rig", "components": [ { "type": "Probe", "Buddy": "@plain" } ] } ] })",
     {"FILE: object \"rig\": Probe: Buddy: object \"plain\" has no Partner component"}},
    {"MissingAssets",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Note": "texts/nope.txt",
         "Sound": "sounds/nope.wav", "Prefab": "#ghost", "Clip": "#no_clip" } ] } ] })",
     {"FILE: object \"rig\": Probe: Note: asset \"texts/nope.txt\" not found",
      "FILE: object \"rig\": Probe: Sound: asset \"sounds/nope.wav\" not found",
      "FILE: object \"rig\": Probe: Prefab: no template \"#ghost\" in this file",
      "FILE: object \"rig\": Probe: Clip: no inline clip \"#no_clip\" in this file"}},
    {"AssetPathLeavingTheAssets",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Note": "../../etc/passwd" } ] } ] })",
     {"FILE: object \"rig\": Probe: Note: asset path \"../../etc/passwd\" must stay inside the asset folders"}},
    {"RequiredReferenceEmpty",
     R"({ "objects": [ { "id": "a", "components": [ { "type": "Needy" } ] },
                      { "id": "b", "components": [ { "type": "Needy", "Must": null } ] } ] })",
     {"FILE: object \"a\": Needy: Must: required reference is empty",
      "FILE: object \"b\": Needy: Must: required reference is empty"}},
    {"DuplicateId", R"({ "objects": [ { "id": "a" }, { "id": "a" } ] })", {"FILE: object \"a\": duplicate object id"}},
    {"MissingId", R"({ "objects": [ { "name": "Nameless" } ] })", {"FILE: object #0: an object needs a string \"id\""}},
    {"UnknownObjectKeyAndBadLayer",
     R"({ "objects": [ { "id": "a", "colour": 1, "layer": 40 } ] })",
     {"FILE: object \"a\": unknown key \"colour\"", "FILE: object \"a\": layer: expected int 0..31, got int 40"}},
    {"ParentMissing",
     R"({ "objects": [ { "id": "a", "parent": "nobody" } ] })",
     {"FILE: object \"a\": parent: no object \"nobody\" in this file"}},
    {"ParentCycle",
     R"({ "objects": [ { "id": "a", "parent": "b" }, { "id": "b", "parent": "a" }, { "id": "c", "parent": "a" } ] })",
     {"FILE: object \"a\": parent: parent chain loops back to \"a\"",
      "FILE: object \"b\": parent: parent chain loops back to \"b\""}},
    {"TemplateReachesOutside",
     R"({ "objects": [ { "id": "rig" } ],
         "templates": [ { "id": "pane", "objects": [ { "id": "root", "components": [ { "type": "Probe", "Target": "@rig" } ] } ] } ] })",
     {"FILE: object \"pane/root\": Probe: Target: no object \"rig\" in this template"}},
    {"TemplatesInARing",
     R"({ "templates": [
         { "id": "a", "objects": [ { "id": "r", "components": [ { "type": "Probe", "Prefab": "#b" } ] } ] },
         { "id": "b", "objects": [ { "id": "r", "components": [ { "type": "Probe", "Prefab": "#a" } ] } ] } ] })",
     {"FILE: template \"a\": templates refer to each other in a ring: #a -> #b -> #a"}},
    {"ComponentCheck",
     R"({ "objects": [ { "id": "rig", "components": [ { "type": "Probe", "Count": -1 } ] } ] })",
     {"FILE: object \"rig\": Probe: Count: must not be negative"}},
    {"BadSettings",
     R"({ "settings": { "fixedDeltaTime": 0, "layerCollisions": [[2, 40, true]], "gravty": [0, 0, 0] } })",
     {"FILE: settings: fixedDeltaTime: expected seconds per physics step (0 < value <= 1), got int 0",
      "FILE: settings: layerCollisions: 0: layers run from 0 to 31", "FILE: settings: unknown setting \"gravty\""}},
};

// Takes over the set-up of SceneFile, so the kinds and asset readers are registered for these
// cases too, and adds the case as a parameter.
class BadSceneFile : public SceneFile, public ::testing::WithParamInterface<BadCase> {};

// Runs each text through both ways in, the check without a world and the load into one, and
// expects the same lines from both.
TEST_P(BadSceneFile, IsRefusedWithOneLinePerProblemAndLeavesTheWorldAlone) {
  const BadCase& c = GetParam();
  fs::path dir = fs::temp_directory_path() / ("sr_scenefile_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = (dir / (std::string(c.name) + ".json")).string();
  std::ofstream(path) << c.json;
  std::vector<std::string> expected;
  // Drops the four letters of "FILE" and puts the real path in their place; the rest of the line,
  // from the colon on, stays as it is.
  for (std::string p : c.problems) expected.push_back(path + p.substr(4));

  EXPECT_EQ(ValidateSceneFile(path), expected);

  World world;
  // An object made beforehand, to show that a refused load neither adds to the world nor removes
  // what was there.
  GameObject& before = world.CreateObject("Before");
  std::vector<std::string> problems;
  EXPECT_FALSE(LoadSceneFile(world, path, problems));
  EXPECT_EQ(problems, expected);
  // Runs a frame before counting, so anything left half added or waiting to wake would show up.
  world.Frame(1.f / 60.f);
  ASSERT_EQ(world.objectCount(), 1u);
  EXPECT_EQ(world.objects()[0].get(), &before);
  // "Before" has no components, so any entry here could only come from the refused file.
  EXPECT_TRUE(events.empty()) << "no hook ran for a refused file";
  fs::remove_all(dir);
}

// Names each test after its case instead of its index. The names must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, BadSceneFile, ::testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr
