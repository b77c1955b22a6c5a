// The default level (scenes/prison.yaml) scaled up: at scale k it holds k times its two cells,
// its yard (the three yard inmates with the gym, the lunch table and the fight ring they use), its
// three assistants (hired the way the upgrade desk hires them) and its coal mine with two workers
// (one per face, walking to and fro between the face and its rest spot). A bigger prison has more
// ground, not more people on the same spot: each copy goes into a district of its own, a floor's
// size apart from the level and from each other, on one floor grown to hold them all. (The
// assistants still share the homes and jobs of the level's own, so their copies meet there.) The
// frame is measured after five minutes of game time: the yard's first two rounds of fights (at
// 120 s and 240 s) are behind, in which every yard inmate's punch effects wake (a particle system
// makes its buffer at its first showing) and the routine pool and the fighters' list grow to the
// fights' peak, once. us_per_frame at 16 should stay within ten times that at 1.
// allocs_per_frame is 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>

#include <glm/glm.hpp>

#include "bench/agent_pacer.h"
#include "bench/bench_support.h"
#include "bench/game_bench_world.h"
#include "bench/quiet_log.h"
#include "game/inmates/npc_manager.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace cb::bench {
namespace {

// Copied as a whole into every district: the yard's inmates take their copy of the gym, the table
// and the ring with them (a copy's references into its original point at the copy's own parts).
constexpr std::string_view kCopied[] = {
    "/CellBlockA/Cells/Cell1",
    "/CellBlockA/Cells/Cell2",
    "/Yard",
    "/CoalMine",
    "/PrisonAsstGroup/PrisonAsst",
    "/FightAsstGroup/FightAsst",
    "/StoneAsstGroup/StoneAsst",
};

// Districts lie in rows of four east of the level and then north of it, each a floor's size plus
// a lane away from the last.
constexpr int kDistrictsPerRow = 4;
constexpr float kDistrictPitchX = 72.0f;  // the floor is 64 m wide (x)
constexpr float kDistrictPitchZ = 96.0f;  // and 88 m deep (z)

// Where district `n` (1, 2, ...) lies relative to the level.
glm::vec3 DistrictOffset(int n) {
  return {kDistrictPitchX * static_cast<float>(1 + (n - 1) % kDistrictsPerRow), 0.0f,
          kDistrictPitchZ * static_cast<float>((n - 1) / kDistrictsPerRow)};
}

// Grows the level's floor (its collider, which the walkable mesh is built from) so that it also
// covers districts 1 to `districts`.
bool GrowFloor(World& world, int districts) {
  GameObject* floor = world.Find("/Floor");
  Collider* box = floor != nullptr ? floor->GetComponent<Collider>() : nullptr;
  if (box == nullptr) return false;
  const int columns = std::min(districts, kDistrictsPerRow);
  const int rows = (districts + kDistrictsPerRow - 1) / kDistrictsPerRow;
  const glm::vec3 grow(kDistrictPitchX * static_cast<float>(columns), 0.0f,
                       kDistrictPitchZ * static_cast<float>(std::max(rows - 1, 0)));
  box->center += 0.5f * grow;
  box->size += grow;
  return true;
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
  if (scale > 1 && !GrowFloor(world, scale - 1)) {
    state.SkipWithError("the level has no floor to grow");
    return;
  }
  for (std::string_view path : kCopied) {
    GameObject* original = world.Find(path);
    if (original == nullptr) {
      state.SkipWithError("the level has no object to copy");
      return;
    }
    GameObject* parent = original->parent();
    const glm::vec3 at = original->transform().position();
    const glm::quat turn = original->transform().rotation();
    for (int n = 1; n < scale; ++n)
      world.Instantiate(*original, at + DistrictOffset(n), turn, parent);
  }
  // Workers: one per coal face and district, walking between the face's work zone and its rest
  // spot.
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
      const glm::vec3 offset = n == 0 ? glm::vec3(0.0f) : DistrictOffset(n);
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
