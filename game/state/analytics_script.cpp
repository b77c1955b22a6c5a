/*
 * Sends level start, complete and fail events to the world's analytics service. Awake reads the
 * level from the store and initialises the service before Start sends the first event, and the
 * three event methods go through Report.
 */
#include "game/state/analytics_script.h"

#include <string>

#include "game/state/prefs.h"
#include "platform/core/world.h"
#include "platform/services/analytics.h"

namespace cb::game {
namespace {

// The level goes out as decimal text, so level 3 is sent as "3".
void Report(const Component& c, ProgressionStatus status, std::string_view name, int level) {
  if (Analytics* analytics = c.world().Find<Analytics>())
    analytics->ProgressionEvent(status, name, std::to_string(level));
}

}  // namespace

void AnalyticsScript::Awake() {
  level = Prefs(*this).GetInt("Level", 1);
  instance = this;
  Initialize();
}

void AnalyticsScript::Start() {
  OnPlayAnalytics();
}

void AnalyticsScript::OnDestroy() {
  // A later instance may have replaced this one; its pointer must survive this object's end.
  if (instance == this) instance = nullptr;
}

void AnalyticsScript::Initialize() {
  if (Analytics* analytics = world().Find<Analytics>()) analytics->Initialize();
}

void AnalyticsScript::OnPlayAnalytics() {
  Report(*this, ProgressionStatus::Start, "LevelStart", level);
}

void AnalyticsScript::LevelCompleteAnalytics() {
  Report(*this, ProgressionStatus::Complete, "LevelComplete", level);
}

void AnalyticsScript::LevelFailedAnalytics() {
  Report(*this, ProgressionStatus::Fail, "LevelFail", level);
}

}  // namespace cb::game
