// The prison and fight assistants' steady frames, hired the way the upgrade panel hires them.
//
// Prison assistant (tests/game/scenes/prison_assistant.yaml): a bus brings four inmates, one of
// which never reaches its queue spot, so at home the arrival check counts the waiting list every
// frame and never sends the assistant off; and, with every cell full, a dressed batch that
// follows the assistant while it walks to and fro, its cell choice retried every second.
//
// Fight assistant (tests/game/scenes/fight_assistant.yaml): the fixture's four inmates fight in
// turn, the next a second after the last was broken up (three where they stand, the loner in the
// fight area by its own clock), so the 2 s watch keeps finding a fight, sends the assistant
// across the yard to it and the assistant breaks it up on touch; fights_per_minute shows the loop
// kept going.
//
// The game's log lines ("Checking" on every pass of the watch that sees a fight) are dropped
// rather than printed. allocs_per_frame is 0 after warm-up in every workload.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "bench/agent_pacer.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "bench/quiet_log.h"
#include "game/assistants/prison_assistant.h"
#include "game/inmates/ai_controller.h"
#include "game/inmates/cell_info.h"
#include "game/inmates/npc_manager.h"
#include "game/inmates/npc_prisoner.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"

namespace cb::bench {
namespace {

void StepFor(World& world, float seconds) {
  for (float t = 0.0f; t < seconds; t += kFrameSeconds) world.Step(kFrameSeconds);
}

template <class F>
bool StepUntil(World& world, F done, float seconds) {
  for (float t = 0.0f; !done(); t += kFrameSeconds) {
    if (t >= seconds) return false;
    world.Step(kFrameSeconds);
  }
  return true;
}

// --- the prison assistant ---

constexpr std::string_view kPrisonAsst = "/PrisonAsstGroup/PrisonAsst";

// The prison fixture with the assistant hired and a bus of `count` inmates called: the guard
// walks through the gate and back to its corner. False (the benchmark skipped) if the batch does
// not come.
bool HirePrisonAsstAndCallBus(benchmark::State& state, GameBenchWorld& fixture, int count) {
  World& world = fixture.world();
  game::NpcManager& npcs = *game::NpcManager::instance;
  world.Step(kFrameSeconds);
  npcs.HirePrisonerAsst();
  world.Step(kFrameSeconds);
  npcs.spawnQuantity = count;
  npcs.canSpawn = true;
  GameObject& guard = *world.Find("/Guard");
  guard.transform().SetPosition(world.Find("/Gate")->transform().position());
  world.Step(kFrameSeconds);
  world.Step(kFrameSeconds);
  guard.transform().SetPosition({30.0f, 0.0f, 30.0f});
  if (!StepUntil(
          world, [&] { return npcs.prisoners.size() == static_cast<size_t>(count); }, 10.0f)) {
    state.SkipWithError("the bus did not bring the batch");
    return false;
  }
  return true;
}

void BM_PrisonAsstWaitingAtHome(benchmark::State& state) {
  GameBenchWorld fixture("prison_assistant.yaml", "cellblock-bench-prison-asst-home.db");
  if (!fixture.Loaded(state)) return;
  QuietLog quiet;
  if (!HirePrisonAsstAndCallBus(state, fixture, 4)) return;
  World& world = fixture.world();
  game::NpcManager& npcs = *game::NpcManager::instance;
  npcs.prisoners.back()->assignedQueue = 99;  // its spot never says it has arrived
  StepFor(world, 20.0f);                      // the other three queue up
  const auto& asst = *world.Find(kPrisonAsst)->GetComponent<game::PrisonAssistant>();
  if (!asst.newlyArrived || asst.reachedPrisoners != 3 ||
      asst.state != game::PrisonAssistant::State::IDLE) {
    state.SkipWithError("the assistant is not waiting at home for the fourth inmate");
    return;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_PrisonAsstWaitingAtHome)->Unit(benchmark::kMicrosecond);

void BM_PrisonAsstLeadingABatch(benchmark::State& state) {
  GameBenchWorld fixture("prison_assistant.yaml", "cellblock-bench-prison-asst-lead.db");
  if (!fixture.Loaded(state)) return;
  QuietLog quiet;
  World& world = fixture.world();
  // Every cell full: the batch stays with the assistant and the choice is retried every second.
  for (const char* cell : {"/Cells/Cell0", "/Cells/Cell1", "/Cells/Cell2"})
    world.Find(cell)->GetComponent<game::CellInfo>()->isFull = true;
  if (!HirePrisonAsstAndCallBus(state, fixture, 4)) return;
  GameObject& body = *world.Find(kPrisonAsst);
  const auto& asst = *body.GetComponent<game::PrisonAssistant>();
  if (!StepUntil(
          world, [&] { return asst.state == game::PrisonAssistant::State::LEADING; }, 60.0f)) {
    state.SkipWithError("the batch was not dressed");
    return;
  }
  auto& pacer = body.AddComponent<AgentPacer>();
  pacer.ends = {glm::vec3(-6.0f, 0.0f, 2.0f), glm::vec3(4.0f, 0.0f, 2.0f)};
  // Two rounds: the followers catch up and every one-off growth is behind.
  StepFor(world, 15.0f);
  const std::vector<Ref<game::AiController>>& batch = game::NpcManager::instance->prisoners;
  const glm::vec3 at = body.transform().position();
  const bool following = std::ranges::all_of(batch, [&](const Ref<game::AiController>& ai) {
    return glm::length(ai->transform().position() - at) < 4.0f;
  });
  if (batch.size() != 4 || !asst.canLead || pacer.turns < 4 || !following) {
    state.SkipWithError("the batch is not following the assistant to and fro");
    return;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_PrisonAsstLeadingABatch)->Unit(benchmark::kMicrosecond);

// --- the fight assistant ---

// Keeps one fight going in the yard: `pause` seconds after a fight was broken up, the next inmate
// in turn fights. An inmate with a fight area walks there by its own clock (its timer run out);
// the others fight where they stand, started as a yard inmate's own fight starts them, their
// clocks held off (they have nowhere to walk to). Taking turns matters: the assistant is always
// sent to the fight that began last, so with fights overlapping the older ones would wait for
// ever.
class FightDirector : public ComponentT<FightDirector> {
 public:
  static constexpr std::string_view kTypeName = "FightDirector";
  std::array<Ref<game::NpcPrisoner>, 4> inmates;
  std::array<int, 4> fights{};  // begun, per inmate
  std::array<bool, 4> wasFighting{};
  float pause = 1.0f;  // [s]
  size_t next = 0;
  float calmSince = -1.0f;  // game time no fight was on [s]; -1 while one is

  int total() const {
    int n = 0;
    for (const int f : fights) n += f;
    return n;
  }

  void Update() override {
    bool fighting = false;
    for (size_t i = 0; i < inmates.size(); ++i) {
      game::NpcPrisoner& inmate = *inmates[i];
      fighting = fighting || inmate.canBeHit || inmate.canFight;
      if (inmate.canBeHit && !wasFighting[i]) ++fights[i];
      wasFighting[i] = inmate.canBeHit;
      if (!inmate.fightArea)
        inmate.checkTimer = false;
      else if (inmate.checkTimer)
        inmate.timer = game::NpcPrisoner::kFightInterval;
    }
    if (fighting) {
      calmSince = -1.0f;
      return;
    }
    const auto now = static_cast<float>(world().timeExact());
    if (calmSince < 0.0f) calmSince = now;
    if (now - calmSince < pause) return;
    calmSince = -1.0f;
    game::NpcPrisoner& inmate = *inmates[next];
    next = (next + 1) % inmates.size();
    if (inmate.fightArea) {
      inmate.timer = 0.0f;  // its clock sends it this frame
      return;
    }
    inmate.canBeHit = true;
    inmate.GetComponent<Animator>()->SetBool("Fight", true);
    game::NpcManager::instance->fightingPrisoners.emplace_back(&inmate.gameObject());
  }
};

void BM_FightAsstWatchingFights(benchmark::State& state) {
  GameBenchWorld fixture("fight_assistant.yaml", "cellblock-bench-fight-asst.db");
  if (!fixture.Loaded(state)) return;
  QuietLog quiet;
  World& world = fixture.world();
  world.Step(kFrameSeconds);
  game::NpcManager::instance->HireFightAsst();
  auto& director = world.CreateObject("Director").AddComponent<FightDirector>();
  const std::array<const char*, 4> fighters = {"/Near", "/Aside", "/Loner", "/Far"};
  for (size_t i = 0; i < fighters.size(); ++i)
    director.inmates[i] = world.Find(fighters[i])->GetComponent<game::NpcPrisoner>();
  // Long enough for the assistant to have broken up each one's fight, the loner's included,
  // several times.
  StepFor(world, 120.0f);
  if (std::ranges::any_of(director.fights, [](int f) { return f < 3; })) {
    state.SkipWithError("the assistant did not keep breaking the fights up");
    return;
  }
  const int before = director.total();
  const MeasuredFrames m = MeasureFrames(state, world);
  // Shows the loop kept going (MeasureFrames' own warm-up counted in, as it comes after
  // `before`).
  const double minutes =
      static_cast<double>(m.frames + kWarmupFrames) * static_cast<double>(kFrameSeconds) / 60.0;
  state.counters["fights_per_minute"] = (director.total() - before) / minutes;
}
BENCHMARK(BM_FightAsstWatchingFights)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
