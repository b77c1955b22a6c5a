// Reading a YAML file in parts gives the nodes, lines and columns of reading it whole, or declines.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/scene/yaml_parts.h"

namespace cb::test {
namespace {

// Compares LoadYamlInParts with YAML::Load on the same text. ExpectSame walks two node trees side
// by side, checking type, position, tag, scalar text and size, and ExpectSameAsWhole applies it to
// each top-level key and value after joining the lists that came back in pieces. A large level
// file and a small text full of anchors go through this with several part counts. A last test
// holds texts that the reader must decline.
void ExpectSame(const YAML::Node& a, const YAML::Node& b, const std::string& where) {
  ASSERT_EQ(a.Type(), b.Type()) << where;
  EXPECT_EQ(a.Mark().line, b.Mark().line) << where;
  EXPECT_EQ(a.Mark().column, b.Mark().column) << where;
  EXPECT_EQ(a.Tag(), b.Tag()) << where;
  if (a.IsScalar()) {
    EXPECT_EQ(a.Scalar(), b.Scalar()) << where;
  }
  // The sizes must agree before the walk goes on, since the map loop below moves both iterators
  // but tests only the first against its end.
  ASSERT_EQ(a.size(), b.size()) << where;
  if (a.IsSequence()) {
    for (size_t i = 0; i < a.size(); ++i)
      ExpectSame(a[i], b[i], where + "[" + std::to_string(i) + "]");
  } else if (a.IsMap()) {
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end(); ++i, ++j) {
      ExpectSame(i->first, j->first, where + " key");
      ExpectSame(i->second, j->second, where + "." + i->first.Scalar());
    }
  }
}

// The parts put back together must be what YAML::Load makes of the whole text.
void ExpectSameAsWhole(const std::string& text, size_t parts) {
  std::vector<YamlEntry> entries;
  ASSERT_TRUE(LoadYamlInParts(text, entries, parts));
  const YAML::Node whole = YAML::Load(text);
  ASSERT_EQ(whole.size(), entries.size());
  size_t k = 0;
  for (const auto& kv : whole) {
    // Keys are paired by position, so the entries must come in the same order as the keys of the
    // whole map.
    const YamlEntry& e = entries[k++];
    ExpectSame(kv.first, e.key, "key");
    if (e.moreItems.empty()) {
      ExpectSame(kv.second, e.value, kv.first.Scalar());
      continue;
    }
    ASSERT_TRUE(e.value.IsSequence());
    EXPECT_EQ(kv.second.Mark().line, e.value.Mark().line);
    // The value holds a list's first items and moreItems the rest, in file order: 2 items and then
    // 3 more must equal a whole list of 5.
    std::vector<YAML::Node> items(e.value.begin(), e.value.end());
    items.insert(items.end(), e.moreItems.begin(), e.moreItems.end());
    ASSERT_EQ(kv.second.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
      ExpectSame(kv.second[i], items[i], kv.first.Scalar() + "[" + std::to_string(i) + "]");
  }
}

TEST(YamlPartsTest, TheLevelReadsInPartsAsWhole) {
  std::ifstream in("scenes/prison.yaml");
  std::stringstream text;
  text << in.rdbuf();
  // The path is relative to the working directory. If the file cannot be opened the text stays
  // empty, and the test stops here.
  ASSERT_GT(text.str().size(), 50'000u);
  for (size_t parts : {2, 3, 8}) ExpectSameAsWhole(text.str(), parts);
}

// Small files cut into many parts, so that every item boundary is a cut.
TEST(YamlPartsTest, AnchorsBlockScalarsAndCommentsSurviveTheCut) {
  // The anchor shared is defined twice. C and Two must get the first definition, with value 1, and
  // Four the second, with value 3, wherever the cuts fall.
  const std::string text = R"(# a comment first
materials:
  Red: {color: "#ff0000"}
templates:
  - name: A
    components: &shared
      Linker: {value: 1}
# a comment at the margin, inside the list
  - name: B
    note: |+
      kept

  - name: C
    components: *shared
    list: [1,
      2, 3]
objects:
  - &one {name: One, components: {Linker: {value: 2}}}
  -   name: Two
      extra: *one
      components: *shared
  - name: Three
    components: &shared {Linker: {value: 3}}
  - name: Four
    components: *shared
)";
  for (size_t parts : {2, 4, 8}) ExpectSameAsWhole(text, parts);
}

TEST(YamlPartsTest, DeclinesWhatItIsNotSureOf) {
  const std::string items = "  - name: A\n    value: 1\n  - name: B\n    value: 2\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a tab", "objects:\n" + items + "  - name: C\n\tvalue: 3\n"},
      {"a key given twice", "objects:\n" + items + "objects:\n" + items},
      {"an anchor outside the lists", "materials: &m {Red: {}}\nobjects:\n" + items + "  - *m\n"},
      {"a flow list across items", "objects:\n  - [1,\n  - 2]\n" + items},
      {"a misplaced key", "objects:\n" + items + "  value: 3\n"},
      {"a second document", "objects:\n" + items + "---\nobjects:\n" + items},
      {"a syntax error", "objects:\n" + items + "  - name: [C\n"},
      {"a list's first item using an anchor of another list",
       "templates:\n  - &t {name: T}\nobjects:\n  - *t\n" + items},
      {"an unknown alias", "objects:\n" + items + "  - *nowhere\n"},
      {"no map", "- a\n- b\n"},
  };
  for (const auto& c : cases) {
    std::vector<YamlEntry> entries;
    // Declining does not mean the text is invalid: an item that uses an anchor from another list
    // is good YAML and is still refused.
    EXPECT_FALSE(LoadYamlInParts(c.text, entries, 4)) << c.what;
    // In "a syntax error" two good items come before the broken one, and even they may not be left
    // in entries.
    EXPECT_TRUE(entries.empty()) << c.what;
  }
}

}  // namespace
}  // namespace cb::test
