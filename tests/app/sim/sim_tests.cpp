// The runner, one timeline per action, driven in-process on the runner tests' scene.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/sim/sim.h"
#include "app/sim/walk_driver.h"
#include "platform/core/object.h"
#include "tests/app/sim/sim_probe.h"

namespace cb::test {
namespace {

constexpr const char* kNavScene = "tests/app/sim/sim_nav_scene.yaml";

// The world position in a dump line's "/Object:Transform.position" entry.
glm::vec3 DumpedPosition(const std::string& out, const std::string& object, size_t from = 0) {
  // The quotes and the component name are part of the key, so "/Walker" cannot match a longer path
  // that merely ends or begins with it.
  const std::string key = "\"" + object + ":Transform.position\": [";
  const size_t at = out.find(key, from);
  // A missing entry leaves NaN in all three axes. NaN compares false with everything, itself
  // included, so the distance and equality checks fail instead of passing on a made-up position.
  glm::vec3 p(NAN);
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at + key.size(), "%f, %f, %f", &p.x, &p.y, &p.z);
  return p;
}

// The save is removed once per test, not once per Play. Several Play calls in one test therefore
// run on the same save, each starting from what the one before left there; the crash test depends
// on it.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parameterised names hold a slash, which would be read as a directory:
    // "ExpectationsHold/joystick" becomes "ExpectationsHold_joystick".
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps two runs of the suite at once (two build trees) off each other's saves.
    save_ = ::testing::TempDir() + "sim_" + std::to_string(::getpid()) + "_" + name + ".db";
    // SQLite may keep these two side files next to a database, so they have to go along with it or
    // an old run could leak into the new one.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save_ + suffix).c_str());
  }

  Outcome Play(const std::string& timeline, double until = 1.0, uint64_t seed = 1,
               const std::string& scene = "tests/app/sim/sim_scene.yaml") {
    sim::SimOptions o;
    o.scene = scene;
    o.save = save_;
    o.timeline = "tests/app/sim/timelines/" + timeline;
    o.until = until;
    o.seed = seed;
    o.registerTypes = &RegisterSimTestTypes;
    // Keeps a crash step from ending the test process, so Play can return its outcome.
    o.crashExits = false;
    std::ostringstream out, err;
    Outcome r;
    r.status = sim::RunSim(o, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  std::string save_;
};

// Timelines whose expectations all hold print nothing but their dumps and exit 0.
struct Passing {
  // The file name also becomes the test's name, up to the dot.
  const char* timeline;
  const char* out;
};

class SimActionTest : public SimTest, public ::testing::WithParamInterface<Passing> {};

TEST_P(SimActionTest, ExpectationsHold) {
  const Outcome r = Play(GetParam().timeline);
  EXPECT_EQ(r.status, sim::kExitDone) << r.out << r.err;
  // Compares the whole output, so a failed expectation shows up as an extra line even where the
  // status would not tell which one it was.
  EXPECT_EQ(r.out, GetParam().out);
}

const Passing kPassing[] = {
    {"joystick.yaml",
     "{\"t\": 0.3, \"frame\": 18, \"values\": {\"/Stick:Joystick.input\": [0.1, 0.1]}}\n"},
    {"pointer.yaml", ""},
    {"key.yaml", ""},
    {"teleport.yaml", ""},
    {"call.yaml", ""},
    {"click.yaml", ""},
    {"set.yaml", ""},
    {"restart.yaml",
     "{\"t\": 0.3, \"frame\": 18, \"values\": {\"/Probe:InputProbe.counter\": 0}}\n"},
};

INSTANTIATE_TEST_SUITE_P(Actions, SimActionTest, ::testing::ValuesIn(kPassing),
                         [](const auto& param) {
                           std::string name = param.param.timeline;
                           return name.substr(0, name.find('.'));
                         });

// Pins the exact text, order of values included. A missing preference and a missing object both
// print null and leave the exit status at success; the object also gets a message on the error
// stream, checked last.
TEST_F(SimTest, DumpWritesOneJsonLineWithEveryKindOfValue) {
  const Outcome r = Play("dump.yaml");
  EXPECT_EQ(r.status, sim::kExitDone) << r.err;
  EXPECT_EQ(r.out,
            "{\"t\": 0.5, \"frame\": 30, \"values\": {"
            "\"/Marker:Transform.position\": [-5.0, 0.0, 5.0], "
            "\"/Marker:GameObject.name\": \"Marker\", "
            "\"prefs:Missing\": null, "
            "\"/Crate1:Collider.shape\": \"box\", "
            "\"/Crate1:PresetTween.tweens[0]\": {\"id\": \"Pop\", \"kind\": \"scale\", "
            "\"to\": [1.0, 1.0, 1.0], \"from\": [0.0, 0.0, 0.0], \"hasFrom\": true, "
            "\"duration\": 0.5, \"delay\": 0.0, \"ease\": \"Linear\", \"relative\": false}, "
            "\"/Gone:Transform.position\": null}}\n");
  EXPECT_NE(r.err.find("[0.5] dump /Gone:Transform.position: "), std::string::npos) << r.err;
}

// Frame 15 is 0.25 s at 60 frames a second. The line carries both the wanted and the found value.
TEST_F(SimTest, AFailedExpectationIsPrintedAndExitsOne) {
  const Outcome r = Play("expect.yaml");
  EXPECT_EQ(r.status, sim::kExitExpectFailed);
  EXPECT_EQ(r.out,
            "{\"t\": 0.25, \"frame\": 15, \"expect\": \"/Marker:GameObject.activeSelf\", "
            "\"wanted\": false, \"got\": true}\n");
}

TEST_F(SimTest, WalkSteersAroundTheWallUntilArrivedAndPlaysTheSameEveryTime) {
  const Outcome r = Play("walk.yaml", 8, 1, kNavScene);
  EXPECT_EQ(r.status, sim::kExitDone) << r.out << r.err;
  const glm::vec3 at = DumpedPosition(r.out, "/Walker");
  // Measured on the ground plane only: x and z against the target (0, 6), with the height left
  // out.
  EXPECT_LE(glm::distance(glm::vec2(at.x, at.z), glm::vec2(0, 6)), sim::kArrivalRadius) << r.out;
  EXPECT_NE(r.err.find("Navigation mesh built in "), std::string::npos) << r.err;
  // The second run uses the save left by the first, and must still print the same bytes.
  EXPECT_EQ(Play("walk.yaml", 8, 1, kNavScene).out, r.out);
}

TEST_F(SimTest, AJoystickStepDuringAWalkEndsIt) {
  const Outcome r = Play("walk_interrupted.yaml", 3, 1, kNavScene);
  EXPECT_EQ(r.status, sim::kExitDone) << r.out << r.err;
  // Start of the second output line, so the next search finds the later of the two dumps. Equal
  // positions in both show that the walker stood still in between.
  const size_t second = r.out.find('\n') + 1;
  const glm::vec3 stopped = DumpedPosition(r.out, "/Walker");
  EXPECT_EQ(DumpedPosition(r.out, "/Walker", second), stopped) << r.out;
  // More than 5 m short of the target, so the walker was stopped on the way and did not simply
  // arrive.
  EXPECT_GT(glm::distance(glm::vec2(stopped.x, stopped.z), glm::vec2(0, 6)), 5.0f) << r.out;
}

TEST_F(SimTest, WalksThatCannotGetThereFailLikeExpectationsAndTheRunGoesOn) {
  const Outcome r = Play("walk_fails.yaml", 5, 1, kNavScene);
  EXPECT_EQ(r.status, sim::kExitExpectFailed) << r.out << r.err;
  const char* kFile = "tests/app/sim/timelines/walk_fails.yaml:";
  // Each message starts with the file, line and column of its step. The first two walks are
  // refused for their target, one off the mesh and one on it but cut off; the third is accepted
  // and gives up when no progress is made.
  for (const std::string& line : {
           std::string(kFile) + "2:3: walk /Walker: the target (0.00, 0.00, 40.00) is off the "
                                "walkable mesh\n",
           std::string(kFile) + "4:3: walk /Walker: the target (30.00, 0.00, 0.00) cannot be "
                                "reached from (0.00, 0.00, -6.00) over the walkable mesh\n",
           std::string(kFile) + "6:3: walk /Statue: /Statue came no nearer for 3 s (3.00 m left): "
                                "is anything moving it by the joystick?\n",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  }
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the text.
  EXPECT_EQ(r.out.rfind("{\"t\": 0.0, \"frame\": 0, \"walk\": \"/Walker\", \"wanted\": "
                        "[0.0, 0.0, 40.0], \"got\": [0.0, 0.0, -6.0], \"error\": \"the target ",
                        0),
            0u)
      << r.out;
  // The stall is judged on game time: three seconds after the walk began, one frame late at most.
  EXPECT_NE(r.out.find("\"frame\": 240, \"walk\": \"/Statue\""), std::string::npos) << r.out;
  // The statue has not moved at all, which is why its walk had to end by the stall rule.
  EXPECT_EQ(DumpedPosition(r.out, "/Statue"), glm::vec3(6, 0, -6));
}

TEST_F(SimTest, CrashStopsAtOnceAndKeepsWhatWasWritten) {
  const Outcome crashed = Play("crash.yaml");
  EXPECT_EQ(crashed.status, sim::kExitDone);
  EXPECT_EQ(crashed.out, "");  // the dump after the crash never ran
  // Runs on the same save as the crashed run. A value of 75 shows that the write made before the
  // crash reached the store; a lost one would be dumped as null.
  const Outcome after = Play("after_crash.yaml");
  EXPECT_EQ(after.out, "{\"t\": 0.0, \"frame\": 0, \"values\": {\"prefs:Cash\": 75}}\n");
}

TEST_F(SimTest, TheSameSeedGivesTheSameBytes) {
  const Outcome a = Play("random.yaml", 1, 7);
  const Outcome b = Play("random.yaml", 1, 7);
  // Only the seed differs from the run before, so a different output shows that the seed reaches
  // the random draw.
  const Outcome c = Play("random.yaml", 1, 8);
  EXPECT_EQ(a.status, sim::kExitDone) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
  // Two lines: the draw and the body's position, which moved 1 m/s for 0.6 s in between.
  EXPECT_NE(a.out.find("\"frame\": 42, \"values\": {\"/Mover:Transform.position\": [1.69"),
            std::string::npos)
      << a.out;
}

struct BadInput {
  // Used as the test's name, so letters, digits and underscores only.
  const char* what;
  const char* scene;
  const char* timeline;
  // The complete error output, line end included, not just its beginning.
  const char* err;
};

const BadInput kBadInput[] = {
    {"unknown_action", "tests/app/sim/sim_scene.yaml", "bad_action.yaml",
     "tests/app/sim/timelines/bad_action.yaml:3:9: unknown action 'jump' (joystick, pointer, key, "
     "teleport, walk, call, set, click, dump, expect, restart, crash)\n"},
    {"unknown_field", "tests/app/sim/sim_scene.yaml", "bad_path.yaml",
     "tests/app/sim/timelines/bad_path.yaml:1:3: InputProbe has no field 'nothing'\n"},
    {"missing_timeline", "tests/app/sim/sim_scene.yaml", "none.yaml",
     "tests/app/sim/timelines/none.yaml: cannot open the timeline file\n"},
    {"missing_scene", "tests/app/sim/none.yaml", "key.yaml",
     "tests/app/sim/none.yaml: cannot open the scene file\n"},
};

class SimBadInputTest : public SimTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SimBadInputTest, ExitsTwoNamingThePlace) {
  // Stops at 1 s with seed 1, though the run is expected to be refused.
  const Outcome r = Play(GetParam().timeline, 1, 1, GetParam().scene);
  EXPECT_EQ(r.status, sim::kExitBadInput);
  // Equality means that nothing else, such as a log line or a second error, may be printed for
  // refused input.
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimBadInputTest, ::testing::ValuesIn(kBadInput),
                         [](const auto& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace cb::test
