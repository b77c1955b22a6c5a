// A broken scene names the file, line and column, the object and the field, and loads nothing.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/platform/scene/scene_fixture.h"

namespace cb::test {
namespace {

// Feeds small faulty scene texts to the loader and compares the first error, character for
// character, with the expected text. Each row of kBroken becomes one run of
// NamesThePlaceAndLoadsNothing: its yaml goes through the fixture's Load, which names the file
// t.yaml, and its error must equal ToString of the first entry in load.errors. The row's label
// also becomes the name of its test. A last test, outside the table, checks that two faults in one
// file are both reported.
struct BrokenScene {
  const char* what;
  const char* yaml;
  const char* error;  // the first error, as SceneError::ToString gives it
};

// Each snippet starts on line 1 (no leading newline), so the lines below are the file's lines.
const BrokenScene kBroken[] = {
    {"unknown component type",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Colider: {radius: 1}\n",
     "t.yaml:4:7: /A: Colider: unknown component type 'Colider'"},
    {"unknown field",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Collider: {radius: 1, raduis: 2}\n",
     "t.yaml:4:29: /A: Collider.raduis: Collider has no field 'raduis'"},
    {"value of the wrong kind",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Collider:\n"
     "        radius: big\n",
     "t.yaml:5:17: /A: Collider.radius: expected a number, got string \"big\""},
    {"vector of the wrong length",
     "objects:\n"
     "  - name: A\n"
     "    position: [1, 2]\n",
     "t.yaml:3:15: /A: position: expected a list of 3 numbers, got 2 entries"},
    {"enum name",
     "objects:\n"
     "  - name: A\n"
     "    components: {Collider: {shape: cube}}\n",
     "t.yaml:3:36: /A: Collider.shape: expected one of sphere, box, capsule or a number, got "
     "string \"cube\""},
    {"reference to nothing",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Linker: {other: /B/C}\n",
     "t.yaml:4:23: /A: Linker.other: /B/C: no object named 'B' at the root"},
    {"reference of the wrong type",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Linker: {peer: /B}\n"
     "  - name: B\n",
     "t.yaml:4:22: /A: Linker.peer: /B has no Linker"},
    {"path that is not unique",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Linker: {other: /B}\n"
     "  - name: B\n"
     "  - name: B\n",
     "t.yaml:4:23: /A: Linker.other: /B: the path is not unique: 2 objects named 'B' at the root"},
    {"relative path above its template",
     "templates:\n"
     "  - name: T\n"
     "    components:\n"
     "      Linker: {other: ../X}\n",
     "t.yaml:4:23: @T: Linker.other: ../X: '..' climbs above @T"},
    {"unknown template",
     "objects:\n"
     "  - name: A\n"
     "    template: Bsu\n",
     "t.yaml:3:15: /A: template: no template named 'Bsu'"},
    {"template that uses itself",
     "templates:\n"
     "  - name: T\n"
     "    children:\n"
     "      - name: C\n"
     "        template: T\n",
     "t.yaml:5:19: @T/C: template: the template 'T' uses itself"},
    {"unknown material",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Renderer: {material: Gold}\n",
     "t.yaml:4:28: /A: Renderer.material: no material named \"Gold\" in materials"},
    {"error inside a list of structs",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Linker:\n"
     "        spots:\n"
     "          - {weight: 1}\n"
     "          - {weight: x}\n",
     "t.yaml:7:22: /A: Linker.spots[1].weight: expected a number, got string \"x\""},
    {"unknown object key",
     "objects:\n"
     "  - name: A\n"
     "    postion: [0, 0, 0]\n",
     "t.yaml:3:5: /A: postion: unknown key 'postion' (an object has name, tag, layer, active, "
     "position, rotation, scale, components, children, template)"},
    {"unknown scene key",
     "object:\n"
     "  - name: A\n",
     "t.yaml:1:1: object: unknown key 'object' (a scene has materials, templates and objects)"},
    {"read-only field",
     "objects:\n"
     "  - name: A\n"
     "    components: {Joystick: {Horizontal: 1}}\n",
     "t.yaml:3:29: /A: Joystick.Horizontal: the field 'Horizontal' is read-only"},
    {"component given twice",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      Linker: {}\n"
     "      Linker: {}\n",
     "t.yaml:5:7: /A: Linker: the component Linker is given twice"},
    {"bad YAML",
     "objects:\n"
     "  - name: [A\n",
     "t.yaml:3:1: YAML: end of sequence flow not found"},
    {"not a map", "- just a list\n",
     "t.yaml:1:1: a scene is a map with materials, templates and objects"},
    {"children not a list",
     "objects:\n"
     "  - name: A\n"
     "    children: B\n",
     "t.yaml:3:15: /A: expected a list of objects"},
    {"unknown material flag",
     "materials:\n"
     "  Red: {color: \"#ff0000\", flags: [rim, shiny]}\n",
     "t.yaml:2:40: materials.Red.flags: unknown flag 'shiny' (a material's flags are unlit, "
     "transparent, rim)"},
    {"material flags not a list",
     "materials:\n"
     "  Red: {flags: rim}\n",
     "t.yaml:2:16: materials.Red.flags: expected a list of flags (unlit, transparent, rim)"},
    {"material colour",
     "materials:\n"
     "  Red: {color: red}\n",
     "t.yaml:2:16: materials.Red.color: expected a colour \"#rrggbb\" or \"#rrggbbaa\", got string "
     "\"red\""},
    {"template without a name",
     "templates:\n"
     "  - components: {}\n",
     "t.yaml:2:5: @: name: a template needs a name"},
};

// GoogleTest finds this overload through the namespace of BrokenScene, so the two must stay
// together. It makes a failing row print its label, such as "enum name", where the default would
// print the struct's raw bytes.
void PrintTo(const BrokenScene& c, std::ostream* os) {
  *os << c.what;
}

// Joins the fixture, which brings world_ and Load, with GetParam for the row under test.
// GoogleTest creates a new fixture object for each row, so the world of one row cannot reach the
// next.
class SceneErrorTest : public SceneTest, public ::testing::WithParamInterface<BrokenScene> {};

TEST_P(SceneErrorTest, NamesThePlaceAndLoadsNothing) {
  const BrokenScene& c = GetParam();
  const SceneLoad load = Load(c.yaml);
  // Stops the test if the load succeeded, because the next check reads the first error and there
  // would be none to read.
  ASSERT_FALSE(load.ok());
  // Lines and columns count from 1. In "value of the wrong kind" the value follows 8 spaces and
  // the 8 characters of "radius: ", so it is reported at column 17. An unknown name is reported
  // where the name itself starts: Colider, after 6 spaces, at column 7.
  EXPECT_EQ(load.errors.front().ToString(), c.error);
  // In "reference to nothing" the object A is well formed and only its reference fails, so this
  // also shows that good objects are not left behind.
  EXPECT_TRUE(world_.roots().empty());
  // Templates sit under templateRoot, so rows that hold nothing but templates, such as "relative
  // path above its template", depend on this check.
  EXPECT_EQ(world_.templateRoot().childCount(), 0u);
}

// The lambda turns each row's label into a test name. GoogleTest refuses duplicate names, so
// labels must still differ once their punctuation and spaces have been replaced.
INSTANTIATE_TEST_SUITE_P(Broken, SceneErrorTest, ::testing::ValuesIn(kBroken),
                         [](const auto& param) {
                           std::string name = param.param.what;
                           // A parameter name may hold only letters, digits and underscores, so
                           // "read-only field" becomes read_only_field. The cast matters because
                           // isalnum is undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(SceneTest, ReportsSeveralErrorsAtOnce) {
  const SceneLoad load = Load(
      "objects:\n"
      "  - name: A\n"
      "    components: {Collider: {radius: x}, Linker: {value: y}}\n");
  // x and y are both text where a number is expected, in two different components, so checking has
  // to go on past the first fault. The ASSERT also protects the access to errors[1] below.
  ASSERT_EQ(load.errors.size(), 2u);
  // The errors come in the order of the text: Collider.radius first, at index 0, then
  // Linker.value.
  EXPECT_EQ(load.errors[1].field, "Linker.value");
  EXPECT_EQ(load.Message().find('\n') + 1 < load.Message().size(), true);
}

}  // namespace
}  // namespace cb::test
