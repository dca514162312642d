// Scene files and build lists made to break the loader: numbers past a double, nesting past
// the stack, long parent and template chains, names that would split or forge a line, and
// files too large to read. Each is refused in one clear line, or loads, but never crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/scenefile/scenefile.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Feeds the loader generated scene files and build lists that go past its limits or carry awkward
// bytes, and compares the exact lines it answers with. Helper functions build the deep nesting and
// the long chains as text, and the fixture writes them to a folder that lasts for one test. The
// scene cases go through both ValidateSceneFile and LoadSceneFile, which must report the same
// problems, and the world must stay empty. Other tests check that input just inside a limit is
// still accepted. This component gives the files a template reference and a curve to fill.
class TemplateUser : public Component {
 public:
  static const char* KindName() { return "TemplateUser"; }
  static void Describe(Fields<TemplateUser>& f) {
    f.Asset("Prefab", &TemplateUser::Prefab, "template").Add("Ease", &TemplateUser::Ease);
  }
  std::shared_ptr<Template> Prefab;
  AnimationCurve Ease;
};

// Templates t0..t(n-1), each naming the next; the last names `last` (or none when < 0).
std::string TemplateChain(int n, int last) {
  std::string s = R"({"templates": [)";
  for (int i = 0; i < n; ++i) {
    // The last template is the only one that uses `last`. TemplateChain(2, -1) gives t0 naming t1
    // and t1 naming none, while TemplateChain(3, 1) closes a ring, as t2 names t1 again.
    int next = i + 1 < n ? i + 1 : last;
    std::string comps =
        next < 0 ? "" : R"(, "components": [{"type": "TemplateUser", "Prefab": "#t)" + std::to_string(next) + R"("}])";
    s += (i ? ", " : "") + std::string(R"({"id": "t)") + std::to_string(i) + R"(", "objects": [{"id": "r")" + comps +
         "}]}";
  }
  return s + "]}";
}

// A folder of its own per test, gone when the test ends.
class HostileFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The suites derived from this fixture run this function too, in the same process, so the
    // lookup keeps the kind from being registered twice.
    if (!Registry::Get().Find("TemplateUser")) Registry::Get().Register<TemplateUser>();
  }
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("sr_hostile_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // Binary mode keeps each byte as given, so NULs and newlines reach the loader unchanged and
    // the expected columns hold.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

// Wraps the inner text in depth lists: Nested(2, "1") gives [[1]].
std::string Nested(int depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// "{objects: [o0, o1 <- o0, o2 <- o1, ...]}": each object the child of the one before.
std::string ParentChain(int n) {
  std::string s = R"({"objects": [{"id": "o0"})";
  // An object's number is also its count of parents: o256 has 256 above it, the most allowed, and
  // o257 is the first refused. With 100000 objects, o258 to o99999 remain after it, the 99742 of
  // the summary line.
  for (int i = 1; i < n; ++i)
    s += R"(, {"id": "o)" + std::to_string(i) + R"(", "parent": "o)" + std::to_string(i - 1) + "\"}";
  return s + "]}";
}

struct Case {
  const char* name;
  std::string json;
  std::vector<std::string> problems;  // "FILE" stands for the file's path
};

// Columns count from 1 and point at the offending byte. In NestedPastTheLimit the text before the
// brackets is 39 characters long and has three levels open; 61 brackets, in columns 40 to 100,
// bring that to 64, so the next one, in column 101, is too deep. NulThenMoreText passes its length
// of 38 because a string built from a plain literal would end at the NUL.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"NumberPastADouble",
       R"({"objects": [{"id": "a", "position": [1e999, 0, 0]}]})",
       {"FILE: line 1, column 43: number overflow parsing '1e999'"}},
      {"NestedPastTheLimit",
       R"({"objects": [{"id": "a", "components": )" + Nested(100000) + "}]}",
       {"FILE: line 1, column 101: nested deeper than 64 lists and objects"}},
      {"TransformPastTheBound",
       R"({"objects": [{"id": "a", "position": [1e308, 0, 0], "scale": [1, 2000000, 1]}]})",
       {"FILE: object \"a\": position: expected vector [x, y, z], got array holding float 1e+308, beyond the -1e6..1e6 "
        "a scene number may take",
        "FILE: object \"a\": scale: expected vector [x, y, z], got array holding int 2000000, beyond the -1e6..1e6 a "
        "scene number may take"}},
      {"IdWithANewline",
       "{\"objects\": [{\"id\": \"a\\nFILE: forged\", \"parent\": \"b\"}]}",
       {"FILE: object \"a\\nFILE: forged\": parent: no object \"b\" in this file"}},
      {"KeysWithEscapes",
       "{\"objects\": [{\"id\": \"a\", \"\\u001b[2J\": 1, \"components\": [{\"type\": \"No\\rne\"}]}], \"s\\\"x\": 0}",
       {"FILE: unknown top-level key \"s\\\"x\"", "FILE: object \"a\": unknown key \"\\u001b[2J\"",
        "FILE: object \"a\": \"No\\rne\": unknown component kind"}},
      {"CurveKeyPastTheBound",
       R"({"objects": [{"id": "a", "components": [{"type": "TemplateUser", "Ease": {"keys": [[0, 1e300]]}}]}]})",
       {"FILE: object \"a\": TemplateUser: Ease: curve key 0: array holding float 1e+300, beyond the -1e6..1e6 a scene "
        "number may take"}},
      // The parser takes a NUL for the end of its input: the second object went unread.
      {"NulThenMoreText",
       std::string("{\"objects\": []}\0{\"objects\": [{\"id\": 1}]}", 38),
       {"FILE: line 1, column 15: a NUL byte; a file of the game holds text only"}},
      // The parser's "last read" excerpt is the file's own bytes.
      {"ExcerptWithADelete",
       "{\"objects\": [tr\x7f\xfe]}",
       {"FILE: line 1, column 16: malformed JSON: syntax error while parsing value - invalid literal; last read: "
        "'\"objects\": [tr\\u007f'"}},
      {"ExcerptWithAStrayByte",
       "{\"objects\": [{\"id\": \"a\xff\x1b\"}]}",
       {"FILE: line 1, column 23: malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 "
        "byte; last read: '\"a\\xff'"}},
      {"NameWithAC1Control",
       "{\"objects\": [{\"id\": \"a\", \"components\": [{\"type\": \"TemplateUser\", \"Prefab\": \"#t\\u009b\"}]}]}",
       {"FILE: object \"a\": TemplateUser: Prefab: no template \"#t\\u009b\" in this file"}},
      {"ParentChainPastTheLimit",
       ParentChain(100000),
       {"FILE: object \"o257\": parent: nested deeper than 256 parents",
        "FILE: objects: 99742 more objects nested too deep"}},
  };
  return cases;
}

class HostileScene : public HostileFile, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileScene, IsRefusedInLinesThatNameTheFileAndKeepToOneLine) {
  const Case& c = GetParam();
  std::string path = Write(std::string(c.name) + ".json", c.json);
  std::vector<std::string> expected;
  // Only the leading four characters, "FILE", are replaced by the path. A "FILE" further on
  // belongs to the forged id and must stay as written.
  for (const std::string& p : c.problems) expected.push_back(path + p.substr(4));
  std::vector<std::string> found = ValidateSceneFile(path);
  EXPECT_EQ(found, expected);
  // Reading the bytes as unsigned keeps those from 0x80 up from turning negative and failing the
  // comparison where char is signed.
  for (const auto& line : found)
    for (unsigned char ch : line) EXPECT_GE(ch, 0x20) << "a control character in: " << line;
  // Loading must refuse with the same lines as validating and must leave no object behind.
  World world;
  std::vector<std::string> problems;
  EXPECT_FALSE(LoadSceneFile(world, path, problems));
  EXPECT_EQ(problems, expected);
  EXPECT_EQ(world.objectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileScene, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HostileFile, AFileNameThatWouldForgeALineIsQuoted) {
  std::string path = Write("x\x1b[2J\nforged: \xff.json", "[]");
  std::string shown = "\"" + (dir_ / "x").string() + "\\u001b[2J\\nforged: \\xff.json\"";
  EXPECT_EQ(ValidateSceneFile(path),
            std::vector<std::string>{shown + ": a scene file holds one JSON object, got array"});
  std::string broken = Write("y\n.json", "{");
  auto problems = ValidateSceneFile(broken);
  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 matches only at the start, so this pins the quoted name and the line
  // number but leaves the parser's wording open.
  EXPECT_EQ(problems[0].rfind("\"" + (dir_ / "y").string() + "\\n.json\": line 1", 0), 0u) << problems[0];
}

TEST_F(HostileFile, LongChainsOfTemplatesAreRefusedAndChainsWithinTheLimitsLoad) {
  // 30 000 templates each naming the next: walked without recursion, and refused, as the
  // last one's holder would free the chain one inside the other.
  std::string path = Write("templates.json", TemplateChain(30000, -1));
  EXPECT_EQ(
      ValidateSceneFile(path),
      std::vector<std::string>{path + ": template \"t0\": templates name templates 30000 deep from here; at most 64"});
  EXPECT_EQ(ValidateSceneFile(Write("templates64.json", TemplateChain(64, -1))), std::vector<std::string>{});
  World world;
  std::vector<std::string> problems;
  // 257 objects put 256 parents above the last one, exactly the limit.
  EXPECT_TRUE(LoadSceneFile(world, Write("chain.json", ParentChain(257)), problems))
      << ::testing::PrintToString(problems);
  EXPECT_EQ(world.objectCount(), 257u);
}

TEST_F(HostileFile, ARingAtTheEndOfALongTemplateChainIsFound) {
  // The last template, t29999, names t29990, so a ring of ten begins after 29990 steps. The ring
  // must be reported as such, in a single line, although the chain is also far deeper than 64.
  auto problems = ValidateSceneFile(Write("ring.json", TemplateChain(30000, 29990)));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("templates refer to each other in a ring: #t29990 -> #t29991 -> "), std::string::npos)
      << problems[0];
}

TEST_F(HostileFile, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
  std::string path = (dir_ / "huge.json").string();
  { std::ofstream(path) << "{}"; }
  // This makes the file 67108865 bytes, one more than 64 MB. The added part reads back as NUL
  // bytes, which would give a different message if the content were looked at first.
  fs::resize_file(path, (64u << 20) + 1);  // sparse: nothing is written to the disk
  EXPECT_EQ(ValidateSceneFile(path),
            std::vector<std::string>{path + ": larger than 64 MB, the most a file of the game may hold"});
}

// Has one error instead of a list, as ReadBuildList reports through a single string.
struct ListCase {
  const char* name;
  std::string json;
  std::string error;  // after "FILE: "
};

class HostileBuildList : public HostileFile, public ::testing::WithParamInterface<ListCase> {};

TEST_P(HostileBuildList, IsRefusedInOneLine) {
  std::string path = Write("build.json", GetParam().json);
  std::vector<std::string> names;
  std::string start, error;
  EXPECT_FALSE(ReadBuildList(path, names, start, error));
  EXPECT_EQ(error, path + ": " + GetParam().error);
}

// Nested opens 11 characters in with one level already open, so 63 brackets reach 64 and the next,
// in column 75, is refused. NestedWithinTheLimit has 62 levels, passes the depth check and is then
// refused because a list is no scene name.
INSTANTIATE_TEST_SUITE_P(Cases, HostileBuildList,
                         ::testing::Values(ListCase{"Nested", R"({"scenes": )" + Nested(100000) + "}",
                                                    "line 1, column 75: nested deeper than 64 lists and objects"},
                                           ListCase{"NestedWithinTheLimit", R"({"scenes": [)" + Nested(60) + "]}",
                                                    "scenes: array is not a scene name (letters, digits, '_' and '-')"},
                                           ListCase{"NumberPastADouble", R"({"scenes": [-1e400]})",
                                                    "line 1, column 18: number overflow parsing '-1e400'"},
                                           ListCase{"ControlCharacters",
                                                    "{\"scenes\": [\"a\", \"a\"], \"\\u001b]0;x\\u0007\": 1}",
                                                    "unknown key \"\\u001b]0;x\\u0007\""}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sr
