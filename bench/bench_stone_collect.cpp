// The stone-collect assistant in its fixture (tests/game/scenes/stone_collect.yaml), hired and
// waiting in the busiest way it can: its generator is moved into a "CheckStone" zone where it
// stands, with stones listed, so every physics step its stay rule scans the stones list and
// sends it again to where it already is, and every frame it sets "Blend". allocs_per_frame is 0
// after warm-up.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "game/assistants/stone_collect_asst.h"
#include "game/inmates/npc_manager.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"

namespace cb::bench {
namespace {

void BM_StoneAsstWaitingInACheckZone(benchmark::State& state) {
  GameBenchWorld fixture("stone_collect.yaml", "cellblock-bench-stone-collect.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world;
  GameObject& body = *world.Find("/StoneAsstGroup/StoneAsst");
  GameObject& zone = *world.Find("/Check2");
  auto& asst = *body.GetComponent<game::StoneCollectAsst>();
  asst.generator = &zone.transform();
  body.transform().SetPosition(zone.transform().position());
  world.Step(kFrameSeconds);
  game::NpcManager::instance->HireStoneCollectAsst();
  for (int i = 0; i < 60; ++i) world.Step(kFrameSeconds);
  const NavAgent* agent = asst.navAgent.Get();
  if (agent == nullptr || agent->hasPath() || game::NpcManager::instance->stones.size() != 3) {
    state.SkipWithError("the assistant did not settle in its zone with the stones listed");
    return;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_StoneAsstWaitingInACheckZone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
