// NpcManager's upgrade panel: the three priced upgrades, the free stone-crush upgrade and the
// three hires. The settings store is the source of truth: every operation writes the store and
// then reloads everything through CheckUpgrades, so what the panel shows is what a restart shows.
//
// Two departures from a naive order of steps, both to keep the player's progress whole:
//   - a purchase writes its new value and level in one transaction before it takes the cash, and
//     is refused (with a log line) if that write fails: paying for an upgrade that the next
//     CheckUpgrades would reload away, or that a crash would lose, is never possible;
//   - a hire whose assistant has no Unlockable group is refused: the count would disable the
//     button for good while nothing would show the assistant at the next start.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "game/inmates/npc_manager.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "game/state/unlockable.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/store/settings_store.h"

namespace cb::game {

struct PricedUpgrade {
  size_t panel;  // index into upgradeButtons, upgradeTexts and buyPriceText
  float NpcManager::*value;
  int32_t NpcManager::*count;
  std::string_view valueKey;
  std::string_view countKey;
  float step;
};

struct AssistantHire {
  size_t panel;   // index into upgradeButtons
  size_t camera;  // index into cameras
  Ref<GameObject> NpcManager::*assistant;
  int32_t NpcManager::*count;
  std::string_view countKey;
};

namespace {

using Hire = AssistantHire;

constexpr size_t kButtons = 6;
constexpr size_t kPricedUpgrades = 3;
constexpr size_t kPrices = NpcManager::kMaxLevel + 1;

// By panel index.
const PricedUpgrade kSleep{0,           &NpcManager::sleepTime, &NpcManager::sleepTimeCount,
                           "SleepTime", "sleepTimeCount",       -0.5f};
const PricedUpgrade kStamina{
    1,   &NpcManager::workStamina, &NpcManager::workStaminaCount, "workStamina", "workStaminaCount",
    3.0f};
const PricedUpgrade kSpeed{2,
                           &NpcManager::playerSpeed,
                           &NpcManager::playerSpeedCount,
                           "playerSpeed",
                           "playerSpeedCount",
                           50.0f};
const PricedUpgrade* const kPriced[] = {&kSleep, &kStamina, &kSpeed};

const Hire kPrisonHire{3, 0, &NpcManager::prisonAsst, &NpcManager::prisonAsstCount,
                       "prisonAsstCount"};
const Hire kFightHire{4, 1, &NpcManager::fightAsst, &NpcManager::fightAsstCount, "fightAsstCount"};
const Hire kStoneHire{5, 2, &NpcManager::stoneCollectAsst, &NpcManager::stoneCollectAsstCount,
                      "stoneCollectAsstCount"};
const Hire* const kHires[] = {&kPrisonHire, &kFightHire, &kStoneHire};

void DisableButton(const std::vector<Ref<Button>>& buttons, size_t panel) {
  if (Button* b = buttons[panel].Get()) b->interactable = false;
}

bool SaveBatch(const Component& c, const StoreBatch& batch) {
  SettingsStore& store = Prefs(c);
  if (store.Apply(batch)) return true;
  Logf("{}: upgrade not saved, so not bought: {}", c.gameObject().path(),
       store.lastError().message);
  return false;
}

}  // namespace

bool NpcManager::PanelComplete() const {
  if (upgradeButtons.size() >= kButtons && upgradeTexts.size() >= kPricedUpgrades &&
      buyPriceText.size() >= kPricedUpgrades && cameras.size() >= std::size(kHires) &&
      buyPrice.size() >= kPrices)
    return true;
  Logf(
      "{}: NpcManager's upgrade panel needs 6 upgradeButtons, 3 upgradeTexts, 3 buyPriceText, "
      "3 cameras and 4 buyPrice entries",
      gameObject().path());
  return false;
}

void NpcManager::CheckUpgrades() {
  const SettingsStore& store = Prefs(*this);
  prisonAsstCount = store.GetInt("prisonAsstCount", 0);
  fightAsstCount = store.GetInt("fightAsstCount", 0);
  stoneCollectAsstCount = store.GetInt("stoneCollectAsstCount", 0);
  playerSpeedCount = store.GetInt("playerSpeedCount", 0);
  stoneCrushSpeed = store.GetFloat("stoneCrushSpeed", 1.0f);
  sleepTime = store.GetFloat("SleepTime", 15.0f);
  workStamina = store.GetFloat("workStamina", 10.0f);
  playerSpeed = store.GetFloat("playerSpeed", 500.0f);
  stoneCrushSpeedCount = store.GetInt("stoneCrushSpeedCount", 0);
  sleepTimeCount = store.GetInt("sleepTimeCount", 0);
  workStaminaCount = store.GetInt("workStaminaCount", 0);
  if (!PanelComplete()) return;
  for (const PricedUpgrade* u : kPriced) {
    if (this->*u->count != kMaxLevel) continue;
    // The text stays the scene's: only a purchase writes "xN".
    if (Label* level = upgradeTexts[u->panel].Get()) level->gameObject().SetActive(true);
    DisableButton(upgradeButtons, u->panel);
  }
  for (const Hire* h : kHires)
    if (this->*h->count == 1) DisableButton(upgradeButtons, h->panel);
  UpgradePrices();
}

void NpcManager::UpgradePrices() {
  if (buyPriceText.size() < kPricedUpgrades || buyPrice.size() < kPrices) return;
  for (const PricedUpgrade* u : kPriced) {
    // A stored count outside 0..3 (an edited save) shows the nearest price rather than none.
    const int32_t n = std::clamp(this->*u->count, 0, kMaxLevel);
    if (Label* price = buyPriceText[u->panel].Get())
      price->text = pricePrefix + std::to_string(buyPrice[static_cast<size_t>(n)]);
  }
}

void NpcManager::BuyUpgrade(const PricedUpgrade& u) {
  const int32_t n = this->*u.count;
  if (n >= kMaxLevel || n < 0 || !PanelComplete()) return;
  UiManager* hud = UiManager::instance;
  if (hud == nullptr) {
    Logf("{}: an upgrade needs a UiManager to pay", gameObject().path());
    return;
  }
  const int32_t price = buyPrice[static_cast<size_t>(n)];
  if (hud->cashAmount <= price) return;
  const float raised = this->*u.value + u.step;
  StoreBatch batch;
  batch.SetFloat(u.valueKey, raised).SetInt(u.countKey, n + 1);
  if (!SaveBatch(*this, batch)) return;
  LightPulse(world());
  PlaySound(world(), sounds::kChime);
  hud->SetAmount(-price);
  this->*u.value = raised;
  this->*u.count = n + 1;
  if (&u == &kStamina) Logf("{} Work", n + 1);
  if (Label* level = upgradeTexts[u.panel].Get()) {
    level->gameObject().SetActive(true);
    level->text = "x" + std::to_string(n + 1);
  }
  CheckUpgrades();
}

void NpcManager::UpgradeSleepTime() {
  BuyUpgrade(kSleep);
}

void NpcManager::UpgradeWorkStamina() {
  BuyUpgrade(kStamina);
}

void NpcManager::UpgradePlayerSpeed() {
  BuyUpgrade(kSpeed);
}

void NpcManager::UpgradestoneCrushSpeed() {
  if (stoneCrushSpeedCount >= kMaxLevel) return;
  StoreBatch batch;
  batch.SetFloat("stoneCrushSpeed", stoneCrushSpeed - 0.3f)
      .SetInt("stoneCrushSpeedCount", stoneCrushSpeedCount + 1);
  if (!SaveBatch(*this, batch)) return;
  stoneCrushSpeed -= 0.3f;
  ++stoneCrushSpeedCount;
  CheckUpgrades();
}

void NpcManager::HireAssistant(const AssistantHire& h) {
  if (this->*h.count == 1 || !PanelComplete()) return;
  GameObject* assistant = (this->*h.assistant).Get();
  GameObject* group = assistant != nullptr ? assistant->parent() : nullptr;
  Unlockable* flag = assistant != nullptr ? assistant->GetComponentInParent<Unlockable>() : nullptr;
  if (group == nullptr || flag == nullptr) {
    Logf("{}: a hired assistant must be set and sit under an Unlockable group; hire refused",
         gameObject().path());
    return;
  }
  assistant->SetActive(true);
  flag->SetPref(group->name(), 1);
  StartRoutine(*this, ActivateCamera(static_cast<int32_t>(h.camera)));
  PlaySound(world(), sounds::kFanfare);
  this->*h.count = 1;
  SavePrefInt(*this, h.countKey, 1);
  CheckUpgrades();
}

void NpcManager::HirePrisonerAsst() {
  HireAssistant(kPrisonHire);
}

void NpcManager::HireFightAsst() {
  HireAssistant(kFightHire);
}

void NpcManager::HireStoneCollectAsst() {
  HireAssistant(kStoneHire);
}

Routine NpcManager::ActivateCamera(int32_t cameraIndex) {
  if (cameraIndex < 0 || static_cast<size_t>(cameraIndex) >= cameras.size()) {
    Logf("{}: NpcManager has no camera shot {}", gameObject().path(), cameraIndex);
    co_return;
  }
  // Held by Ref: the shot may be destroyed during the wait.
  const Ref<GameObject> shot = cameras[static_cast<size_t>(cameraIndex)];
  // The upgrade panel hides the level: the shot waits until it is closed, so it is seen.
  if (UiManager::UpgradePanelOpen()) co_await WaitWhile(&UiManager::UpgradePanelOpen);
  if (GameObject* cam = shot.Get()) cam->SetActive(true);
  co_await Wait(kCameraShotSeconds);
  if (GameObject* cam = shot.Get()) cam->SetActive(false);
}

}  // namespace cb::game
