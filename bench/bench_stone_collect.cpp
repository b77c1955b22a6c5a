// The stone-collect assistant in its fixture (tests/game/scenes/stone_collect.yaml), hired with
// stones listed that lie off its route: it walks out to its generator, finds nothing to carry and
// walks home, where its home zone's stay rule (scanning the stones list every physics step) sends
// it out again — the busiest it gets without a stone to deliver. allocs_per_frame is 0 after
// warm-up.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "game/assistants/stone_collect_asst.h"
#include "game/inmates/npc_manager.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"

namespace cb::bench {
namespace {

void BM_StoneAsstPatrollingForStoneOffItsRoute(benchmark::State& state) {
  GameBenchWorld fixture("stone_collect.yaml", "cellblock-bench-stone-collect.db");
  if (!fixture.Loaded(state)) return;
  World& world = fixture.world();
  world.Find("/Work")->transform().SetPosition({8, 0, 12});
  world.Step(kFrameSeconds);
  game::NpcManager::instance->HireStoneCollectAsst();
  for (int i = 0; i < 60 * 20; ++i) world.Step(kFrameSeconds);  // a few rounds out and back
  const auto& asst =
      *world.Find("/StoneAsstGroup/StoneAsst")->GetComponent<game::StoneCollectAsst>();
  const NavAgent* agent = asst.navAgent.Get();
  if (agent == nullptr || !agent->hasPath() || game::NpcManager::instance->stones.size() != 3) {
    state.SkipWithError("the assistant is not walking its round with the stones listed");
    return;
  }
  MeasureFrames(state, world);
}
BENCHMARK(BM_StoneAsstPatrollingForStoneOffItsRoute)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
