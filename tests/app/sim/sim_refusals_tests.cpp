// Input the runner must refuse with exit status 2 and a message naming the place, rather than
// crash, assert or run on silently: a call into the template library, a step that refers to itself
// through a YAML alias, a write to or an unknown name of what the game played, and a run length
// past what the runner counts.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/sim/sim.h"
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

}  // namespace
}  // namespace cb::test
