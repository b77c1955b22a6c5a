/*
 * Keeps three on/off settings in the store and runs the settings panel, its reset confirmation and
 * the key focus. A toggle writes the store first, then volumes and labels are derived from it
 * again, so no second copy of a setting can drift. Which panel is open is read from the scene
 * objects' active flags, and focusList turns that into the button list the keys act on. `focus` is
 * one index shared by all these lists, so it goes back to 0 when another list takes over.
 */
#include "game/state/game_settings.h"

#include "game/inmates/npc_manager.h"
#include "game/show.h"
#include "game/state/feedback.h"
#include "game/state/prefs.h"
#include "game/state/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/services/input.h"
#include "platform/services/session_requests.h"
#include "platform/services/sound.h"

namespace cb::game {

namespace {

constexpr float kFocusScale = 1.08f;

void SetText(const Ref<Label>& label, std::string_view name, bool on) {
  if (Label* l = label.Get()) {
    l->text = name;
    l->text += on ? ": on" : ": off";
  }
}

// An unset or vanished object counts as hidden. Only the object's own active flag is tested, not
// its parents'.
bool Shown(const Ref<GameObject>& object) {
  const GameObject* o = object.Get();
  return o != nullptr && o->activeSelf();
}

}  // namespace

void GameSettings::Awake() {
  instance = this;
  ApplyVolumes();
}

void GameSettings::Start() {
  ShowLabels();
  if (musicOn()) StartLoop(world(), sounds::kMusic, SoundGroup::Music);
}

void GameSettings::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// A missing store or key reads as on. Any value but 0 is on too.
bool GameSettings::Setting(std::string_view key) const {
  const SettingsStore* store = world().Find<SettingsStore>();
  return store == nullptr || store->GetInt(key, 1) != 0;
}

bool GameSettings::soundOn() const {
  return Setting(kSoundKey);
}
bool GameSettings::musicOn() const {
  return Setting(kMusicKey);
}
bool GameSettings::hapticsOn() const {
  return Setting(kHapticsKey);
}

bool GameSettings::isOpen() const {
  return Shown(panel);
}

bool GameSettings::confirming() const {
  return Shown(confirmPanel);
}

// The write must come first, because ApplyVolumes and ShowLabels read the setting back from the
// store. Unlike reading, flipping needs a store, since SavePrefInt goes through Prefs.
void GameSettings::Flip(std::string_view key) {
  SavePrefInt(*this, key, Setting(key) ? 0 : 1);
  ApplyVolumes();
  ShowLabels();
}

void GameSettings::ApplyVolumes() const {
  Sound* sound = world().Find<Sound>();
  if (sound == nullptr) return;
  // Off means volume 0, not a stopped loop, so a sound loop that is running can be heard again
  // once the setting is back on.
  sound->SetVolume(SoundGroup::Effects, soundOn() ? 1.0f : 0.0f);
  sound->SetVolume(SoundGroup::Music, musicOn() ? musicVolume : 0.0f);
}

void GameSettings::ShowLabels() const {
  SetText(soundText, "Sound", soundOn());
  SetText(musicText, "Music", musicOn());
  SetText(hapticsText, "Haptics", hapticsOn());
}

void GameSettings::SetPaused(bool paused) const {
  if (SessionRequests* requests = world().Find<SessionRequests>()) requests->SetPaused(paused);
  // The siren or the grinder must not go on under the menu; the music and the clicks do.
  if (Sound* sound = world().Find<Sound>()) sound->PauseLoops(SoundGroup::Effects, paused);
}

void GameSettings::OpenSettings() {
  if (!panel) {
    Logf("{}: GameSettings has no panel; nothing to open", gameObject().path());
    return;
  }
  Show(panel, true);
  // A confirmation left showing would take the focus from the panel, as focusList prefers it.
  Show(confirmPanel, false);
  focus = 0;
  ShowLabels();
  ShowFocus();
  SetPaused(true);
}

void GameSettings::CloseSettings() {
  Show(confirmPanel, false);
  Show(panel, false);
  SetPaused(false);
}

void GameSettings::ToggleSettings() {
  if (isOpen())
    CloseSettings();
  else
    OpenSettings();
}

void GameSettings::ToggleSound() {
  Flip(kSoundKey);
}

void GameSettings::ToggleMusic() {
  Flip(kMusicKey);
  // When music was off at launch, Start never began the loop, so switching it on has to. Switching
  // it off only drops the volume.
  if (musicOn()) StartLoop(world(), sounds::kMusic, SoundGroup::Music);
}

void GameSettings::ToggleHaptics() {
  Flip(kHapticsKey);
  LightPulse(world());  // what it feels like now, when on
}

void GameSettings::AskReset() {
  if (!confirmPanel) {
    Logf("{}: GameSettings has no confirmPanel; progress is only reset after a confirmation",
         gameObject().path());
    return;
  }
  Show(confirmPanel, true);
  focus = 0;
  ShowFocus();
}

void GameSettings::ConfirmReset() {
  if (!confirming()) return;  // only a shown confirmation resets
  // Closing first hides the confirmation, so a second press finds confirming() false and asks for
  // nothing. It also lifts the pause before the restart is requested.
  CloseSettings();
  if (SessionRequests* requests = world().Find<SessionRequests>())
    requests->RequestFreshStart(kKeyPrefix);
  else
    Logf("{}: no session to restart the level; progress was not reset", gameObject().path());
}

void GameSettings::CancelReset() {
  Show(confirmPanel, false);
  // The keys now act on the panel's buttons again, so an index from the confirmation must not
  // carry over.
  focus = 0;
  ShowFocus();
}

bool GameSettings::upgradeOpen() const {
  const UiManager* ui = UiManager::instance;
  // NpcManager is part of the test because focusList reads its upgradeButtons without another
  // check.
  return ui != nullptr && Shown(ui->upgradePanel) && NpcManager::instance != nullptr;
}

// The topmost panel wins: confirmation, then settings, then upgrades. With none open the list is
// empty, which makes MoveFocus and PressFocused do nothing.
const std::vector<Ref<Button>>& GameSettings::focusList() const {
  static const std::vector<Ref<Button>> kNone;
  if (confirming()) return confirmButtons;
  if (isOpen()) return panelButtons;
  return upgradeOpen() ? NpcManager::instance->upgradeButtons : kNone;
}

void GameSettings::ShowFocus() const {
  const auto& focused = focusList();
  static const std::vector<Ref<Button>> kNone;
  const auto& upgrades =
      NpcManager::instance != nullptr ? NpcManager::instance->upgradeButtons : kNone;
  // Goes over all three lists, not just the focused one, so a button that lost the focus with its
  // panel returns to scale 1. Lists are told apart by address, which is why focusList returns a
  // reference.
  for (const auto* list : {&panelButtons, &confirmButtons, &upgrades}) {
    for (size_t i = 0; i < list->size(); ++i) {
      Button* b = (*list)[i].Get();
      if (b == nullptr) continue;
      const bool on = list == &focused && static_cast<int32_t>(i) == focus;
      b->transform().SetLocalScale(glm::vec3(on ? kFocusScale : 1.0f));
    }
  }
}

void GameSettings::MoveFocus(int32_t by) {
  const auto n = static_cast<int32_t>(focusList().size());
  if (n == 0) return;
  // Wraps at both ends; the added n is needed because % keeps a negative sign. With 3 buttons,
  // focus 0 and by -1: -1 % 3 is -1, plus 3 is 2, the last button. From 2 with by 1 it gives 0.
  focus = ((focus + by) % n + n) % n;
  ShowFocus();
}

void GameSettings::PressFocused() {
  const auto& list = focusList();
  // `focus` is a public field and the lists differ in length, so the index is checked before use.
  if (focus < 0 || focus >= static_cast<int32_t>(list.size())) return;
  if (Button* b = list[static_cast<size_t>(focus)].Get()) b->Click();
}

// Closes one layer per call, topmost first, and returns false when there was nothing to close.
// Update relies on that result to let Escape open the settings.
bool GameSettings::Back() {
  if (confirming()) {
    CancelReset();
    return true;
  }
  if (isOpen()) {
    CloseSettings();
    return true;
  }
  if (UiManager* ui = UiManager::instance; ui != nullptr && Shown(ui->upgradePanel)) {
    ui->ClosePanelRoutine();
    return true;
  }
  return false;
}

void GameSettings::Update() {
  const Input* input = world().Find<Input>();
  if (input == nullptr) return;
  if (input->KeyWentDown(Key::Back)) Back();
  if (input->KeyWentDown(Key::Escape) && !Back()) OpenSettings();
  // Opening the settings over the upgrade panel makes this false and closing them makes it true
  // again, so the focus restarts at 0 both ways.
  if (const bool upgrades = upgradeOpen() && !isOpen(); upgrades != upgradeFocus_) {
    upgradeFocus_ = upgrades;  // the upgrade panel came or went: its focus starts at the top
    focus = 0;
    ShowFocus();
  }
  if (!isOpen() && !upgradeFocus_) return;
  if (input->KeyWentDown(Key::Up) || input->KeyWentDown(Key::W)) MoveFocus(-1);
  if (input->KeyWentDown(Key::Down) || input->KeyWentDown(Key::S)) MoveFocus(1);
  if (input->KeyWentDown(Key::Enter) || input->KeyWentDown(Key::Space)) PressFocused();
}

}  // namespace cb::game
