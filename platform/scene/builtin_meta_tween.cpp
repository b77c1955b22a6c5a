/*
 * Describes preset tweens to the meta layer: the easing and kind names, the entry struct, and the
 * component that holds a list of entries. Two properties use lambdas instead of member pointers,
 * one because writing it must also set a flag, the other because its value is computed on reading.
 */
#include <algorithm>

#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"
#include "platform/tween/preset_tween.h"

namespace cb::scene {

void RegisterTweenTypes() {
  meta::Enum<Ease>("Ease", {{"Linear", Ease::Linear},
                            {"InBack", Ease::InBack},
                            {"OutBack", Ease::OutBack},
                            {"OutQuad", Ease::OutQuad}});
  meta::Enum<PresetTweenKind>("PresetTweenKind", {{"move", PresetTweenKind::Move},
                                                  {"localMove", PresetTweenKind::LocalMove},
                                                  {"rotate", PresetTweenKind::Rotate},
                                                  {"localRotate", PresetTweenKind::LocalRotate},
                                                  {"scale", PresetTweenKind::Scale}});
  // Writing `from` is what makes an entry start there; without it the entry starts where the
  // object is the first time it plays.
  meta::Struct<PresetTweenEntry>("PresetTweenEntry")
      .Field("id", &PresetTweenEntry::id)
      .Field("kind", &PresetTweenEntry::kind)
      .Field("to", &PresetTweenEntry::to)
      .Property(
          "from", [](const PresetTweenEntry& e) { return e.from; },
          [](PresetTweenEntry& e, const glm::vec3& from) {
            e.from = from;
            // The flag is also a field of its own, so the last write wins: `from` followed by
            // hasFrom = false keeps the vector but clears the flag.
            e.hasFrom = true;
          })
      .Field("hasFrom", &PresetTweenEntry::hasFrom)
      .Field("duration", &PresetTweenEntry::duration)
      .Field("delay", &PresetTweenEntry::delay)
      .Field("ease", &PresetTweenEntry::ease)
      .Field("relative", &PresetTweenEntry::relative);
  meta::Type<PresetTween>()
      .Field("tweens", &PresetTween::tweens)
      .Method<&PresetTween::Restart>("Restart")
      .Method<&PresetTween::Kill>("Kill")
      .Property("playing", [](const PresetTween& p) {
        // Ids that are playing now, in entry order, each once.
        std::vector<std::string> ids;
        // Entries may share an id. With entries a, b, a all playing, the second a is already in
        // `ids` and is skipped, giving a, b. The list is built anew on each read.
        for (const PresetTweenEntry& e : p.tweens)
          if (p.IsPlaying(e.id) && std::find(ids.begin(), ids.end(), e.id) == ids.end())
            ids.push_back(e.id);
        return ids;
      });
}

}  // namespace cb::scene
