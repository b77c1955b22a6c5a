// The default level (scenes/prison.yaml) scaled up: at scale k it holds k times its two cells,
// its three yard inmates, its three assistants (hired the way the upgrade desk hires them) and
// its two coal workers (one per face, walking to and fro between the face and its rest spot). The
// copies stand a little apart from their originals, so the yard and the mine get crowded as k
// grows. The frame is measured after five minutes of game time: the copies have long settled into
// their rounds, and the yard's first two rounds of fights (at 120 s and 240 s, in which lists and
// the routine pool grow to the fights' peak) are behind. us_per_frame at 16 should stay within ten
// times that at 1. allocs_per_frame is 0.
#include <benchmark/benchmark.h>

#include <string_view>

#include <glm/glm.hpp>

#include "bench/agent_pacer.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "bench/quiet_log.h"
#include "game/inmates/npc_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace cb::bench {
namespace {

constexpr std::string_view kCopied[] = {
    "/CellBlockA/Cells/Cell1",   "/CellBlockA/Cells/Cell2",   "/Yard/GymGuy",
    "/Yard/LunchGuy1",           "/Yard/LunchGuy2",           "/PrisonAsstGroup/PrisonAsst",
    "/FightAsstGroup/FightAsst", "/StoneAsstGroup/StoneAsst",
};

// Where copy `n` (1, 2, ...) of an object stands relative to its original: on a ring of
// half-metre steps, so no two copies start in one place.
glm::vec3 CopyOffset(int n) {
  const int ring = 1 + (n - 1) / 8;
  const int side = (n - 1) % 8;
  constexpr int kDx[] = {1, 1, 0, -1, -1, -1, 0, 1};
  constexpr int kDz[] = {0, 1, 1, 1, 0, -1, -1, -1};
  return 0.5f * static_cast<float>(ring) * glm::vec3(kDx[side], 0.0f, kDz[side]);
}

void BM_ScaledLevelFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  GameBenchWorld fixture("../../../scenes/prison.yaml", "cellblock-bench-scaled-level.db");
  if (!fixture.Loaded(state)) return;
  QuietLog quiet;
  // The first cells are for sale in the level: bought here, so they and their copies play.
  fixture.store().SetInt("CellBlockA", 1);
  if (!fixture.Restart(state)) return;
  World& world = fixture.world();
  world.Step(kFrameSeconds);
  game::NpcManager& npcs = *game::NpcManager::instance;
  npcs.HirePrisonerAsst();
  npcs.HireFightAsst();
  npcs.HireStoneCollectAsst();
  world.Step(kFrameSeconds);
  for (std::string_view path : kCopied) {
    GameObject* original = world.Find(path);
    if (original == nullptr) {
      state.SkipWithError("the level has no object to copy");
      return;
    }
    GameObject* parent = original->parent();
    const glm::vec3 at = original->transform().position();
    const glm::quat turn = original->transform().rotation();
    for (int n = 1; n < scale; ++n) world.Instantiate(*original, at + CopyOffset(n), turn, parent);
  }
  // Workers: one per coal face and copy, walking between the face's work zone and its rest spot.
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  for (int face = 0; face < 2; ++face) {
    const GameObject* spot =
        world.Find(face == 0 ? "/CoalMine/Face0/Spot" : "/CoalMine/Face1/Spot");
    const GameObject* rest = world.Find(face == 0 ? "/CoalMine/Rest0" : "/CoalMine/Rest1");
    if (spot == nullptr || rest == nullptr) {
      state.SkipWithError("the level has no coal faces to work");
      return;
    }
    for (int n = 0; n < scale; ++n) {
      const glm::vec3 offset = n == 0 ? glm::vec3(0.0f) : CopyOffset(n);
      const glm::vec3 from = rest->transform().position() + offset;
      GameObject& worker = world.Instantiate(*npcs.prisonerTemplate, from, upright);
      worker.AddComponent<AgentPacer>().ends = {spot->transform().position() + offset, from};
    }
  }
  for (int i = 0; i < 60 * 300; ++i) world.Step(kFrameSeconds);
  MeasureFrames(state, world);
}
BENCHMARK(BM_ScaledLevelFrame)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb::bench
