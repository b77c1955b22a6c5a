// Hostile scene files: YAML aliases that refer to themselves or multiply a small file into an
// enormous one, and templates of templates that expand without end. Each must be refused with an
// error naming a line, quickly, and leave the world empty; none may exhaust the stack or memory.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/scene/scene_fixture.h"

namespace cb::test {
namespace {

// "[&a1 [x, x, ...], &a2 [*a1, *a1, ...], ...]": each level repeats the one before `width` times.
std::string AliasPyramid(int levels, int width) {
  std::string s = "[&a0 [x";
  for (int k = 1; k < width; ++k) s += ", x";
  s += "]";
  for (int i = 1; i < levels; ++i) {
    const std::string prev = "*a" + std::to_string(i - 1);
    s += ", &a" + std::to_string(i) + " [" + prev;
    for (int k = 1; k < width; ++k) s += ", " + prev;
    s += "]";
  }
  return s + "]";
}

// Templates whose children are `width` copies of the template before.
std::string TemplatePyramid(int levels, int width) {
  std::string s = "templates:\n  - name: T0\n";
  for (int i = 1; i < levels; ++i) {
    s += "  - name: T" + std::to_string(i) + "\n    children:\n";
    for (int k = 0; k < width; ++k)
      s += "      - {name: C" + std::to_string(k) + ", template: T" + std::to_string(i - 1) + "}\n";
  }
  return s + "objects:\n  - {name: X, template: T" + std::to_string(levels - 1) + "}\n";
}

// Template objects whose children repeat, through aliases, the object before.
std::string ChildrenPyramid(int levels, int width) {
  std::string s = "templates:\n  - &t0 {name: T0}\n";
  for (int i = 1; i < levels; ++i) {
    const std::string prev = "*t" + std::to_string(i - 1);
    s += "  - &t" + std::to_string(i) + " {name: T" + std::to_string(i) + ", children: [" + prev;
    for (int k = 1; k < width; ++k) s += ", " + prev;
    s += "]}\n";
  }
  return s;
}

struct Hostile {
  const char* name;
  std::string yaml;
  const char* error;  // what the first error says, after its place
};

class SceneLimits : public SceneTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(SceneLimits, AreRefusedWithAnErrorNamingALine) {
  const SceneLoad load = Load(GetParam().yaml);
  ASSERT_FALSE(load.ok());
  const SceneError& e = load.errors.front();
  EXPECT_EQ(e.file, "t.yaml");
  EXPECT_TRUE(e.mark.known()) << e.ToString();
  EXPECT_NE(e.message.find(GetParam().error), std::string::npos) << e.ToString();
  EXPECT_TRUE(world_.roots().empty());
  EXPECT_TRUE(world_.templateRoot().children().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scene, SceneLimits,
    ::testing::Values(
        Hostile{"ValueAliasInsideItself",
                "objects:\n  - name: A\n    components:\n      Label: {text: &a [*a]}\n",
                "nested more than 64 deep"},
        Hostile{"ValueAliasesThatMultiply",
                "objects:\n  - name: A\n    components:\n      Label: {text: " +
                    AliasPyramid(9, 10) + "}\n",
                "aliases blow the file up"},
        Hostile{"TemplatesThatMultiply", TemplatePyramid(12, 8), "more than 100000 objects"},
        Hostile{"ChildAliasesThatMultiply", ChildrenPyramid(9, 10), "more than 100000 objects"}),
    [](const ::testing::TestParamInfo<Hostile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cb::test
