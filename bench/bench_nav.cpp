// Navigation workloads of engine_bench:
// - agents: 200 NavAgent components on a 100 m floor with 50 obstacles (scene objects with box
//   colliders), each walking to a new random point whenever it arrives; whole World frames at
//   60 fps after the 120-frame warm-up (bench_support.h), reporting us_per_frame, allocs_per_frame
//   (which must stay 0: syncing the agents, the crowd's step and new destinations allocate
//   nothing) and arrivals_per_s of game time (agents do get somewhere);
// - the same crowd on a bare NavWorld, without scene objects, for what the components cost, and
//   standing (never sent anywhere, or arrived) for what the avoidance of walking agents costs;
// - mesh build: the 100 m x 100 m level with 200 obstacles, built from scratch each iteration, its
//   tiles on one thread a core (up to 8) and on one thread; the wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "platform/nav/nav.h"
#include "tests/platform/nav/nav_levels.h"
#include "tests/platform/nav/nav_scene_level.h"

namespace cb {
namespace {

constexpr int kAgents = 200;
constexpr float kReach = 48.0f;  // random points lie within this of the centre [m]

// Sends its agent to a new random point whenever it has arrived (or never had a destination).
class Wanderer final : public ComponentT<Wanderer> {
 public:
  static constexpr std::string_view kTypeName = "Wanderer";
  NavAgent* agent = nullptr;
  int64_t* arrivals = nullptr;

  void Start() override { agent = GetComponent<NavAgent>(); }
  void Update() override {
    if (agent->hasPath()) return;
    Random& random = world().random();
    agent->SetDestination({random.Range(-kReach, kReach), 0.0f, random.Range(-kReach, kReach)});
    ++*arrivals;
  }
};

void BuildAgentsWorld(World& world, int64_t& arrivals) {
  nav::test::AddLevel(world, nav::test::ScatteredLevel(100, 50, 1));
  Random& random = world.random();
  for (int i = 0; i < kAgents; ++i) {
    const glm::vec3 at(random.Range(-kReach, kReach), 0.0f, random.Range(-kReach, kReach));
    NavAgent& agent = nav::test::AddAgent(world, at);
    agent.gameObject().AddComponent<Wanderer>().arrivals = &arrivals;
  }
}

void BM_NavAgentComponents(benchmark::State& state) {
  World world(1);
  int64_t arrivals = 0;
  BuildAgentsWorld(world, arrivals);
  // The first frame builds the mesh and hands out the first destinations: not arrivals.
  world.Step(bench::kFrameSeconds);
  const int64_t first = arrivals;
  const bench::MeasuredFrames m = bench::MeasureFrames(state, world);
  // Over the warm-up and the measured frames: enough game time for many walks to end.
  const double frames = static_cast<double>(m.frames + bench::kWarmupFrames);
  state.counters["arrivals_per_s"] =
      static_cast<double>(arrivals - first) / (frames * bench::kFrameSeconds);
  state.counters["agents_on_mesh"] =
      static_cast<double>(world.System<NavSystem>().navWorld().AgentCount());
}
BENCHMARK(BM_NavAgentComponents)->Unit(benchmark::kMicrosecond);

class BareCrowd {
 public:
  BareCrowd() : level_(nav::test::ScatteredLevel(100, 50, 1)), rng_(2) {
    world_.Build(level_.Input());
    agents_.reserve(kAgents);
    for (int i = 0; i < kAgents; ++i) agents_.push_back(world_.AddAgent(RandomPoint(), {}));
    for (const nav::AgentId a : agents_) world_.SetDestination(a, RandomPoint());
  }

  void Frame() {
    world_.Update(bench::kFrameSeconds);
    for (const nav::AgentId a : agents_) {
      if (world_.HasPath(a)) continue;
      ++arrivals_;
      world_.SetDestination(a, RandomPoint());
    }
  }
  int64_t arrivals() const { return arrivals_; }

 private:
  glm::vec3 RandomPoint() {
    return {rng_.Uniform(-kReach, kReach), 0.0f, rng_.Uniform(-kReach, kReach)};
  }

  nav::test::Level level_;
  nav::test::Rng rng_;
  nav::NavWorld world_;
  std::vector<nav::AgentId> agents_;
  int64_t arrivals_ = 0;
};

void BM_NavAgentsBareCrowd(benchmark::State& state) {
  BareCrowd crowd;
  for (int i = 0; i < bench::kWarmupFrames; ++i) crowd.Frame();
  const uint64_t allocationsBefore = bench::AllocationCount();
  const int64_t arrivalsBefore = crowd.arrivals();
  const auto start = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    crowd.Frame();
    ++frames;
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  // Read before the counters are set: filling them allocates.
  const auto allocations = static_cast<double>(bench::AllocationCount() - allocationsBefore);
  const auto arrivals = static_cast<double>(crowd.arrivals() - arrivalsBefore);
  const auto count = static_cast<double>(frames);
  state.counters["us_per_frame"] = elapsed.count() / count;
  state.counters["allocs_per_frame"] = allocations / count;
  state.counters["arrivals_per_s"] = arrivals / (count * bench::kFrameSeconds);
}
BENCHMARK(BM_NavAgentsBareCrowd)->Unit(benchmark::kMicrosecond);

// The same crowd standing: half of it never sent anywhere, half arrived where it was sent (a few
// metres off) during the warm-up. Standing agents sample no velocities to avoid one another, so a
// frame costs a fraction of the walking crowd's.
void BM_NavAgentsStanding(benchmark::State& state) {
  const nav::test::Level level = nav::test::ScatteredLevel(100, 50, 1);
  nav::NavWorld world;
  world.Build(level.Input());
  nav::test::Rng rng(2);
  const auto randomPoint = [&] {
    return glm::vec3(rng.Uniform(-kReach, kReach), 0.0f, rng.Uniform(-kReach, kReach));
  };
  std::vector<nav::AgentId> agents;
  for (int i = 0; i < kAgents; ++i) agents.push_back(world.AddAgent(randomPoint(), {}));
  for (int i = 0; i < kAgents; i += 2) {
    world.SetDestination(agents[i], world.Position(agents[i]) + glm::vec3(2.0f, 0.0f, 0.0f));
  }
  bench::MeasureFramesOf(state, [&] { world.Update(bench::kFrameSeconds); });
  int walking = 0;
  for (const nav::AgentId a : agents) walking += world.HasPath(a) ? 1 : 0;
  state.counters["walking"] = walking;
}
BENCHMARK(BM_NavAgentsStanding)->Unit(benchmark::kMicrosecond);

// The tiles are built on several threads: the wall time (Time) is what counts.
void MeshBuild(benchmark::State& state, int threads) {
  const nav::test::Level level = nav::test::ScatteredLevel(100, 200, 7);
  nav::BuildInput input = level.Input();
  input.threads = threads;
  nav::BuildReport report;
  for (auto _ : state) {
    nav::NavMeshPtr mesh;
    report = nav::BuildNavMesh(input, mesh);
    benchmark::DoNotOptimize(mesh.get());
  }
  if (!report) state.SkipWithError(report.message.c_str());
  state.counters["tiles"] = report.tiles;
  state.counters["polygons"] = report.polygons;
}

void BM_NavMeshBuild(benchmark::State& state) {
  MeshBuild(state, 0);
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_NavMeshBuildOneThread(benchmark::State& state) {
  MeshBuild(state, 1);
}
BENCHMARK(BM_NavMeshBuildOneThread)->Unit(benchmark::kMillisecond);

// A wall appears and goes again, as a purchase shows one: the rebuild builds only the tiles it
// touches and takes the rest from the cache. Each iteration is one rebuild.
void BM_NavMeshRebuildOneWallChanged(benchmark::State& state) {
  const nav::test::Level base = nav::test::ScatteredLevel(100, 200, 7);
  nav::test::Level wall = base;
  wall.obstacles.push_back(nav::test::Block({10.0f, 0.0f, 10.0f}, 6.0f, 0.3f, 2.0f));
  nav::TileCache cache;
  nav::NavMeshPtr mesh;
  nav::BuildReport report = nav::BuildNavMesh(base.Input(), mesh, &cache);
  bool shown = false;
  for (auto _ : state) {
    shown = !shown;
    report = nav::BuildNavMesh((shown ? wall : base).Input(), mesh, &cache);
    benchmark::DoNotOptimize(mesh.get());
  }
  if (!report) state.SkipWithError(report.message.c_str());
  state.counters["built"] = report.builtTiles;
  state.counters["tiles"] = report.tiles;
}
BENCHMARK(BM_NavMeshRebuildOneWallChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cb
