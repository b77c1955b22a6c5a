// The window's sound: every sound the game names has a recipe that renders to something audible
// and never clips; the mixer backend plays on SDL's dummy audio driver and stays silent, without
// failing, when no device opens; the gamepad's stick has its dead zone.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/window/mixer_sound.h"
#include "app/window/pad_stick.h"
#include "app/window/sound_synth.h"
#include "game/state/feedback.h"
#include "platform/core/log.h"

namespace cb::window {
namespace {

const SoundRecipe* Find(const std::vector<SoundRecipe>& recipes, std::string_view name) {
  for (const SoundRecipe& r : recipes)
    if (r.name == name) return &r;
  return nullptr;
}

TEST(SoundRecipes, EveryGameSoundRendersAudiblyWithoutClipping) {
  namespace s = game::sounds;
  const std::vector<SoundRecipe> recipes = GameSoundRecipes();
  struct Named {
    std::string_view name;
    bool loops;
  };
  for (const Named n : {Named{s::kCoin, false},
                        {s::kRegister, false},
                        {s::kChime, false},
                        {s::kFanfare, false},
                        {s::kPickup, false},
                        {s::kDrop, false},
                        {s::kThud, false},
                        {s::kGrinder, true},
                        {s::kDoor, false},
                        {s::kHorn, false},
                        {s::kEngine, false},
                        {s::kSiren, true},
                        {s::kPunch, false},
                        {s::kStep, false},
                        {s::kClick, false},
                        {s::kMusic, true}}) {
    const SoundRecipe* r = Find(recipes, n.name);
    ASSERT_NE(r, nullptr) << n.name;
    EXPECT_EQ(r->loops, n.loops) << n.name;
    EXPECT_EQ(r->group, n.name == s::kMusic ? SoundGroup::Music : SoundGroup::Effects) << n.name;
    const std::vector<float> samples = Render(*r, 8000);
    ASSERT_EQ(samples.size(), static_cast<size_t>(r->seconds * 8000.0f)) << n.name;
    double energy = 0.0;
    float peak = 0.0f;
    for (float v : samples) {
      ASSERT_TRUE(std::isfinite(v)) << n.name;
      peak = std::max(peak, std::fabs(v));
      energy += static_cast<double>(v) * v;
    }
    EXPECT_LE(peak, 0.8f + 1e-6f) << n.name;
    EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 0.01) << n.name;
    // A tone fades in and out, so neither end of a sound (a loop's seam included) clicks.
    EXPECT_LT(std::fabs(samples.front()), 0.05f) << n.name;
    EXPECT_LT(std::fabs(samples.back()), 0.05f) << n.name;
  }
  EXPECT_EQ(Render(recipes.front()), Render(recipes.front())) << "the same every time";
}

TEST(MixerSound, PlaysOnADeviceAndIsSilentWithoutOne) {
  {
    ASSERT_EQ(SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1), 0);
    LogCapture log;
    MixerSound sound;
    EXPECT_FALSE(sound.Open());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("silently"), std::string::npos) << log.lines()[0];
    sound.Play("coin");  // silence, never a failure
    sound.StartLoop("siren");
    sound.StopAll();
  }
  ASSERT_EQ(SDL_setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
  MixerSound sound;
  ASSERT_TRUE(sound.Open()) << SDL_GetError();
  sound.Play("coin");
  sound.Play("no such sound");  // dropped
  sound.StartLoop("siren");
  sound.StartLoop("music", SoundGroup::Music);
  EXPECT_TRUE(sound.Looping("siren"));
  sound.SetVolume(SoundGroup::Music, 0.3f);
  sound.SetVolume(SoundGroup::Effects, 0.0f);
  EXPECT_FALSE(sound.Looping("siren"));
  EXPECT_TRUE(sound.Looping("music"));
  sound.SetVolume(SoundGroup::Effects, 1.0f);
  sound.PauseLoops(SoundGroup::Effects, true);  // a paused game
  sound.StartLoop("grinder");
  sound.Suspend(true);  // the window in the background
  sound.Suspend(false);
  sound.PauseLoops(SoundGroup::Effects, false);
  EXPECT_TRUE(sound.Looping("grinder"));
  sound.Close();
  EXPECT_FALSE(sound.isOpen());
  SDL_setenv("SDL_AUDIODRIVER", "", 1);
}

TEST(PadStick, RestsInsideTheDeadZoneAndReachesFullDeflection) {
  EXPECT_EQ(PadStick(0, 0), glm::vec2(0.0f));
  EXPECT_EQ(PadStick(6000, 0), glm::vec2(0.0f)) << "0.18 of the throw, inside the dead zone";
  const glm::vec2 up = PadStick(0, -32768);
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f) << "SDL's y points down, the game's up; clamped to 1";
  const glm::vec2 half = PadStick(19660, 0);  // 0.6 of the throw: half-way past the dead zone
  EXPECT_NEAR(half.x, 0.5f, 1e-3f);
  const glm::vec2 diagonal = PadStick(32767, 32767);
  EXPECT_NEAR(glm::length(diagonal), 1.0f, 1e-5f);
  EXPECT_NEAR(diagonal.x, -diagonal.y, 1e-6f);
}

}  // namespace
}  // namespace cb::window
