/*
 * Builds a short text report from the live managers and the save. ProgressSummary writes one line
 * per topic; Bought, Staff and Upgrades each collect names from the store, and Join turns them
 * into one line. The managers tell which groups and objectives exist, while the store tells which
 * of them were reached.
 */
#include "game/state/progress_summary.h"

#include <string_view>
#include <vector>

#include "game/inmates/npc_manager.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/store/settings_store.h"

namespace cb::game {

namespace {

// The separator goes before each name but the first, so {"a", "b"} gives "a, b". An empty list
// still yields words, so no line ends blank.
std::string Join(const std::vector<std::string>& names) {
  if (names.empty()) return "nothing yet";
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The content groups the buy zones sell (each entry's parent is keyed by its name), then the
// second level, as far as the save says they are bought.
std::vector<std::string> Bought(const SettingsStore& store) {
  std::vector<std::string> bought;
  const UnlockManager* unlocks = UnlockManager::instance;
  // Without the manager the group names are unknown, so the line reads "nothing yet" whatever the
  // save holds.
  if (unlocks == nullptr) return bought;
  for (const Ref<GameObject>& entry : unlocks->unlockObjects) {
    const GameObject* o = entry.Get();
    const GameObject* group = o != nullptr ? o->parent() : nullptr;
    // The parent's object name is itself the store key, so renaming that object in the scene cuts
    // it off from the saved purchase. Only the value 1 counts as bought.
    if (group != nullptr && store.GetInt(group->name(), 0) == 1) bought.push_back(group->name());
  }
  if (const GameObject* level2 = unlocks->level2.Get();
      level2 != nullptr && store.GetInt(level2->name(), 0) == 1)
    bought.push_back(level2->name());
  return bought;
}

// Any count above 0 lists the role once; the number itself is not shown. The output follows the
// table's order.
std::vector<std::string> Staff(const SettingsStore& store) {
  struct Hire {
    std::string_view key, name;
  };
  static constexpr Hire kHires[] = {{"prisonAsstCount", "prison assistant"},
                                    {"stoneCollectAsstCount", "stone carrier"},
                                    {"fightAsstCount", "fight assistant"}};
  std::vector<std::string> hired;
  for (const Hire& h : kHires)
    if (store.GetInt(h.key, 0) > 0) hired.emplace_back(h.name);
  return hired;
}

// Here the count is shown: playerSpeedCount 2 and workStaminaCount 1 give "guard speed 2" and
// "work stamina 1". Levels of 0 are left out.
std::vector<std::string> Upgrades(const SettingsStore& store) {
  struct Upgrade {
    std::string_view key, name;
  };
  static constexpr Upgrade kUpgrades[] = {{"playerSpeedCount", "guard speed"},
                                          {"sleepTimeCount", "sleep time"},
                                          {"workStaminaCount", "work stamina"},
                                          {"stoneCrushSpeedCount", "grinder speed"}};
  std::vector<std::string> levels;
  for (const Upgrade& u : kUpgrades)
    if (const int level = store.GetInt(u.key, 0); level > 0)
      levels.push_back(std::string(u.name) + " " + std::to_string(level));
  return levels;
}

}  // namespace

std::string ProgressSummary(const SettingsStore& store) {
  std::string text;
  // Takes the balance on the counter, not the saved one, so it includes what a running cash tween
  // has already added.
  if (const UiManager* ui = UiManager::instance)
    text += "cash:       " + FormatN0(ui->cashAmount) + "\n";
  text += "bought:     " + Join(Bought(store)) + "\n";
  text += "hired:      " + Join(Staff(store)) + "\n";
  text += "upgrades:   " + Join(Upgrades(store)) + "\n";
  if (const ObjectiveManager* tutorial = ObjectiveManager::instance) {
    const auto& texts = tutorial->objectiveTexts;
    int reached = 0;
    // Each objective's text doubles as its store key, and any value but 0 counts as reached. With
    // 12 texts and 4 such keys the line says "4 of 12".
    for (const std::string& t : texts) reached += store.GetInt(t, 0) != 0 ? 1 : 0;
    text += "objectives: " + std::to_string(reached) + " of " + std::to_string(texts.size()) +
            " announced\n";
  }
  return text;
}

}  // namespace cb::game
