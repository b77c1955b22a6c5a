// PresetTween: tweens authored in the scene under an id ("Open", "Close", "ScaleUp", ...) and
// replayed by id from game code, e.g. GetComponent<PresetTween>()->Restart("Open").
//
// Restart(id) kills the entries' running tweens and starts each entry with that id again from its
// start value: `from` when the entry has one, otherwise the value the object had the first time
// the entry ran. Nothing plays on its own; a copied component (Instantiate) starts fresh.
// Entries tween the component's own object and die with it like any tween.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace cb {

enum class PresetTweenKind : uint8_t { Move, LocalMove, Rotate, LocalRotate, Scale };

// Scene-file names: "move", "localMove", "rotate", "localRotate", "scale".
std::string_view PresetTweenKindName(PresetTweenKind kind);
std::optional<PresetTweenKind> PresetTweenKindFromName(std::string_view name);

// One authored tween; plain data, as the scene file gives it.
struct PresetTweenEntry {
  std::string id;
  PresetTweenKind kind = PresetTweenKind::Move;
  glm::vec3 to{0.0f};     // metres, Euler degrees (rotations turn the short way) or a scale
  bool hasFrom = false;   // the scene gave `from`
  glm::vec3 from{0.0f};   // same units as `to`; read only when hasFrom
  float duration = 1.0f;  // seconds
  float delay = 0.0f;     // seconds
  Ease ease = Ease::OutQuad;
  bool relative = false;  // `to` is an offset from the start value
};

class PresetTween : public ComponentT<PresetTween> {
 public:
  static constexpr std::string_view kTypeName = "PresetTween";

  PresetTween() = default;
  // Copies the authored entries only; the copy has captured nothing and runs nothing.
  PresetTween(const PresetTween& other) : ComponentT(other), tweens(other.tweens) {}

  // Replays every entry with this id; how many entries matched.
  int Restart(std::string_view id);
  // Kills the running tweens of every entry with this id, where they are.
  void Kill(std::string_view id);
  // Whether an entry with this id is still playing.
  bool IsPlaying(std::string_view id) const;

  std::vector<PresetTweenEntry> tweens;

 private:
  struct Playback {
    bool captured = false;
    glm::vec3 start{0.0f};  // the start value captured the first time the entry ran
    Tween tween;
  };
  Playback& PlaybackOf(size_t entry);
  glm::vec3 CurrentValue(PresetTweenKind kind);
  Tween StartEntry(const PresetTweenEntry& entry, const glm::vec3& from);

  std::vector<Playback> playback_;  // parallel to tweens, grown on demand
};

}  // namespace cb
