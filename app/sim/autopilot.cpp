#include "app/sim/autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/sim/balance_report.h"
#include "app/sim/walk_driver.h"
#include "game/economy/buy_trigger.h"
#include "game/economy/generate_script.h"
#include "game/economy/product_script.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "game/player/player_controller.h"
#include "game/player/stack_controller.h"
#include "game/state/ui_manager.h"
#include "game/state/unlockable.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"

namespace cb::sim {

using game::AiController;
using game::BuyTrigger;
using game::CellInfo;
using game::GenerateScript;
using game::NpcManager;
using game::NpcPrisoner;
using game::PlayerController;
using game::PLAYERSTATE;
using game::StackController;
using game::StoneGrinder;
using game::UiManager;

std::string_view TaskName(Task task) {
  static constexpr std::array<std::string_view, 14> kNames{
      "none",  "fight",   "gate", "rack", "dress",     "lead", "dispatch",
      "grind", "collect", "buy",  "desk", "open cell", "wake", "pick stone"};
  return kNames[static_cast<size_t>(task)];
}

namespace {

constexpr size_t kPerCell = CellInfo::kInmatesPerCell;
constexpr size_t kLoad = 4;             // stones carried before the grinder comes first
constexpr double kDecideEvery = 0.1;    // [s of game time]
constexpr double kNoEffectAfter = 1.2;  // standing at a goal with nothing changing [s]
constexpr double kBlockedFor = 5.0;     // a goal the guard could not reach is passed over [s]
// Walked out this far to enter a zone again [m]: far enough that the upgrade panel, which
// closes 0.4 s after the guard leaves the desk, is shut before the guard is back.
constexpr float kBounce = 6.0f;
constexpr double kPanelOpen = 0.4;  // the upgrade panel's scale-up, with a margin [s]

float Flat(glm::vec3 a, glm::vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

template <class T>
T* As(Component* c) {
  return c->TypeName() == T::kTypeName ? static_cast<T*>(c) : nullptr;
}

// Shown as far as `stop` (exclusive): every object from `o` up to it is active itself.
bool ShownBelow(const GameObject* o, const GameObject* stop) {
  for (; o != nullptr && o != stop; o = o->parent())
    if (!o->activeSelf()) return false;
  return o == stop;
}

bool ReadyAtDoor(const CellInfo& cell) {
  if (cell.current < 0 || static_cast<size_t>(cell.current) >= cell.prisoner.size()) return false;
  const AiController* ai = cell.prisoner[static_cast<size_t>(cell.current)].Get();
  return ai != nullptr && ai->readyToWork;
}

template <class T>
size_t Live(const std::vector<Ref<T>>& list) {
  return static_cast<size_t>(std::ranges::count_if(list, [](const auto& r) { return r.Get(); }));
}

// Everything the decision looks at, gathered in one pass over the world's components.
struct Scan {
  GameObject* guard = nullptr;
  PlayerController* pc = nullptr;
  StackController* stack = nullptr;
  NpcManager* npcs = nullptr;
  UiManager* ui = nullptr;
  std::vector<AiController*> inmates;
  std::vector<CellInfo*> cells;
  std::vector<BuyTrigger*> zones;
  std::vector<GenerateScript*> racks;
  std::vector<NpcPrisoner*> yard;
  std::vector<Collider*> gates, coalAreas, gemAreas, desks, piles, grinders;
  bool fightHelper = false;

  explicit Scan(World& world) {
    pc = PlayerController::instance;
    stack = StackController::instance;
    npcs = NpcManager::instance;
    ui = UiManager::instance;
    guard = pc != nullptr ? &pc->gameObject() : nullptr;
    for (Component* c : world.components()) {
      if (!c->gameObject().activeInHierarchy()) continue;
      if (auto* ai = As<AiController>(c))
        inmates.push_back(ai);
      else if (auto* cell = As<CellInfo>(c))
        cells.push_back(cell);
      else if (auto* zone = As<BuyTrigger>(c))
        zones.push_back(zone);
      else if (auto* rack = As<GenerateScript>(c))
        racks.push_back(rack);
      else if (auto* yardling = As<NpcPrisoner>(c))
        yard.push_back(yardling);
      else if (auto* collider = As<Collider>(c))
        Zone(*collider);
      else if (c->TypeName() == "FgihtAssistant")
        fightHelper = true;
    }
  }

  void Zone(Collider& collider) {
    if (!collider.isTrigger || !collider.isActiveAndEnabled()) return;
    const GameObject& o = collider.gameObject();
    const std::string_view tag = o.tag();
    if (tag == "Gate")
      gates.push_back(&collider);
    else if (tag == "WorkArea")
      coalAreas.push_back(&collider);
    else if (tag == "WorkArea2")
      gemAreas.push_back(&collider);
    else if (tag == "Manager")
      desks.push_back(&collider);
    else if (tag == "StoneMoney")
      piles.push_back(&collider);
    else if (tag == "StoneGrinder")
      grinders.push_back(&collider);
  }

  glm::vec3 at() const { return guard->transform().position(); }
  int32_t cash() const { return ui != nullptr ? ui->cashAmount : 0; }
};

class Decider {
 public:
  // `current`: the task under way, which some tasks finish before the next begins.
  // `firstLoop`: no grinder has paid out yet; the tutorial's first stones go straight to it.
  Decider(World& world, const std::vector<std::pair<Ref<GameObject>, double>>* blocked,
          Task current = Task::None, bool firstLoop = false)
      : world_(world), s_(world), blocked_(blocked), current_(current), firstLoop_(firstLoop) {}

  Decision Decide();

 private:
  bool Blocked(const GameObject* o) const {
    if (blocked_ == nullptr) return false;
    const double now = world_.timeExact();
    return std::ranges::any_of(*blocked_,
                               [&](const auto& b) { return b.first.Get() == o && b.second > now; });
  }
  // A walkable point inside the zone, nearest to its middle.
  std::optional<glm::vec3> PointIn(const Collider& zone) const;
  std::optional<glm::vec3> PointAt(const GameObject& o) const;
  Decision To(Task task, GameObject& target, glm::vec3 point, std::string what) const {
    Decision d;
    d.task = task;
    d.target = &target;
    d.point = point;
    d.what = std::move(what);
    return d;
  }
  // The nearest of `zones` with a walkable point in it.
  std::optional<Decision> Nearest(Task task, const std::vector<Collider*>& zones,
                                  std::string what) const;

  std::optional<Decision> Fight() const;
  std::optional<Decision> Gate() const;
  std::optional<Decision> Clothes() const;
  std::optional<Decision> Lead() const;
  std::optional<Decision> Dispatch() const;
  std::optional<Decision> Grind(bool evenIfStonesLie) const;
  std::optional<Decision> Collect() const;
  std::optional<Decision> Buy() const;
  std::optional<Decision> Desk() const;
  std::optional<Decision> OpenCell() const;
  // A hire button is shown on the panel, or will be when it opens: the group that sells it (its
  // post) is bought. The panel's content wakes only when it first opens.
  bool HireOffered(const Button& button, const GameObject& panel) const {
    if (ShownBelow(&button.gameObject(), &panel)) return true;
    const SettingsStore* store = world_.Find<SettingsStore>();
    for (const GameObject* o = button.gameObject().parent(); o != nullptr && o != &panel;
         o = o->parent())
      if (o->GetComponent<game::Unlockable>() != nullptr)
        return store != nullptr && store->GetInt(o->name(), 0) == 1;
    return false;
  }
  std::optional<Decision> Wake(bool secondOnly) const;
  std::optional<Decision> PickStone() const;
  // Workers are on their way to the coal faces: wait at the first face for its stone.
  std::optional<Decision> AwaitFirstStone() const;

  size_t Followers() const { return s_.npcs != nullptr ? Live(s_.npcs->prisoners) : 0; }
  size_t Waiting() const { return s_.pc != nullptr ? Live(s_.pc->workingPrisoners) : 0; }
  size_t CellRoom() const {
    size_t room = 0;
    for (const CellInfo* cell : s_.cells)
      if (cell->prisoner.size() < kPerCell) room += kPerCell - cell->prisoner.size();
    return room;
  }
  int FreeSlots() const;
  bool UndressedWaiting() const {
    return std::ranges::any_of(
        s_.inmates, [&](const AiController* ai) { return !ai->clothesChanged && InCharge(*ai); });
  }
  bool InCharge(const AiController& ai) const {
    return s_.npcs != nullptr &&
           std::ranges::any_of(s_.npcs->prisoners, [&](const auto& r) { return r.Get() == &ai; });
  }
  bool InCell(const AiController& ai) const {
    return std::ranges::any_of(s_.cells, [&](const CellInfo* cell) {
      return std::ranges::any_of(cell->prisoner, [&](const auto& r) { return r.Get() == &ai; });
    });
  }
  // A new batch is in the list: undressed, or dressed by the prison assistant and not yet
  // jailed (it does not follow the guard).
  bool BatchInHand() const {
    return std::ranges::any_of(s_.npcs->prisoners, [](const Ref<AiController>& r) {
      const AiController* ai = r.Get();
      return ai != nullptr && !ai->gotHit &&
             (!ai->clothesChanged || ai->state != AiController::State::FOLLOWING);
    });
  }
  // A worker knocked down by a hit, which joins the guard's charge when it gets up.
  bool Falling() const {
    return std::ranges::any_of(s_.inmates, [&](const AiController* ai) {
      const Collider* own = ai->prisonTrigger.Get();
      return ai->state == AiController::State::Resting && !ai->readyToWork && !ai->gotHit &&
             own != nullptr && !own->enabled() && !InCell(*ai);
    });
  }
  // Woken workers at the end of the guard's list: jailing takes followers from the end.
  size_t TrailingWoken() const {
    size_t n = 0;
    for (auto it = s_.npcs->prisoners.rbegin(); it != s_.npcs->prisoners.rend(); ++it) {
      const AiController* ai = it->Get();
      if (ai == nullptr) continue;
      if (!ai->gotHit || ai->state != AiController::State::FOLLOWING) break;
      ++n;
    }
    return n;
  }
  size_t StonesCarried() const { return s_.stack != nullptr ? s_.stack->stoneStack.size() : 0; }
  size_t GoodsCarried() const { return s_.stack != nullptr ? Live(s_.stack->playerStack) : 0; }
  std::vector<GameObject*> StonesLying() const;

  World& world_;
  Scan s_;
  const std::vector<std::pair<Ref<GameObject>, double>>* blocked_;
  Task current_;
  bool firstLoop_;
};

std::optional<glm::vec3> Decider::PointIn(const Collider& zone) const {
  const Transform& t = zone.transform();
  const glm::vec3 middle = t.TransformPoint(zone.center);
  nav::NavWorld& mesh = world_.System<NavSystem>().navWorld();
  const std::optional<nav::SurfacePoint> p = mesh.FindNearest(middle);
  if (!p) return std::nullopt;
  // Inside the box (with the guard's own reach of half a metre).
  const glm::vec3 local = t.InverseTransformPoint(p->position) - zone.center;
  const glm::vec3 half = zone.size * 0.5f + glm::vec3(0.5f);
  if (zone.shape == ColliderShape::Box &&
      (std::abs(local.x) > half.x || std::abs(local.z) > half.z))
    return std::nullopt;
  return p->position;
}

std::optional<glm::vec3> Decider::PointAt(const GameObject& o) const {
  nav::NavWorld& mesh = world_.System<NavSystem>().navWorld();
  const glm::vec3 at = o.transform().position();
  const std::optional<nav::SurfacePoint> p = mesh.FindNearest(at);
  if (!p || Flat(p->position, at) > kOffMeshRadius) return std::nullopt;
  return p->position;
}

std::optional<Decision> Decider::Nearest(Task task, const std::vector<Collider*>& zones,
                                         std::string what) const {
  std::optional<Decision> best;
  float bestDistance = INFINITY;
  for (Collider* zone : zones) {
    if (Blocked(&zone->gameObject())) continue;
    const std::optional<glm::vec3> p = PointIn(*zone);
    if (!p) continue;
    const float d = Flat(*p, s_.at());
    if (d >= bestDistance) continue;
    bestDistance = d;
    best = To(task, zone->gameObject(), *p, what.empty() ? zone->gameObject().path() : what);
  }
  return best;
}

int Decider::FreeSlots() const {
  if (s_.npcs == nullptr) return 0;
  int free = 0;
  if (!s_.coalAreas.empty() && !s_.npcs->workQueueCoal.empty())
    free += std::max(0, s_.npcs->workingLimitCoal - s_.npcs->currentWorkingCoal);
  if (!s_.gemAreas.empty() && !s_.npcs->workQueueGreenGem.empty())
    free += std::max(0, s_.npcs->workingLimitGreenGem - s_.npcs->currentWorkingGreenGem);
  return free;
}

std::vector<GameObject*> Decider::StonesLying() const {
  std::vector<GameObject*> lying;
  if (s_.npcs == nullptr) return lying;
  for (const Ref<GameObject>& r : s_.npcs->stones) {
    GameObject* stone = r.Get();
    if (stone == nullptr || !stone->activeInHierarchy()) continue;
    const Collider* c = stone->GetComponent<Collider>();
    if (c != nullptr && c->isActiveAndEnabled()) lying.push_back(stone);
  }
  return lying;
}

std::optional<Decision> Decider::Fight() const {
  if (s_.fightHelper) return std::nullopt;
  std::optional<Decision> best;
  float bestDistance = INFINITY;
  for (NpcPrisoner* fighter : s_.yard) {
    if (!fighter->canBeHit || Blocked(&fighter->gameObject())) continue;
    const std::optional<glm::vec3> p = PointAt(fighter->gameObject());
    if (!p || Flat(*p, s_.at()) >= bestDistance) continue;
    bestDistance = Flat(*p, s_.at());
    best = To(Task::Fight, fighter->gameObject(), *p, fighter->gameObject().path());
  }
  return best;
}

std::optional<Decision> Decider::Gate() const {
  if (s_.npcs == nullptr || !s_.pc->canSpawn || !s_.npcs->canSpawn) return std::nullopt;
  // Anyone still in the guard's charge would be counted into the new batch (the bus lets out
  // inmates until the whole list is as long as the order), so the followers go in first.
  if (Followers() > 0 || Falling()) return std::nullopt;
  return Nearest(Task::Gate, s_.gates, "the bus");
}

std::optional<Decision> Decider::Clothes() const {
  if (s_.npcs == nullptr || !s_.npcs->canPlayerCheck || !UndressedWaiting()) return std::nullopt;
  size_t needed = 0;
  std::optional<Decision> dress;
  float bestDistance = INFINITY;
  for (AiController* ai : s_.inmates) {
    if (ai->clothesChanged || !InCharge(*ai)) continue;
    ++needed;
    if (!ai->reached || Blocked(&ai->gameObject())) continue;
    const std::optional<glm::vec3> p = PointAt(ai->gameObject());
    if (!p || Flat(*p, s_.at()) >= bestDistance) continue;
    bestDistance = Flat(*p, s_.at());
    dress = To(Task::Dress, ai->gameObject(), *p, ai->gameObject().path());
  }
  const size_t carried = GoodsCarried();
  if (carried > 0 && dress) return dress;
  if (carried >= needed) return std::nullopt;
  std::vector<Collider*> racks;
  for (GenerateScript* rack : s_.racks)
    if (auto* zone = rack->gameObject().GetComponent<Collider>();
        zone != nullptr && zone->isTrigger)
      racks.push_back(zone);
  return Nearest(Task::Rack, racks, "clothes");
}

std::optional<Decision> Decider::Lead() const {
  if (s_.npcs == nullptr) return std::nullopt;
  // A worker woken (by passing it) while a new batch is in the list goes into a cell with just
  // as many free beds, so nobody of the batch is jailed with it.
  size_t exactRoom = 0;
  const AiController* last = nullptr;
  if (BatchInHand()) {
    exactRoom = TrailingWoken();
    if (exactRoom == 0) return std::nullopt;
    last = s_.npcs->prisoners.back().Get();
  } else {
    for (const Ref<AiController>& r : s_.npcs->prisoners) {
      const AiController* ai = r.Get();
      if (ai == nullptr) continue;
      if (ai->state != AiController::State::FOLLOWING) return std::nullopt;
      last = ai;
    }
  }
  if (last == nullptr || !last->canGoToPrison) return std::nullopt;
  std::optional<Decision> best;
  float bestScore = INFINITY;
  for (CellInfo* cell : s_.cells) {
    if (cell->prisoner.size() > 1) continue;
    if (exactRoom > 0 && kPerCell - cell->prisoner.size() != exactRoom) continue;
    GameObject* door = cell->gameObject().GetChild(0);
    Collider* zone = door != nullptr ? door->GetComponent<Collider>() : nullptr;
    if (zone == nullptr || !door->CompareTag("PrisonDoor") || Blocked(door)) continue;
    const std::optional<glm::vec3> p = PointIn(*zone);
    if (!p) continue;
    // A lone inmate gets its companion first.
    const float score = Flat(*p, s_.at()) - (cell->prisoner.size() == 1 ? 1000.0f : 0.0f);
    if (score >= bestScore) continue;
    bestScore = score;
    best = To(Task::Lead, *door, *p, cell->gameObject().path());
  }
  return best;
}

std::optional<Decision> Decider::Dispatch() const {
  if (s_.npcs == nullptr || Waiting() == 0) return std::nullopt;
  if (!s_.coalAreas.empty() && s_.npcs->currentWorkingCoal < s_.npcs->workingLimitCoal)
    if (auto d = Nearest(Task::Dispatch, s_.coalAreas, "coal")) return d;
  if (!s_.gemAreas.empty() && s_.npcs->currentWorkingGreenGem < s_.npcs->workingLimitGreenGem)
    return Nearest(Task::Dispatch, s_.gemAreas, "gem");
  return std::nullopt;
}

std::optional<Decision> Decider::Grind(bool evenIfStonesLie) const {
  const size_t carried = StonesCarried();
  if (carried == 0) return std::nullopt;
  if (!evenIfStonesLie && carried < kLoad && !StonesLying().empty()) return std::nullopt;
  return Nearest(Task::Grind, s_.grinders, "stones");
}

std::optional<Decision> Decider::Collect() const {
  if (StonesCarried() > 0) return std::nullopt;  // the grinder's zone comes first
  std::vector<Collider*> full;
  for (Collider* pile : s_.piles) {
    const StoneGrinder* grinder = pile->GetComponentInParent<StoneGrinder>();
    if (grinder != nullptr && Live(grinder->cashObjects) > 0) full.push_back(pile);
  }
  return Nearest(Task::Collect, full, "cash");
}

std::optional<Decision> Decider::Buy() const {
  std::optional<Decision> best;
  int32_t cheapest = INT32_MAX;
  for (BuyTrigger* zone : s_.zones) {
    if (!zone->once || zone->price <= 0 || s_.cash() <= zone->price || zone->price >= cheapest)
      continue;
    Collider* c = zone->gameObject().GetComponent<Collider>();
    if (c == nullptr || !c->isActiveAndEnabled() || Blocked(&zone->gameObject())) continue;
    const std::optional<glm::vec3> p = PointIn(*c);
    if (!p) continue;
    cheapest = zone->price;
    const GameObject* holder = zone->gameObject().parent();
    best = To(Task::Buy, zone->gameObject(), *p,
              holder != nullptr ? holder->name() : zone->gameObject().name());
  }
  return best;
}

std::optional<Decision> Decider::Desk() const {
  if (s_.npcs == nullptr || s_.ui == nullptr || s_.desks.empty()) return std::nullopt;
  const NpcManager& n = *s_.npcs;
  const GameObject* panel = s_.ui->upgradePanel.Get();
  if (n.upgradeButtons.size() < 6 || n.buyPrice.size() < 3 || panel == nullptr) return std::nullopt;
  // The hires first: a bought post is paid for already.
  const std::array<int32_t, 3> hired{n.prisonAsstCount, n.fightAsstCount, n.stoneCollectAsstCount};
  const std::array<std::string_view, 3> hires{"hire prison assistant", "hire fight assistant",
                                              "hire stone carrier"};
  Ref<GameObject> button;
  std::string what;
  for (size_t i = 0; i < 3 && button.Get() == nullptr; ++i) {
    Button* b = n.upgradeButtons[3 + i].Get();
    if (b != nullptr && hired[i] == 0 && b->interactable && HireOffered(*b, *panel)) {
      button = &b->gameObject();
      what = hires[i];
    }
  }
  if (button.Get() == nullptr) {
    // Then the cheapest upgrade, unless a buy zone is cheaper still.
    int32_t pending = INT32_MAX;
    for (const BuyTrigger* zone : s_.zones)
      if (zone->once && zone->price > 0) pending = std::min(pending, zone->price);
    const std::array<int32_t, 3> counts{n.sleepTimeCount, n.workStaminaCount, n.playerSpeedCount};
    const std::array<std::string_view, 3> names{"upgrade sleep", "upgrade stamina",
                                                "upgrade speed"};
    int32_t cheapest = INT32_MAX;
    for (size_t i = 0; i < 3; ++i) {
      Button* b = n.upgradeButtons[i].Get();
      if (b == nullptr || !b->interactable || counts[i] >= NpcManager::kMaxLevel || counts[i] < 0)
        continue;
      const int32_t price = n.buyPrice[static_cast<size_t>(counts[i])];
      if (s_.cash() <= price || price >= cheapest) continue;
      if (price > pending) continue;
      cheapest = price;
      button = &b->gameObject();
      what = names[i];
    }
  }
  if (button.Get() == nullptr) return std::nullopt;
  std::optional<Decision> d = Nearest(Task::Desk, s_.desks, what);
  if (d) d->button = button;
  return d;
}

std::optional<Decision> Decider::OpenCell() const {
  if (FreeSlots() - static_cast<int>(Waiting()) <= 0) return std::nullopt;
  std::optional<Decision> best;
  float bestDistance = INFINITY;
  for (CellInfo* cell : s_.cells) {
    if (!ReadyAtDoor(*cell)) continue;
    if (Followers() > 0 && cell->prisoner.size() <= 1) continue;  // entering would jail them
    GameObject* door = cell->gameObject().GetChild(0);
    Collider* zone = door != nullptr ? door->GetComponent<Collider>() : nullptr;
    if (zone == nullptr || !door->CompareTag("PrisonDoor") || Blocked(door)) continue;
    const std::optional<glm::vec3> p = PointIn(*zone);
    if (!p || Flat(*p, s_.at()) >= bestDistance) continue;
    bestDistance = Flat(*p, s_.at());
    best = To(Task::OpenCell, *door, *p, cell->gameObject().path());
  }
  return best;
}

std::optional<Decision> Decider::Wake(bool secondOnly) const {
  // A woken worker joins the list the bus and the prison assistant count the new batch on, so
  // nobody is woken while a batch is ordered, on its way or waiting.
  if (s_.npcs == nullptr || BatchInHand() || s_.npcs->canSpawn || !s_.pc->canSpawn)
    return std::nullopt;
  const size_t followers = Followers();
  if (secondOnly) {
    // Only a companion for a lone follower: a full cell's worth goes in at once, so the workers'
    // sleeps and shifts stay spread out rather than all falling at the same time.
    if (followers % kPerCell == 0) return std::nullopt;
    for (const Ref<AiController>& r : s_.npcs->prisoners)
      if (const AiController* ai = r.Get(); ai != nullptr && !ai->gotHit) return std::nullopt;
  }
  // The ordered inmates need their beds too.
  const size_t ordered = static_cast<size_t>(std::max(0, s_.npcs->spawnQuantity));
  if (CellRoom() <= followers + ordered) return std::nullopt;
  std::optional<Decision> best;
  float bestDistance = INFINITY;
  for (AiController* ai : s_.inmates) {
    if (ai->state != AiController::State::Resting || ai->readyToWork || ai->gotHit || InCell(*ai) ||
        Blocked(&ai->gameObject()))
      continue;
    const std::optional<glm::vec3> p = PointAt(ai->gameObject());
    if (!p || Flat(*p, s_.at()) >= bestDistance) continue;
    bestDistance = Flat(*p, s_.at());
    best = To(Task::Wake, ai->gameObject(), *p, ai->gameObject().path());
  }
  // Carrying stones, the guard cannot wake anyone: unload first.
  if (best && StonesCarried() > 0) return Grind(true);
  return best;
}

// The stone carrier only walks its own line, so the guard picks up stone anyway.
std::optional<Decision> Decider::PickStone() const {
  std::optional<Decision> best;
  float bestDistance = INFINITY;
  for (GameObject* stone : StonesLying()) {
    if (Blocked(stone)) continue;
    const std::optional<glm::vec3> p = PointAt(*stone);
    if (!p || Flat(*p, s_.at()) >= bestDistance) continue;
    bestDistance = Flat(*p, s_.at());
    best = To(Task::PickStone, *stone, *p, "stone");
  }
  return best;
}

std::optional<Decision> Decider::AwaitFirstStone() const {
  if (s_.npcs == nullptr || s_.npcs->currentWorkingCoal <= 0 || s_.npcs->workQueueCoal.empty())
    return std::nullopt;
  Transform* spot = s_.npcs->workQueueCoal.front().Get();
  if (spot == nullptr || Blocked(&spot->gameObject())) return std::nullopt;
  const std::optional<glm::vec3> p = PointAt(spot->gameObject());
  if (!p) return std::nullopt;
  return To(Task::PickStone, spot->gameObject(), *p, "the first stone");
}

Decision Decider::Decide() {
  if (s_.guard == nullptr || s_.npcs == nullptr) return {};
  using Step = std::optional<Decision> (Decider::*)() const;
  for (Step step : {&Decider::Fight, &Decider::Gate})
    if (std::optional<Decision> d = (this->*step)()) return *d;
  // A load of stone on its way to the grinder is unloaded before more is picked up.
  if (current_ == Task::Grind || firstLoop_)
    if (auto d = Grind(true)) return *d;
  // The first stone of the game is carried to the grinder at once, and its cash collected, as the
  // tutorial asks.
  if (firstLoop_)
    for (Step step : {&Decider::Collect, &Decider::PickStone, &Decider::AwaitFirstStone})
      if (std::optional<Decision> d = (this->*step)()) return *d;
  if (auto d = Wake(true)) return *d;
  for (Step step : {&Decider::Lead, &Decider::Dispatch, &Decider::OpenCell})
    if (std::optional<Decision> d = (this->*step)()) return *d;
  // What the balance pays for is bought as soon as it can be: with workers mining there is always
  // more stone to carry, and a purchase waiting for a quiet moment would wait for ever.
  for (Step step : {&Decider::Collect, &Decider::Clothes, &Decider::Buy, &Decider::Desk})
    if (std::optional<Decision> d = (this->*step)()) return *d;
  // Stone lying about is cash waiting.
  if (auto d = Grind(false)) return *d;
  for (Step step : {&Decider::PickStone})
    if (std::optional<Decision> d = (this->*step)()) return *d;
  if (auto d = Wake(false)) return *d;
  if (auto d = Grind(true)) return *d;
  return {};
}

// What changes when the guard's visit to a zone has an effect; standing still with none of it
// changing means the zone must be entered again.
uint64_t Progress(const Scan& s) {
  // Unsigned, so the mixing wraps rather than overflows.
  uint64_t h = static_cast<uint32_t>(s.cash());
  const auto mix = [&h](uint64_t v) { h = h * 31 + v; };
  if (s.stack != nullptr) {
    mix(static_cast<uint64_t>(Live(s.stack->playerStack)));
    mix(static_cast<uint64_t>(s.stack->stoneStack.size()));
  }
  if (s.pc != nullptr) {
    mix(static_cast<uint64_t>(s.pc->playerState));
    mix(static_cast<uint64_t>(Live(s.pc->workingPrisoners)));
  }
  if (s.npcs != nullptr) mix(static_cast<uint64_t>(Live(s.npcs->prisoners)));
  for (const CellInfo* cell : s.cells) mix(static_cast<uint64_t>(cell->prisoner.size()));
  return h;
}

class Autopilot final : public Pilot {
 public:
  explicit Autopilot(const AutopilotOptions& o) : options_(o), report_(o.level) {}

  void Frame(World& world, LiveInput& input, double now) override;
  bool Finish(World& world, double now, std::ostream& err) override {
    report_.Observe(world, now, goal_.task == Task::None);
    if (options_.reportDir.empty()) return true;
    return report_.Write(options_.reportDir, err);
  }

 private:
  void Redecide(World& world, double now);
  void Steer(World& world, GameObject& guard, LiveInput& input, double now);
  void Bounce(World& world, const GameObject& guard);

  AutopilotOptions options_;
  BalanceReport report_;
  Decision goal_;
  std::unique_ptr<WalkDriver> walker_;
  std::vector<std::pair<Ref<GameObject>, double>> blocked_;
  double nextDecide_ = 0.0;
  bool arrived_ = false;
  double arrivedAt_ = 0.0;
  uint64_t progress_ = 0;
  double progressAt_ = 0.0;
  std::optional<glm::vec3> bounce_;  // walking out of the goal's zone, to enter it again
  double clickAt_ = 0.0;             // the next click may come then
};

void Autopilot::Frame(World& world, LiveInput& input, double now) {
  report_.Observe(world, now, goal_.task == Task::None);
  PlayerController* pc = PlayerController::instance;
  if (pc == nullptr) return;
  if (now + 1e-9 >= nextDecide_) {
    nextDecide_ = now + kDecideEvery;
    Redecide(world, now);
  }
  Steer(world, pc->gameObject(), input, now);
}

void Autopilot::Redecide(World& world, double now) {
  std::erase_if(blocked_,
                [&](const auto& b) { return b.second <= now || b.first.Get() == nullptr; });
  Decision next =
      Decider(world, &blocked_, goal_.task, report_.First("first grinder cash") < 0).Decide();
  const uint64_t progress = Progress(Scan(world));
  if (progress != progress_) {
    progress_ = progress;
    progressAt_ = now;
  }
  if (next.task == goal_.task && next.target.Get() == goal_.target.Get() &&
      next.task != Task::None) {
    goal_.point = next.point;
    goal_.button = next.button;
    goal_.what = next.what;
  } else {
    if (next.task != Task::None) report_.Task(now, TaskName(next.task), next.what);
    goal_ = std::move(next);
    walker_ = MakeNavWalkDriver();
    arrived_ = false;
    bounce_.reset();
    progressAt_ = now;
  }
  if (goal_.task == Task::None || !arrived_ || bounce_) return;
  // Standing in the zone with nothing happening: the entry was missed (the guard stood in it).
  // At the desk, the panel must be open.
  if (goal_.task == Task::Desk) {
    const UiManager* ui = UiManager::instance;
    const GameObject* panel = ui != nullptr ? ui->upgradePanel.Get() : nullptr;
    const bool open = panel != nullptr && panel->activeInHierarchy();
    if (!open && now - arrivedAt_ > kNoEffectAfter) {
      arrivedAt_ = now + 1.0;  // the next check after the walk out and back
      Bounce(world, PlayerController::instance->gameObject());
    }
    return;
  }
  if (now - std::max(progressAt_, arrivedAt_) > kNoEffectAfter)
    Bounce(world, PlayerController::instance->gameObject());
}

void Autopilot::Bounce(World& world, const GameObject& guard) {
  nav::NavWorld& mesh = world.System<NavSystem>().navWorld();
  const glm::vec3 at = guard.transform().position();
  // Out along a few directions; the first walkable point far enough away.
  for (const glm::vec2 dir :
       {glm::vec2(0, -1), glm::vec2(0, 1), glm::vec2(-1, 0), glm::vec2(1, 0)}) {
    const glm::vec3 want = at + glm::vec3(dir.x, 0.0f, dir.y) * kBounce;
    const std::optional<nav::SurfacePoint> p = mesh.FindNearest(want);
    if (p && Flat(p->position, want) < 0.5f) {
      bounce_ = p->position;
      walker_ = MakeNavWalkDriver();
      arrived_ = false;
      return;
    }
  }
}

void Autopilot::Steer(World& world, GameObject& guard, LiveInput& input, double now) {
  if (goal_.task == Task::None || walker_ == nullptr) {
    input.SetJoystick(0, 0);
    return;
  }
  std::string why;
  const glm::vec3 to = bounce_ ? *bounce_ : goal_.point;
  const WalkState state = walker_->Steer(world, guard, to, input, why);
  if (state == WalkState::Walking) return;
  input.SetJoystick(0, 0);
  if (state == WalkState::Failed) {
    Logf("autopilot: {} {}: {}", TaskName(goal_.task), goal_.what, why);
    blocked_.emplace_back(goal_.target, now + kBlockedFor);
    goal_ = {};
    bounce_.reset();
    return;
  }
  if (bounce_) {
    bounce_.reset();
    walker_ = MakeNavWalkDriver();
    progressAt_ = now;
    return;
  }
  if (!arrived_) {
    arrived_ = true;
    arrivedAt_ = now;
  }
  if (goal_.task != Task::Desk || now < clickAt_ || now - arrivedAt_ < kPanelOpen) return;
  const UiManager* ui = UiManager::instance;
  const GameObject* panel = ui != nullptr ? ui->upgradePanel.Get() : nullptr;
  GameObject* o = goal_.button.Get();
  Button* button = o != nullptr ? o->GetComponent<Button>() : nullptr;
  if (panel == nullptr || !panel->activeInHierarchy() || button == nullptr || !button->clickable())
    return;
  report_.Task(now, "click", goal_.what);
  button->Click();
  clickAt_ = now + 0.5;
  nextDecide_ = now;
}

}  // namespace

Decision DecideNext(World& world) {
  return Decider(world, nullptr).Decide();
}

std::unique_ptr<Pilot> MakeAutopilot(const AutopilotOptions& options) {
  return std::make_unique<Autopilot>(options);
}

}  // namespace cb::sim
