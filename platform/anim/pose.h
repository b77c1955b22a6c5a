// Poses: the body a figure shows, made each drawn frame from its Animator's parameters and its
// speed. Plain maths, no drawing and no GL: the window asks for a pose per figure and turns the
// bones into matrices; tests read the pose's features (a lying torso is horizontal, walking legs
// alternate, ...).
//
// For: idle, walk and run cycles whose pace follows the speed, carrying (arms forward), lying on a
// bed, sitting on a seat, resting on the ground, squatting with a bar, swinging a pickaxe,
// punching, a hit swing and a fall. Not for: clip events (the Animator fires them), blending
// trees or skinning. The figure's parts are rigid pieces hung on the bones.
//
// What it does implicitly: the shown pose eases towards the wanted one (a fast exponential, rate
// kPoseEaseRate per second), so an action change never snaps; cycles keep their period. "Hit" and
// "Fall" are triggers that last a frame: the state remembers when each was last seen and plays the
// swing (kHitSeconds) and the fall (kFallSeconds) on from there.
//
// Limits: dt is clamped to [0, 1/3] s like a world frame. Allocates nothing.
#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace cb {

class Animator;

// What the figure is doing, in the order the evaluator tests for it (the first that holds wins).
enum class PoseAction : uint8_t { Fall, Lie, Fight, Mine, Squat, Sit, Rest, Run, Walk, Idle };

// The parameters the game sets, and the figure's speed over the ground.
struct PoseInputs {
  float speed = 0.0f;  // [m/s], measured from the object's motion
  float blend = 0.0f;  // "Blend" (the guard's stick, an assistant's speed)
  bool walk = false, run = false, carrying = false, laying = false, working = false;
  bool resting = false, squat = false, sit = false, fight = false;
  bool hit = false, fall = false;  // triggers set since the last pose
  // The clip that drives the current swing ("Working" or "Fight") when the animator plays one:
  // its time into the loop and its length [s], and the time of its first event (the impact).
  // clipLength 0: no clip; the evaluator keeps its own clock with the default period.
  float clipTime = 0.0f, clipLength = 0.0f, impactTime = 0.0f;
};

// Reads every parameter above from `animator` (and the playing clip of "Working" or "Fight").
// Allocates nothing.
PoseInputs ReadPoseInputs(const Animator& animator, float speed);

struct LimbPose {
  float swing = 0.0f;   // [deg] forwards about the shoulder or hip (negative: backwards)
  float spread = 0.0f;  // [deg] outwards, away from the body's middle
  float bend = 0.0f;    // [deg] at the elbow (the hand comes forward) or knee (the foot goes back)
};

struct Pose {
  PoseAction action = PoseAction::Idle;
  glm::vec3 offset{0.0f};   // the pelvis moved from where it would be [m, figure space]
  float seat = 0.0f;        // 0..1: the pelvis goes from its standing height to seatHeight
  float seatHeight = 0.0f;  // [m] above the figure's origin, for sitting and lying
  float grounded = 1.0f;    // 0..1: how far the body drops so the lower foot meets the ground
  float bodyPitch =
      0.0f;  // [deg] the whole body about the pelvis, + forwards (-90 lies on the back)
  float bodyRoll = 0.0f;          // [deg] the whole body about the pelvis, + to the right
  float torsoPitch = 0.0f;        // [deg] the upper body at the waist, + forwards
  float torsoTwist = 0.0f;        // [deg] about the spine, + turns the chest to the right
  float headPitch = 0.0f;         // [deg] + looks down
  std::array<LimbPose, 2> arm{};  // 0 left, 1 right
  std::array<LimbPose, 2> leg{};  // 0 left, 1 right
};

inline constexpr float kPoseEaseRate = 18.0f;  // [1/s] how fast the shown pose follows
inline constexpr float kHitSeconds = 0.45f;    // the hit swing
inline constexpr float kFallSeconds = 1.6f;    // down, a moment on the ground, up again
inline constexpr float kWalkStride = 1.4f;     // [m] covered by one walk cycle (two steps)
inline constexpr float kRunStride = 2.2f;      // [m] covered by one run cycle
inline constexpr float kRunSpeed = 3.0f;       // [m/s] from here on a figure runs
inline constexpr float kMovingSpeed = 0.15f;   // [m/s] below this it stands
inline constexpr float kMinePeriod = 2.5f;     // [s] a pickaxe swing with no clip to follow
inline constexpr float kPunchPeriod = 1.0f;    // [s] a punch with no clip to follow
inline constexpr float kSquatPeriod = 2.0f;    // [s] one squat with the bar

// What a figure remembers between poses. Value type: a copied figure starts from the copy.
struct PoseState {
  float stride = 0.0f;     // walk or run cycle [0, 1)
  float clock = 0.0f;      // time in the current action [s]
  float sinceHit = 1e9f;   // since the latest "Hit" [s]
  float sinceFall = 1e9f;  // since the latest "Fall" [s]
  PoseAction action = PoseAction::Idle;
  Pose shown;            // the latest pose given
  bool started = false;  // the first pose is taken as it is, not eased into
};

// The pose wanted for `in` at this moment, before easing; advances the state's clocks by dt.
Pose TargetPose(const PoseInputs& in, float dt, PoseState& state);
// The pose to show: TargetPose eased from the last one shown. Call once per drawn frame.
const Pose& EvaluatePose(const PoseInputs& in, float dt, PoseState& state);

// --- bones ---

// The rigid pieces, each with a frame: its origin at the joint it turns about, +Y along the
// piece for the pelvis, torso and head, -Y along it for the limbs; +Z is the figure's forward.
enum class FigureBone : uint8_t {
  Pelvis,
  Torso,
  Head,
  UpperArmL,
  LowerArmL,
  HandL,
  UpperArmR,
  LowerArmR,
  HandR,
  UpperLegL,
  LowerLegL,
  FootL,
  UpperLegR,
  LowerLegR,
  FootR,
  Count
};
inline constexpr size_t kFigureBones = static_cast<size_t>(FigureBone::Count);

// A figure's proportions: everything scales with `height`; `build` widens (not lengthens) it.
struct FigureBuild {
  float height = 1.8f;  // [m] standing, feet to crown [Limit: > 0]
  float build = 1.0f;   // width of the body and limbs, 1 average [Limit: > 0]
};

// Lengths of the pieces [m], from the build.
struct FigureLengths {
  float foot, lowerLeg, upperLeg, hipWidth, pelvis, torso, shoulderWidth, neck, head;
  float upperArm, lowerArm, hand;
  float hipHeight() const { return foot + lowerLeg + upperLeg; }
};
FigureLengths LengthsOf(const FigureBuild& build);

using FigureBones = std::array<glm::mat4, kFigureBones>;
// Every bone's frame in figure space (origin between the feet on the ground, +Y up, +Z forward).
void PoseBones(const FigureBuild& build, const Pose& pose, FigureBones& out);

}  // namespace cb
