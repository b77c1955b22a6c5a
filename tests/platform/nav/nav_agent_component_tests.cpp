// NavAgent on scene objects, stepped as a game frame steps them: walking round a wall, stopping
// distance, destinations off the mesh, being disabled, hidden, moved and destroyed mid-walk, and a
// crowd of followers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/ref.h"
#include "platform/nav/nav.h"
#include "platform/tween/tween.h"
#include "tests/platform/nav/nav_scene_level.h"
#include "tests/support/test_support.h"

namespace cb::nav::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Sends its object's agent to `target` from its Start: before any agents frame has run.
class GoOnStart final : public ComponentT<GoOnStart> {
 public:
  static constexpr std::string_view kTypeName = "GoOnStart";
  glm::vec3 target{0.0f};
  bool accepted = false;
  void Start() override { accepted = GetComponent<NavAgent>()->SetDestination(target); }
};

// Every frame sends its object's agent to where the leader stands, as the guard's followers do.
class Follow final : public ComponentT<Follow> {
 public:
  static constexpr std::string_view kTypeName = "Follow";
  Ref<GameObject> leader;
  void Update() override {
    if (GameObject* l = leader.Get())
      GetComponent<NavAgent>()->SetDestination(l->transform().position());
  }
};

// A 20 m floor split by a wall along z = 0 from x = -13 to x = 7: the way from one side to the
// other is the gap between x = 7 and the floor's edge at x = 10.
class NavAgentOnObjects : public ::testing::Test {
 protected:
  void SetUp() override { AddLevel(world, Level{{Floor(20, 20)}, {wall}}); }

  // Steps frames until `done` holds or `seconds` pass, checking that no agent is ever in the wall
  // (the mesh keeps them 0.5 m from it). Returns the game time taken, or -1.
  float Run(float seconds, const std::function<bool()>& done) {
    const long frames = std::lround(seconds / kDt);
    for (long frame = 1; frame <= frames; ++frame) {
      world.Step(kDt);
      for (Component* c : world.components()) {
        if (c->TypeName() != NavAgent::kTypeName) continue;
        const glm::vec3 p = c->transform().position();
        EXPECT_FALSE(InsideFootprint(wall, p, 0.3f)) << "at " << p.x << ", " << p.z;
      }
      if (done()) return static_cast<float>(frame) * kDt;
    }
    return -1.0f;
  }
  float WalkUntilArrived(const NavAgent& agent, float seconds = 30.0f) {
    return Run(seconds, [&] { return !agent.hasPath(); });
  }

  const Box wall = Block({-3, 0, 0}, 20, 0.4f);
  const glm::vec3 goal{0, 0, 6};
  World world;
};

TEST_F(NavAgentOnObjects, SentFromStartTheyWalkRoundTheWallAndStopAtTheirStoppingDistance) {
  for (const float stoppingDistance : {0.0f, 1.0f, 2.5f}) {
    SCOPED_TRACE(stoppingDistance);
    NavAgent& agent = AddAgent(world, {0, 0, -6});
    agent.stoppingDistance = stoppingDistance;
    auto& go = agent.gameObject().AddComponent<GoOnStart>();
    go.target = goal;
    bool facedTheMotion = false;
    const float took = Run(30, [&] {
      const glm::vec3 v = agent.velocity();
      if (glm::length(v) > 1.0f && glm::dot(agent.transform().forward(), glm::normalize(v)) > 0.9f)
        facedTheMotion = true;
      return go.accepted && !agent.hasPath();
    });
    ASSERT_GT(took, 0.0f);
    const glm::vec3 stop = agent.transform().position();
    EXPECT_LE(Flat(stop, goal), std::max(stoppingDistance, 0.05f) + 0.01f);
    EXPECT_GE(Flat(stop, goal), stoppingDistance - agent.speed * kDt - 0.05f);
    // Round the wall's end at x = 7, not over it: at least 2 * sqrt(7² + 6²) of walking.
    EXPECT_GT(took, (2.0f * std::hypot(7.0f, 6.0f) - stoppingDistance) / agent.speed);
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    EXPECT_TRUE(facedTheMotion);
    world.Destroy(agent.gameObject());
    world.Step(kDt);
  }
}

TEST_F(NavAgentOnObjects, ADestinationOffTheMeshSnapsOntoItOrIsRefused) {
  NavAgent& agent = AddAgent(world, {0, 0, -6});
  // Past the floor's edge (z = 10, kept 0.5 m in): snapped.
  ASSERT_TRUE(agent.SetDestination({-5, 0, 12}));
  EXPECT_LT(glm::distance(agent.destination(), glm::vec3(-5, 0, 9.5f)), 0.3f);
  cb::test::StepFrames(world, 30);
  // Far from the mesh: refused, and the walk goes on to the snapped point.
  const glm::vec3 before = agent.destination();
  EXPECT_FALSE(agent.SetDestination({0, 0, 40}));
  EXPECT_EQ(agent.destination(), before);
  EXPECT_TRUE(agent.hasPath());
  ASSERT_GT(WalkUntilArrived(agent), 0.0f);
  EXPECT_LT(Flat(agent.transform().position(), before), 0.06f);
}

TEST_F(NavAgentOnObjects, WithoutAnySurfaceThereIsNoMeshAndNothingWalks) {
  World bare;
  NavAgent& agent = AddAgent(bare, {0, 0, 0});
  EXPECT_FALSE(agent.SetDestination({1, 0, 1}));
  cb::test::StepFrames(bare, 10);
  EXPECT_FALSE(agent.onMesh());
  EXPECT_EQ(agent.transform().position(), glm::vec3(0.0f));
}

// How an agent is taken out of the crowd mid-walk and put back, while a tween carries its object
// to the goal's side of the wall.
struct OutOfTheCrowd {
  const char* name;
  std::function<void(NavAgent&)> leave;
  std::function<void(NavAgent&)> back;
};

TEST_F(NavAgentOnObjects, TakenOutMidWalkItIsLeftToTweensAndCarriesOnFromWhereItIsPut) {
  const OutOfTheCrowd cases[] = {
      {"disabled", [](NavAgent& a) { a.SetEnabled(false); },
       [](NavAgent& a) { a.SetEnabled(true); }},
      {"hidden", [](NavAgent& a) { a.gameObject().SetActive(false); },
       [](NavAgent& a) { a.gameObject().SetActive(true); }},
  };
  for (const OutOfTheCrowd& c : cases) {
    SCOPED_TRACE(c.name);
    NavAgent& agent = AddAgent(world, {0, 0, -6});
    ASSERT_TRUE(agent.SetDestination(goal));
    cb::test::StepSeconds(world, 1.0f);
    ASSERT_TRUE(agent.hasPath());
    const glm::vec3 snapped = agent.destination();

    c.leave(agent);
    EXPECT_FALSE(agent.onMesh());
    EXPECT_EQ(world.System<NavSystem>().navWorld().AgentCount(), 0);
    const glm::vec3 put(8.5f, 0, 3);
    Tweens::Move(agent.gameObject(), put, 0.5f);
    cb::test::StepSeconds(world, 0.7f);
    EXPECT_EQ(agent.transform().position(), put);  // the tween's end, untouched by the crowd
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    EXPECT_EQ(agent.destination(), snapped);

    c.back(agent);
    EXPECT_TRUE(agent.onMesh());
    EXPECT_TRUE(agent.hasPath());
    world.Step(kDt);
    EXPECT_LT(Flat(agent.transform().position(), put), agent.speed * kDt + 0.01f);
    // Already past the wall: it never goes back through the gap.
    ASSERT_GT(Run(10,
                  [&] {
                    EXPECT_GT(agent.transform().position().z, 0.5f);
                    return !agent.hasPath();
                  }),
              0.0f);
    EXPECT_LT(Flat(agent.transform().position(), goal), 0.06f);
    world.Destroy(agent.gameObject());
    world.Step(kDt);
  }
}

TEST_F(NavAgentOnObjects, MovedByAScriptMidWalkItCarriesOnFromThere) {
  NavAgent& agent = AddAgent(world, {0, 0, -6});
  ASSERT_TRUE(agent.SetDestination(goal));
  cb::test::StepSeconds(world, 1.0f);
  agent.transform().SetPosition({8.5f, 0, 3});
  world.Step(kDt);
  EXPECT_LT(Flat(agent.transform().position(), {8.5f, 0, 3}), agent.speed * kDt + 0.01f);
  ASSERT_GT(WalkUntilArrived(agent, 10), 0.0f);
  EXPECT_LT(Flat(agent.transform().position(), goal), 0.06f);
}

TEST_F(NavAgentOnObjects, StoppedItStandsStillKeepingItsPathAndResetItForgetsIt) {
  NavAgent& agent = AddAgent(world, {0, 0, -6});
  ASSERT_TRUE(agent.SetDestination(goal));
  cb::test::StepSeconds(world, 1.0f);
  agent.isStopped = true;
  world.Step(kDt);
  const glm::vec3 held = agent.transform().position();
  cb::test::StepSeconds(world, 1.0f);
  EXPECT_EQ(agent.transform().position(), held);
  EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
  EXPECT_TRUE(agent.hasPath());

  agent.isStopped = false;
  cb::test::StepSeconds(world, 1.0f);
  EXPECT_GT(Flat(agent.transform().position(), held), 1.0f);
  EXPECT_GT(agent.remainingDistance(), 0.0f);
  agent.ResetPath();
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0.0f);
  cb::test::StepSeconds(world, 0.5f);
  const glm::vec3 rest = agent.transform().position();
  cb::test::StepSeconds(world, 1.0f);
  EXPECT_EQ(agent.transform().position(), rest);
}

TEST_F(NavAgentOnObjects, DestroyedItLeavesTheCrowdAtOnceAndTemplatesNeverJoin) {
  GameObject& library = world.CreateObject("Inmate", &world.templateRoot());
  library.AddComponent<NavAgent>();
  NavAgent& copy = *world.Instantiate(library, {2, 0, -5}, {1, 0, 0, 0}).GetComponent<NavAgent>();
  NavAgent& other = AddAgent(world, {-2, 0, -5});
  NavSystem& nav = world.System<NavSystem>();
  ASSERT_TRUE(copy.SetDestination(goal));
  ASSERT_TRUE(other.SetDestination(goal));
  EXPECT_EQ(nav.agentCount(), 2u);
  cb::test::StepFrames(world, 10);
  world.Destroy(copy.gameObject());
  EXPECT_EQ(nav.agentCount(), 1u);
  EXPECT_EQ(nav.navWorld().AgentCount(), 1);
  ASSERT_GT(WalkUntilArrived(other), 0.0f);
}

// Followers of the guard: every frame each sends its agent to the leader, which walks 20 m past
// two obstacles and then stands still. Those that cannot get within their stopping distance for
// the others settle against them.
TEST(NavAgentCrowd, FiftyFollowersOfOneMovingTargetAllArriveWithoutOverlapping) {
  World world;
  AddLevel(world, Level{{Floor(60, 60)}, {Block({0, 0, 6}, 8, 1), Block({-8, 0, -6}, 1, 6)}});
  GameObject& leader = world.CreateObject("Guard");
  leader.transform().SetPosition({-10, 0, 0});
  auto& body = leader.AddComponent<RigidBody>();
  body.velocity = {2, 0, 0};
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 50; ++i) {
    const glm::vec3 at(-20.0f + static_cast<float>(i % 10) * 1.5f, 0,
                       -15.0f + static_cast<float>(i / 10) * 1.5f);
    NavAgent& agent = AddAgent(world, at);
    agent.radius = 0.4f;
    agent.stoppingDistance = 2.0f;
    agent.gameObject().AddComponent<Follow>().leader = Ref<GameObject>(leader);
    agents.push_back(&agent);
  }
  const auto closestPair = [&] {
    float closest = INFINITY;
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j)
        closest = std::min(
            closest, Flat(agents[i]->transform().position(), agents[j]->transform().position()));
    return closest;
  };
  int settledFrames = 0;
  for (int frame = 0; frame < 60 * 60 && settledFrames < 120; ++frame) {
    if (frame == 10 * 60) body.velocity = glm::vec3(0.0f);
    world.Step(kDt);
    const bool walking =
        std::any_of(agents.begin(), agents.end(), [](NavAgent* a) { return a->hasPath(); });
    settledFrames = frame > 10 * 60 && !walking ? settledFrames + 1 : 0;
  }
  ASSERT_EQ(settledFrames, 120) << "the followers did not all arrive and stay";
  const glm::vec3 target = leader.transform().position();
  EXPECT_NEAR(target.x, 10.0f, 0.05f);
  EXPECT_GE(closestPair(), 0.8f * 0.9f);
  for (const NavAgent* a : agents) EXPECT_EQ(a->velocity(), glm::vec3(0.0f));
  // Around the guard, none left behind: each stands within its stopping distance of the guard or
  // beside one that is joined to the guard that way (no more than a radius apart).
  std::vector<bool> joined(agents.size());
  for (size_t i = 0; i < agents.size(); ++i)
    joined[i] = Flat(agents[i]->transform().position(), target) <= 2.05f;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t i = 0; i < agents.size(); ++i) {
      for (size_t j = 0; j < agents.size() && !joined[i]; ++j) {
        const float apart =
            Flat(agents[i]->transform().position(), agents[j]->transform().position());
        if (joined[j] && apart <= 0.8f + 0.4f + 0.05f) joined[i] = grew = true;
      }
    }
  }
  EXPECT_EQ(std::count(joined.begin(), joined.end(), false), 0);
}

}  // namespace
}  // namespace cb::nav::test
