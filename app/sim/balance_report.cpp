/*
 * Turns a running game into a timed log by polling its state. Observe is the entry point: cash,
 * grinder piles and idleness are compared with the previous call each time, while the wider look
 * at shops, inmates and the bus is taken about once a game second. Findings go through Note, which
 * drops repeats, or Stall, which keeps them; Summary and Write then read the collected lists.
 * Times passed in must not go backwards, because First and longestNewsGap rely on events_ being in
 * time order.
 */
#include "app/sim/balance_report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <fmt/format.h>

#include "game/economy/buy_trigger.h"
#include "game/economy/stone_grinder.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/player/player_controller.h"
#include "game/state/ui_manager.h"
#include "game/state/unlock_manager.h"
#include "game/state/unlockable.h"
#include "game/tutorial/objective_manager.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/store/settings_store.h"

namespace cb::sim {

using game::AiController;
using game::NpcManager;

namespace {

constexpr double kSampleEvery = 1.0;  // [s]

// Compares type names, so a subclass that reports its own name gives null. The pointer passed in
// must not be null.
template <class T>
T* As(Component* c) {
  return c->TypeName() == T::kTypeName ? static_cast<T*>(c) : nullptr;
}

// True when one of the three assistants sits directly under this object. Watch leaves such groups
// out of the "bought" milestones, as hires are read from the counts instead.
bool IsAssistantGroup(const GameObject& group, const NpcManager& n) {
  for (const Ref<GameObject>* a : {&n.prisonAsst, &n.fightAsst, &n.stoneCollectAsst})
    if (const GameObject* o = a->Get(); o != nullptr && o->parent() == &group) return true;
  return false;
}

}  // namespace

// Asking also records: the first call with a key returns false and later ones return true.
bool BalanceReport::Seen(std::string_view key) {
  if (std::ranges::find(seen_, key) != seen_.end()) return true;
  seen_.emplace_back(key);
  return false;
}

void BalanceReport::Note(double now, std::string kind, std::string what) {
  if (Seen(kind + ":" + what)) return;
  Logf("report: {} {}", kind, what);
  events_.push_back({now, std::move(kind), std::move(what)});
}

// Repeats are kept. The callers hold a flag per spell, so one long stall gives one entry and a
// later one gives another.
void BalanceReport::Stall(double now, std::string what) {
  Logf("report: stall: {}", what);
  stalls_.push_back({now, "stall", std::move(what)});
}

void BalanceReport::Task(double now, std::string_view task, std::string_view what) {
  moves_.emplace_back(now, fmt::format("{} {}", task, what));
}

void BalanceReport::Observe(World& world, double now, bool idle) {
  end_ = now;
  // A negative idleSince_ means the autopilot is busy. The record grows during the stretch, so
  // idleness that lasts to the end of the run counts too: idle from 10 s to 14 s gives 4 s from
  // 10, and a later stretch of equal length does not replace it.
  if (idle) {
    if (idleSince_ < 0) idleSince_ = now;
    if (now - idleSince_ > longestIdle_) {
      longestIdle_ = now - idleSince_;
      longestIdleAt_ = idleSince_;
    }
  } else {
    idleSince_ = -1.0;
  }
  const game::UiManager* ui = game::UiManager::instance;
  if (ui == nullptr) return;
  const int32_t cash = ui->cashAmount;
  // The first balance seen is the baseline, so cash loaded from a save is not counted as income.
  if (!started_) {
    started_ = true;
    lastCash_ = cash;
  }
  if (cash > lastCash_) {
    const auto minute = static_cast<size_t>(now / 60.0);
    // Minutes without income are filled with 0: a rise at 125 s goes to index 2, and indices 0 and
    // 1 exist even if nothing was earned then.
    if (incomePerMinute_.size() <= minute) incomePerMinute_.resize(minute + 1, 0);
    incomePerMinute_[minute] += cash - lastCash_;
    lastIncome_ = now;
    incomeStallReported_ = false;
    Note(now, "milestone", "first cash");
  }
  lastCash_ = cash;
  // A pile that shrank since the last call is taken as collected. Empty references are not
  // counted, so a destroyed note lowers the count even while its slot remains.
  for (auto& [grinder, notes] : grinders_) {
    const game::StoneGrinder* g = grinder.Get();
    const auto now_notes =
        g == nullptr
            ? 0
            : static_cast<int32_t>(std::ranges::count_if(
                  g->cashObjects, [](const Ref<GameObject>& r) { return r.Get() != nullptr; }));
    if (now_notes < notes) Note(now, "milestone", "first grinder cash");
    notes = now_notes;
  }
  // The tolerance absorbs rounding in the clock, which could otherwise put a sample one frame
  // late.
  if (now + 1e-9 < nextSample_) return;
  nextSample_ = now + kSampleEvery;
  cash_.emplace_back(now, cash);
  Watch(world, now);
  WatchInmates(world, now);
  WatchBus(now);
  // lastIncome_ starts at 0, so a game that never pays is caught as well. The limit is strict:
  // with the last rise at 40 s and samples on whole seconds, the stall is recorded at 221 s, and
  // not again until income has cleared the flag.
  if (!incomeStallReported_ && now - lastIncome_ > kNoIncomeStall) {
    incomeStallReported_ = true;
    Stall(now, fmt::format("no income since {:.0f} s", lastIncome_));
  }
}

// Reads the present state afresh on each sample and reports whatever holds, leaving it to Note to
// keep the first time. A purchase already in the save therefore shows up at the first sample.
void BalanceReport::Watch(World& world, double now) {
  const SettingsStore* store = world.Find<SettingsStore>();
  const NpcManager* npcs = NpcManager::instance;
  const game::UiManager* ui = game::UiManager::instance;
  if (store == nullptr || npcs == nullptr || ui == nullptr) return;
  const int32_t cash = ui->cashAmount;
  bool zonesLeft = false;
  size_t grinder = 0;  // grinders are listed in the order the world holds them
  for (Component* c : world.components()) {
    if (auto* group = As<game::Unlockable>(c)) {
      const GameObject& o = group->gameObject();
      if (o.layer() != game::Unlockable::kBuyZoneLayer && !IsAssistantGroup(o, *npcs) &&
          store->GetInt(o.name(), 0) == 1)
        Note(now, "milestone", "bought " + o.name());
    } else if (auto* zone = As<game::BuyTrigger>(c)) {
      // A paid-off shop keeps its zone, at a price of 0.
      if (!zone->gameObject().activeInHierarchy() || !zone->once || zone->price <= 0) continue;
      zonesLeft = true;
      const GameObject* holder = zone->gameObject().parent();
      // The balance must exceed the price: at a price of 50, a balance of 50 does not count and 51
      // does. The news is keyed by the parent's name.
      if (cash > zone->price && holder != nullptr) Note(now, "affordable", holder->name());
    } else if (auto* g = As<game::StoneGrinder>(c)) {
      // Grinders are matched by position, so an entry keeps its pile count while its reference is
      // refreshed. The index cannot pass the end, because an entry with 0 notes is added whenever
      // it reaches it.
      if (grinder == grinders_.size()) grinders_.emplace_back(g, 0);
      grinders_[grinder++].first = g;
    }
  }
  struct Upgrade {
    std::string_view name;
    int32_t count;
  };
  const Upgrade upgrades[] = {{"sleep", npcs->sleepTimeCount},
                              {"stamina", npcs->workStaminaCount},
                              {"speed", npcs->playerSpeedCount}};
  bool upgradesLeft = false;
  for (const Upgrade& u : upgrades) {
    // Each level up to the current one is offered to Note, so two levels gained between samples
    // both get their entry.
    for (int32_t n = 1; n <= u.count; ++n)
      Note(now, "milestone", fmt::format("upgrade {} {}", u.name, n));
    if (u.count >= NpcManager::kMaxLevel) continue;
    upgradesLeft = true;
    // buyPrice[n] is the price of level n + 1: at count 1 the balance is compared with buyPrice[1]
    // and level 2 is announced. A negative count looks at the first price, and a table shorter
    // than the level cap yields no news for the levels beyond it.
    const size_t next = static_cast<size_t>(std::max(u.count, 0));
    if (next < npcs->buyPrice.size() && cash > npcs->buyPrice[next])
      Note(now, "affordable", fmt::format("upgrade {} {}", u.name, u.count + 1));
  }
  const std::pair<std::string_view, int32_t> hires[] = {
      {"prison assistant", npcs->prisonAsstCount},
      {"fight assistant", npcs->fightAsstCount},
      {"stone carrier", npcs->stoneCollectAsstCount}};
  bool hiresLeft = false;
  for (const auto& [name, count] : hires) {
    if (count == 1)
      Note(now, "milestone", fmt::format("hire {}", name));
    else
      hiresLeft = true;
  }
  if (const game::ObjectiveManager* tutorial = game::ObjectiveManager::instance) {
    // The text is the store's key and its position is the number reported. Summary looks these
    // entries up by the same "objective N" wording, so change both together.
    for (size_t i = 0; i < tutorial->objectiveTexts.size(); ++i)
      if (store->GetInt(tutorial->objectiveTexts[i], 0) == 1)
        Note(now, "milestone", fmt::format("objective {}", i));
    // Objective 9 stores nothing: it is the first fight's alert.
    const GameObject* alert = ui->redAlert.Get();
    if (alert != nullptr && alert->activeSelf()) Note(now, "milestone", "objective 9");
  }
  if (const game::UnlockManager* unlocks = game::UnlockManager::instance)
    if (const GameObject* level2 = unlocks->level2.Get();
        level2 != nullptr && store->GetInt(level2->name(), 0) == 1)
      Note(now, "milestone", "second level");
  if (!zonesLeft && !upgradesLeft && !hiresLeft) Note(now, "milestone", "everything bought");
}

void BalanceReport::WatchInmates(World& world, double now) {
  std::erase_if(inmates_, [](const Inmate& i) { return i.who.Get() == nullptr; });
  // Cell occupants are gathered in a pass of their own, as an inmate may come before its cell in
  // the component list.
  std::vector<const AiController*> inCells;
  for (Component* c : world.components())
    if (auto* cell = As<game::CellInfo>(c))
      for (const Ref<AiController>& r : cell->prisoner)
        if (const AiController* ai = r.Get()) inCells.push_back(ai);
  for (Component* c : world.components()) {
    auto* ai = As<AiController>(c);
    if (ai == nullptr || !ai->gameObject().activeInHierarchy()) continue;
    auto it = std::ranges::find_if(
        inmates_, [&](const Inmate& i) { return i.who.Get() == &ai->gameObject(); });
    if (it == inmates_.end()) {
      // State -1 matches none of the named states, so a new entry falls into the change branch
      // below and gets its true state there.
      inmates_.push_back({&ai->gameObject(), -1, false, now, false});
      it = inmates_.end() - 1;
    }
    const auto state = static_cast<int32_t>(ai->state);
    const bool inCell = std::ranges::find(inCells, ai) != inCells.end();
    // A change of state or of cell membership starts a new spell: the clock restarts and the
    // inmate can be reported again.
    if (state != it->state || inCell != it->inCell) {
      *it = {it->who, state, inCell, now, false};
      continue;
    }
    const bool sleeping = inCell || ai->state == AiController::State::Resting;
    if (sleeping || it->reported || now - it->since <= kSameStateStall) continue;
    it->reported = true;
    // Indexed by the numeric value of the state; the clamp below keeps an unexpected value inside
    // the table.
    static constexpr const char* kStates[] = {"IDLE", "FOLLOWING", "Resting", "Working"};
    const NpcManager* npcs = NpcManager::instance;
    const bool listed = npcs != nullptr && std::ranges::any_of(npcs->prisoners, [&](const auto& r) {
                          return r.Get() == ai;
                        });
    const game::PlayerController* guard = game::PlayerController::instance;
    const bool toWork =
        guard != nullptr &&
        std::ranges::any_of(guard->workingPrisoners, [&](const auto& r) { return r.Get() == ai; });
    const glm::vec3 at = ai->transform().position();
    const char* kind = ai->isCoalWorker ? "coal" : ai->isGreenGemWorker ? "gem" : "no";
    Stall(now, fmt::format("{} has been {} since {:.0f} s ({}, {}{}; at {:.1f}, {:.1f}; {} worker, "
                           "rest spot {})",
                           ai->gameObject().path(), kStates[std::clamp(state, 0, 3)], it->since,
                           ai->clothesChanged ? "dressed" : "not dressed",
                           listed   ? "in the guard's charge"
                           : toWork ? "taken out, waiting for a work spot"
                                    : "in nobody's charge",
                           ai->reached ? ", on its queue spot" : "", at.x, at.z, kind,
                           ai->assignedRestBlock));
  }
}

void BalanceReport::WatchBus(double now) {
  const NpcManager* npcs = NpcManager::instance;
  const GameObject* bus = npcs != nullptr ? npcs->bus.Get() : nullptr;
  const Transform* stop =
      npcs != nullptr && !npcs->dropPositions.empty() ? npcs->dropPositions[0].Get() : nullptr;
  // Waiting means within half a unit of the first drop position. Without a manager, bus or stop
  // this is false, which resets the timer just as a departure does.
  const bool waiting = bus != nullptr && stop != nullptr &&
                       glm::distance(bus->transform().position(), stop->position()) < 0.5f;
  if (!waiting) {
    busSince_ = -1.0;
    busReported_ = false;
    return;
  }
  if (busSince_ < 0) busSince_ = now;
  if (!busReported_ && now - busSince_ > kBusStall) {
    busReported_ = true;
    Stall(now, fmt::format("the bus has waited at its stop since {:.0f} s", busSince_));
  }
}

double BalanceReport::First(std::string_view what) const {
  // A trailing star makes this a prefix search: "bought *" looks for "bought ", and "*" alone
  // finds the first milestone whatever its text. "affordable" entries are passed over.
  const bool prefix = !what.empty() && what.back() == '*';
  const std::string_view stem = prefix ? what.substr(0, what.size() - 1) : what;
  for (const Milestone& m : events_)
    if (m.kind == "milestone" && (prefix ? m.what.starts_with(stem) : m.what == stem)) return m.t;
  return -1.0;
}

// Also counts the wait before the first entry and the one from the last entry to the end of the
// window. With news at 30 s and 200 s in a run of 1000 s, the window ends at 900 and the gaps are
// 30, 170 and 700, so the result is 700.
double BalanceReport::longestNewsGap() const {
  double last = 0.0;
  double gap = 0.0;
  const double end = std::min(end_, kNewsWindow);
  for (const Milestone& m : events_) {
    if (m.t > end) break;
    gap = std::max(gap, m.t - last);
    last = m.t;
  }
  return std::max(gap, end - last);
}

meta::Value BalanceReport::Summary() const {
  using meta::Value;
  // Negative times, which First returns when nothing matched, become null; others are rounded to
  // hundredths, so 12.3456 becomes 12.35.
  const auto time = [](double t) {
    return t < 0 ? Value() : Value::Float(std::round(t * 100) / 100);
  };
  Value v = Value::MakeMap();
  v.Set("level", Value::String(level_));
  v.Set("seconds", time(end_));
  v.Set("firstCash", time(First("first cash")));
  v.Set("firstGrinderCash", time(First("first grinder cash")));
  v.Set("firstPurchase", time(First("bought *")));
  size_t objectives = 0;
  double allObjectives = 0.0;
  for (int i = 0; i < game::ObjectiveManager::kObjectiveCount; ++i) {
    const double t = First(fmt::format("objective {}", i));
    if (t < 0) continue;
    ++objectives;
    allObjectives = std::max(allObjectives, t);
  }
  v.Set("objectivesAnnounced", Value::Int(static_cast<int64_t>(objectives)));
  v.Set("allObjectives",
        objectives == game::ObjectiveManager::kObjectiveCount ? time(allObjectives) : Value());
  v.Set("secondLevel", time(First("second level")));
  v.Set("everythingBought", time(First("everything bought")));
  v.Set("longestIdle", time(longestIdle_));
  v.Set("longestIdleFrom", time(longestIdleAt_));
  v.Set("longestNewsGapFirst15Min", time(longestNewsGap()));
  // This is the last sample taken, so a change in the run's final second may be absent.
  v.Set("finalCash", Value::Int(cash_.empty() ? 0 : cash_.back().second));
  Value income = Value::MakeList();
  for (int64_t i : incomePerMinute_) income.Push(Value::Int(i));
  v.Set("incomePerMinute", std::move(income));
  Value milestones = Value::MakeList();
  for (const Milestone& m : events_) {
    Value e = Value::MakeMap();
    e.Set("t", time(m.t));
    e.Set("kind", Value::String(m.kind));
    e.Set("what", Value::String(m.what));
    milestones.Push(std::move(e));
  }
  v.Set("milestones", std::move(milestones));
  Value stalls = Value::MakeList();
  for (const Milestone& m : stalls_) {
    Value e = Value::MakeMap();
    e.Set("t", time(m.t));
    e.Set("what", Value::String(m.what));
    stalls.Push(std::move(e));
  }
  v.Set("stalls", std::move(stalls));
  return v;
}

bool BalanceReport::Write(const std::string& dir, std::ostream& err) const {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    err << dir << ": cannot make the report directory: " << ec.message() << '\n';
    return false;
  }
  const auto open = [&](const char* name, std::ofstream& f) {
    f.open(std::filesystem::path(dir) / name);
    if (!f) err << dir << "/" << name << ": cannot write\n";
    return static_cast<bool>(f);
  };
  std::ofstream summary, cash, income, milestones, moves;
  // The five files are opened before anything is written, and the first failure ends the call.
  // Files opened before it have already been created or emptied.
  if (!open("summary.json", summary) || !open("cash.csv", cash) || !open("income.csv", income) ||
      !open("milestones.csv", milestones) || !open("moves.csv", moves))
    return false;
  summary << Summary().ToJson() << '\n';
  cash << "t,cash\n";
  for (const auto& [t, c] : cash_) cash << fmt::format("{:.0f},{}\n", t, c);
  income << "minute,income\n";
  for (size_t i = 0; i < incomePerMinute_.size(); ++i)
    income << i << ',' << incomePerMinute_[i] << '\n';
  milestones << "t,kind,what\n";
  for (const Milestone& m : events_)
    milestones << fmt::format("{:.2f},{},\"{}\"\n", m.t, m.kind, m.what);
  for (const Milestone& m : stalls_)
    milestones << fmt::format("{:.2f},stall,\"{}\"\n", m.t, m.what);
  moves << "t,move\n";
  for (const auto& [t, what] : moves_) moves << fmt::format("{:.2f},\"{}\"\n", t, what);
  return static_cast<bool>(summary && cash && income && milestones && moves);
}

}  // namespace cb::sim
