// Recordings read back as written; cut, damaged, foreign and newer files refused with their name
// (or, cut and allowed, played up to the cut) and never a crash; the recorded scene checked; the
// state hash following what it covers; a replay that drifts saying where.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/scene/joystick.h"
#include "platform/session/game_session.h"
#include "platform/session/recording.h"
#include "platform/session/state_hash.h"
#include "tests/platform/store/temp_dir.h"

namespace cb {
namespace {

// Stick comes first, so its Joystick is component 0, which the last test relies on. The dead zone
// of 0.1 is the value the hash test puts back. The objects list must stay last, at this indent,
// because another test appends an object to the text.
constexpr const char* kScene = R"(objects:
  - name: Stick
    components:
      Joystick: {deadZone: 0.1}
  - name: Canvas
    components:
      UiCanvas: {referenceResolution: [1080, 1920]}
    children:
      - name: Play
        components:
          UiRect: {anchor: [0.5, 0], pivot: [0.5, 0], size: [300, 120]}
          Button: {onClick: {target: /Stick, method: Joystick.Recentre}}
)";

// Writes down every event and frame a replay meets, one line each.
class EventLog final : public ReplayEvents {
 public:
  // Each override adds one line to the same log, so comparing two logs compares the order of
  // events as well as their values.
  void Click(uint64_t index) override { log << "click " << index << '\n'; }
  void Pointer(bool down, glm::vec2 at) override {
    log << "pointer " << down << ' ' << at.x << ',' << at.y << '\n';
  }
  void Restart() override { log << "restart\n"; }
  // Writes the length alone, so a step of 40000 characters does not fill the log; its text is not
  // compared.
  void ScriptStep(std::string_view text) override { log << "step " << text.size() << '\n'; }
  void Hash(uint64_t frame, uint64_t hash) override {
    log << "hash " << frame << ' ' << hash << '\n';
  }
  // Not an override: Replay hands a frame back through the `input` argument of Next(), and PlayAll
  // passes it on to here.
  void Frame(const InputState& s) {
    log << "frame " << s.horizontal << ',' << s.vertical << ' ' << s.pointerHeld << ' '
        << s.keysDown.to_string() << '\n';
  }
  std::ostringstream log;
};

// Plays a loaded recording to its end into `events`.
void PlayAll(Replay& replay, EventLog& events) {
  // Next() first reports the events recorded ahead of a frame, then fills in that frame. Events
  // after the last frame arrive in the call that returns false, so the loop must run until then.
  InputState input;
  while (replay.Next(&events, input)) events.Frame(input);
}

class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() {
    RegisterBuiltinTypes();
    test::WriteBytes(scene_, kScene);
  }
  // The header of a recording of scene_.
  RecordingHeader Header() {
    // The scene's hash is taken from the file as it is now, so call this before changing the
    // scene. The save is plain text, because most tests just carry its bytes; the scratch save
    // test puts a real snapshot in its place.
    RecordingHeader h;
    h.program = std::string(ProgramVersion());
    h.seed = 7;
    h.fps = 30;
    h.scene = scene_;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(FileHash(scene_, h.sceneHash, error)) << error;
    h.fresh = false;
    h.save = "not really a save";
    return h;
  }
  // Records a varied session into `path` and the same into `expected` as EventLog writes it.
  // `longStep` adds a step larger than a block.
  void Record(const std::string& path, EventLog& expected, int frames, bool longStep) {
    // A real session is needed because a click is recorded from a Button in a world. The frames
    // themselves are made up below and never stepped.
    GameSession session;
    ASSERT_TRUE(session.OpenSave(save_));
    ASSERT_TRUE(session.Start(scene_).ok());
    Button* button = session.world().Find("/Canvas/Play")->GetComponent<Button>();
    const auto& all = session.world().components();
    // The recording names a button by its place in the world's component list, so the same number
    // is worked out here for the expected log.
    const uint64_t index = static_cast<uint64_t>(
        std::find(all.begin(), all.end(), static_cast<Component*>(button)) - all.begin());
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, Header(), error)) << error;
    for (int f = 0; f < frames; ++f) {
      InputState s;
      // A long still stretch, then a value that changes each frame, then another still stretch.
      // Frame 43 gives 43 % 5 = 3, so 0.75; from frame 60 on it is -1.
      s.horizontal = f < 40 ? 0.0f : f < 60 ? 0.25f * static_cast<float>(f % 5) : -1.0f;
      s.vertical = f % 50 < 25 ? 0.0f : 0.7f;
      s.pointerHeld = f % 30 > 10;
      // Hits frames 3, 20, 37 and so on. The line below hits 4, 27, 50 and sets bit 0 as well as
      // Down. The odd periods in this loop make the kinds of event fall in changing combinations.
      if (f % 17 == 3) s.keysDown.set(static_cast<size_t>(Key::Space));
      if (f % 23 == 4) s.keysDown.set(static_cast<size_t>(Key::Down)).set(0);
      if (f % 31 == 5) {
        recorder.Clicked(*button);
        expected.Click(index);
      }
      if (f % 29 == 6) {
        recorder.Pointer(true, {f, 2.5f});
        expected.Pointer(true, {f, 2.5f});
      }
      // Reached by the recordings of 100 and 200 frames, but not by the one of 10.
      if (f == 70) {
        recorder.Restart();
        expected.Restart();
        const std::string text(longStep ? 40000 : 12, 'x');
        recorder.ScriptStep(text);
        expected.ScriptStep(text);
      }
      if (f % 45 == 0) {
        // A wide value that differs from frame to frame, so a hash cut to 32 bits or attached to
        // the wrong frame would show.
        recorder.Hash(static_cast<uint64_t>(f), 0x1234567890abcdefull + static_cast<uint64_t>(f));
        expected.Hash(static_cast<uint64_t>(f), 0x1234567890abcdefull + static_cast<uint64_t>(f));
      }
      // Last in the loop body, since what was recorded before it is played back ahead of this
      // frame; the expected log keeps the same order.
      recorder.Frame(s);
      expected.Frame(s);
    }
    recorder.Clicked(*button);  // after the last frame
    expected.Click(index);
    // The tests read the file after this returns. A failure here ends Record before they compare
    // anything.
    ASSERT_TRUE(recorder.Close(error)) << error;
  }

  // Must stay ahead of the three paths, whose initialisers call it.
  test::TempDir dir_;
  std::string scene_ = dir_.File("scene.yaml");
  std::string save_ = dir_.File("save.db");
  std::string file_ = dir_.File("run.rec");
};

TEST_F(RecordingTest, ReadsBackItsHeaderAndEveryFrameAndEventInOrder) {
  EventLog expected, got;
  Record(file_, expected, 200, /*longStep=*/true);
  Replay replay;
  std::string error;
  // The second argument says whether a file that was cut short may be played; false demands a
  // whole one.
  ASSERT_TRUE(replay.Load(file_, false, error)) << error;
  EXPECT_EQ(replay.header().seed, 7u);
  EXPECT_EQ(replay.header().fps, 30);
  EXPECT_EQ(replay.header().scene, scene_);
  EXPECT_FALSE(replay.header().fresh);
  EXPECT_EQ(replay.header().save, "not really a save");
  EXPECT_EQ(replay.frames(), 200u);
  EXPECT_TRUE(replay.warning().empty());
  PlayAll(replay, got);
  EXPECT_EQ(got.log.str(), expected.log.str());
  // Compact: 200 frames, a 40000-byte step and the events take little more than the step.
  EXPECT_LT(test::ReadBytes(file_).size(), 40000u + 1500u);
}

// Tries every length from 0 to one byte short of the whole. With cuts not allowed each must be
// refused; with cuts allowed, a file that loads must play a true beginning of the recording.
TEST_F(RecordingTest, ACutFileIsRefusedOrPlayedUpToTheCutNeverACrash) {
  EventLog expected;
  Record(file_, expected, 100, false);
  const std::string whole = test::ReadBytes(file_);
  const std::string cut = dir_.File("cut.rec");
  size_t played = 0;  // cuts after the first whole block play
  for (size_t length = 0; length < whole.size(); ++length) {
    test::WriteBytes(cut, whole.substr(0, length));
    Replay replay;
    std::string error;
    EXPECT_FALSE(replay.Load(cut, false, error)) << "cut at " << length;
    // rfind with position 0 tests for a prefix: the message must open with the file's path.
    EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
    // The same Replay is loaded again after a refusal, so a failed Load must leave it usable. Cuts
    // too early to hold a whole block are refused here too, and skipped.
    if (!replay.Load(cut, true, error)) continue;
    EXPECT_NE(replay.warning().find("cut short"), std::string::npos);
    ++played;
    EventLog got;
    PlayAll(replay, got);
    // What it plays is the start of what was recorded.
    EXPECT_EQ(expected.log.str().rfind(got.log.str(), 0), 0u) << "cut at " << length;
  }
  // Without this floor the test would also pass if every cut file were refused and nothing had
  // been played.
  EXPECT_GT(played, whole.size() / 2);
}

// Changes one bit at a time, the lowest and then the highest, in each byte of the file, so the
// header, the blocks and the end are all covered.
TEST_F(RecordingTest, AFlippedByteAnywhereIsRefused) {
  EventLog expected;
  Record(file_, expected, 100, false);
  const std::string whole = test::ReadBytes(file_);
  const std::string damaged = dir_.File("damaged.rec");
  for (size_t at = 0; at < whole.size(); ++at) {
    for (const char flip : {'\x01', '\x80'}) {
      std::string bytes = whole;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      test::WriteBytes(damaged, bytes);
      Replay replay;
      std::string error;
      EXPECT_FALSE(replay.Load(damaged, false, error)) << "byte " << at;
      // Allowed to be cut, it either refuses or plays without a crash.
      if (replay.Load(damaged, true, error)) {
        EventLog got;
        PlayAll(replay, got);
      }
    }
  }
}

TEST_F(RecordingTest, NamesWhyAFileIsNotOneItPlays) {
  EventLog expected;
  Record(file_, expected, 10, false);
  std::string newer = test::ReadBytes(file_);
  // The other bytes stay as written, yet the expected answer is a newer format and not damage, so
  // a reader should learn that the program is too old for the file.
  newer[8] = 2;  // the format number follows the 8-byte mark
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // Six bytes stop inside the 8-byte mark but agree with it so far, so that file counts as cut
  // short, while an empty one counts as foreign. The name of each case is also its file name.
  for (const Case& c : {Case{"empty", "", "not a Cellblock recording"},
                        Case{"foreign", "SQLite format 3\0", "not a Cellblock recording"},
                        Case{"newer", newer, "newer program (recording format 2"},
                        Case{"header cut", newer.substr(0, 6), "cut short inside its header"}}) {
    const std::string path = dir_.File(c.name);
    test::WriteBytes(path, c.bytes);
    Replay replay;
    std::string error;
    // Cuts are allowed here, and each file is still refused: the allowance covers a missing end,
    // not a bad header.
    EXPECT_FALSE(replay.Load(path, true, error)) << c.name;
    EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  Replay replay;
  std::string error;
  EXPECT_FALSE(replay.Load(dir_.File("absent.rec"), true, error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST_F(RecordingTest, TheRecordedSceneMustBeThereAndUnchanged) {
  // Taken while the scene is untouched, so it holds the old hash for the checks that follow.
  const RecordingHeader h = Header();
  std::string error;
  EXPECT_TRUE(CheckRecordedScene(h, scene_, error)) << error;
  uint64_t changed = 0;
  // The text is still a well-formed scene; it is refused for its different hash alone.
  test::WriteBytes(scene_, std::string(kScene) + "  - name: Extra\n");
  ASSERT_TRUE(FileHash(scene_, changed, error));
  EXPECT_FALSE(CheckRecordedScene(h, scene_, error));
  // The message must give the path and both hashes, the recorded one and the one of the file now.
  for (const std::string& part :
       {scene_ + " has changed", HashText(h.sceneHash), HashText(changed)})
    EXPECT_NE(error.find(part), std::string::npos) << error;
  // A missing scene has its own message, apart from a changed one.
  std::filesystem::remove(scene_);
  EXPECT_FALSE(CheckRecordedScene(h, scene_, error));
  EXPECT_NE(error.find("the recorded scene " + scene_ + " is missing"), std::string::npos) << error;
}

// Takes a snapshot of a save, plays on a copy made from it and writes to that copy, then checks
// that the first save still has its old value.
TEST_F(RecordingTest, TheScratchSaveHoldsTheSnapshotAndLeavesTheSaveAlone) {
  std::string bytes, error;
  {
    GameSession session;
    ASSERT_TRUE(session.OpenSave(save_));
    ASSERT_TRUE(session.store().SetInt("cash", 250));
    ASSERT_TRUE(session.store().SetFloat("speed", 1.5f));
    // The snapshot is taken while the store is still open and holds both settings just written.
    ASSERT_TRUE(SnapshotSave(session.store(), bytes, error)) << error;
  }
  RecordingHeader h = Header();
  h.save = bytes;
  std::string scratchPath;
  {
    ScratchSave scratch;
    ASSERT_TRUE(scratch.Make(h, error)) << error;
    // Copied out, because the path is needed after the ScratchSave is gone.
    scratchPath = scratch.path();
    // Declared after `scratch`, so it is destroyed first and closes the copy before its owner
    // removes the file.
    GameSession replayed;
    ASSERT_TRUE(replayed.OpenSave(scratch.path())) << replayed.openError().message;
    EXPECT_EQ(replayed.store().GetInt("cash", 0), 250);
    EXPECT_EQ(replayed.store().GetFloat("speed", 0), 1.5f);
    // Writes 0 where the player's save has 250, so a replay that used the real save would be
    // caught by the last check.
    ASSERT_TRUE(replayed.store().SetInt("cash", 0));
  }
  EXPECT_FALSE(std::filesystem::exists(scratchPath)) << "the scratch copy goes with its owner";
  GameSession own;
  ASSERT_TRUE(own.OpenSave(save_));
  EXPECT_EQ(own.store().GetInt("cash", 0), 250) << "the player's save is never played on";
}

class StateHashTest : public RecordingTest {
 protected:
  // Done here and not in a constructor, because ASSERT needs a void function and a failure here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(session_.OpenSave(save_));
    ASSERT_TRUE(session_.Start(scene_).ok());
  }
  // Hashes the session's present world, so after a Restart() it speaks of the new one.
  uint64_t Hash() { return StateHash(session_.world(), session_.store()); }
  // Being in the derived class, it is destroyed before the temporary directory of the base, so the
  // save is closed before its directory goes.
  GameSession session_;
};

// Each case makes one change, expects another hash, undoes it and expects the first hash again.
// That shows the hash covers the value and not the fact that something was touched.
TEST_F(StateHashTest, FollowsTransformsActiveFlagsFieldsAndSettings) {
  GameObject& stick = *session_.world().Find("/Stick");
  Joystick& joystick = *stick.GetComponent<Joystick>();
  const uint64_t start = Hash();
  EXPECT_EQ(Hash(), start) << "reading changes nothing";
  struct Case {
    const char* what;
    std::function<void(bool)> change;  // true: changed; false: back as it was
  };
  // The setting has to stay last: its key remains in the save afterwards, so `start` cannot be
  // reached again. Put a new case ahead of it.
  for (const Case& c : {
           Case{"position",
                [&](bool on) {
                  // A shift of a thousandth is enough to count, so the hash does not round
                  // positions that far.
                  stick.transform().SetLocalPosition({on ? 0.001f : 0.0f, 0, 0});
                }},
           Case{"active flag", [&](bool on) { stick.SetActive(!on); }},
           Case{"registered field", [&](bool on) { joystick.deadZone = on ? 0.2f : 0.1f; }},
           Case{"input the stick reads",
                [&](bool on) {
                  joystick.SetInput({on ? 1.0f : 0, 0});
                }},
           Case{"component enabled", [&](bool on) { joystick.SetEnabled(!on); }},
           Case{"setting", [&](bool on) { session_.store().SetInt("cash", on ? 1 : 0); }},
       }) {
    c.change(true);
    EXPECT_NE(Hash(), start) << c.what;
    c.change(false);
    if (std::string_view(c.what) != "setting") {  // a key once written stays in the save
      EXPECT_EQ(Hash(), start) << c.what;
    }
  }
}

// The two saves get the same 20 keys, one upwards and one downwards, so a hash that followed the
// order of writing would differ. They are also different files, so the save's path must not count.
TEST_F(StateHashTest, TheSettingsCountWhateverOrderTheyWereWrittenIn) {
  GameSession other;
  ASSERT_TRUE(other.OpenSave(dir_.File("other.db")));
  ASSERT_TRUE(other.Start(scene_).ok());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(session_.store().SetInt("k" + std::to_string(i), i));
  for (int i = 19; i >= 0; --i) ASSERT_TRUE(other.store().SetInt("k" + std::to_string(i), i));
  EXPECT_EQ(Hash(), StateHash(other.world(), other.store()));
  // The key held the integer 3 and now holds the float 3.0. The kind of a value is part of the
  // hash, not just its number.
  ASSERT_TRUE(other.store().SetFloat("k3", 3.0f));  // the same number, another kind
  EXPECT_NE(Hash(), StateHash(other.world(), other.store()));
}

// A replay whose recorded hash or click does not match this run stops and says where.
class TestReplay final : public SessionReplay {
 public:
  using SessionReplay::SessionReplay;
  // No script step is recorded in the test below, so there is nothing to do here.
  void ScriptStep(std::string_view) override {}
};

// Records six frames with true hashes and adds a false one at the end, then replays them on a
// restarted world and expects the drift to be reported at that last hash.
TEST_F(StateHashTest, ADriftingReplaySaysAtWhichFrame) {
  Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(file_, Header(), error)) << error;
  std::ostringstream printed;
  // The 2 is the spacing in frames, giving hashes at 0, 2 and 4; the 30 turns frames into seconds.
  // Each hash is printed and also goes into the recording.
  HashLines lines(2, 30, printed, &recorder);
  for (uint64_t f = 0; f < 6; ++f) {
    // The hash is taken before the frame is recorded and the world stepped. A replay meets it
    // inside Next(), also ahead of its step, so both sides compare the same moment; hashing after
    // the step would make every replay drift.
    lines.Frame(f, session_.world(), session_.store());
    recorder.Frame({});
    session_.Step(1.0f / 30);
  }
  // 42 is 2a in hexadecimal, the recorded value quoted in the message below. Frame 6 at 30 frames
  // a second is t=0.2.
  recorder.Hash(6, 42);  // not this world's
  ASSERT_TRUE(recorder.Close(error)) << error;
  EXPECT_EQ(printed.str().rfind("{\"t\": 0.0, \"frame\": 0, \"hash\": \"", 0), 0u) << printed.str();

  // The recording began on a freshly started world, so the replay has to as well.
  ASSERT_TRUE(session_.Restart().ok());
  Replay replay;
  ASSERT_TRUE(replay.Load(file_, false, error)) << error;
  TestReplay events(session_, replay);
  InputState input;
  uint64_t frames = 0;
  // Next() comes first, so a mismatch it finds ends the loop before that frame is applied. The
  // false hash follows the last frame, so it is met in the call that returns false, after six full
  // steps.
  while (replay.Next(&events, input) && events.drift().empty()) {
    ApplyInput(input, session_.input());
    session_.Step(1.0f / 30);
    ++frames;
  }
  EXPECT_EQ(frames, 6u) << "the recorded hashes at frames 0, 2 and 4 matched";
  EXPECT_NE(events.drift().find("drifted at frame 6 (t=0.2): the state hash differs (recorded "
                                "000000000000002a, this replay "),
            std::string::npos)
      << events.drift();

  // A second object, since the first already holds a drift. Nothing is played here: Click is
  // called directly with the index of a component that is no button.
  TestReplay clicks(session_, replay);
  clicks.Click(0);  // /Stick's Joystick, not a button
  EXPECT_NE(clicks.drift().find("names component #0, which is not a button"), std::string::npos)
      << clicks.drift();
}

}  // namespace
}  // namespace cb
