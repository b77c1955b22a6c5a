/*
 * Reads the running game into JSON text without changing it. StateJson fills one map from the
 * manager singletons, the settings store, a pass over the world's components and the page's timing
 * figures; PositionJson looks up a single object by path. A singleton may be absent, and then an
 * empty Value stands in for its part.
 */
#include "app/web/web_state.h"

#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/ui_manager.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/meta/value.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_elements.h"

namespace cb::web {

namespace {

using meta::Value;

Value Number(float f) {
  return Value::FromFloat32(f);
}

Value Guard() {
  const game::PlayerController* pc = game::PlayerController::instance;
  if (pc == nullptr) return {};
  const glm::vec3 p = pc->gameObject().transform().position();
  Value guard = Value::MakeMap();
  guard.Set("x", Number(p.x));
  guard.Set("y", Number(p.y));
  guard.Set("z", Number(p.z));
  // Goes out as the enum's number, so reordering the enum changes what readers of the JSON see.
  guard.Set("state", Value::Int(static_cast<int>(pc->playerState)));
  // Without a StackController the guard has no "clothes" or "stones" entries, rather than zeros.
  if (const game::StackController* stack = game::StackController::instance) {
    guard.Set("clothes", Value::Int(static_cast<int64_t>(stack->playerStack.size())));
    guard.Set("stones", Value::Int(static_cast<int64_t>(stack->stoneStack.size())));
  }
  return guard;
}

Value Objective(const World& world) {
  const game::ObjectiveManager* objectives = game::ObjectiveManager::instance;
  if (objectives == nullptr) return {};
  Value objective = Value::MakeMap();
  objective.Set("index", Value::Int(objectives->currentObjectiveIndex));
  // Found by its path in the scene: if the object is moved or renamed, or has no Label, the text
  // is empty while the index is still reported.
  const GameObject* board = world.Find("/Hud/ObjectiveBoard/Text");
  const Label* text = board != nullptr ? board->GetComponent<Label>() : nullptr;
  objective.Set("text", text != nullptr ? Value::String(text->text) : Value());
  return objective;
}

}  // namespace

std::string StateJson(const World& world, const SettingsStore& store, const PageFigures& page) {
  Value state = Value::MakeMap();
  state.Set("time", Value::Float(world.timeExact()));
  state.Set("frame", Value::Int(static_cast<int64_t>(world.frameCount())));
  const game::UiManager* ui = game::UiManager::instance;
  state.Set("cash", ui != nullptr ? Value::Int(ui->cashAmount) : Value());
  // The stored amount, beside the live one above; the two can differ. A save without "Cash" reads
  // as 0, just like a saved 0.
  state.Set("savedCash", Value::Int(store.GetInt("Cash", 0)));
  state.Set("objective", Objective(world));
  state.Set("guard", Guard());
  Value inmates = Value::MakeList();
  int cells = 0;
  int jailed = 0;
  for (const Component* c : world.components()) {
    // Components on inactive objects are passed over, so neither their cells nor their inmates are
    // counted.
    if (!c->gameObject().activeInHierarchy()) continue;
    if (const auto* cell = dynamic_cast<const game::CellInfo*>(c)) {
      ++cells;
      // Counts the references that still resolve: a cell with three, one of them empty, adds 1 to
      // cells and 2 to jailed. An inmate on an inactive object can thus count as jailed yet be
      // absent from the inmates list.
      for (const Ref<game::AiController>& inmate : cell->prisoner)
        if (inmate.Get() != nullptr) ++jailed;
      continue;
    }
    const auto* inmate = dynamic_cast<const game::AiController*>(c);
    if (inmate == nullptr) continue;
    const glm::vec3 p = inmate->gameObject().transform().position();
    Value one = Value::MakeMap();
    one.Set("state", Value::Int(static_cast<int>(inmate->state)));
    one.Set("x", Number(p.x));
    one.Set("z", Number(p.z));
    one.Set("dressed", Value::Bool(inmate->clothesChanged));
    inmates.Push(std::move(one));
  }
  state.Set("inmates", std::move(inmates));
  state.Set("cells", Value::Int(cells));
  state.Set("jailed", Value::Int(jailed));
  state.Set("fps", Value::Float(page.fps));
  state.Set("stepMs", Value::Float(page.stepMs));
  state.Set("drawMs", Value::Float(page.drawMs));
  // Negative until WebApp::Tick has drawn a frame of a world that has run at least one game frame.
  state.Set("firstFrameMs", page.firstFrameMs >= 0.0 ? Value::Float(page.firstFrameMs) : Value());
  return state.ToJson();
}

std::string PositionJson(const World& world, std::string_view path) {
  const GameObject* object = world.Find(path);
  // The same text WebApp::Position gives when no session runs, so a caller cannot tell the two
  // cases apart.
  if (object == nullptr) return "null";
  const glm::vec3 p = object->transform().position();
  Value list = Value::MakeList();
  list.Push(Number(p.x));
  list.Push(Number(p.y));
  list.Push(Number(p.z));
  return list.ToJson();
}

}  // namespace cb::web
