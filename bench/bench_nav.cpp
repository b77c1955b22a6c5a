// Navigation workloads of engine_bench:
// - agents: 200 agents on a 100 m floor with 50 obstacles, each walking to a new random point
//   whenever it arrives; frames of 1/60 s after 120 warm-up frames, reporting us_per_frame,
//   allocs_per_frame (which must stay 0: the crowd's step and new destinations allocate nothing)
//   and arrivals_per_s of game time (agents do get somewhere);
// - mesh build: the 100 m x 100 m level with 200 obstacles, built from scratch each iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/nav/nav_world.h"
#include "tests/platform/nav/nav_levels.h"

namespace cb::bench {
// Calls of the global operator new so far; engine_bench counts them.
uint64_t AllocationCount();
}  // namespace cb::bench

namespace {

using cb::nav::AgentId;
using cb::nav::NavWorld;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

class AgentsWorkload {
 public:
  AgentsWorkload() : level_(cb::nav::test::ScatteredLevel(100, 50, 1)), rng_(2) {
    world_.Build(level_.Input());
    agents_.reserve(200);
    for (int i = 0; i < 200; ++i) agents_.push_back(world_.AddAgent(RandomPoint(), {}));
    for (const AgentId a : agents_) world_.SetDestination(a, RandomPoint());
  }

  void Frame() {
    world_.Update(kFrameSeconds);
    for (const AgentId a : agents_) {
      if (world_.HasPath(a)) continue;
      ++arrivals_;
      world_.SetDestination(a, RandomPoint());
    }
  }

  int64_t arrivals() const { return arrivals_; }

 private:
  glm::vec3 RandomPoint() { return {rng_.Uniform(-48, 48), 0.0f, rng_.Uniform(-48, 48)}; }

  cb::nav::test::Level level_;
  cb::nav::test::Rng rng_;
  NavWorld world_;
  std::vector<AgentId> agents_;
  int64_t arrivals_ = 0;
};

void BM_NavAgents(benchmark::State& state) {
  AgentsWorkload workload;
  for (int i = 0; i < kWarmUpFrames; ++i) workload.Frame();
  const uint64_t allocationsBefore = cb::bench::AllocationCount();
  const int64_t arrivalsBefore = workload.arrivals();
  const auto start = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    workload.Frame();
    ++frames;
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  // Read before the counters are set: filling them allocates.
  const auto allocations = static_cast<double>(cb::bench::AllocationCount() - allocationsBefore);
  const auto arrivals = static_cast<double>(workload.arrivals() - arrivalsBefore);
  const auto count = static_cast<double>(frames);
  state.counters["us_per_frame"] = elapsed.count() / count;
  state.counters["allocs_per_frame"] = allocations / count;
  state.counters["arrivals_per_s"] = arrivals / (count * kFrameSeconds);
}

BENCHMARK(BM_NavAgents)->Unit(benchmark::kMicrosecond);

void BM_NavMeshBuild(benchmark::State& state) {
  const cb::nav::test::Level level = cb::nav::test::ScatteredLevel(100, 200, 7);
  cb::nav::BuildReport report;
  for (auto _ : state) {
    cb::nav::NavMeshPtr mesh;
    report = cb::nav::BuildNavMesh(level.Input(), mesh);
    benchmark::DoNotOptimize(mesh.get());
  }
  if (!report) state.SkipWithError(report.message.c_str());
  state.counters["tiles"] = report.tiles;
  state.counters["polygons"] = report.polygons;
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace
