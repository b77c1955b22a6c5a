// The sound service's bookkeeping, through its recording form: what a muted group drops, how
// loops start once and stop, and the limits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/sound.h"

namespace cb {
namespace {

// Copies each name into a string of its own, so a list stays valid after the sound changes and can
// be compared whole. The order is the one in which ForEachLoop visits.
std::vector<std::string> Loops(const Sound& sound) {
  std::vector<std::string> names;
  sound.ForEachLoop([&](std::string_view name) { names.emplace_back(name); });
  return names;
}

// Calls that name no group count as Effects here, which is why muting Effects stops "siren" and
// leaves "music" running.
TEST(SoundTest, ALoopPlaysOnceUntilStoppedAndAMutedGroupIsSilent) {
  RecordingSound sound;
  sound.StartLoop("music", SoundGroup::Music);
  sound.StartLoop("siren");
  sound.StartLoop("siren");
  sound.Play("coin");
  // "siren" was started twice but is listed once: starting a loop that already runs plays nothing.
  EXPECT_EQ(sound.played(), (std::vector<std::string>{"music", "siren", "coin"}));
  EXPECT_EQ(Loops(sound), (std::vector<std::string>{"music", "siren"}));

  sound.SetVolume(SoundGroup::Effects, 0.0f);  // muting stops the group's loops
  EXPECT_EQ(Loops(sound), (std::vector<std::string>{"music"}));
  sound.Play("coin");
  sound.StartLoop("grinder");
  EXPECT_EQ(sound.Count("coin"), 1u) << "a muted group's plays are dropped";
  // A loop started in a muted group is not remembered for later either.
  EXPECT_FALSE(sound.Looping("grinder"));
  sound.Play("horn", SoundGroup::Music);
  EXPECT_EQ(sound.Count("horn"), 1u) << "the other group still plays";

  // Volumes are clamped to 0..1: 2.0 is kept as 1.0, and the -1.0 below as 0.0, which mutes Music
  // and so stops its loop.
  sound.SetVolume(SoundGroup::Effects, 2.0f);
  EXPECT_EQ(sound.volume(SoundGroup::Effects), 1.0f);
  EXPECT_FALSE(sound.Looping("siren")) << "turning a group on starts no loop by itself";
  sound.SetVolume(SoundGroup::Music, -1.0f);
  EXPECT_EQ(sound.volume(SoundGroup::Music), 0.0f);
  EXPECT_TRUE(Loops(sound).empty());

  sound.StartLoop("siren");
  sound.StopLoop("siren");
  // Stopping a name that is not running has no effect.
  sound.StopLoop("nothing");
  EXPECT_TRUE(Loops(sound).empty());
}

// A pause is a flag on the group, apart from the list of loops: "siren" still counts as looping
// while held, and Music keeps its own flag.
TEST(SoundTest, PausedLoopsStillRunAndOnlyTheirGroupIsHeld) {
  RecordingSound sound;
  sound.StartLoop("siren");
  sound.PauseLoops(SoundGroup::Effects, true);
  EXPECT_TRUE(sound.loopsPaused(SoundGroup::Effects));
  EXPECT_FALSE(sound.loopsPaused(SoundGroup::Music));
  EXPECT_TRUE(sound.Looping("siren")) << "held, not stopped";
  sound.Play("click");
  EXPECT_EQ(sound.Count("click"), 1u) << "one-shots still play under a pause";
  sound.PauseLoops(SoundGroup::Effects, false);
  EXPECT_FALSE(sound.loopsPaused(SoundGroup::Effects));
}

TEST(SoundTest, LoopsBeyondTheSlotsAreDroppedAndStopAllFreesThem) {
  RecordingSound sound;
  // The `<=` starts one loop more than there are slots: loop0 up to loop<kMaxLoops>. The last
  // finds no slot and is dropped, and no earlier loop is pushed out for it.
  for (size_t i = 0; i <= Sound::kMaxLoops; ++i) sound.StartLoop("loop" + std::to_string(i));
  EXPECT_EQ(Loops(sound).size(), Sound::kMaxLoops);
  EXPECT_FALSE(sound.Looping("loop" + std::to_string(Sound::kMaxLoops)));
  sound.StopAll();
  EXPECT_TRUE(Loops(sound).empty());
  // Proves that StopAll() gave the slots back, since all of them were taken before it.
  sound.StartLoop("again");
  EXPECT_TRUE(sound.Looping("again"));
}

}  // namespace
}  // namespace cb
