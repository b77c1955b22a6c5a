/*
 * Turns an animator's parameters and a figure's speed into bone matrices in stages. The parameters
 * are read into plain inputs, one action is chosen from them by priority, and that action's
 * function builds a full pose from angles. Carrying and the hit swing are then laid over its arms,
 * the result is eased into the last pose shown, and a last step hangs the bones on it. PoseState
 * carries the clocks, the stride and the shown pose from call to call. Choosing the target already
 * advances those clocks, so a figure needs one evaluation per frame, not both calls.
 */
#include "platform/anim/pose.h"

// Sections: reading the animator; the actions (one function each); the overlays (carrying, the
// hit swing); choosing and easing; bones.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"

namespace cb {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Takes whole turns instead of radians: Wave(0.25) is 1, Wave(0.5) is 0, Wave(0.75) is -1.
float Wave(float cycles) {
  return std::sin(kTau * cycles);
}

// Smoothstep: the speed is zero at both ends, so phases joined end to end meet without a jerk. The
// clamp holds the end values when t runs outside 0..1.
float Smooth(float from, float to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * t * t * (3.0f - 2.0f * t);
}

// Uses floor rather than truncation so that negative values wrap upwards: -0.2 gives 0.8. The jab
// timing in Fight relies on this.
float Fraction(float x) {
  return x - std::floor(x);
}

}  // namespace

// --- reading the animator ---

PoseInputs ReadPoseInputs(const Animator& animator, float speed) {
  PoseInputs in;
  in.speed = speed;
  for (const AnimatorParameter& p : animator.parameters()) {
    const std::string_view name = p.name;
    const bool on = p.value != 0.0f;
    // Parameters can be retyped at run time, so the kind is checked: a "Blend" that is a bool or a
    // trigger counts as 0.
    if (name == "Blend") in.blend = p.kind == AnimatorParamKind::Float ? p.value : 0.0f;
    // From here on bools and triggers are read alike, as set or clear; a float that bears one of
    // these names leaves its flag false.
    if (p.kind == AnimatorParamKind::Float) continue;
    if (name == "Walk")
      in.walk = on;
    else if (name == "Run")
      in.run = on;
    else if (name == "Carrying")
      in.carrying = on;
    else if (name == "Laying")
      in.laying = on;
    else if (name == "Working")
      in.working = on;
    else if (name == "Resting")
      in.resting = on;
    else if (name == "Squat")
      in.squat = on;
    else if (name == "Sit")
      in.sit = on;
    else if (name == "Fight")
      in.fight = on;
    else if (name == "Hit")
      in.hit = on;
    else if (name == "Fall")
      in.fall = on;
  }
  // The first playing clip in list order that is tied to one of the two bools drives the swing.
  // With none, clipLength stays 0, which tells LoopOf to use the pose's own clock.
  for (size_t i = 0; i < animator.clips.size(); ++i) {
    const AnimationClip& clip = animator.clips[i];
    if (!animator.IsPlaying(i) || (clip.boolParam != "Working" && clip.boolParam != "Fight"))
      continue;
    in.clipTime = animator.ClipTime(i);
    in.clipLength = clip.length;
    // A clip without events is taken to strike halfway through its loop. Otherwise the first event
    // in the list counts, whatever its time.
    in.impactTime = clip.events.empty() ? clip.length * 0.5f : clip.events.front().time;
    break;
  }
  return in;
}

// --- the actions ---

namespace {

// The fraction of the swing's loop, and of it the moment of impact; from the clip when one plays.
struct Loop {
  float u;       // 0..1 into the loop
  float impact;  // 0..1, when the blow lands
};

Loop LoopOf(const PoseInputs& in, float clock, float period, float impact) {
  if (in.clipLength > 0.0f)
    return {Fraction(in.clipTime / in.clipLength), Fraction(in.impactTime / in.clipLength)};
  return {Fraction(clock / period), impact};
}

Pose Idle(float clock) {
  Pose p;
  const float breath = Wave(clock * 0.3f);
  p.torsoPitch = 1.0f + breath;
  for (int s = 0; s < 2; ++s) {
    p.arm[s] = {2.0f * breath, 6.0f, 8.0f};
    p.leg[s] = {0.0f, 3.0f, 2.0f};
  }
  return p;
}

// Walk and run: legs and arms in opposite swings, knees bent on the way forward.
Pose Stride(float stride, float speed, bool running) {
  Pose p;
  p.action = running ? PoseAction::Run : PoseAction::Walk;
  // A walk's reach shrinks with speed down to 40%: at 0.6 m/s it is 14 degrees, from 1.2 m/s on
  // the full 28. A run ignores the speed here; its pace comes from the stride alone.
  const float reach = running ? 42.0f : 28.0f * std::clamp(speed / 1.2f, 0.4f, 1.0f);
  const float armReach = running ? 40.0f : reach * 0.8f;
  p.torsoPitch = running ? 12.0f : 3.0f;
  for (int s = 0; s < 2; ++s) {
    const float w = Wave(stride + (s == 0 ? 0.0f : 0.5f));  // + the leg goes forwards
    // A quarter cycle ahead of the swing, so it is positive just while the leg travels forwards.
    // At stride 0 the left leg passes under the body with its knee most bent; at 0.25 it is fully
    // forward and the lift is 0.
    const float lift = std::max(0.0f, Wave(stride + (s == 0 ? 0.25f : 0.75f)));  // swinging through
    p.leg[s] = {reach * w, 2.0f, (running ? 20.0f : 6.0f) + (running ? 70.0f : 35.0f) * lift};
    p.arm[s] = {-armReach * w, 6.0f, running ? 85.0f : 15.0f};
  }
  p.torsoTwist = (running ? 8.0f : 4.0f) * Wave(stride);
  return p;
}

Pose Lie() {
  Pose p;
  p.action = PoseAction::Lie;
  p.seat = 1.0f;
  p.seatHeight = 0.14f;
  // Must be 0 for a pose placed by its seat: otherwise PoseBones would shift the whole body until
  // the lower foot met the ground.
  p.grounded = 0.0f;
  p.bodyPitch = -90.0f;
  p.headPitch = 10.0f;
  for (int s = 0; s < 2; ++s) {
    p.arm[s] = {4.0f, 10.0f, 10.0f};
    p.leg[s] = {0.0f, 4.0f, 4.0f};
  }
  return p;
}

// On a seat whose top is about 0.15 m above the figure's origin (the lunch bench).
Pose Sit() {
  Pose p;
  p.action = PoseAction::Sit;
  p.seat = 1.0f;
  p.seatHeight = 0.16f;
  p.grounded = 0.0f;
  p.torsoPitch = 6.0f;
  for (int s = 0; s < 2; ++s) {
    // Swing and bend cancel out: the thigh points forwards and the shin hangs straight down.
    // Change them together.
    p.leg[s] = {88.0f, 6.0f, 88.0f};
    p.arm[s] = {40.0f, 8.0f, 55.0f};
  }
  return p;
}

// On the ground, knees up, leaning back on the hands.
Pose Rest(float clock) {
  Pose p;
  p.action = PoseAction::Rest;
  p.seat = 1.0f;
  p.seatHeight = 0.1f;
  p.grounded = 0.0f;
  p.torsoPitch = -14.0f + Wave(clock * 0.25f);
  p.headPitch = -8.0f;
  for (int s = 0; s < 2; ++s) {
    p.leg[s] = {115.0f, 12.0f, 62.0f};
    p.arm[s] = {-28.0f, 18.0f, 5.0f};
  }
  return p;
}

// Squats holding the bar up over the head.
Pose Squat(float clock) {
  Pose p;
  p.action = PoseAction::Squat;
  // Runs 0, 1, 0 over one period: with 2 s, standing at clock 0 and lowest at 1 s. The hips have
  // no height of their own here; they sink because the folded legs lift the feet and PoseBones
  // then lowers the body.
  const float depth = 0.5f - 0.5f * std::cos(kTau * clock / kSquatPeriod);
  p.torsoPitch = 28.0f * depth;
  p.headPitch = -18.0f * depth;
  for (int s = 0; s < 2; ++s) {
    p.leg[s] = {80.0f * depth, 14.0f, 130.0f * depth};
    p.arm[s] = {168.0f - 28.0f * depth, 18.0f, 15.0f};
  }
  return p;
}

// A pickaxe swing: up over the head, down onto the rock at the impact, back to the ready.
Pose Mine(const Loop& loop) {
  Pose p;
  p.action = PoseAction::Mine;
  // The lift takes 70% of the time up to the impact. With impact 0.4, the arms rise until u 0.28,
  // strike until 0.4 and recover until 1.
  const float rise = loop.impact * 0.7f;
  float arms = 0.0f, lean = 0.0f;
  if (loop.u < rise) {
    arms = Smooth(40.0f, 170.0f, loop.u / rise);
    lean = Smooth(4.0f, -10.0f, loop.u / rise);
  } else if (loop.u < loop.impact) {
    // The lower bound keeps the division finite when the impact sits at the very start of the
    // loop; the recovery below needs the same when it sits near the end.
    const float t = (loop.u - rise) / std::max(loop.impact - rise, 1e-3f);
    // The phases must join: this ends at 170 - 135 = 35 degrees and a lean of 26, where the
    // recovery starts, and the recovery ends at 40 and 4, where the next lift starts.
    arms = 170.0f - 135.0f * t * t;  // accelerates into the blow
    lean = -10.0f + 36.0f * t;
  } else {
    const float t = (loop.u - loop.impact) / std::max(1.0f - loop.impact, 1e-3f);
    arms = Smooth(35.0f, 40.0f, t);
    lean = Smooth(26.0f, 4.0f, t);
  }
  p.torsoPitch = lean;
  p.headPitch = lean * 0.4f;
  p.arm[0] = {arms - 8.0f, 4.0f, 25.0f};
  p.arm[1] = {arms, 4.0f, 20.0f};
  p.leg[0] = {14.0f, 8.0f, 14.0f};
  p.leg[1] = {-10.0f, 8.0f, 8.0f};
  return p;
}

// Fists up, a jab with one hand at the impact and with the other half a loop later.
Pose Fight(const Loop& loop, float clock) {
  Pose p;
  p.action = PoseAction::Fight;
  float jab[2];
  for (int s = 0; s < 2; ++s) {
    // The signed distance in loops from this hand's punch, wrapped to -0.5..0.5 so that a punch
    // may straddle the loop's end. With impact 0.5 the right hand strikes at u 0: u 0.95 gives
    // -0.05 and u 0.05 gives 0.05, both a jab of 0.67.
    const float at = Fraction(loop.u - loop.impact - (s == 0 ? 0.0f : 0.5f) + 0.5f) - 0.5f;
    jab[s] = std::max(0.0f, 1.0f - std::abs(at) / 0.15f);  // 1 at the moment of the punch
  }
  for (int s = 0; s < 2; ++s) p.arm[s] = {70.0f + 18.0f * jab[s], 14.0f, 120.0f - 110.0f * jab[s]};
  // Brings the punching shoulder forwards. The jabs are half a loop apart and each spans 0.15
  // either side, so they do not overlap.
  p.torsoTwist = 18.0f * (jab[0] - jab[1]);
  p.torsoPitch = 8.0f;
  p.offset.y = 0.02f * Wave(clock * 2.0f);
  p.leg[0] = {16.0f, 8.0f, 18.0f};
  p.leg[1] = {-12.0f, 8.0f, 14.0f};
  return p;
}

// Knocked over backwards, a moment on the ground, up again.
Pose Fall(float since) {
  Pose p;
  p.action = PoseAction::Fall;
  // One weight, 0 upright and 1 on the ground, scales the whole pose, so the fall begins and ends
  // in a plain stand. At 1.3 s, halfway through getting up, it is 0.5 and the body leans back 40
  // degrees.
  float down = 0.0f;
  if (since < 0.35f)
    down = Smooth(0.0f, 1.0f, since / 0.35f);
  else if (since < 1.0f)
    down = 1.0f;
  else
    down = Smooth(1.0f, 0.0f, (since - 1.0f) / (kFallSeconds - 1.0f));
  p.seat = down;
  p.seatHeight = 0.15f;
  p.grounded = 1.0f - down;
  p.bodyPitch = -80.0f * down;
  p.headPitch = 20.0f * down;
  for (int s = 0; s < 2; ++s) {
    p.arm[s] = {60.0f * down, 40.0f * down, 30.0f * down};
    p.leg[s] = {35.0f * down, 10.0f * down, 25.0f * down};
  }
  return p;
}

// --- the overlays ---

void Carry(Pose& p) {
  // Replaces both arms and leaves the rest, so the legs go on walking or squatting under the load.
  for (LimbPose& a : p.arm) a = {62.0f, 10.0f, 38.0f};
}

// The right arm winds up over the head and strikes down (the guard's and the fight assistant's).
void HitSwing(Pose& p, float since) {
  const float t = since / kHitSeconds;
  LimbPose& a = p.arm[1];
  float weight = 1.0f, swing = 0.0f;
  if (t < 0.35f) {
    // Starts from the arm's swing in the pose below, so the wind-up works from a walk as well as
    // from carrying.
    swing = Smooth(a.swing, 165.0f, t / 0.35f);
  } else if (t < 0.7f) {
    swing = Smooth(165.0f, 25.0f, (t - 0.35f) / 0.35f);
  } else {
    swing = 25.0f;
    // Over the last 30% the arm is handed back to the action's own pose: at t 0.85 the weight is
    // 0.5, halfway between the two. The caller stops before t reaches 1.
    weight = 1.0f - (t - 0.7f) / 0.3f;
  }
  a.swing += (swing - a.swing) * weight;
  a.bend += (15.0f - a.bend) * weight;
  a.spread += (8.0f - a.spread) * weight;
  p.torsoTwist += 12.0f * weight * (t < 0.35f ? -1.0f : 1.0f);
}

PoseAction ActionOf(const PoseInputs& in, const PoseState& state) {
  // Tested by time, not by the trigger, because the trigger is gone long before the fall is over.
  if (state.sinceFall < kFallSeconds) return PoseAction::Fall;
  if (in.laying) return PoseAction::Lie;
  if (in.fight) return PoseAction::Fight;
  if (in.working) return PoseAction::Mine;
  if (in.squat) return PoseAction::Squat;
  if (in.sit) return PoseAction::Sit;
  // Movement is tested after the stationary actions, so a working or sitting figure keeps its pose
  // while it is moved, but before resting, so a resting figure that moves gets up and walks. The
  // "Walk" flag has no say; speed decides.
  if (in.speed > kMovingSpeed)
    return in.run || in.speed > kRunSpeed ? PoseAction::Run : PoseAction::Walk;
  if (in.resting) return PoseAction::Rest;
  return PoseAction::Idle;
}

void Ease(float& shown, float target, float k) {
  shown += (target - shown) * k;
}

void Ease(Pose& shown, const Pose& target, float k) {
  // An action cannot be blended, so the label switches at once while the angles follow.
  shown.action = target.action;
  for (int i = 0; i < 3; ++i) Ease(shown.offset[i], target.offset[i], k);
  Ease(shown.seat, target.seat, k);
  Ease(shown.seatHeight, target.seatHeight, k);
  Ease(shown.grounded, target.grounded, k);
  Ease(shown.bodyPitch, target.bodyPitch, k);
  Ease(shown.bodyRoll, target.bodyRoll, k);
  Ease(shown.torsoPitch, target.torsoPitch, k);
  Ease(shown.torsoTwist, target.torsoTwist, k);
  Ease(shown.headPitch, target.headPitch, k);
  for (int s = 0; s < 2; ++s) {
    // The pairs hold addresses because the loop copies each pair; writes must reach the shown pose
    // itself.
    for (auto [from, to] :
         {std::pair{&shown.arm[s], &target.arm[s]}, std::pair{&shown.leg[s], &target.leg[s]}}) {
      Ease(from->swing, to->swing, k);
      Ease(from->spread, to->spread, k);
      Ease(from->bend, to->bend, k);
    }
  }
}

}  // namespace

// --- choosing and easing ---

Pose TargetPose(const PoseInputs& in, float dt, PoseState& state) {
  // A negative dt cannot turn the clocks back, and a long hitch advances them by at most a third
  // of a second.
  dt = std::clamp(dt, 0.0f, 1.0f / 3.0f);
  // Held at 0 while the trigger is seen, then counts up; a new trigger in mid-swing starts it
  // over. Both timers must be updated before ActionOf, which reads sinceFall, so that a fall shows
  // in the very frame it is triggered.
  state.sinceHit = in.hit ? 0.0f : state.sinceHit + dt;
  state.sinceFall = in.fall ? 0.0f : state.sinceFall + dt;
  const PoseAction action = ActionOf(in, state);
  if (action != state.action) {
    state.action = action;
    // A new action begins at the start of its cycle. The fall runs on sinceFall instead, since a
    // second fall during the first does not change the action.
    state.clock = 0.0f;
  } else {
    state.clock += dt;
  }
  const bool running = action == PoseAction::Run;
  if (action == PoseAction::Walk || running)
    state.stride = Fraction(state.stride + dt * in.speed / (running ? kRunStride : kWalkStride));
  Pose p;
  switch (action) {
    case PoseAction::Fall:
      p = Fall(state.sinceFall);
      break;
    case PoseAction::Lie:
      p = Lie();
      break;
    case PoseAction::Fight:
      p = Fight(LoopOf(in, state.clock, kPunchPeriod, 0.5f), state.clock);
      break;
    case PoseAction::Mine:
      p = Mine(LoopOf(in, state.clock, kMinePeriod, 0.4f));
      break;
    case PoseAction::Squat:
      p = Squat(state.clock);
      break;
    case PoseAction::Sit:
      p = Sit();
      break;
    case PoseAction::Rest:
      p = Rest(state.clock);
      break;
    case PoseAction::Run:
    case PoseAction::Walk:
      p = Stride(state.stride, in.speed, running);
      break;
    case PoseAction::Idle:
      p = Idle(state.clock);
      break;
  }
  const bool upright = action != PoseAction::Lie && action != PoseAction::Fall;
  // Mining and fighting need both arms, so they win over the load.
  if (in.carrying && upright && action != PoseAction::Mine && action != PoseAction::Fight) Carry(p);
  // Must follow Carry, which would overwrite the right arm; in this order the left arm goes on
  // holding the load during the blow.
  if (state.sinceHit < kHitSeconds && upright) HitSwing(p, state.sinceHit);
  return p;
}

// The returned reference points into `state`, so the next call for the same state changes it.
const Pose& EvaluatePose(const PoseInputs& in, float dt, PoseState& state) {
  const Pose target = TargetPose(in, dt, state);
  if (!state.started) {
    state.shown = target;
    state.started = true;
  } else {
    // The exponential makes the easing independent of frame rate: a step of 1/60 s covers about
    // 26% of the gap, and two of them cover the same 45% as one of 1/30 s.
    Ease(state.shown, target, 1.0f - std::exp(-kPoseEaseRate * std::clamp(dt, 0.0f, 1.0f / 3.0f)));
  }
  return state.shown;
}

// --- bones ---

FigureLengths LengthsOf(const FigureBuild& b) {
  // A height or build that is zero, negative or not finite falls back to the default figure's.
  const float h = std::isfinite(b.height) && b.height > 0.0f ? b.height : 1.8f;
  const float w = (std::isfinite(b.build) && b.build > 0.0f ? b.build : 1.0f) * h;
  FigureLengths l{};
  l.foot = 0.04f * h;
  l.lowerLeg = 0.235f * h;
  l.upperLeg = 0.245f * h;
  // Measured from the body's middle to one hip, as is shoulderWidth to one shoulder: PoseBones
  // applies each once per side.
  l.hipWidth = 0.105f * w;
  l.pelvis = 0.06f * h;
  l.torso = 0.29f * h;
  l.shoulderWidth = 0.22f * w;
  l.neck = 0.03f * h;
  l.head = 0.14f * h;
  l.upperArm = 0.17f * h;
  l.lowerArm = 0.15f * h;
  l.hand = 0.055f * h;
  return l;
}

namespace {

// A positive angle tips +Y towards +Z, so an upright piece leans forwards. Limbs hang along -Y and
// go the other way, which is why Limb negates the swing.
glm::mat4 RotX(float deg) {
  return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(1, 0, 0));
}
glm::mat4 RotY(float deg) {
  return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 1, 0));
}
glm::mat4 RotZ(float deg) {
  return glm::rotate(glm::mat4(1.0f), glm::radians(deg), glm::vec3(0, 0, 1));
}
glm::mat4 Move(float x, float y, float z) {
  return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

size_t Index(FigureBone b) {
  return static_cast<size_t>(b);
}

// One limb of three pieces from its root joint; side -1 left, +1 right. A knee bends backwards,
// an elbow forwards.
void Limb(const glm::mat4& root, const LimbPose& limb, float side, float upper, float lower,
          bool leg, glm::mat4& top, glm::mat4& middle, glm::mat4& end) {
  // The rightmost turn acts first: the limb swings, then spreads. The sign of `side` sends a
  // positive spread outwards on both sides.
  top = root * RotZ(side * limb.spread) * RotX(-limb.swing);
  // Moving before turning puts the hinge at the end of the upper piece; in the other order the
  // lower piece would turn about the root joint.
  middle = top * Move(0, -upper, 0) * RotX(leg ? limb.bend : -limb.bend);
  // No turn of its own: the hand or foot keeps the direction of the lower piece.
  end = middle * Move(0, -lower, 0);
}

}  // namespace

void PoseBones(const FigureBuild& build, const Pose& pose, FigureBones& out) {
  const FigureLengths l = LengthsOf(build);
  const float standing = l.hipHeight();
  // Blends between standing and the seat: at the default build the hips stand at 0.936 m, so a
  // seat of 0.5 with a seatHeight of 0.16 puts them at 0.548 m.
  const float pelvisY = standing + (pose.seatHeight - standing) * std::clamp(pose.seat, 0.0f, 1.0f);
  const glm::mat4 pelvis = Move(pose.offset.x, pelvisY + pose.offset.y, pose.offset.z) *
                           RotX(pose.bodyPitch) * RotZ(-pose.bodyRoll);
  out[Index(FigureBone::Pelvis)] = pelvis;
  // The legs hang on the pelvis and the arms and head on the torso, so bending at the waist leaves
  // the legs where they are.
  const glm::mat4 torso = pelvis * RotX(pose.torsoPitch) * RotY(pose.torsoTwist);
  out[Index(FigureBone::Torso)] = torso;
  out[Index(FigureBone::Head)] = torso * Move(0, l.torso + l.neck, 0) * RotX(pose.headPitch);
  const float shoulderY = l.torso - 0.03f * build.height;
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;
    // Counts on FigureBone listing upper, lower and end piece of a limb one after another; the
    // next two are reached by adding 1 and 2.
    const size_t arm = Index(s == 0 ? FigureBone::UpperArmL : FigureBone::UpperArmR);
    Limb(torso * Move(side * l.shoulderWidth, shoulderY, 0), pose.arm[s], side, l.upperArm,
         l.lowerArm, false, out[arm], out[arm + 1], out[arm + 2]);
    const size_t leg = Index(s == 0 ? FigureBone::UpperLegL : FigureBone::UpperLegR);
    Limb(pelvis * Move(side * l.hipWidth, 0, 0), pose.leg[s], side, l.upperLeg, l.lowerLeg, true,
         out[leg], out[leg + 1], out[leg + 2]);
  }
  // Standing figures keep a foot on the ground: the body drops (or rises) so the lower sole,
  // a foot's height below the ankle, is at 0.
  const float grounded = std::clamp(pose.grounded, 0.0f, 1.0f);
  if (grounded <= 0.0f) return;
  // Column 3 of a bone's matrix is its origin, here the ankle. The foot's tilt is not considered.
  const float sole =
      std::min(out[Index(FigureBone::FootL)][3].y, out[Index(FigureBone::FootR)][3].y) - l.foot;
  // Scaled so that a fall can let go of the ground gradually: a sole at 0.1 m moves the body down
  // 0.1 m at grounded 1 and 0.05 m at 0.5.
  const glm::mat4 drop = Move(0, -sole * grounded, 0);
  // Multiplied from the left, so the bones shift along the figure's vertical and not along their
  // own turned axes.
  for (glm::mat4& bone : out) bone = drop * bone;
}

}  // namespace cb
