// Damaged variants of a valid scene: truncated, values of other kinds, keys renamed, random
// bytes. Loading one must never crash, and when it fails every error names a line.
#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "tests/platform/scene/scene_fixture.h"

namespace cb::test {
namespace {

const char* const kValid = R"(materials:
  Red: {color: "#ff0000"}
templates:
  - name: Crate
    components:
      Linker: {value: 3, door: ./Lid, spots: [{weight: 1, at: ./Lid}]}
      Renderer: {mesh: box, size: [1, 1, 1], material: Red}
    children:
      - name: Lid
        position: [0, 1, 0]
objects:
  - name: Floor
    components:
      Collider: {shape: box, size: [20, 1, 20]}
  - name: Crate1
    template: Crate
    position: [1, 0, 2]
    rotation: [0, 45, 0]
  - name: Crate2
    template: Crate
    children:
      - name: Lid
        active: false
  - name: Zone
    components:
      Collider: {shape: sphere, radius: 2, isTrigger: true}
      Linker: {other: /Floor, peer: /Crate1, list: [/Crate2/Lid, "@Crate"]}
)";

std::string Truncated(const std::string& s, Random& rng) {
  return s.substr(0, static_cast<size_t>(rng.Range(0, static_cast<int>(s.size()))));
}

// Replaces one scalar token (a number, a name, a bool) with something of another kind.
std::string KindChanged(const std::string& s, Random& rng) {
  static const char* const kSubstitutes[] = {"[1, 2]", "{a: 1}",    "true", "-7", "0.5",
                                             "text",   "\"/Nope\"", "null", "[]", "@Nope"};
  std::vector<size_t> starts;
  for (size_t i = 1; i < s.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(s[i])) &&
        (s[i - 1] == ' ' || s[i - 1] == '[' || s[i - 1] == '{'))
      starts.push_back(i);
  const size_t at = starts[static_cast<size_t>(rng.Range(0, static_cast<int>(starts.size())))];
  size_t end = at;
  while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '.'))
    ++end;
  const char* sub = kSubstitutes[rng.Range(0, 10)];
  return s.substr(0, at) + sub + s.substr(end);
}

// Changes one letter of a key (the word before a colon).
std::string KeyRenamed(const std::string& s, Random& rng) {
  std::vector<size_t> colons;
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == ':' && std::isalpha(static_cast<unsigned char>(s[i - 1]))) colons.push_back(i);
  std::string out = s;
  const size_t at = colons[static_cast<size_t>(rng.Range(0, static_cast<int>(colons.size())))];
  out[at - 1] = out[at - 1] == 'x' ? 'y' : 'x';
  return out;
}

std::string RandomBytes(const std::string& s, Random& rng) {
  std::string out = s;
  const int n = rng.Range(1, 6);
  for (int i = 0; i < n; ++i)
    out[static_cast<size_t>(rng.Range(0, static_cast<int>(out.size())))] =
        static_cast<char>(rng.Range(0, 256));
  return out;
}

// "t.yaml:LINE:COLUMN: ..." with both numbers present.
bool NamesALine(const std::string& text) {
  const std::string prefix = "t.yaml:";
  if (text.rfind(prefix, 0) != 0) return false;
  size_t i = prefix.size();
  for (int part = 0; part < 2; ++part) {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start || i >= text.size() || text[i] != ':') return false;
    ++i;
  }
  return text.compare(i, 1, " ") == 0 && text.size() > i + 1;
}

TEST_F(SceneTest, TheFuzzBaseSceneIsValid) {
  const SceneLoad load = Load(kValid);
  EXPECT_TRUE(load.ok()) << load.Message();
}

TEST_F(SceneTest, DamagedScenesNeverCrashAndAlwaysNameALine) {
  using Damage = std::string (*)(const std::string&, Random&);
  const Damage kinds[] = {&Truncated, &KindChanged, &KeyRenamed, &RandomBytes};
  Random rng(20240611);
  int failed = 0;
  const int kVariants = 400;
  for (int i = 0; i < kVariants; ++i) {
    const std::string text = kinds[i % 4](kValid, rng);
    World world;
    MaterialLibrary materials;
    const SceneLoad load = LoadScene(world, materials, text, "t.yaml");
    if (load.ok()) continue;  // some damage is harmless (a cut between two objects)
    ++failed;
    for (const SceneError& e : load.errors)
      EXPECT_TRUE(NamesALine(e.ToString())) << e.ToString() << "\n--- in:\n" << text;
    EXPECT_TRUE(world.roots().empty());
  }
  // Most damage must be caught; if nearly everything loads, the checks are not looking.
  EXPECT_GT(failed, kVariants / 2);
}

}  // namespace
}  // namespace cb::test
