// AnalyticsScript: reports level progression to the analytics service (World::Find<Analytics>).
// On creation it reads "Level" (default 1) and initialises the service; on start it sends the
// level start event. Complete and fail are public operations for the scene to bind; nothing in
// the game calls them. Without an analytics service every operation does nothing.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace cb::game {

class AnalyticsScript : public ComponentT<AnalyticsScript> {
 public:
  static constexpr std::string_view kTypeName = "AnalyticsScript";
  static inline AnalyticsScript* instance = nullptr;

  int level = 1;  // reported with every event; read from "Level" on creation

  void Initialize();
  void OnPlayAnalytics();         // status start, "LevelStart", level
  void LevelCompleteAnalytics();  // status complete, "LevelComplete", level
  void LevelFailedAnalytics();    // status fail, "LevelFail", level

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace cb::game
