// The NavSystem's build from scene objects (when, how often, what the log says, what is skipped),
// NavBody keeping a rigid body on the mesh, and the components as a scene file names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/meta/meta.h"
#include "platform/meta/paths.h"
#include "platform/nav/nav.h"
#include "platform/scene/scene.h"
#include "tests/platform/nav/nav_scene_level.h"
#include "tests/support/test_support.h"

namespace cb::nav::test {
namespace {

// One frame at 60 Hz. NavBodyOnTheMesh::Push divides by it to turn seconds into steps, so 2 s is
// 120 steps and 1.5 s is 90.
constexpr float kDt = 1.0f / 60.0f;

// Drops y before measuring, so an agent's height above or below its target never counts against
// the arrival tolerances.
float Flat(glm::vec3 a, glm::vec3 b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// ---- the build ---------------------------------------------------------------------------------

TEST(NavSystemBuild, BuildsOnceTheLevelHasLoadedAndLogsHowLongItTook) {
  // Declared before the world, so the capture is already running when the level is added and the
  // count of lines below covers the whole test.
  LogCapture log;
  World world;
  AddLevel(world, ScatteredLevel(30, 10, 3));
  NavSystem& nav = world.System<NavSystem>();
  EXPECT_EQ(nav.buildCount(), 0);  // not while the level is still coming in
  cb::test::StepFrames(world, 5);
  // Still 1 after five frames: frames in which nothing changed must not build again.
  EXPECT_EQ(nav.buildCount(), 1);
  ASSERT_TRUE(nav.lastBuild().ok) << nav.lastBuild().message;
  // A level with nothing wrong in it logs the build's line and no other, so a stray warning fails
  // here too.
  ASSERT_EQ(log.lines().size(), 1u);
  // regex_match has to cover the whole line; only the time and the two counts may vary.
  EXPECT_TRUE(std::regex_match(log.lines()[0], std::regex(R"(Navigation mesh built in \d+\.\d ms )"
                                                          R"(\(\d+ tiles, \d+ polygons\))")))
      << log.lines()[0];
}

TEST(NavSystemBuild, AFloorShownLaterRebuildsOnceAndAgentsWalkOnToIt) {
  World world;
  AddLevel(world, Level{{Floor(20, 20)}, {}});
  // The first floor ends at x = 10 and this one runs from x = 10 to 30. They share an edge, so
  // once both are in the mesh an agent can walk from one to the other.
  GameObject& annex = AddBox<NavSurface>(world, "Annex", Floor(20, 20, {20, 0, 0}));
  // Hidden before the first step, so the first build sees only the 20 m floor around the origin.
  annex.SetActive(false);
  NavAgent& agent = AddAgent(world, {0, 0, -5});
  NavSystem& nav = world.System<NavSystem>();
  // Asked before any frame has been stepped, and it must already say yes. The count of 1 further
  // down shows that answering it cost no extra build.
  ASSERT_TRUE(agent.SetDestination({8, 0, 5}));
  EXPECT_FALSE(agent.SetDestination({25, 0, 0}));  // not there yet
  cb::test::StepFrames(world, 30);
  EXPECT_EQ(nav.buildCount(), 1);

  annex.SetActive(true);
  cb::test::StepFrames(world, 30);
  EXPECT_EQ(nav.buildCount(), 2);
  EXPECT_TRUE(agent.hasPath());  // the walk carried on across the rebuild
  // The old destination has to survive the new mesh as well, not just the fact that there is a
  // path.
  EXPECT_EQ(agent.destination().z, 5.0f);
  ASSERT_TRUE(agent.SetDestination({25, 0, 0}));
  cb::test::StepSeconds(world, 12.0f);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(Flat(agent.transform().position(), {25, 0, 0}), 0.06f);
  // Twelve seconds of walking over the joined floors add no build; only the annex being shown did.
  EXPECT_EQ(nav.buildCount(), 2);
}

// Levels that are wrong in a way a scene file can be: each is logged, naming the culprit.
struct BadLevel {
  const char* name;
  // Fills a fresh world, which the loop makes anew for each case.
  std::function<void(World&)> make;
  // The start of the expected line, not all of it; the flat box case stops after "NavSurface " and
  // leaves the reason's wording open.
  const char* logged;
  // Whether a mesh is still built despite the complaint: true where the fault costs one object or
  // value, false where nothing usable is left or the build itself is refused.
  bool hasMesh;
};

TEST(NavSystemBuild, WhatCannotBeUsedIsLoggedNamingTheObject) {
  const BadLevel cases[] = {
      {"a surface without a box",
       [](World& w) {
         AddLevel(w, Level{{Floor(20, 20)}, {}});
         GameObject& rug = w.CreateObject("Rug");
         // This object does have a Collider, but of the wrong shape; the crate below has none at
         // all. Both must end in the same "needs a box Collider" message.
         rug.AddComponent<Collider>().shape = ColliderShape::Sphere;
         rug.AddComponent<NavSurface>();
       },
       "Navigation: /Rug: NavSurface needs a box Collider on its object; skipped", true},
      {"an obstacle without a collider",
       [](World& w) {
         AddLevel(w, Level{{Floor(20, 20)}, {}});
         w.CreateObject("Crate").AddComponent<NavObstacle>();
       },
       "Navigation: /Crate: NavObstacle needs a box Collider on its object; skipped", true},
      {"a flat box",
       [](World& w) {
         // The half extents are 0 along x and y. It is the only surface in this world, so skipping
         // it leaves nothing to walk on and no mesh is expected.
         AddBox<NavSurface>(w, "Mat", Box{{0, 0, 0}, {0, 0, 1}});
       },
       "Navigation: /Mat: NavSurface ", false},
      {"bad settings",
       [](World& w) {
         AddLevel(w, Level{{Floor(20, 20)}, {}});
         w.CreateObject("Level").AddComponent<NavSettings>().cellSize = 0.0f;
       },
       "Navigation mesh not built: cellSize 0 is not in 0.01..10 m", false},
      {"two settings",
       [](World& w) {
         AddLevel(w, Level{{Floor(20, 20)}, {}});
         w.CreateObject("Level").AddComponent<NavSettings>();
         // Added second, so this is the one ignored; the message depends on the order in which the
         // two are created.
         w.CreateObject("Other").AddComponent<NavSettings>();
       },
       "Navigation: /Other: a second NavSettings is ignored; the one on /Level is used", true},
      {"no room for agents",
       [](World& w) {
         AddLevel(w, Level{{Floor(20, 20)}, {}});
         // Unlike a cellSize of 0, which stops the build, a capacity out of range is replaced by
         // the nearest allowed value and the mesh is still made.
         w.CreateObject("Level").AddComponent<NavSettings>().agentCapacity = 0;
       },
       "Navigation: /Level: agentCapacity 0 is not in 1..4096; 1 is used", true},
  };
  for (const BadLevel& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    World world;
    c.make(world);
    // No frame is stepped here: the call itself has to build, and log, before it returns.
    EXPECT_EQ(world.System<NavSystem>().EnsureMesh(), c.hasMesh);
    bool found = false;
    // rfind with position 0 can only match at the very start, so this is a "starts with" test.
    // Other lines, such as the build's own, may stand beside the expected one.
    for (const std::string& line : log.lines()) found |= line.rfind(c.logged, 0) == 0;
    EXPECT_TRUE(found) << ::testing::PrintToString(log.lines());
  }
}

TEST(NavSystemBuild, TheSettingsShapeTheMesh) {
  World world;
  AddLevel(world, Level{{Floor(20, 20)}, {Block({0, 0, 0}, 2, 2)}});
  world.CreateObject("Level").AddComponent<NavSettings>().agentRadius = 1.5f;
  NavWorld& mesh = world.System<NavSystem>().navWorld();
  // The block's face is at z = -1, so this point is inside the 1.5 m clearance and must snap out
  // to z = -2.5. With a 0.5 m radius the walkable area would begin near -1.5 and the check would
  // fail.
  const std::optional<SurfacePoint> nearBlock = mesh.FindNearest({0, 0, -1.5f});
  ASSERT_TRUE(nearBlock.has_value());
  EXPECT_NEAR(nearBlock->position.z, -2.5f, 0.25f);  // 1 m of block and 1.5 m of clearance
}

// ---- the crowd's room --------------------------------------------------------------------------

// Room for 4 at the build, where 3 agents wait; 9 more join later, while the first walk: the crowd
// grows twice (8, 16) and all twelve get where they were sent.
TEST(NavSystemCrowd, MoreAgentsThanItsRoomAllJoinWalkAndArrive) {
  LogCapture log;
  World world;
  // The wall spans x = -5 to 5 at z = 0, between the starts at z = -8 and the targets at z = 8, so
  // walks that would cross it have to bend round an end.
  AddLevel(world, Level{{Floor(30, 30)}, {Block({0, 0, 0}, 10, 0.4f)}});
  world.CreateObject("Level").AddComponent<NavSettings>().agentCapacity = 4;
  std::vector<NavAgent*> agents;
  std::vector<glm::vec3> targets;
  const auto add = [&](int count) {
    // An ASSERT that fails in here returns from the lambda only; the test body carries on after
    // the call.
    for (int i = 0; i < count; ++i) {
      // Counted from the agents so far, so the second call continues the row. Agent 0 goes from x
      // = -11 to 11 and agent 11 from 11 to -11, which makes their ways cross.
      const auto n = static_cast<float>(agents.size());
      agents.push_back(&AddAgent(world, {-11.0f + 2.0f * n, 0, -8}, "Agent" + std::to_string(n)));
      targets.emplace_back(11.0f - 2.0f * n, 0, 8);
      ASSERT_TRUE(agents.back()->SetDestination(targets.back()));
    }
  };
  add(3);
  cb::test::StepFrames(world, 30);
  NavSystem& nav = world.System<NavSystem>();
  EXPECT_EQ(nav.navWorld().AgentCapacity(), 4);
  add(9);
  cb::test::StepSeconds(world, 20.0f);
  // Twelve agents do not fit in 4 or in 8, so doubling stops at 16.
  EXPECT_EQ(nav.navWorld().AgentCapacity(), 16);
  EXPECT_EQ(nav.navWorld().AgentCount(), 12);
  for (size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(agents[i]->hasPath());
    EXPECT_LT(Flat(agents[i]->transform().position(), targets[i]), 0.06f);
  }
  // Growing the crowd must stay silent; a message for each growth would show up as extra lines.
  EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());  // the build's
}

// Two agents more than the crowd can ever hold: they wait where they stand, the first of them says
// why once, and the rest walk.
TEST(NavSystemCrowd, PastItsLimitAgentsWaitAndTheLogSaysSoOnce) {
  LogCapture log;
  World world;
  AddLevel(world, Level{{Floor(70, 70)}, {}});
  const int count = NavWorld::kMaxAgents + 2;
  std::vector<NavAgent*> agents;
  world.BeginBatch();
  for (int i = 0; i < count; ++i) {
    // Rows of 64, 1 m apart: x runs from -32 to 31, and the last agent, i = 4097, stands at (-31,
    // 0, 32). All are on the 70 m floor, so none is left out for want of ground.
    const glm::vec3 at(-32.0f + static_cast<float>(i % 64), 0, -32.0f + static_cast<float>(i / 64));
    agents.push_back(&AddAgent(world, at, "Agent" + std::to_string(i)));
  }
  world.EndBatch();
  cb::test::StepFrames(world, 3);
  NavSystem& nav = world.System<NavSystem>();
  EXPECT_EQ(nav.navWorld().AgentCount(), NavWorld::kMaxAgents);
  // The system counts the waiting agents too, 4098, while the crowd's own count stops at 4096.
  EXPECT_EQ(nav.agentCount(), static_cast<size_t>(count));
  // Places go in order of creation, so the two left over are the last two, and the log names the
  // first of them.
  EXPECT_FALSE(agents[count - 2]->onMesh());
  EXPECT_FALSE(agents[count - 1]->onMesh());
  const std::string said =
      "Navigation: the crowd is full (4096 agents, the most it holds); /Agent" +
      std::to_string(count - 2) + " and any more wait where they stand";
  // Compares whole lines, and wants exactly one although two agents wait through three frames.
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), said), 1)
      << ::testing::PrintToString(log.lines());
  EXPECT_EQ(log.lines().size(), 2u) << "the build's line and that one";
  // About 73 m from agent 0's corner, so it is still on its way after the 30 frames and hasPath
  // must be true.
  ASSERT_TRUE(agents[0]->SetDestination({0, 0, 34}));
  cb::test::StepFrames(world, 30);
  EXPECT_TRUE(agents[0]->hasPath());
}

// ---- NavBody -----------------------------------------------------------------------------------

// A body on the wall's level, moved by velocity in the physics step.
class NavBodyOnTheMesh : public ::testing::Test {
 protected:
  void SetUp() override { AddLevel(world, Level{{Floor(20, 20)}, {wall}}); }

  // The RigidBody goes on before the NavBody, which looks for one without waiting for a frame, as
  // NavBodyAlone below shows.
  RigidBody& Body(glm::vec3 at, glm::vec3 velocity) {
    GameObject& o = world.CreateObject("Guard");
    o.transform().SetPosition(at);
    auto& body = o.AddComponent<RigidBody>();
    body.velocity = velocity;
    o.AddComponent<NavBody>();
    return body;
  }
  // Steps `seconds`, checking every frame that the body stays out of the wall.
  glm::vec3 Push(RigidBody& body, float seconds) {
    // Rounded, not truncated: a quotient that comes out just under a whole number would otherwise
    // lose a frame.
    for (long frame = std::lround(seconds / kDt); frame > 0; --frame) {
      world.Step(kDt);
      const glm::vec3 p = body.transform().position();
      // The margin is smaller than the 0.5 m agent radius because the mesh's edge follows voxels
      // and may lie a little nearer the wall.
      EXPECT_FALSE(InsideFootprint(wall, p, 0.3f)) << "at " << p.x << ", " << p.z;
      EXPECT_NEAR(p.y, 0.0f, 0.01f);
    }
    return body.transform().position();
  }

  const Box wall = Block({0, 0, 0}, 12, 0.4f);  // faces at z = -0.2 and 0.2, ends at x = -6, 6
  World world;
};

TEST_F(NavBodyOnTheMesh, PushedIntoAWallItStaysOutOfIt) {
  // 6 m/s for 2 s is 12 m, which would end at z = 9, well past the wall, if nothing held the body
  // back.
  RigidBody& body = Body({0, 0, -3}, {0, 0, 6});
  const glm::vec3 at = Push(body, 2.0f);
  // The near face at -0.2 less the 0.5 m agent radius gives -0.7; the tolerance allows for the
  // voxels.
  EXPECT_NEAR(at.z, -0.2f - 0.5f, 0.25f);
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
}

TEST_F(NavBodyOnTheMesh, PushedSlantwiseItSlidesAlongTheWall) {
  RigidBody& body = Body({-3, 0, -3}, glm::normalize(glm::vec3(1, 0, 1)) * 5.0f);
  const glm::vec3 at = Push(body, 1.5f);
  // 7.5 m of push, 5.3 m of it along x; the rest reaches the wall and slides.
  EXPECT_GT(at.x, 2.0f);
  // The body ends near x = 2.3, short of the wall's end at 6, so it cannot have gone round and
  // must still be on the near side.
  EXPECT_LT(at.z, -0.6f);
}

TEST_F(NavBodyOnTheMesh, DisabledItLetsTheBodyGoWhereItsVelocityTakesIt) {
  RigidBody& body = Body({0, 0, -3}, {0, 0, 6});
  // Switched off before the first step, so no frame runs with the constraint in place.
  body.GetComponent<NavBody>()->SetEnabled(false);
  cb::test::StepSeconds(world, 1.0f);
  // 6 m in one second takes it from z = -3 to about 3, straight through the wall: the body has no
  // Collider, so NavBody was all that could keep it out.
  EXPECT_GT(body.transform().position().z, 2.5f);
  EXPECT_EQ(body.constraint, nullptr);
}

TEST(NavBodyAlone, WithoutARigidBodyItSaysSoAndDoesNothing) {
  LogCapture log;
  World world;
  // No frame is stepped; the message has to come from adding the component.
  world.CreateObject("Guard").AddComponent<NavBody>();
  EXPECT_TRUE(
      log.Contains("NavBody /Guard: no RigidBody on the object; nothing to keep on the mesh"))
      << ::testing::PrintToString(log.lines());
}

// ---- as a scene file names them ----------------------------------------------------------------

const char* const kYard = R"(
objects:
  - name: Level
    components:
      NavSettings: {agentRadius: 0.4, agentHeight: 1.8, maxClimb: 0.3, cellSize: 0.25,
                    agentCapacity: 8}
  - name: Floor
    position: [0, -0.5, 0]
    components:
      Collider: {shape: box, size: [20, 1, 20]}
      NavSurface: {}
  - name: Table
    position: [0, 0.5, 0]
    rotation: [0, 45, 0]
    components:
      Collider: {shape: box, size: [1, 1, 1]}
      NavObstacle: {}
    scale: [4, 1, 1]
  - name: Inmate
    position: [-5, 0, -5]
    components:
      NavAgent: {speed: 2, acceleration: 20, angularSpeed: 360, radius: 0.3, stoppingDistance: 0.5}
  - name: Guard
    position: [5, 0, -5]
    components:
      RigidBody: {}
      NavBody: {}
)";

// Nav geometry the mesh cannot hold is refused when the scene loads, naming the file, the line and
// the object, hidden objects included (a purchase would show them), and nothing is loaded.
TEST(NavScene, GeometryPastTheMeshsLimitsIsRefusedAtLoad) {
  RegisterBuiltinTypes();
  const struct {
    const char* name;
    const char* scene;
    const char* error;
  } kCases[] = {
      {"far off", R"(objects:
  - name: Floor
    components: {Collider: {size: [20, 0.5, 20]}, NavSurface: {}}
  - name: Annex
    active: false
    children:
      - name: FarFloor
        position: [50000000, -0.25, 2]
        components: {Collider: {size: [64, 0.5, 88]}, NavSurface: {}}
)",
       "level.yaml:7:9: /Annex/FarFloor: NavSurface: reaches 5"},
      {"obstacle far off", R"(objects:
  - name: Floor
    components: {Collider: {size: [20, 0.5, 20]}, NavSurface: {}}
  - name: Rock
    position: [0, 0, -3000000]
    components: {Collider: {size: [1, 1, 1]}, NavObstacle: {}}
)",
       "level.yaml:4:5: /Rock: NavObstacle: reaches 3"},
      {"too many tiles", R"(objects:
  - name: Level
    components: {NavSettings: {cellSize: 0.1}}
  - name: Floor
    components: {Collider: {size: [20, 0.5, 20]}, NavSurface: {}}
  - name: Field
    position: [3000, 0, 3000]
    components: {Collider: {size: [40, 0.5, 40]}, NavSurface: {}}
)",
       "level.yaml:6:5: /Field: NavSurface: with this floor the walkable area is"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World world;
    MaterialLibrary materials;
    // The last argument only names the source for messages; the text comes from the case.
    const SceneLoad load = LoadScene(world, materials, c.scene, "level.yaml");
    ASSERT_FALSE(load.ok());
    EXPECT_EQ(load.Message().rfind(c.error, 0), 0u) << load.Message();
    // Each scene also holds a valid floor, which must not stay behind when another object is
    // refused.
    EXPECT_TRUE(world.roots().empty());
  }
}

TEST(NavScene, TheComponentsLoadFromAScene) {
  RegisterBuiltinTypes();
  World world;
  MaterialLibrary materials;
  const SceneLoad load = LoadScene(world, materials, kYard, "yard.yaml");
  ASSERT_TRUE(load.ok()) << load.Message();
  const auto* settings = world.Find("/Level")->GetComponent<NavSettings>();
  EXPECT_EQ(settings->cellSize, 0.25f);
  EXPECT_EQ(settings->maxClimb, 0.3f);
  EXPECT_EQ(settings->agentCapacity, 8);
  NavAgent* agent = world.Find("/Inmate")->GetComponent<NavAgent>();
  EXPECT_EQ(agent->speed, 2.0f);
  EXPECT_EQ(agent->stoppingDistance, 0.5f);
  // The loaded NavBody has hooked itself into the RigidBody beside it; disabling it clears this
  // pointer, as the test above checks.
  EXPECT_EQ(world.Find("/Guard")->GetComponent<RigidBody>()->constraint,
            world.Find("/Guard")->GetComponent<NavBody>());

  // A timeline's call and dump go through the registry.
  const meta::TypeInfo* type = meta::FindType("NavAgent");
  ASSERT_NE(type, nullptr);
  meta::WorldResolver resolver(world);
  meta::Value result;
  meta::Error error;
  // The table is 4 m long and turned 45 degrees, so it lies square across the straight line from
  // (-5, 0, -5) to here and the agent has to walk round it.
  const glm::vec3 target(5, 0, 5);
  const meta::Value args[] = {meta::DescOf<glm::vec3>().get(&target)};
  // Two answers are checked: invoke says whether the call went through, and result holds what
  // SetDestination itself returned.
  ASSERT_TRUE(type->FindMethod("SetDestination")->invoke(agent, args, resolver, result, error))
      << error.Describe();
  EXPECT_EQ(result, meta::Value::Bool(true));
  EXPECT_EQ(type->FindField("hasPath")->get(agent), meta::Value::Bool(true));
  cb::test::StepSeconds(world, 12.0f);
  EXPECT_EQ(type->FindField("hasPath")->get(agent), meta::Value::Bool(false));
  // The agent stops up to its stoppingDistance of 0.5 m short, hence a wider bound than the 0.06 m
  // used for agents with default settings.
  EXPECT_LE(Flat(world.Find("/Inmate")->transform().position(), target), 0.51f);
  EXPECT_TRUE(world.System<NavSystem>().lastBuild().ok);
}

}  // namespace
}  // namespace cb::nav::test
