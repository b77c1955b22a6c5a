// Input the runner must refuse with exit status 2 and a message naming the place, rather than
// crash, assert or run on silently: a call into the template library, a step that refers to itself
// through a YAML alias, a write to or an unknown name of what the game played, a run length past
// what the runner counts, and a save another copy plays.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/sim/sim.h"
#include "platform/store/settings_store.h"
#include "tests/app/sim/sim_probe.h"

namespace cb::test {
namespace {

struct Refusal {
  const char* name;
  const char* timeline;
  double until;
  const char* err;  // the start of the message on the error stream
};

const Refusal kRefusals[] = {
    {"CallIntoATemplate", "call_template.yaml", 1.0,
     "tests/app/sim/timelines/call_template.yaml:2:3: @Crate is a template"},
    {"SelfReferencingStep", "self_alias.yaml", 1.0,
     "tests/app/sim/timelines/self_alias.yaml:3:7: values are nested more than 64 deep"},
    {"WriteToWhatWasPlayed", "set_audio.yaml", 1.0,
     "tests/app/sim/timelines/set_audio.yaml:2:15: audio:count can only be read"},
    {"UnknownServiceValue", "bad_audio_path.yaml", 1.0,
     "tests/app/sim/timelines/bad_audio_path.yaml:2:27: unknown service value 'audio:volume'"},
    {"EndlessRun", "key.yaml", INFINITY, "cellblock-sim: --until"},
    {"RunPastTheLimit", "key.yaml", 1e20, "cellblock-sim: --until"},
};

class SimRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SimRefusal, ExitsTwoNamingThePlace) {
  const Refusal& r = GetParam();
  const std::string save =
      ::testing::TempDir() + "sim_refusal_" + std::to_string(::getpid()) + "_" + r.name + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
  sim::SimOptions o;
  o.scene = "tests/app/sim/sim_scene.yaml";
  o.save = save;
  o.timeline = std::string("tests/app/sim/timelines/") + r.timeline;
  o.until = r.until;
  o.registerTypes = &RegisterSimTestTypes;
  o.crashExits = false;
  std::ostringstream out, err;
  EXPECT_EQ(sim::RunSim(o, out, err), sim::kExitBadInput) << out.str() << err.str();
  EXPECT_EQ(err.str().rfind(r.err, 0), 0u) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Sim, SimRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& p) {
                           return std::string(p.param.name);
                         });

int RunOn(const std::string& save, std::string& err) {
  sim::SimOptions o;
  o.scene = "tests/app/sim/sim_scene.yaml";
  o.save = save;
  o.timeline = "tests/app/sim/timelines/key.yaml";
  o.until = 1.0;
  o.registerTypes = &RegisterSimTestTypes;
  o.crashExits = false;
  std::ostringstream out, errStream;
  const int status = sim::RunSim(o, out, errStream);
  err = errStream.str();
  return status;
}

void ExpectRefusedAsInUse(int status, const std::string& err, const std::string& save) {
  EXPECT_EQ(status, sim::kExitBadInput) << err;
  EXPECT_NE(err.find('"' + save + '"'), std::string::npos) << err;
  EXPECT_NE(err.find("another copy of Cellblock is running"), std::string::npos) << err;
}

// A second copy of the game on a save that is being played is refused before it loads anything,
// whether the first copy runs in this process or in another one.
TEST(SimSaveInUse, ExitsTwoSayingAnotherCopyIsRunning) {
  const std::string save =
      ::testing::TempDir() + "sim_save_in_use_" + std::to_string(::getpid()) + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((save + suffix).c_str());
  std::string err;
  {
    StoreOpenResult playing = SettingsStore::Open(save);
    ASSERT_TRUE(playing) << playing.error.message;
    ExpectRefusedAsInUse(RunOn(save, err), err, save);
    EXPECT_TRUE(playing.store->SetInt("Cash", 700)) << playing.store->lastError().message;
  }

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // the copy being played
    StoreOpenResult playing = SettingsStore::Open(save);
    const char opened = playing ? 'y' : 'n';
    char go = 0;
    if (write(ready[1], &opened, 1) != 1 || read(release[0], &go, 1) != 1) _exit(3);
    _exit(playing && playing.store->SetInt("Cash", 710) ? 0 : 4);
  }
  char opened = 0;
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y');
  ExpectRefusedAsInUse(RunOn(save, err), err, save);
  const char go = 'g';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the played copy could not save";

  EXPECT_EQ(RunOn(save, err), sim::kExitDone) << "once the other copy is closed: " << err;
}

}  // namespace
}  // namespace cb::test
