// Agents of the crowd, stepped on game time at 60 frames a second: they walk around walls, stop at
// their stopping distance, snap destinations onto the mesh, carry on after being moved, stop and
// resume, turn at their angular speed, and spread out when many follow one target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/nav/nav_world.h"
#include "tests/platform/nav/nav_levels.h"

namespace cb::nav {
namespace {

using test::Block;
using test::Floor;
using test::Level;

constexpr float kDt = 1.0f / 60.0f;

float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// A 20 m floor split by a wall along z = 0 from x = -13 to x = 7: the way from one side to the
// other is the gap between x = 7 and the floor's edge at x = 10.
class NavAgents : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {wall}}.Input())); }

  // Steps until `done` holds or `seconds` of game time pass; `each` sees every frame. Returns the
  // game time taken, or -1 when `done` never held.
  float Run(
      float seconds, const std::function<bool()>& done, const std::function<void()>& each = [] {}) {
    const long frames = std::lround(seconds / kDt);
    for (long frame = 1; frame <= frames; ++frame) {
      world.Update(kDt);
      each();
      if (done()) return static_cast<float>(frame) * kDt;
    }
    return -1.0f;
  }

  void Wait(float seconds) {
    Run(seconds, [] { return false; });
  }

  float WalkUntilArrived(AgentId agent, float seconds = 30.0f) {
    return Run(
        seconds, [&] { return !world.HasPath(agent); },
        [&] {
          const glm::vec3 p = world.Position(agent);
          ASSERT_FALSE(test::InsideFootprint(wall, p, 0.2f)) << "at " << p.x << ", " << p.z;
        });
  }

  const Box wall = Block({-3, 0, 0}, 20, 0.4f);
  NavWorld world;
};

TEST_F(NavAgents, WalkAroundTheWallAndStopAtTheirStoppingDistance) {
  for (const float stoppingDistance : {0.0f, 1.0f, 2.5f}) {
    SCOPED_TRACE(stoppingDistance);
    AgentParams params;
    params.stoppingDistance = stoppingDistance;
    const AgentId agent = world.AddAgent({0, 0, -6}, params);
    const glm::vec3 goal(0, 0, 6);
    ASSERT_TRUE(world.SetDestination(agent, goal));
    EXPECT_TRUE(world.HasPath(agent));

    ASSERT_GT(WalkUntilArrived(agent), 0.0f);
    const glm::vec3 stop = world.Position(agent);
    EXPECT_LE(Flat(stop, goal), std::max(stoppingDistance, 0.05f) + 0.01f);
    // It stopped on reaching the distance rather than walking on to the goal.
    EXPECT_GE(Flat(stop, goal), stoppingDistance - params.speed * kDt - 0.05f);
    EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));

    Wait(1.0f);
    EXPECT_LT(Flat(world.Position(agent), stop), 1e-3f);
    world.RemoveAgent(agent);
  }
}

TEST_F(NavAgents, AlreadyWithinTheStoppingDistanceTheyHaveNoPathUnlessAWallIsInBetween) {
  struct Case {
    const char* name;
    glm::vec3 destination;
    bool hasPath;
  };
  const Case cases[] = {{"in the open", {1.5f, 0, -2}, false},
                        {"behind the wall", {0, 0, 1}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentParams params;
    params.stoppingDistance = 2.0f;
    const AgentId agent = world.AddAgent({0, 0, -1}, params);
    const glm::vec3 start = world.Position(agent);
    ASSERT_TRUE(world.SetDestination(agent, c.destination));
    EXPECT_EQ(world.HasPath(agent), c.hasPath);
    Wait(0.5f);
    EXPECT_EQ(Flat(world.Position(agent), start) > 0.1f, c.hasPath);
    world.RemoveAgent(agent);
  }
}

TEST_F(NavAgents, ADestinationOffTheMeshSnapsToTheNearestWalkablePoint) {
  const AgentId agent = world.AddAgent({0, 0, -6}, {});
  ASSERT_TRUE(world.SetDestination(agent, {-2, 0, 0}));  // inside the wall
  const glm::vec3 snapped = world.Destination(agent);
  EXPECT_FALSE(test::InsideFootprint(wall, snapped, 0.3f));
  EXPECT_LT(Flat(snapped, {-2, 0, 0}), 1.0f);
  EXPECT_LT(snapped.z, 0.0f);  // the near side
  ASSERT_GT(WalkUntilArrived(agent), 0.0f);
  EXPECT_LT(Flat(world.Position(agent), snapped), 0.06f);
}

TEST_F(NavAgents, ADestinationFarOffTheMeshIsRefusedAndTheWalkGoesOn) {
  const AgentId agent = world.AddAgent({-6, 0, -6}, {});
  const glm::vec3 goal(6, 0, -6);
  ASSERT_TRUE(world.SetDestination(agent, goal));
  Wait(1.0f);
  EXPECT_FALSE(world.SetDestination(agent, {60, 0, 0}));
  EXPECT_TRUE(world.HasPath(agent));
  EXPECT_LT(Flat(world.Destination(agent), goal), 0.05f);
  ASSERT_GT(WalkUntilArrived(agent), 0.0f);
  EXPECT_LT(Flat(world.Position(agent), goal), 0.06f);
}

TEST_F(NavAgents, MovedMidWalkTheyCarryOnFromWhereTheyWerePut) {
  struct Case {
    const char* name;
    glm::vec3 putAt;
  };
  const Case cases[] = {{"further along", {2, 0, -4}}, {"beyond the wall", {-4, 0, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AgentId agent = world.AddAgent({-6, 0, -6}, {});
    const glm::vec3 goal(6, 0, -6);
    ASSERT_TRUE(world.SetDestination(agent, goal));
    Wait(1.0f);

    ASSERT_TRUE(world.Warp(agent, c.putAt));
    EXPECT_LT(Flat(world.Position(agent), c.putAt), 0.05f);
    EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));
    EXPECT_TRUE(world.HasPath(agent));
    world.Update(kDt);
    EXPECT_LT(Flat(world.Position(agent), c.putAt), 0.1f);
    ASSERT_GT(WalkUntilArrived(agent), 0.0f);
    EXPECT_LT(Flat(world.Position(agent), goal), 0.06f);
    world.RemoveAgent(agent);
  }
}

TEST_F(NavAgents, MovedFarOffTheMeshTheyStayWhereTheyWere) {
  const AgentId agent = world.AddAgent({-6, 0, -6}, {});
  ASSERT_TRUE(world.SetDestination(agent, {6, 0, -6}));
  Wait(0.5f);
  const glm::vec3 before = world.Position(agent);
  EXPECT_FALSE(world.Warp(agent, {50, 0, 50}));
  EXPECT_EQ(world.Position(agent), before);
  EXPECT_TRUE(world.HasPath(agent));
}

TEST_F(NavAgents, AStoppedAgentKeepsItsPathAndResumesIt) {
  const AgentId agent = world.AddAgent({-6, 0, -6}, {});
  const glm::vec3 goal(6, 0, -6);
  ASSERT_TRUE(world.SetDestination(agent, goal));
  Wait(0.5f);
  world.SetStopped(agent, true);
  EXPECT_TRUE(world.IsStopped(agent));
  EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));
  const glm::vec3 held = world.Position(agent);
  Wait(1.0f);
  EXPECT_LT(Flat(world.Position(agent), held), 1e-3f);
  EXPECT_TRUE(world.HasPath(agent));

  world.SetStopped(agent, false);
  ASSERT_GT(WalkUntilArrived(agent), 0.0f);
  EXPECT_LT(Flat(world.Position(agent), goal), 0.06f);
}

TEST_F(NavAgents, ResettingThePathStopsTheAgentWhereItIs) {
  const AgentId agent = world.AddAgent({-6, 0, -6}, {});
  ASSERT_TRUE(world.SetDestination(agent, {6, 0, -6}));
  Wait(0.5f);
  world.ResetPath(agent);
  EXPECT_FALSE(world.HasPath(agent));
  EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));
  const glm::vec3 held = world.Position(agent);
  Wait(1.0f);
  EXPECT_LT(Flat(world.Position(agent), held), 1e-3f);
}

TEST_F(NavAgents, VelocityFollowsTheSpeedAndIsZeroAtRest) {
  AgentParams params;
  params.speed = 2.0f;
  const AgentId agent = world.AddAgent({-8, 0, -6}, params);
  EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));
  ASSERT_TRUE(world.SetDestination(agent, {6, 0, -6}));
  float fastest = 0.0f;
  Run(
      2.0f, [] { return false; },
      [&] { fastest = std::max(fastest, glm::length(world.Velocity(agent))); });
  EXPECT_NEAR(glm::length(world.Velocity(agent)), 2.0f, 0.1f);
  EXPECT_LE(fastest, 2.0f + 1e-3f);

  params.speed = 1.0f;  // as an upgrade or a script would change it mid-walk
  world.SetParams(agent, params);
  Wait(2.0f);
  EXPECT_NEAR(glm::length(world.Velocity(agent)), 1.0f, 0.05f);
}

TEST_F(NavAgents, FacingTurnsTowardsTheMotionAtTheAngularSpeed) {
  AgentParams params;
  params.angularSpeed = 90.0f;
  const AgentId agent = world.AddAgent({-6, 0, -6}, params);  // facing +Z
  ASSERT_TRUE(world.SetDestination(agent, {6, 0, -6}));       // walking towards +X
  const auto forward = [&] { return world.Facing(agent) * glm::vec3(0, 0, 1); };
  glm::vec3 last = forward();
  Run(
      0.5f, [] { return false; },
      [&] {
        const glm::vec3 now = forward();
        EXPECT_LE(glm::degrees(std::acos(std::min(1.0f, glm::dot(now, last)))),
                  90.0f * kDt + 0.01f);
        last = now;
      });
  Wait(1.5f);
  EXPECT_GT(glm::dot(forward(), glm::vec3(1, 0, 0)), 0.99f);

  world.SetFacing(agent, test::Yaw(180));
  EXPECT_GT(glm::dot(forward(), glm::vec3(0, 0, -1)), 0.999f);
}

TEST_F(NavAgents, HandlesOfRemovedAgentsGoStale) {
  const AgentId first = world.AddAgent({0, 0, -5}, {});
  ASSERT_TRUE(world.IsValid(first));
  world.RemoveAgent(first);
  EXPECT_FALSE(world.IsValid(first));
  const AgentId second = world.AddAgent({0, 0, -5}, {});
  EXPECT_EQ(second.slot1, first.slot1);  // the slot is reused, the handle is not
  EXPECT_NE(second, first);
  EXPECT_FALSE(world.IsValid(first));
  EXPECT_FALSE(world.IsValid(AgentId{}));

  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {}}.Input()));
  EXPECT_FALSE(world.IsValid(second));
  EXPECT_EQ(world.AgentCount(), 0);
}

// The crowd starts small and grows as agents come, to its limit: the agents added first keep their
// handles and places, and past the limit no agent is taken.
TEST_F(NavAgents, TheCrowdGrowsToItsLimitAndThenRefusesMore) {
  EXPECT_EQ(world.AgentCapacity(), NavWorld::kDefaultAgentCapacity);
  std::vector<AgentId> agents;
  std::vector<glm::vec3> placed;
  for (int i = 0; i < NavWorld::kMaxAgents; ++i) {
    const glm::vec3 at(-9.5f + static_cast<float>(i % 64) * 0.3f, 0,
                       -9.5f + static_cast<float>(i / 64) * 0.15f);
    agents.push_back(world.AddAgent(at, {}));
    ASSERT_FALSE(agents.back().IsNull()) << i;
    placed.push_back(world.Position(agents.back()));
  }
  EXPECT_EQ(world.AgentCount(), NavWorld::kMaxAgents);
  EXPECT_EQ(world.AgentCapacity(), NavWorld::kMaxAgents);
  for (int i = 0; i < NavWorld::kMaxAgents; ++i) {
    ASSERT_TRUE(world.IsValid(agents[i])) << i;
    ASSERT_EQ(world.Position(agents[i]), placed[i]) << i;
  }
  EXPECT_TRUE(world.AddAgent({0, 0, -5}, {}).IsNull());
  world.RemoveAgent(agents[7]);
  EXPECT_FALSE(world.AddAgent({0, 0, -5}, {}).IsNull()) << "a freed place is taken again";
}

// Two crowds given the same agents and walks, one with room for them from the start and one that
// grows twice (64, 128, 256) while the first of them walk: every agent stands in the same place,
// to the bit, on every frame.
TEST(NavCrowdGrowth, ACrowdThatGrowsWalksOnAsOneThatHadTheRoom) {
  const Level level{{Floor(60, 60)}, {Block({0, 0, 0}, 30, 0.4f), Block({-6, 0, 6}, 2, 2)}};
  NavWorld roomy, growing;
  roomy.SetAgentCapacity(256);
  ASSERT_TRUE(roomy.Build(level.Input()));
  ASSERT_TRUE(growing.Build(level.Input()));
  test::Rng rng(5);
  std::vector<AgentId> inRoomy, inGrowing;
  std::vector<glm::vec3> starts;
  const auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const glm::vec3 at(rng.Uniform(-25, 25), 0, rng.Uniform(-25, -1));
      const glm::vec3 to(rng.Uniform(-25, 25), 0, rng.Uniform(1, 25));
      AgentParams params;
      params.radius = rng.Uniform(0.2f, 0.5f);
      params.stoppingDistance = rng.Uniform(0.0f, 1.0f);
      inRoomy.push_back(roomy.AddAgent(at, params));
      inGrowing.push_back(growing.AddAgent(at, params));
      ASSERT_EQ(inRoomy.back(), inGrowing.back());
      starts.push_back(at);
      ASSERT_TRUE(roomy.SetDestination(inRoomy.back(), to));
      ASSERT_TRUE(growing.SetDestination(inGrowing.back(), to));
    }
  };
  add(60);
  for (int frame = 0; frame < 30 * 60; ++frame) {
    if (frame == 60) add(40);                         // past 64
    if (frame == 120) roomy.RemoveAgent(inRoomy[3]);  // a hole below the last agent
    if (frame == 120) growing.RemoveAgent(inGrowing[3]);
    if (frame == 180) add(60);  // past 128
    roomy.Update(kDt);
    growing.Update(kDt);
    for (size_t i = 0; i < inRoomy.size(); ++i) {
      if (i == 3 && frame >= 120) continue;
      ASSERT_EQ(roomy.Position(inRoomy[i]), growing.Position(inGrowing[i]))
          << "agent " << i << ", frame " << frame;
      ASSERT_EQ(roomy.HasPath(inRoomy[i]), growing.HasPath(inGrowing[i]));
    }
  }
  EXPECT_EQ(growing.AgentCapacity(), 256);
  for (size_t i = 0; i < inGrowing.size(); ++i) {
    if (i == 3) continue;
    EXPECT_GT(Flat(growing.Position(inGrowing[i]), starts[i]), 5.0f) << "agent " << i << " walked";
  }
}

TEST(NavAgentGoals, AnUnreachableDestinationLeadsAsNearAsTheMeshAllowsAndStopsThere) {
  // A closed pen of four walls around (5, 0, 5).
  const Level level{{Floor(20, 20)},
                    {Block({5, 0, 2}, 6.4f, 0.4f), Block({5, 0, 8}, 6.4f, 0.4f),
                     Block({2, 0, 5}, 0.4f, 6.4f), Block({8, 0, 5}, 0.4f, 6.4f)}};
  NavWorld world;
  ASSERT_TRUE(world.Build(level.Input()));
  const AgentId agent = world.AddAgent({-5, 0, -5}, {});
  ASSERT_TRUE(world.SetDestination(agent, {5, 0, 5}));
  for (int frame = 0; frame < 30 * 60 && world.HasPath(agent); ++frame) {
    world.Update(kDt);
    for (const Box& wall : level.obstacles) {
      ASSERT_FALSE(test::InsideFootprint(wall, world.Position(agent)));
    }
  }
  EXPECT_FALSE(world.HasPath(agent));
  EXPECT_LT(Flat(world.Position(agent), {5, 0, 5}), 4.5f);
  EXPECT_EQ(world.Velocity(agent), glm::vec3(0.0f));
}

// The closest distance between two agents of `agents`.
float ClosestPair(const NavWorld& world, const std::vector<AgentId>& agents) {
  float closest = INFINITY;
  for (size_t i = 0; i < agents.size(); ++i) {
    for (size_t j = i + 1; j < agents.size(); ++j) {
      closest = std::min(closest, Flat(world.Position(agents[i]), world.Position(agents[j])));
    }
  }
  return closest;
}

// Whether every agent stands within `reach` of `target` or within `beside` of one that is joined
// so.
bool AllJoinedTo(const NavWorld& world, const std::vector<AgentId>& agents, glm::vec3 target,
                 float reach, float beside) {
  std::vector<bool> joined(agents.size());
  for (size_t i = 0; i < agents.size(); ++i)
    joined[i] = Flat(world.Position(agents[i]), target) <= reach;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < agents.size(); ++i) {
      for (size_t j = 0; j < agents.size() && !joined[i]; ++j) {
        if (joined[j] && Flat(world.Position(agents[i]), world.Position(agents[j])) <= beside) {
          joined[i] = grew = true;
        }
      }
    }
  }
  return std::find(joined.begin(), joined.end(), false) == joined.end();
}

// Followers of the guard: every frame each sets its destination to the target's position, which
// walks 20 m past two obstacles and then stands still. Those that cannot get within their stopping
// distance for the others settle against them.
TEST(NavCrowd, FiftyFollowersOfOneMovingTargetAllArriveWithoutOverlapping) {
  const Level level{{Floor(60, 60)}, {Block({0, 0, 6}, 8, 1), Block({-8, 0, -6}, 1, 6)}};
  NavWorld world;
  ASSERT_TRUE(world.Build(level.Input()));
  AgentParams params;
  params.radius = 0.4f;
  params.stoppingDistance = 2.0f;
  const float body = 2.0f * params.radius;
  std::vector<AgentId> agents;
  for (int i = 0; i < 50; ++i) {
    const glm::vec3 at(-20.0f + static_cast<float>(i % 10) * 1.5f, 0,
                       -15.0f + static_cast<float>(i / 10) * 1.5f);
    agents.push_back(world.AddAgent(at, params));
    ASSERT_FALSE(agents.back().IsNull());
  }
  glm::vec3 target(-10, 0, 0);
  float closest = INFINITY;
  int settledFrames = 0;
  for (int frame = 0; frame < 60 * 60 && settledFrames < 120; ++frame) {
    if (frame < 10 * 60) target.x += 2.0f * kDt;
    for (const AgentId a : agents) ASSERT_TRUE(world.SetDestination(a, target));
    world.Update(kDt);
    closest = std::min(closest, ClosestPair(world, agents));
    const bool walking =
        std::any_of(agents.begin(), agents.end(), [&](AgentId a) { return world.HasPath(a); });
    settledFrames = frame > 10 * 60 && !walking ? settledFrames + 1 : 0;
  }
  ASSERT_EQ(settledFrames, 120) << "the followers did not all arrive and stay";
  EXPECT_TRUE(AllJoinedTo(world, agents, target, params.stoppingDistance + 0.05f,
                          body + params.radius + 0.05f));
  EXPECT_GE(ClosestPair(world, agents), body * 0.9f);
  EXPECT_GE(closest, body * 0.75f);  // pushing past one another on the way
  for (const AgentId a : agents) EXPECT_EQ(world.Velocity(a), glm::vec3(0.0f));
}

TEST(NavCrowd, AgentsSentToPointsCloserThanTheirBodiesComeToRestSideBySide) {
  NavWorld world;
  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {}}.Input()));
  const AgentId left = world.AddAgent({-5, 0, 0}, {});
  const AgentId right = world.AddAgent({5, 0, 0}, {});
  ASSERT_TRUE(world.SetDestination(left, {-0.3f, 0, 0}));
  ASSERT_TRUE(world.SetDestination(right, {0.3f, 0, 0}));
  for (int frame = 0; frame < 10 * 60 && (world.HasPath(left) || world.HasPath(right)); ++frame) {
    world.Update(kDt);
  }
  EXPECT_FALSE(world.HasPath(left));
  EXPECT_FALSE(world.HasPath(right));
  EXPECT_GE(Flat(world.Position(left), world.Position(right)), 0.9f);
  EXPECT_LT(Flat(world.Position(left), {-0.3f, 0, 0}), 0.6f);
  EXPECT_LT(Flat(world.Position(right), {0.3f, 0, 0}), 0.6f);
}

TEST(NavCrowd, AnAgentDoesNotStopShortAgainstOneThatArrivedSomewhereElse) {
  NavWorld world;
  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {}}.Input()));
  const AgentId first = world.AddAgent({-5, 0, 0}, {});
  ASSERT_TRUE(world.SetDestination(first, {0, 0, 0}));
  while (world.HasPath(first)) world.Update(kDt);
  const AgentId second = world.AddAgent({-5, 0, 0.1f}, {});
  const glm::vec3 beyond(1.2f, 0, 0);  // just past the first, which stands in the way
  ASSERT_TRUE(world.SetDestination(second, beyond));
  for (int frame = 0; frame < 10 * 60 && world.HasPath(second); ++frame) world.Update(kDt);
  EXPECT_FALSE(world.HasPath(second));
  EXPECT_LT(Flat(world.Position(second), beyond), 0.06f);
}

// A worker sent to a rest spot another worker already reached, from wherever it comes: it does not
// stop where it meets the first but gets round it (or nudges it) to within its own stopping
// distance of the spot, and the two stand apart.
class SecondToAnOccupiedPoint : public ::testing::TestWithParam<float> {};

TEST_P(SecondToAnOccupiedPoint, GetsWithinItsStoppingDistanceToo) {
  NavWorld world;
  ASSERT_TRUE(world.Build(Level{{Floor(20, 20)}, {}}.Input()));
  AgentParams worker;
  worker.radius = 0.3f;
  worker.speed = 5.0f;
  worker.acceleration = 20.0f;
  worker.stoppingDistance = 0.8f;
  const glm::vec3 spot(0, 0, 0);
  const AgentId first = world.AddAgent({-6, 0, 0}, worker);
  ASSERT_TRUE(world.SetDestination(first, spot));
  for (int frame = 0; frame < 10 * 60 && world.HasPath(first); ++frame) world.Update(kDt);
  ASSERT_FALSE(world.HasPath(first));
  const float from = glm::radians(GetParam());  // 0: straight behind the first
  const AgentId second = world.AddAgent({-6 * std::cos(from), 0, 6 * std::sin(from)}, worker);
  ASSERT_TRUE(world.SetDestination(second, spot));
  for (int frame = 0; frame < 10 * 60 && world.HasPath(second); ++frame) world.Update(kDt);
  EXPECT_FALSE(world.HasPath(second));
  EXPECT_LE(Flat(world.Position(second), spot), worker.stoppingDistance + 0.05f);
  EXPECT_LE(Flat(world.Position(first), spot), worker.stoppingDistance + 0.05f);
  EXPECT_GE(Flat(world.Position(first), world.Position(second)), 2.0f * worker.radius * 0.9f);
}

INSTANTIATE_TEST_SUITE_P(NavCrowd, SecondToAnOccupiedPoint,
                         ::testing::Values(0.0f, 10.0f, 30.0f, 90.0f, 180.0f), [](const auto& p) {
                           return "from" + std::to_string(int(p.param)) + "deg";
                         });

}  // namespace
}  // namespace cb::nav
