// Damaged and odd variants of the default level (scenes/prison.yaml): a reference of a game
// component emptied or aimed at an object of the wrong kind, a field or a whole component gone, a
// number set to 0, a negative or a huge value, a list emptied or cut to its first entry, the file
// cut short or hit by random bytes, a floor or an obstacle moved far off or made kilometres wide.
// Each variant is either refused with errors that name
// prison.yaml and a line, or it loads and is played for about twenty seconds of game time: the
// guard is put into every main zone with the stick held over, the three assistants are hired by
// name and the game is restarted. None of it may crash, trip the sanitizers or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/log.h"
#include "platform/core/methods.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/scene/joystick.h"
#include "platform/scene/scene.h"
#include "tests/game/game_fixture.h"

namespace cb::test {
namespace {

constexpr std::string_view kLevel = "../../../scenes/prison.yaml";  // from tests/game/scenes

// The game's own component types: the damage aims at what they read.
constexpr std::array<std::string_view, 29> kGameTypes{
    "SelfDestroy",     "FillUnlockObject", "CollectAnim",      "BuyTrigger",
    "CameraLookAt",    "GenerateScript",   "ProductScript",    "FillPayTrigger",
    "LiquidAnim",      "StoneGrinder",     "ObjectiveManager", "CellInfo",
    "CheckQueueId",    "CanTrigger",       "NpcManager",       "NpcPrisoner",
    "AiController",    "WorkTrigger",      "PrisonAssistant",  "StoneCollectAsst",
    "FgihtAssistant",  "Unlockable",       "UnlockManager",    "UiManager",
    "AnalyticsScript", "GameManager",      "PlayerController", "JoystickController",
    "StackController"};

bool IsGameType(std::string_view key) {
  for (std::string_view t : kGameTypes)
    if (key == t) return true;
  return false;
}

enum class Damage {
  kEmptyRef,       // a reference set to null
  kWrongKindRef,   // a reference aimed at an object or template of another kind
  kDropField,      // a field's line removed
  kZero,           // a number set to 0
  kNegative,       // a number set to a negative
  kHuge,           // a number set to a huge value
  kEmptyList,      // a list emptied
  kCutList,        // a list cut to its first entry
  kDropComponent,  // a whole component removed
  kTruncate,       // the file cut short
  kRandomBytes,    // a few bytes overwritten
  kFarOff,         // a floor or obstacle moved far beyond the walkable mesh's extent
  kOversized,      // a floor or obstacle made kilometres wide
};

// A place in the level's text a damage can hit: [begin, end) is the value (or, for a field or a
// component, the whole key and value).
struct Site {
  size_t begin;
  size_t end;
};

struct Sites {
  std::vector<Site> refs;        // reference values, list entries included
  std::vector<Site> numbers;     // number values, list entries included
  std::vector<Site> lists;       // flow lists [..], possibly over several lines
  std::vector<Site> fields;      // whole block lines "key: value" of a game component
  std::vector<Site> components;  // a game component with everything under it
};

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The end of the flow value starting at `at`: the matching bracket for [ and {, else the next
// , ] } or end of line.
size_t ValueEnd(const std::string& s, size_t at) {
  if (s[at] == '[' || s[at] == '{') {
    int depth = 0;
    for (size_t i = at; i < s.size(); ++i) {
      if (s[i] == '[' || s[i] == '{') ++depth;
      if (s[i] == ']' || s[i] == '}') {
        if (--depth == 0) return i + 1;
      }
    }
    return s.size();
  }
  size_t i = at;
  while (i < s.size() && s[i] != ',' && s[i] != ']' && s[i] != '}' && s[i] != '\n') ++i;
  while (i > at && s[i - 1] == ' ') --i;
  return i;
}

bool IsRef(std::string_view v) {
  return v.starts_with('/') || v.starts_with("./") || v.starts_with("../") || v.starts_with("\"@");
}

bool IsNumber(std::string_view v) {
  if (v.empty()) return false;
  size_t i = v[0] == '-' ? 1 : 0;
  if (i >= v.size()) return false;
  for (; i < v.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(v[i])) == 0 && v[i] != '.') return false;
  return true;
}

void AddScalar(Sites& sites, const std::string& s, size_t at, size_t end) {
  const std::string_view v(s.data() + at, end - at);
  if (IsRef(v)) sites.refs.push_back({at, end});
  if (IsNumber(v)) sites.numbers.push_back({at, end});
}

// A flow list's scalar entries (nested maps and lists are left alone).
void AddEntries(Sites& sites, const std::string& s, Site list) {
  size_t i = list.begin + 1;
  while (i < list.end - 1) {
    while (i < list.end - 1 && (s[i] == ' ' || s[i] == '\n' || s[i] == ',')) ++i;
    if (i >= list.end - 1) break;
    if (s[i] == '[' || s[i] == '{') {
      i = ValueEnd(s, i);
      continue;
    }
    const size_t end = ValueEnd(s, i);
    AddScalar(sites, s, i, end);
    i = end;
  }
}

// Walks the level line by line, keeping the block keys that enclose each line, and collects the
// places inside game components.
Sites FindSites(const std::string& s) {
  Sites sites;
  struct Open {
    size_t indent;
    std::string key;
  };
  std::vector<Open> open;
  size_t lineStart = 0;
  while (lineStart < s.size()) {
    size_t lineEnd = s.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = s.size();
    const std::string_view line(s.data() + lineStart, lineEnd - lineStart);
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos || line[indent] == '#') {
      lineStart = lineEnd + 1;
      continue;
    }
    while (!open.empty() && open.back().indent >= indent) open.pop_back();
    const bool dash = line.compare(indent, 2, "- ") == 0;
    const size_t content = dash ? indent + 2 : indent;
    // The enclosing block component, if it is one of the game's.
    bool inGame = false;
    for (const Open& o : open) inGame = inGame || IsGameType(o.key);

    // Every "key: " on the line, in order; the flow map a key sits in is the nearest earlier key
    // whose value opened a brace.
    std::string lineComponent;  // the game component of a flow map opened on this line
    for (size_t i = content; i < line.size(); ++i) {
      if (line[i] != ':' || (i + 1 != line.size() && line[i + 1] != ' ')) continue;
      size_t k = i;
      while (k > 0 && IsKeyChar(line[k - 1])) --k;
      if (k == i) continue;
      const std::string key(line.substr(k, i - k));
      const size_t at = lineStart + i + 2;
      if (at >= lineEnd) {  // a block key: what follows on deeper lines belongs to it
        if (IsGameType(key)) {
          size_t end = lineEnd;
          for (size_t next = lineEnd + 1; next < s.size();) {
            size_t nextEnd = s.find('\n', next);
            if (nextEnd == std::string::npos) nextEnd = s.size();
            const size_t nextIndent = s.find_first_not_of(' ', next) - next;
            if (nextEnd > next && nextIndent <= k) break;
            end = nextEnd;
            next = nextEnd + 1;
          }
          sites.components.push_back({lineStart + k, end});
        }
        open.push_back({k, key});
        break;
      }
      const size_t end = ValueEnd(s, at);
      if (s[at] == '{') {
        if (IsGameType(key)) {
          size_t cut = end;
          if (s.compare(cut, 2, ", ") == 0) cut += 2;
          sites.components.push_back({lineStart + k, cut});
          lineComponent = key;
        } else {
          lineComponent.clear();  // a builtin component or a nested map
        }
        continue;
      }
      if (lineComponent.empty() && !inGame) continue;
      if (s[at] == '[') {
        sites.lists.push_back({at, end});
        AddEntries(sites, s, {at, end});
      } else {
        AddScalar(sites, s, at, end);
        if (lineComponent.empty() && !dash && k == content && end == lineEnd)
          sites.fields.push_back({lineStart, lineEnd + 1});
      }
      i = end - lineStart - 1;
      if (end > lineEnd) break;  // a list over several lines: its other lines hold no keys
    }
    lineStart = lineEnd + 1;
  }
  return sites;
}

// The walkable mesh's geometry: for each NavSurface or NavObstacle, the value of its object's
// `position` (when written) and of its Collider's `size`.
struct NavSites {
  std::vector<Site> positions;
  std::vector<Site> sizes;
};

NavSites FindNavSites(const std::string& s) {
  NavSites sites;
  for (const char* kind : {"NavSurface: {}", "NavObstacle: {}"}) {
    for (size_t at = s.find(kind); at != std::string::npos; at = s.find(kind, at + 1)) {
      const size_t object = s.rfind("- name:", at);
      const auto valueAfter = [&](std::string_view key, size_t from) -> std::optional<Site> {
        const size_t k = s.find(key, from);
        if (k == std::string::npos || k > at) return std::nullopt;
        const size_t begin = k + key.size() - 1;
        return Site{begin, ValueEnd(s, begin)};
      };
      if (auto position = valueAfter("position: [", object)) sites.positions.push_back(*position);
      if (auto collider = valueAfter("Collider: {", object))
        if (auto size = valueAfter("size: [", collider->begin)) sites.sizes.push_back(*size);
    }
  }
  return sites;
}

std::string Replaced(const std::string& s, Site at, std::string_view with) {
  return s.substr(0, at.begin) + std::string(with) + s.substr(at.end);
}

const Site& Pick(const std::vector<Site>& sites, Random& rng) {
  return sites[static_cast<size_t>(rng.Range(0, static_cast<int>(sites.size())))];
}

std::string Damaged(const std::string& s, Damage damage, Random& rng) {
  const Sites sites = FindSites(s);
  switch (damage) {
    case Damage::kEmptyRef:
      return Replaced(s, Pick(sites.refs, rng), "null");
    case Damage::kWrongKindRef: {
      // A bare point, the HUD's root (a canvas and a manager), a banknote's template and a yard
      // inmate.
      static const char* const kOthers[] = {"/Road/BusStart", "/Hud", "\"@CashNote\"",
                                            "/Yard/GymGuy"};
      return Replaced(s, Pick(sites.refs, rng), kOthers[rng.Range(0, 4)]);
    }
    case Damage::kDropField:
      return Replaced(s, Pick(sites.fields, rng), "");
    case Damage::kZero:
      return Replaced(s, Pick(sites.numbers, rng), "0");
    case Damage::kNegative:
      return Replaced(s, Pick(sites.numbers, rng), rng.Range(0, 2) == 0 ? "-1" : "-250.5");
    case Damage::kHuge:
      return Replaced(s, Pick(sites.numbers, rng), rng.Range(0, 2) == 0 ? "2000000000" : "1e30");
    case Damage::kEmptyList:
      return Replaced(s, Pick(sites.lists, rng), "[]");
    case Damage::kCutList: {
      const Site list = Pick(sites.lists, rng);
      const size_t comma = s.find(',', list.begin);
      if (comma == std::string::npos || comma >= list.end) return s;
      return Replaced(s, {comma, list.end - 1}, "");
    }
    case Damage::kDropComponent:
      return Replaced(s, Pick(sites.components, rng), "");
    case Damage::kTruncate:
      return s.substr(0, static_cast<size_t>(rng.Range(1, static_cast<int>(s.size()))));
    case Damage::kFarOff: {
      static const char* const kFar[] = {"[50000000, -0.25, 2]", "[0, 1, -8000000]",
                                         "[10500, 0, 0]", "[3, 20000, 3]"};
      return Replaced(s, Pick(FindNavSites(s).positions, rng), kFar[rng.Range(0, 4)]);
    }
    case Damage::kOversized: {
      static const char* const kHuge[] = {"[64000, 0.5, 88]", "[9000, 0.5, 9000]",
                                          "[1e30, 2.5, 0.2]"};
      return Replaced(s, Pick(FindNavSites(s).sizes, rng), kHuge[rng.Range(0, 3)]);
    }
    case Damage::kRandomBytes: {
      std::string out = s;
      const int n = rng.Range(1, 6);
      for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(rng.Range(0, static_cast<int>(out.size())))] =
            static_cast<char>(rng.Range(0, 256));
      return out;
    }
  }
  return s;
}

// Where the damage begins: "line N: <the level's line> -> <the damaged line>".
std::string WhatChanged(const std::string& level, const std::string& text) {
  size_t at = 0;
  while (at < level.size() && at < text.size() && level[at] == text[at]) ++at;
  const size_t start = at == 0 ? 0 : level.rfind('\n', at - 1) + 1;
  const auto lineOf = [&](const std::string& s) {
    const size_t end = s.find('\n', start);
    return start >= s.size() ? std::string("(end of file)")
                             : s.substr(start, end == std::string::npos ? end : end - start);
  };
  const auto line = std::count(level.begin(), level.begin() + static_cast<long>(start), '\n') + 1;
  return "line " + std::to_string(line) + ": " + lineOf(level) + "  ->  " + lineOf(text);
}

std::string LevelText() {
  std::ifstream in(GameFixturePath("scenes/" + std::string(kLevel)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FuzzCase {
  std::string name;
  Damage damage;
  uint64_t seed;
  bool mustLoad;  // an emptied reference or a missing field is no reason to refuse the level
};
void PrintTo(const FuzzCase& c, std::ostream* os) {
  *os << c.name;
}

class LevelFuzz : public GameTest, public ::testing::WithParamInterface<FuzzCase> {
 protected:
  // Puts the guard on the object at `path`, when both are there.
  void GuardTo(std::string_view path) {
    GameObject* guard = world().Find("/Guard");
    const GameObject* place = world().Find(path);
    if (guard != nullptr && place != nullptr)
      guard->transform().SetPosition(place->transform().position());
    Run(1.2f);
  }
  void HoldTheStick(glm::vec2 deflection) {
    if (GameObject* stick = world().Find("/Stick"))
      if (Joystick* j = stick->GetComponent<Joystick>()) j->SetInput(deflection);
    input.SetJoystick(deflection.x, deflection.y);
  }
  void Hire() {
    GameObject* managers = world().Find("/Managers");
    Component* npcs = managers != nullptr ? managers->GetComponentByName("NpcManager") : nullptr;
    if (npcs == nullptr) return;
    for (const char* hire : {"HirePrisonerAsst", "HireFightAsst", "HireStoneCollectAsst"})
      EXPECT_TRUE(CallMethod(*npcs, hire)) << hire;
  }
  // About twenty seconds of play through the level's main zones.
  void PlayTheLevel() {
    Run(0.5f);
    HoldTheStick({0.7f, 0.7f});
    for (const char* zone :
         {"/Gate", "/Rack", "/Trash", "/CellBlockA/Cell1/DoorZone", "/CoalMine/Face0/Spot",
          "/CoalMine/WorkArea", "/Grinder", "/Grinder/Pile", "/CellBlockBZone/BuyZone",
          "/SecondRackZone/BuyZone", "/UpgradeDesk"})
      GuardTo(zone);
    HoldTheStick({-1.0f, 0.0f});
    Hire();
    Run(3.0f);
    HoldTheStick({0.0f, 0.0f});
    Restart();
    Run(2.0f);
    GuardTo("/Gate");
    GuardTo("/UpgradeDesk");
  }
};

TEST(LevelFuzzSites, TheLevelOffersEveryKindOfDamage) {
  const NavSites nav = FindNavSites(LevelText());
  EXPECT_GT(nav.positions.size(), 5u);
  EXPECT_GT(nav.sizes.size(), 5u);
  const Sites sites = FindSites(LevelText());
  EXPECT_GT(sites.refs.size(), 50u);
  EXPECT_GT(sites.numbers.size(), 30u);
  EXPECT_GT(sites.lists.size(), 10u);
  EXPECT_GT(sites.fields.size(), 20u);
  EXPECT_GT(sites.components.size(), 20u);
}

TEST_P(LevelFuzz, NeverCrashesAndNamesTheLineItRefuses) {
  const FuzzCase& c = GetParam();
  const std::string level = LevelText();
  ASSERT_FALSE(level.empty());
  Random rng(c.seed);
  std::string text = Damaged(level, c.damage, rng);
  for (int retry = 0; retry < 20 && text == level; ++retry) text = Damaged(level, c.damage, rng);
  ASSERT_NE(text, level) << "the damage changed nothing";
  SCOPED_TRACE(WhatChanged(level, text));

  const ScratchDir dir;
  const std::string path = dir.File("prison.yaml");
  std::ofstream(path, std::ios::binary) << text;
  if (c.seed % 2 == 0) store().SetInt("Cash", 2000);  // half the runs can buy what they visit

  const LogCapture log;  // complaints are expected; they are not printed
  const SceneLoad load = TryLoad(path);
  if (!load.ok()) {
    EXPECT_FALSE(c.mustLoad) << load.Message();
    for (const SceneError& e : load.errors) {
      EXPECT_TRUE(e.file.ends_with("prison.yaml")) << e.ToString();
      EXPECT_GT(e.mark.line, 0) << e.ToString();
    }
    EXPECT_TRUE(world().roots().empty());
    return;
  }
  PlayTheLevel();
}

// The level's floor far away (it smashed the stack inside the mesh build at x = 5e7) or too wide
// for the mesh is refused at load, naming the file, the floor's line and the floor.
class LevelNavLimits : public GameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelNavLimits, TheFloorPastThemIsRefusedNamingItsLine) {
  const std::string level = LevelText();
  const std::string floor = "  - name: Floor\n    position: [0, -0.25, 2]\n";
  const size_t at = level.find(floor);
  ASSERT_NE(at, std::string::npos) << "the level's floor moved; update the test";
  const auto line = std::count(level.begin(), level.begin() + static_cast<long>(at), '\n') + 1;
  const std::string text = level.substr(0, at) + GetParam() + level.substr(at + floor.size());
  const ScratchDir dir;
  const std::string path = dir.File("prison.yaml");
  std::ofstream(path, std::ios::binary) << text;
  const SceneLoad load = TryLoad(path);
  ASSERT_FALSE(load.ok()) << "a floor past the walkable mesh's limits loaded";
  ASSERT_EQ(load.errors.size(), 1u) << load.Message();
  const SceneError& e = load.errors[0];
  EXPECT_TRUE(e.file.ends_with("prison.yaml")) << e.ToString();
  EXPECT_EQ(e.mark.line, line) << e.ToString();
  EXPECT_EQ(e.object, "/Floor") << e.ToString();
  EXPECT_TRUE(world().roots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Level, LevelNavLimits,
    ::testing::Values("  - name: Floor\n    position: [50000000, -0.25, 2]\n",
                      "  - name: Floor\n    position: [0, -0.25, 2]\n    scale: [200, 1, 200]\n"));

std::vector<FuzzCase> Cases() {
  struct Kind {
    const char* name;
    Damage damage;
    bool mustLoad;
  };
  static const Kind kKinds[] = {{"EmptyRef", Damage::kEmptyRef, true},
                                {"WrongKindRef", Damage::kWrongKindRef, false},
                                {"DropField", Damage::kDropField, true},
                                {"Zero", Damage::kZero, false},
                                {"Negative", Damage::kNegative, false},
                                {"Huge", Damage::kHuge, false},
                                {"EmptyList", Damage::kEmptyList, false},
                                {"CutList", Damage::kCutList, false},
                                {"DropComponent", Damage::kDropComponent, false},
                                {"Truncate", Damage::kTruncate, false},
                                {"RandomBytes", Damage::kRandomBytes, false},
                                {"FarOff", Damage::kFarOff, false},
                                {"Oversized", Damage::kOversized, false}};
  std::vector<FuzzCase> cases;
  for (const Kind& k : kKinds)
    for (uint64_t seed = 1; seed <= 4; ++seed)
      cases.push_back({k.name + std::to_string(seed), k.damage, seed * 7919 + 17, k.mustLoad});
  // Found by a longer run: CollectAnim's itemTemplate aimed at /Hud, which holds the icons, so
  // the copy was made inside its own original and copied itself until the stack ran out.
  cases.push_back({"WrongKindRef80", Damage::kWrongKindRef, 80 * 7919 + 17, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Level, LevelFuzz, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace cb::test
