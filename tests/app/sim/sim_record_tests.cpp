// A timeline run recorded and replayed headless: the same hash lines at every checkpoint and the
// same dumps, on a fresh save and on one played before; refusals of a changed or missing scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "tests/app/sim/sim_probe.h"
#include "tests/platform/store/temp_dir.h"

namespace cb::test {
namespace {

constexpr const char* kScene = "tests/app/sim/sim_scene.yaml";
constexpr const char* kNavScene = "tests/app/sim/sim_nav_scene.yaml";

// Record and Replay share one save and one recording file per test, so a replay plays what the
// latest Record wrote, or what the test has since made of that file.
class SimRecordTest : public ::testing::Test {
 protected:
  sim::SimOptions Options(const std::string& timeline, const std::string& scene) {
    sim::SimOptions o;
    o.scene = scene;
    o.save = save_;
    // An empty name must stay empty; with the prefix it would name the directory instead of
    // meaning no timeline.
    o.timeline = timeline.empty() ? "" : "tests/app/sim/timelines/" + timeline;
    o.until = 2.0;
    // At 60 frames a second this puts a checkpoint on frame 60 (10 × 6), which the partial replay
    // test counts on.
    o.hashEvery = 6;
    o.registerTypes = &RegisterSimTestTypes;
    o.walkDriver = &sim::MakeNavWalkDriver;
    // Lets a crash step return from RunSim, so the test process lives on to check the result.
    o.crashExits = false;
    return o;
  }
  static Outcome Run(const sim::SimOptions& o) {
    std::ostringstream out, err;
    Outcome r;
    r.status = sim::RunSim(o, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  Outcome Record(const std::string& timeline, const std::string& scene = kScene) {
    sim::SimOptions o = Options(timeline, scene);
    o.record = file_;
    return Run(o);
  }
  // Takes no save and, by default, no scene: both must come from the recording. The negative
  // `until` plays it to its end, so the output can be compared whole with that of the recorded
  // run.
  Outcome Replay(const std::string& timeline, double until = -1, const std::string& scene = "") {
    sim::SimOptions o = Options(timeline, scene);
    o.save.clear();
    o.replay = file_;
    o.until = until;
    return Run(o);
  }

  // Must stay declared before the two paths, whose initialisers call it; members are initialised
  // in order of declaration.
  TempDir dir_;
  std::string save_ = dir_.File("save.db");
  std::string file_ = dir_.File("run.rec");
};

struct Played {
  const char* timeline;
  const char* scene;
};

class SimReplayTest : public SimRecordTest, public ::testing::WithParamInterface<Played> {};

// The second pass overwrites the recording but keeps the save, so the replay has to reproduce a
// run that did not start from an empty store.
TEST_P(SimReplayTest, GivesTheRecordedHashesAndDumps) {
  // Twice: on a fresh save, then on the save the first run left.
  for (const bool fresh : {true, false}) {
    const Outcome recorded = Record(GetParam().timeline, GetParam().scene);
    // Only refused input stops the test here; a run that ends with another status is still
    // replayed and must give that same status again.
    ASSERT_NE(recorded.status, sim::kExitBadInput) << recorded.err;
    // Without any hash line the comparison of the two outputs would prove little.
    ASSERT_NE(recorded.out.find("\"hash\""), std::string::npos);
    const Outcome replayed = Replay(GetParam().timeline);
    EXPECT_EQ(replayed.status, recorded.status) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out) << (fresh ? "fresh" : "played before");
    EXPECT_EQ(replayed.err.find("drifted"), std::string::npos) << replayed.err;
  }
}

// Every action that changes the world between frames: stick, pointer, keys, clicks, restarts,
// sets, calls, teleports, walks, the seeded random.
INSTANTIATE_TEST_SUITE_P(
    Timelines, SimReplayTest,
    ::testing::Values(Played{"joystick.yaml", kScene}, Played{"pointer.yaml", kScene},
                      Played{"key.yaml", kScene}, Played{"click.yaml", kScene},
                      Played{"restart.yaml", kScene}, Played{"set.yaml", kScene},
                      Played{"call.yaml", kScene}, Played{"teleport.yaml", kScene},
                      Played{"random.yaml", kScene}, Played{"walk.yaml", kNavScene},
                      Played{"walk_interrupted.yaml", kNavScene}),
    [](const ::testing::TestParamInfo<Played>& param) {
      std::string name = param.param.timeline;
      // GoogleTest names may not hold a dot, so "walk_interrupted.yaml" becomes
      // "walk_interrupted".
      return name.substr(0, name.find('.'));
    });

// Builds the expected output from the recorded one by keeping the hash lines up to frame 60. The
// dumps drop out because they come from the timeline, which this replay is not given.
TEST_F(SimRecordTest, AReplayStopsWhereAskedAndNeedsNoTimeline) {
  const Outcome recorded = Record("walk.yaml", kNavScene);
  ASSERT_EQ(recorded.status, sim::kExitDone) << recorded.err;
  const Outcome part = Replay("", 1.0);
  EXPECT_EQ(part.status, sim::kExitDone) << part.err;
  // Only the hash lines, those of the first second (frames 0..60).
  std::string hashesOnly;
  std::istringstream lines(recorded.out);
  for (std::string line; std::getline(lines, line);) {
    int frame = -1;
    const size_t at = line.find("\"frame\": ");
    // 9 is the length of the searched text `"frame": `, so the scan begins at the number itself.
    if (at != std::string::npos) std::sscanf(line.c_str() + at + 9, "%d", &frame);
    if (line.find("\"hash\"") != std::string::npos && frame <= 60) hashesOnly += line + "\n";
  }
  // Makes sure the last wanted checkpoint is there; the comma keeps a longer number such as 600
  // from matching.
  ASSERT_NE(hashesOnly.find("\"frame\": 60,"), std::string::npos);
  EXPECT_EQ(part.out, hashesOnly);
}

TEST_F(SimRecordTest, AChangedOrMissingSceneIsRefused) {
  const std::string scene = dir_.File("scene.yaml");
  std::filesystem::copy_file(kScene, scene);
  ASSERT_EQ(Record("click.yaml", scene).status, sim::kExitDone);
  // Adds only a YAML comment, so the parsed scene stays the same and the refusal must come from
  // the file's bytes.
  WriteBytes(scene, ReadBytes(scene) + "\n# changed\n");
  Outcome r = Replay("");
  EXPECT_EQ(r.status, sim::kExitBadInput);
  EXPECT_NE(r.err.find(file_ + ": the scene " + scene + " has changed since the recording"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("recorded hash "), std::string::npos) << r.err;
  // Told where the scene is now, an unchanged copy plays.
  const std::string copy = dir_.File("moved.yaml");
  std::filesystem::copy_file(kScene, copy);
  // The changed file still lies at the recorded path, so this passes only if the scene given in
  // the options wins over the recorded one.
  EXPECT_EQ(Replay("", -1, copy).status, sim::kExitDone);
  std::filesystem::remove(scene);
  r = Replay("");
  EXPECT_EQ(r.status, sim::kExitBadInput);
  EXPECT_NE(r.err.find("the recorded scene " + scene + " is missing"), std::string::npos) << r.err;
}

TEST_F(SimRecordTest, ACutRecordingIsRefusedUnlessPartialThenPlaysUpToTheCut) {
  ASSERT_EQ(Record("walk.yaml", kNavScene).status, sim::kExitDone);
  const std::string whole = ReadBytes(file_);
  // Keeps the first two thirds of the bytes: 900 would leave 600, with the end of the recording
  // gone.
  WriteBytes(file_, whole.substr(0, whole.size() * 2 / 3));
  Outcome r = Replay("");
  EXPECT_EQ(r.status, sim::kExitBadInput);
  EXPECT_NE(r.err.find(file_ + ": cut short after frame "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--partial plays the frames it holds"), std::string::npos) << r.err;
  // Set up by hand because Replay has no way to ask for a partial run; the other settings match
  // what it does.
  sim::SimOptions o = Options("", kNavScene);
  o.save.clear();
  o.replay = file_;
  o.until = -1;
  o.partial = true;
  r = Run(o);
  EXPECT_EQ(r.status, sim::kExitDone) << r.err;
  EXPECT_NE(r.err.find("; playing the "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\"hash\""), std::string::npos);
}

TEST_F(SimRecordTest, ACrashStepLeavesAWholeRecordingUpToIt) {
  const Outcome recorded = Record("crash.yaml");
  ASSERT_EQ(recorded.status, sim::kExitDone) << recorded.err;
  // Replayed without `partial`, so a recording ended by a crash step must count as complete, not
  // as cut short.
  const Outcome replayed = Replay("crash.yaml");
  EXPECT_EQ(replayed.status, sim::kExitDone) << replayed.err;
  EXPECT_EQ(replayed.out, recorded.out);
}

}  // namespace
}  // namespace cb::test
