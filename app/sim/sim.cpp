/*
 * Runs a scene without a window, frame by frame, from a timeline, a recording or a pilot. RunSim
 * settles the options, and Runner owns the session, the clock and the loop. In each frame the due
 * actions come first, then steering, then the input is recorded and the session steps.
 * Runner::Apply carries out steps from the timeline and from a recording alike. Failed
 * expectations and walks let the run go on and show in its exit status, while a step that cannot
 * be carried out ends it.
 */
#include "app/sim/sim.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/sim/sim_values.h"
#include "app/sim/timeline.h"
#include "app/sim/walk_driver.h"
#include "platform/core/log.h"
#include "platform/meta/meta.h"
#include "platform/meta/paths.h"
#include "platform/scene/joystick.h"
#include "platform/scene/scene.h"
#include "platform/session/game_session.h"
#include "platform/session/recording.h"
#include "platform/session/state_hash.h"

namespace cb::sim {

namespace {

// Thrown (in-process only) to stop a run at a crash step.
struct CrashStop {};

// Log lines on the error stream, each prefixed with the runner's clock.
class TimedLog final : public LogSink {
 public:
  // Both references must outlive the sink. The clock is read anew for each line, so the prefix
  // follows the run.
  TimedLog(std::ostream& err, const double& now) : err_(err), now_(now) {}
  void Write(std::string_view line) override {
    std::string prefix = "[";
    meta::AppendJsonNumber(now_, prefix);
    err_ << prefix << "] " << line << '\n';
  }

 private:
  std::ostream& err_;
  const double& now_;
};

// Installs a log sink for a scope.
class LogSinkScope {
 public:
  explicit LogSinkScope(LogSink* sink) : previous_(SetLogSink(sink)) {}
  // Puts the former sink back, also when CrashStop unwinds the stack.
  ~LogSinkScope() { SetLogSink(previous_); }
  LogSinkScope(const LogSinkScope&) = delete;
  LogSinkScope& operator=(const LogSinkScope&) = delete;

 private:
  LogSink* previous_;
};

class Runner {
 public:
  // Members are built in the order they are declared, not in the order written here: now_ comes
  // before log_, which refers to it, and the two recording services come before session_, so they
  // outlive it at destruction.
  Runner(const SimOptions& o, std::ostream& out, std::ostream& err, Replay* replay = nullptr)
      : o_(o), out_(out), err_(err), log_(err, now_), session_(o.seed), replay_(replay) {
    // What the game plays and pulses is kept for the audio: and haptics: paths.
    session_.UseSound(&sound_);
    session_.UseHaptics(&haptics_);
    session_.Provide<RecordingSound>(&sound_);
    session_.Provide<RecordingHaptics>(&haptics_);
  }
  int Run();

 private:
  // A recording's events played into this run; a recorded step goes through Apply.
  class Replayed final : public SessionReplay {
   public:
    explicit Replayed(Runner& r) : SessionReplay(r.session_, *r.replay_), r_(r) {}
    void ScriptStep(std::string_view text) override;

   private:
    Runner& r_;
  };
  // Returns false so that a step can end in "return Fail(...)" or "|| Fail(...)"; RunDueSteps
  // turns that false into the bad input status.
  bool Fail(const Step& s, const std::string& message) {
    err_ << Where(timeline_.file, s.mark) << ": " << message << '\n';
    return false;
  }
  bool StartWorld();
  bool RestartWorld();
  void CloseWorld();
  // -1 to go on, else the exit status.
  int RunDueSteps();
  bool Apply(const Step& s);
  bool Dump(const Step& s);
  bool Expect(const Step& s);
  bool Call(const Step& s);
  bool Click(const Step& s);
  bool Teleport(const Step& s);
  bool Walk(const Step& s);
  void SteerWalk();
  void EndWalk();
  void WalkFailed(const std::string& why, const GameObject* object);
  [[noreturn]] void Crash();
  meta::Value Header() const;

  const SimOptions& o_;
  std::ostream& out_;
  std::ostream& err_;
  double now_ = 0;  // seconds since the runner started, across restarts
  uint64_t frame_ = 0;
  TimedLog log_;
  Timeline timeline_;
  // Index of the next timeline step. It does not go back, not even on a restart.
  size_t next_ = 0;
  bool expectFailed_ = false;
  RecordingSound sound_;
  RecordingHaptics haptics_;
  GameSession session_;
  std::unique_ptr<Pilot> pilot_;
  std::unique_ptr<WalkDriver> walker_;  // set while a walk is in progress
  // Points into timeline_.steps, so that list must not change while a walk is on.
  const Step* walkStep_ = nullptr;
  std::string walkObject_;  // its path, for reports after it is gone
  Ref<GameObject> walking_;
  glm::vec3 walkTo_{0.0f};
  Recorder recorder_;
  Replay* replay_;
  std::unique_ptr<Replayed> replayed_;
  std::unique_ptr<HashLines> hashes_;
};

// Opens what the run needs, loops over the frames, then closes the world, the store and the
// recording. The bounds on the run time are tested in the positive form, so a NaN is refused as
// well.
int Runner::Run() {
  // The same bound as a step's `at`; past it the frame count would not fit.
  if (o_.fps <= 0 || o_.fps > 10000 || !(o_.until >= 0 && o_.until <= 1e9)) {
    err_ << "cellblock-sim: --until must be 0..1e9 seconds and --fps 1..10000\n";
    return kExitBadInput;
  }
  if (o_.registerTypes) o_.registerTypes();
  const LogSinkScope logToErr(&log_);
  std::string error;
  if (!o_.timeline.empty() && !LoadTimelineFile(o_.timeline, timeline_, error)) {
    err_ << error << '\n';
    return kExitBadInput;
  }
  // Has to be asked before OpenSave, which creates a missing store; afterwards the answer would be
  // lost.
  const bool fresh = !std::filesystem::exists(o_.save);
  if (!session_.OpenSave(o_.save, o_.settingKinds)) {
    err_ << o_.save << ": " << session_.openError().message << '\n';
    return kExitBadInput;
  }
  if (!o_.record.empty() &&
      !BeginRecording(recorder_, session_, o_.record, o_.scene, o_.fps, fresh, error)) {
    err_ << error << '\n';
    return kExitBadInput;
  }
  hashes_ = std::make_unique<HashLines>(o_.hashEvery, o_.fps, out_, &recorder_);
  if (replay_ != nullptr) replayed_ = std::make_unique<Replayed>(*this);
  if (!StartWorld()) return kExitBadInput;
  if (o_.pilot) pilot_ = o_.pilot();
  // The small addition keeps rounding from losing a frame: 0.29 s at 100 fps computes to just
  // under 29 and still gives 29.
  const uint64_t lastFrame = static_cast<uint64_t>(std::floor(o_.until * o_.fps + 1e-6));
  const float dt = 1.0f / static_cast<float>(o_.fps);
  for (;;) {
    hashes_->Frame(frame_, session_.world(), session_.store());
    session_.input().BeginFrame();
    InputState recorded;
    // Recorded steps are run during this call, through Replayed::ScriptStep. That method cannot
    // return a failure, which is why the drift is looked at directly afterwards.
    const bool more = replay_ == nullptr || replay_->Next(replayed_.get(), recorded);
    if (replayed_ != nullptr && !replayed_->drift().empty()) {
      err_ << o_.replay << ": " << replayed_->drift() << '\n';
      CloseWorld();
      return kExitExpectFailed;
    }
    // The end is tested after the due steps, so those set for the final moment still run. With 2 s
    // at 60 fps the session steps 120 times and the timeline is looked at 121 times.
    if (const int status = RunDueSteps(); status >= 0) return status;
    if (!more || frame_ >= lastFrame) break;
    if (replay_ != nullptr) ApplyInput(recorded, session_.input());
    // The walk and the pilot set the input before it is recorded, so the recording holds the stick
    // as steered. A replay can therefore skip walk steps and still move the same way.
    SteerWalk();
    if (pilot_ != nullptr) pilot_->Frame(session_.world(), session_.input(), now_);
    recorder_.Frame(session_.input().state());
    FeedJoysticks(session_.world(), session_.input().Direction());
    session_.Step(dt);
    ++frame_;
    // Worked out from the frame count, not summed up, so rounding does not build up over a long
    // run.
    now_ = static_cast<double>(frame_) / o_.fps;
    // The game's own request (a reset of progress): not recorded, since a replay makes it again.
    if (session_.restartRequested() && !RestartWorld()) return kExitBadInput;
  }
  if (pilot_ != nullptr && !pilot_->Finish(session_.world(), now_, err_)) expectFailed_ = true;
  if (o_.atEnd) o_.atEnd(session_.world());
  if (o_.summary) err_ << "-- summary\n" << o_.summary(session_.store());
  CloseWorld();
  if (!session_.store().Flush())
    err_ << o_.save << ": " << session_.store().lastError().message << '\n';
  if (!recorder_.Close(error)) {
    err_ << error << '\n';
    return kExitBadInput;
  }
  return expectFailed_ ? kExitExpectFailed : kExitDone;
}

// Reads the recorded text as a timeline that must hold exactly one step and applies it. Text that
// does not parse, a different number of steps and a step that fails are each reported as drift,
// with the frame at which it happened.
void Runner::Replayed::ScriptStep(std::string_view text) {
  Timeline one;
  std::string error;
  if (!ParseTimeline(std::string(text), r_.o_.replay, one, error) || one.steps.size() != 1 ||
      !r_.Apply(one.steps[0]))
    Drifted(r_.frame_, "a recorded step did not run again: " + std::string(text) +
                           (error.empty() ? "" : " (" + error + ")"));
}

bool Runner::StartWorld() {
  const SceneLoad load = session_.Start(o_.scene);
  if (!load.ok()) {
    err_ << load.Message();
    return false;
  }
  if (o_.afterLoad) o_.afterLoad(session_.world());
  return true;
}

// The game asked for it (a reset of progress, say): as a `restart` step, between two frames.
bool Runner::RestartWorld() {
  EndWalk();
  const SceneLoad load = session_.Restart();
  if (!load.ok())
    err_ << "the scene did not load again when the game restarted it\n" << load.Message();
  return load.ok();
}

void Runner::CloseWorld() {
  // The walk ends first, since the object it steers lives in the world about to be closed.
  EndWalk();
  session_.CloseWorld();
}

int Runner::RunDueSteps() {
  // Steps must be sorted by time, as the loop stops at the first one not yet due. The tolerance
  // lets a step set for a frame's exact time run in that frame despite rounding.
  while (next_ < timeline_.steps.size() && timeline_.steps[next_].at <= now_ + 1e-9) {
    const Step& s = timeline_.steps[next_++];
    // A replay's input and actions come from the recording; its timeline only looks.
    if (replay_ != nullptr && s.action != Action::Dump && s.action != Action::Expect) continue;
    if (s.action == Action::Crash) Crash();
    if (!Apply(s)) return kExitBadInput;
  }
  return -1;
}

bool Runner::Apply(const Step& s) {
  std::string error;
  switch (s.action) {
    case Action::Joystick:
      EndWalk();  // the scripted stick takes over
      session_.input().SetJoystick(s.joystick.x, s.joystick.y);
      return true;
    case Action::Pointer:
      session_.input().SetPointerHeld(s.pointerDown);
      return true;
    case Action::Key:
      session_.input().PressKey(s.key);
      return true;
    case Action::Teleport:
      return Teleport(s);
    case Action::Walk:
      return Walk(s);
    case Action::Call:
      // A call acts on the world directly and leaves no trace in the input, so its text is
      // recorded for the replay to run again. The same holds for a set.
      recorder_.ScriptStep(StepText(s));
      return Call(s);
    case Action::Set:
      recorder_.ScriptStep(StepText(s));
      return WriteValue(session_.world(), session_.store(), s.paths[0], s.values[0], error) ||
             Fail(s, error);
    case Action::Click:
      return Click(s);
    case Action::Dump:
      return Dump(s);
    case Action::Expect:
      return Expect(s);
    case Action::Restart:
      // The world is rebuilt, while the clock, the frame count and the place in the timeline carry
      // on.
      recorder_.Restart();
      CloseWorld();
      if (!StartWorld()) return Fail(s, "the scene did not load again on restart");
      return true;
    case Action::Crash:
      return true;  // handled before
  }
  return true;
}

meta::Value Runner::Header() const {
  meta::Value line = meta::Value::MakeMap();
  line.Set("t", meta::Value::Float(now_));
  line.Set("frame", meta::Value::Int(static_cast<int64_t>(frame_)));
  return line;
}

bool Runner::Dump(const Step& s) {
  meta::Value values = meta::Value::MakeMap();
  for (const ValuePath& p : s.paths) {
    meta::Value v;
    std::string error;
    const ReadResult r = ReadValue(session_.world(), session_.store(), p, v, error);
    // A bad path ends the run. A missing value is merely logged, and its path still gets an entry,
    // so the line has a key for each path asked for.
    if (r == ReadResult::Bad) return Fail(s, error);
    if (r == ReadResult::Missing) Logf("dump {}: {}", p.text, error);
    values.Set(p.text, std::move(v));
  }
  meta::Value line = Header();
  line.Set("values", std::move(values));
  out_ << line.ToJson() << '\n';
  return true;
}

bool Runner::Expect(const Step& s) {
  for (size_t i = 0; i < s.paths.size(); ++i) {
    meta::Value got;
    std::string error;
    const ReadResult r = ReadValue(session_.world(), session_.store(), s.paths[i], got, error);
    if (r == ReadResult::Bad) return Fail(s, error);
    // A mismatch does not stop the check: each failing path gets a line of its own. A missing
    // value is passed to Matches like one that was found.
    if (Matches(s.values[i], got)) continue;
    expectFailed_ = true;
    meta::Value line = Header();
    line.Set("expect", meta::Value::String(s.paths[i].text));
    line.Set("wanted", s.values[i]);
    line.Set("got", std::move(got));
    out_ << line.ToJson() << '\n';
  }
  return true;
}

bool Runner::Call(const Step& s) {
  meta::PathTarget t;
  std::string error;
  if (!meta::FindPathTarget(session_.world(), s.object, s.component, t, error))
    return Fail(s, error);
  // Nothing under the template library has woken, and the engine expects no call to run there.
  if (t.object->isTemplate())
    return Fail(
        s, t.object->path() + " is a template; templates never run, so there is nothing to call");
  // Methods registered with the type take the step's arguments. Others are reached through
  // CallMethod by name alone, without arguments.
  if (const meta::MethodInfo* m = t.type->FindMethod(s.method)) {
    meta::WorldResolver resolver(session_.world(), t.object);
    meta::Value result;
    meta::Error e;
    if (!m->invoke(t.instance, s.args, resolver, result, e))
      return Fail(s, s.component + "." + s.method + ": " + e.Describe());
    return true;
  }
  Component* c = t.object->GetComponentByName(s.component);
  if (c == nullptr || !CallMethod(*c, s.method))
    return Fail(s, s.component + " has no method '" + s.method + "'");
  return true;
}

bool Runner::Click(const Step& s) {
  std::string error;
  GameObject* o = meta::FindByPath(session_.world(), s.object, nullptr, error);
  if (o == nullptr) return Fail(s, error);
  // The lookups pass null along instead of stopping, so the messages below can tell a missing
  // registration from an object that has no Button.
  const meta::TypeInfo* button = meta::FindType("Button");
  const meta::MethodInfo* click = button != nullptr ? button->FindMethod("Click") : nullptr;
  void* instance = button != nullptr ? button->InstanceOn(*o) : nullptr;
  if (click == nullptr) return Fail(s, "click needs a registered Button with a Click method");
  if (instance == nullptr) return Fail(s, o->path() + " has no Button");
  meta::WorldResolver resolver(session_.world(), o);
  meta::Value result;
  meta::Error e;
  return click->invoke(instance, {}, resolver, result, e) || Fail(s, e.Describe());
}

bool Runner::Teleport(const Step& s) {
  std::string error;
  GameObject* o = meta::FindByPath(session_.world(), s.object, nullptr, error);
  if (o == nullptr) return Fail(s, error);
  glm::vec3 to = s.toPoint;
  if (s.toIsPath) {
    const GameObject* target = meta::FindByPath(session_.world(), s.toPath, nullptr, error);
    if (target == nullptr) return Fail(s, error);
    to = target->transform().position();
  }
  if (recorder_.isOpen()) {  // the point it went to: the target may not be found there again
    Step resolved = s;
    resolved.toIsPath = false;
    resolved.toPoint = to;
    recorder_.ScriptStep(StepText(resolved));
  }
  o->transform().SetPosition(to);
  return true;
}

bool Runner::Walk(const Step& s) {
  std::string error;
  GameObject* o = meta::FindByPath(session_.world(), s.object, nullptr, error);
  if (o == nullptr) return Fail(s, error);
  walkTo_ = s.toPoint;
  if (s.toIsPath) {
    const GameObject* target = meta::FindByPath(session_.world(), s.toPath, nullptr, error);
    if (target == nullptr) return Fail(s, error);
    walkTo_ = target->transform().position();
  }
  // Each walk gets a new driver, and starting one replaces a walk already in progress.
  walker_ = o_.walkDriver ? o_.walkDriver() : MakeNavWalkDriver();
  walkStep_ = &s;
  walkObject_ = o->path();
  walking_ = o;
  return true;
}

// Does not touch the stick: SteerWalk centres it before calling this, and a scripted joystick step
// sets its own value straight after.
void Runner::EndWalk() {
  walker_.reset();
  walkStep_ = nullptr;
  walking_ = nullptr;
}

void Runner::SteerWalk() {
  if (walker_ == nullptr) return;
  GameObject* o = walking_.Get();
  std::string why;
  const WalkState state = o != nullptr
                              ? walker_->Steer(session_.world(), *o, walkTo_, session_.input(), why)
                              : WalkState::Failed;
  if (state == WalkState::Walking) return;
  if (o == nullptr) why = walkObject_ + " was destroyed during the walk";
  // Has to come before EndWalk, which clears the step that the report takes its position from.
  if (state == WalkState::Failed) WalkFailed(why, o);
  session_.input().SetJoystick(0, 0);
  EndWalk();
}

// Reported like a failed expectation: the run goes on and ends with status 1.
void Runner::WalkFailed(const std::string& why, const GameObject* object) {
  expectFailed_ = true;
  err_ << Where(timeline_.file, walkStep_->mark) << ": walk " << walkObject_ << ": " << why << '\n';
  meta::Value line = Header();
  line.Set("walk", meta::Value::String(walkObject_));
  line.Set("wanted", meta::DescOf<glm::vec3>().get(&walkTo_));
  if (object != nullptr) {
    const glm::vec3 at = object->transform().position();
    line.Set("got", meta::DescOf<glm::vec3>().get(&at));
  } else {
    line.Set("got", meta::Value());
  }
  line.Set("error", meta::Value::String(why));
  out_ << line.ToJson() << '\n';
}

// Every on-screen stick shows what the input says, as the window's would.
void Runner::Crash() {
  // As a power cut would: no destructor, no store close; only what was written survives. The
  // recording is not the game's: it is closed, so the run can be played again up to here.
  std::string ignored;
  recorder_.Close(ignored);
  // std::_Exit does not flush streams, so lines still buffered would be lost without this.
  out_.flush();
  err_.flush();
  if (o_.crashExits) std::_Exit(expectFailed_ ? kExitExpectFailed : kExitDone);
  throw CrashStop{};
}

}  // namespace

int RunSim(const SimOptions& options, std::ostream& out, std::ostream& err) {
  // Declared before the runner so that they outlive it: Runner keeps a reference to the options
  // and a pointer to the replay, and its store lives at the scratch path.
  Replay replay;
  ScratchSave scratch;
  SimOptions replayed;
  const SimOptions* o = &options;
  if (!options.replay.empty()) {
    std::string error, notes;
    if (!options.record.empty()) {
      err << "cellblock-sim: --record does not go with --replay\n";
      return kExitBadInput;
    }
    replayed = options;
    if (!PrepareReplay(options.replay, options.scene, options.partial, replay, scratch,
                       replayed.scene, notes, error)) {
      err << error << '\n';
      return kExitBadInput;
    }
    err << notes;
    // Seed and frame rate come from the recording, because with other values the same input would
    // not lead to the same run.
    replayed.seed = replay.header().seed;
    replayed.fps = replay.header().fps;
    replayed.save = scratch.path();
    const double length = static_cast<double>(replay.frames()) / replayed.fps;
    // A negative time means the whole recording, and a longer one is cut to it: 600 frames at 60
    // fps allow at most 10 s.
    if (replayed.until < 0 || replayed.until > length) replayed.until = length;
    o = &replayed;
  }
  Runner runner(*o, out, err, options.replay.empty() ? nullptr : &replay);
  try {
    return runner.Run();
  } catch (const CrashStop&) {
    return kExitDone;
  }
}

}  // namespace cb::sim
