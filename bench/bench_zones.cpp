// The zones workload: 1,000 rigid bodies moving at 5 m/s in random directions on a 100 m square,
// bouncing at its edges, among 100 trigger boxes of 4 m; a component on each body counts its
// enters and exits. Frames at 60 fps after a 120-frame warm-up; the physics step (integration,
// broad phase, narrow phase, pair bookkeeping, event delivery) must allocate nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/bench_support.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace cb {
namespace {

constexpr int kBodies = 1000;
constexpr int kZones = 100;
constexpr float kHalfSquare = 50.0f;  // [m]
constexpr float kSpeed = 5.0f;        // [m/s]
constexpr float kZoneSize = 4.0f;     // [m]

// Counts zone events and keeps its body inside the square.
class ZoneCounter : public ComponentT<ZoneCounter> {
 public:
  static constexpr std::string_view kTypeName = "ZoneCounter";
  RigidBody* body = nullptr;
  int64_t enters = 0;
  int64_t exits = 0;

  void Start() override { body = GetComponent<RigidBody>(); }
  void FixedUpdate() override {
    const glm::vec3 p = transform().position();
    glm::vec3& v = body->velocity;
    if ((p.x < -kHalfSquare && v.x < 0.0f) || (p.x > kHalfSquare && v.x > 0.0f)) v.x = -v.x;
    if ((p.z < -kHalfSquare && v.z < 0.0f) || (p.z > kHalfSquare && v.z > 0.0f)) v.z = -v.z;
  }
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerExit(Collider&) override { ++exits; }
};

glm::vec3 RandomPoint(Random& random) {
  return {random.Range(-kHalfSquare, kHalfSquare), 0.0f, random.Range(-kHalfSquare, kHalfSquare)};
}

void BuildZonesWorld(World& world) {
  Random& random = world.random();
  for (int i = 0; i < kZones; ++i) {
    GameObject& zone = world.CreateObject("Zone");
    zone.transform().SetPosition(RandomPoint(random));
    auto& c = zone.AddComponent<Collider>();
    c.shape = ColliderShape::Box;
    c.size = glm::vec3(kZoneSize);
    c.isTrigger = true;
  }
  for (int i = 0; i < kBodies; ++i) {
    GameObject& o = world.CreateObject("Body");
    o.transform().SetPosition(RandomPoint(random));
    const float heading = random.Range(0.0f, 6.2831853f);
    o.AddComponent<RigidBody>().velocity =
        glm::vec3(std::sin(heading), 0.0f, std::cos(heading)) * kSpeed;
    auto& c = o.AddComponent<Collider>();
    c.shape = ColliderShape::Sphere;
    c.radius = 0.5f;
    o.AddComponent<ZoneCounter>();
  }
}

int64_t TotalEvents(const World& world) {
  int64_t total = 0;
  for (const Component* c : world.components())
    if (c->TypeName() == ZoneCounter::kTypeName) {
      const auto* counter = static_cast<const ZoneCounter*>(c);
      total += counter->enters + counter->exits;
    }
  return total;
}

void BM_Zones(benchmark::State& state) {
  World world(7);
  BuildZonesWorld(world);
  const bench::MeasuredFrames measured = bench::MeasureFrames(state, world);
  // Shows the workload is alive: bodies do walk in and out of zones.
  const double frames = static_cast<double>(bench::kWarmupFrames + measured.frames);
  state.counters["events_per_frame"] = static_cast<double>(TotalEvents(world)) / frames;
}
BENCHMARK(BM_Zones)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cb
