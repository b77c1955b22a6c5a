/*
 * Replays authored tweens by id. A restart walks the authored entries, ends each match's previous
 * tween, settles its start value and creates a new tween, whose handle is kept in a playback slot
 * at the entry's own index. Killing and querying go through those handles, so they reach only
 * tweens started here.
 */
#include "platform/tween/preset_tween.h"

#include <array>

#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace cb {

namespace {

// Indexed by the enum's value, so the order must match PresetTweenKind.
constexpr std::array<std::string_view, 5> kKindNames = {"move", "localMove", "rotate",
                                                        "localRotate", "scale"};

}  // namespace

std::string_view PresetTweenKindName(PresetTweenKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kKindNames.size() ? kKindNames[i] : std::string_view("?");
}

std::optional<PresetTweenKind> PresetTweenKindFromName(std::string_view name) {
  for (size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<PresetTweenKind>(i);
  return std::nullopt;
}

// `entry` must be a valid index into `tweens`. The reference lasts only until the next growth of
// `playback_`, so use it before asking for another slot.
PresetTween::Playback& PresetTween::PlaybackOf(size_t entry) {
  // Entries may be added after the first restart (a scene edit, a test), so grow on demand.
  if (playback_.size() < tweens.size()) playback_.resize(tweens.size());
  return playback_[entry];
}

glm::vec3 PresetTween::CurrentValue(PresetTweenKind kind) {
  const Transform& tr = transform();
  switch (kind) {
    case PresetTweenKind::Move:
      return tr.position();
    case PresetTweenKind::LocalMove:
      return tr.localPosition();
    case PresetTweenKind::Rotate:
      return tr.eulerAngles();
    case PresetTweenKind::LocalRotate:
      return tr.localEulerAngles();
    case PresetTweenKind::Scale:
      return tr.localScale();
  }
  return glm::vec3(0.0f);
}

Tween PresetTween::StartEntry(const PresetTweenEntry& entry, const glm::vec3& from) {
  GameObject& self = gameObject();
  Tween tween;
  switch (entry.kind) {
    case PresetTweenKind::Move:
      tween = Tweens::Move(self, entry.to, entry.duration);
      break;
    case PresetTweenKind::LocalMove:
      tween = Tweens::LocalMove(self, entry.to, entry.duration);
      break;
    case PresetTweenKind::Rotate:
      tween = Tweens::Rotate(self, entry.to, entry.duration);
      break;
    case PresetTweenKind::LocalRotate:
      tween = Tweens::LocalRotate(self, entry.to, entry.duration);
      break;
    case PresetTweenKind::Scale:
      tween = Tweens::Scale(self, entry.to, entry.duration);
      break;
  }
  // SetFrom writes the start value to the object at once, so an entry with a delay waits at its
  // start value, not where the last run left it.
  tween.SetEase(entry.ease).SetDelay(entry.delay).SetRelative(entry.relative).SetFrom(from);
  return tween;
}

int PresetTween::Restart(std::string_view id) {
  int matched = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    const PresetTweenEntry& entry = tweens[i];
    if (entry.id != id) continue;
    Playback& p = PlaybackOf(i);
    // On a first run the handle is null and this does nothing; later it keeps the old tween from
    // competing with the new one.
    p.tween.Kill();
    // Captured once per entry: one that moved off from x = 0 and is restarted at x = 4 starts from
    // 0 again, not from 4.
    if (!entry.hasFrom && !p.captured) {
      p.start = CurrentValue(entry.kind);
      p.captured = true;
    }
    p.tween = StartEntry(entry, entry.hasFrom ? entry.from : p.start);
    ++matched;
  }
  return matched;
}

void PresetTween::Kill(std::string_view id) {
  // `playback_` may be shorter than `tweens`; entries past its end have never been started.
  for (size_t i = 0; i < tweens.size() && i < playback_.size(); ++i)
    if (tweens[i].id == id) playback_[i].tween.Kill();
}

bool PresetTween::IsPlaying(std::string_view id) const {
  for (size_t i = 0; i < tweens.size() && i < playback_.size(); ++i)
    if (tweens[i].id == id && playback_[i].tween.IsActive()) return true;
  return false;
}

}  // namespace cb
