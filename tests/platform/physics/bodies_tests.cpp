// Rigid bodies in the physics step (velocity, kinematic, MovePosition, the position constraint)
// and the sphere query.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "tests/support/test_support.h"

namespace cb {
namespace {

// Drives rigid bodies through whole world frames and compares where they end up, then checks two
// lookups that need colliders: the sphere query and the body a collider belongs to. Most tests
// build a body in a fresh world, step it, and read its transform back. Stepping with kStep makes
// one frame equal one physics step, so expected positions are simply velocity times 0.02 times the
// frame count. The attached-body test reads between changes without stepping, because its answers
// must be current at once.
constexpr float kStep = 0.02f;

// Measures the distance between the points, so the 1e-4 tolerance covers the error of all three
// axes together.
void ExpectNear(const glm::vec3& got, const glm::vec3& want) {
  EXPECT_NEAR(glm::distance(got, want), 0.0f, 1e-4f) << got.x << ", " << got.y << ", " << got.z;
}

// GoogleTest builds a new fixture for each test, so no body or pending move carries over from one
// to the next.
class Bodies : public ::testing::Test {
 protected:
  // The position is set through SetPosition after parenting, so `at` is in world space even under
  // a turned or scaled parent.
  RigidBody& Body(glm::vec3 at, glm::vec3 velocity, GameObject* parent = nullptr) {
    GameObject& o = world.CreateObject("Body", parent);
    o.transform().SetPosition(at);
    auto& body = o.AddComponent<RigidBody>();
    body.velocity = velocity;
    return body;
  }
  World world;
};

TEST_F(Bodies, MoveByVelocityEachPhysicsStepOnly) {
  RigidBody& body = Body({1, 2, 3}, {5, 0, -2});
  // Ten frames of 1/60 s hold eight full physics steps (0.16 s of 0.1667 s).
  test::StepFrames(world, 10);
  // Works out to (1.8, 2, 2.68): 0.8 m along x and -0.32 m along z.
  ExpectNear(body.transform().position(), glm::vec3(1, 2, 3) + 0.16f * glm::vec3(5, 0, -2));
}

TEST_F(Bodies, KinematicAndDisabledBodiesStayPut) {
  RigidBody& kinematic = Body({0, 0, 0}, {5, 0, 0});
  // Set after the velocity on purpose: the body keeps its 5 m/s but the step must not apply it.
  kinematic.isKinematic = true;
  RigidBody& disabled = Body({0, 0, 0}, {5, 0, 0});
  disabled.SetEnabled(false);
  test::StepFrames(world, 5, kStep);
  ExpectNear(kinematic.transform().position(), {0, 0, 0});
  ExpectNear(disabled.transform().position(), {0, 0, 0});
  disabled.SetEnabled(true);
  test::StepFrames(world, 5, kStep);
  // Only the five steps since enabling count, 5 * 0.02 * 5 = 0.5; the time spent disabled is not
  // made up.
  ExpectNear(disabled.transform().position(), {0.5f, 0, 0});
}

TEST_F(Bodies, MovePositionTakesEffectOnceInTheNextStep) {
  RigidBody& body = Body({0, 0, 0}, {1, 0, 0});
  body.MovePosition({10, 0, 0});
  body.MovePosition({20, 0, 0});  // the later call wins
  // The call only records a target; the transform stays put until a physics step runs.
  ExpectNear(body.transform().position(), {0, 0, 0});
  test::StepFrames(world, 1, kStep);
  // Exactly 20, not 20.02: the step that carries out the move does not add velocity on top.
  ExpectNear(body.transform().position(), {20, 0, 0});
  test::StepFrames(world, 1, kStep);
  // The target was used up, so velocity drives the body again and adds 0.02.
  ExpectNear(body.transform().position(), {20.02f, 0, 0});

  RigidBody& kinematic = Body({0, 0, 0}, {});
  kinematic.isKinematic = true;
  // Kinematic bodies ignore velocity but still obey an explicit move.
  kinematic.MovePosition({0, 0, 7});
  test::StepFrames(world, 1, kStep);
  ExpectNear(kinematic.transform().position(), {0, 0, 7});
}

TEST_F(Bodies, VelocityIsInWorldSpaceUnderATurnedParent) {
  GameObject& ship = world.CreateObject("Ship");
  ship.transform().SetLocalEulerAngles({0, 90, 0});
  ship.transform().SetLocalScale(glm::vec3(2.0f));
  RigidBody& body = Body({0, 0, 0}, {0, 0, 1}, &ship);
  test::StepFrames(world, 10, kStep);
  // Ten steps at 1 m/s give 0.2 along world z. Read in the ship's frame, the velocity would point
  // along x and be doubled by the scale.
  ExpectNear(body.transform().position(), {0, 0, 0.2f});
}

// Keeps bodies on the z = 0 line and remembers what it was asked.
class OnTheLine final : public PositionConstraint {
 public:
  glm::vec3 Constrain(const RigidBody&, const glm::vec3& from, const glm::vec3& to) override {
    lastFrom = from;
    lastTo = to;
    ++calls;
    return {to.x, to.y, 0.0f};
  }
  glm::vec3 lastFrom{0.0f};
  glm::vec3 lastTo{0.0f};
  int calls = 0;
};

TEST_F(Bodies, TheConstraintHasTheLastWord) {
  OnTheLine line;
  RigidBody& body = Body({0, 0, 0}, {1, 0, 1});
  body.constraint = &line;
  test::StepFrames(world, 2, kStep);
  // The second step starts from the constrained position: z is 0 here, not the 0.02 that the first
  // step asked for.
  ExpectNear(line.lastFrom, {0.02f, 0, 0});
  ExpectNear(line.lastTo, {0.04f, 0, 0.02f});
  ExpectNear(body.transform().position(), {0.04f, 0, 0});
  // An explicit move goes through the constraint as well, so the z of 3 is dropped.
  body.MovePosition({3, 0, 3});
  test::StepFrames(world, 1, kStep);
  ExpectNear(body.transform().position(), {3, 0, 0});
  // One call for each step, two by velocity and one by MovePosition.
  EXPECT_EQ(line.calls, 3);
}

TEST(PhysicsQueries, OverlapSphereFindsCollidersByIdAndCanSkipTriggers) {
  World world;
  auto add = [&](glm::vec3 at, bool trigger) -> Collider& {
    GameObject& o = world.CreateObject("C");
    o.transform().SetPosition(at);
    auto& c = o.AddComponent<Collider>();
    c.isTrigger = trigger;
    return c;
  };
  Collider& far = add({10, 0, 0}, false);
  Collider& zone = add({1.2f, 0, 0}, true);  // box reaches x = 0.7
  // Its near face is at z = -0.9, just inside the query radius of 1.
  Collider& solid = add({0, 0, -1.4f}, false);
  // Sits right at the query centre, so it would be found if inactive objects counted.
  Collider& hidden = add({0, 0, 0}, false);
  hidden.gameObject().SetActive(false);
  test::StepFrames(world, 1);  // colliders take part once started

  std::vector<Collider*> out{&far};  // stale contents are cleared
  world.System<PhysicsSystem>().OverlapSphere({0, 0, 0}, 1.0f, out);
  // The comparison is order-sensitive: zone was created before solid and must come first.
  EXPECT_EQ(out, (std::vector<Collider*>{&zone, &solid}));
  world.System<PhysicsSystem>().OverlapSphere({0, 0, 0}, 1.0f, out, false);
  EXPECT_EQ(out, (std::vector<Collider*>{&solid}));
}

// The body a collider belongs to is kept between steps; every change that could move it to
// another body, or to none, must show at the next read.
TEST(AttachedBody, FollowsBodiesAddedDisabledAndMovedAbove) {
  World world;
  GameObject& left = world.CreateObject("Left");
  RigidBody& leftBody = left.AddComponent<RigidBody>();
  GameObject& right = world.CreateObject("Right");
  GameObject& arm = world.CreateObject("Arm", &left);
  GameObject& hand = world.CreateObject("Hand", &arm);
  Collider& c = hand.AddComponent<Collider>();
  EXPECT_EQ(c.attachedRigidBody(), &leftBody) << "the nearest parent's";
  RigidBody& armBody = arm.AddComponent<RigidBody>();
  EXPECT_EQ(c.attachedRigidBody(), &armBody) << "one added nearer";
  armBody.SetEnabled(false);
  EXPECT_EQ(c.attachedRigidBody(), &leftBody) << "a disabled one counts as absent";
  arm.SetParent(&right);
  EXPECT_EQ(c.attachedRigidBody(), nullptr) << "moved under an object without a body";
  RigidBody& rightBody = right.AddComponent<RigidBody>();
  EXPECT_EQ(c.attachedRigidBody(), &rightBody);
  // The arm now sits under right, yet its own body is nearer to the hand than rightBody and wins
  // again.
  armBody.SetEnabled(true);
  EXPECT_EQ(c.attachedRigidBody(), &armBody);
  world.Destroy(arm);
  world.Step(0.02f);
  // A root object with no body on it or above it must answer null.
  Collider& loose = world.CreateObject("Loose").AddComponent<Collider>();
  EXPECT_EQ(loose.attachedRigidBody(), nullptr);
}

}  // namespace
}  // namespace cb
