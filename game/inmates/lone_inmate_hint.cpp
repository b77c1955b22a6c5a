/*
 * Start builds the watch list and hides every sign; Update then times each cell and hands ShowHint
 * the lowest shown number, or -1 for none. Cells created after Start are not watched.
 */
#include "game/inmates/lone_inmate_hint.h"

#include <algorithm>

#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_elements.h"

namespace cb::game {

namespace {

void SetShown(GameObject* o, bool shown) {
  if (o != nullptr && o->activeSelf() != shown) o->SetActive(shown);
}

}  // namespace

void LoneInmateHint::Start() {
  cells_.clear();
  for (CellInfo* cell : world().ComponentsOfType<CellInfo>()) {
    Watched w;
    w.cell = cell;
    // No break here: if several children share the name, the last one becomes the marker.
    for (GameObject* child : cell->gameObject().children())
      if (child->name() == markerName) w.marker = child;
    SetShown(w.marker.Get(), false);
    cells_.push_back(std::move(w));
  }
  SetShown(hint.Get(), false);
  // Matches the hidden hint, so the first cell reported counts as a change and gets its text
  // written.
  shownCell = -1;
}

// A follower rules out every cell at once. Null or dead entries in the list are not counted.
bool LoneInmateHint::Lonely(const CellInfo& cell, bool followers) const {
  if (followers || !cell.gameObject().activeInHierarchy()) return false;
  const auto inside =
      std::count_if(cell.prisoner.begin(), cell.prisoner.end(),
                    [](const Ref<AiController>& ai) { return ai.Get() != nullptr; });
  return inside == 1;
}

void LoneInmateHint::Update() {
  const NpcManager* npcs = NpcManager::instance;
  const bool followers =
      npcs != nullptr &&
      std::any_of(npcs->prisoners.begin(), npcs->prisoners.end(),
                  [](const Ref<AiController>& ai) { return ai.Get() != nullptr; });
  const float dt = world().deltaTime();
  int32_t first = -1;
  for (Watched& w : cells_) {
    const CellInfo* cell = w.cell.Get();
    const bool lonely = cell != nullptr && Lonely(*cell, followers);
    // One frame of not being lonely restarts the wait: with delay 2 and 0.5 s frames, the fourth
    // lonely frame in a row shows the sign.
    w.lonely = lonely ? w.lonely + dt : 0.0f;
    const bool shown = lonely && w.lonely >= delay;
    SetShown(w.marker.Get(), shown);
    if (shown && (first < 0 || cell->cellNum < first)) first = cell->cellNum;
  }
  ShowHint(first);
}

void LoneInmateHint::ShowHint(int32_t cellNum) {
  SetShown(hint.Get(), cellNum >= 0);
  // Visibility is set before this return, so it is enforced even when the number is unchanged.
  if (cellNum == shownCell) return;
  shownCell = cellNum;
  Label* label = hintText.Get();
  if (label == nullptr || cellNum < 0) return;
  std::string line = text;
  // Only the first '#' is replaced, in a copy, so `text` keeps its placeholder for the next cell.
  if (const size_t at = line.find('#'); at != std::string::npos)
    line.replace(at, 1, std::to_string(cellNum));
  label->text = std::move(line);
}

}  // namespace cb::game
