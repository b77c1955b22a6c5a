/*
 * Applies the rules shared by the sinks: the public calls check the phase and count, then reach
 * the sink through its protected hooks.
 */
#include "platform/services/analytics.h"

#include <cassert>

namespace cb {

void Analytics::Initialize() {
  ++initializeCalls_;
  if (phase_ != Phase::NotInitialized) return;
  // Either result leaves NotInitialized, so a failed start is not tried again.
  phase_ = OnInitialize() ? Phase::Ready : Phase::Failed;
}

void Analytics::ProgressionEvent(ProgressionStatus status, std::string_view progression1,
                                 std::string_view progression2, std::string_view progression3) {
  assert(status >= ProgressionStatus::Start && status <= ProgressionStatus::Fail &&
         "a progression status is Start, Complete or Fail");
  // The phase is tested first, so through this path a sink gets events only after its OnInitialize
  // succeeded.
  if (phase_ != Phase::Ready ||
      !OnProgressionEvent(status, progression1, progression2, progression3)) {
    ++droppedEvents_;
  }
}

bool RecordingAnalytics::OnProgressionEvent(ProgressionStatus status, std::string_view progression1,
                                            std::string_view progression2,
                                            std::string_view progression3) {
  events_.push_back(
      {1, status, std::string(progression1), std::string(progression2), std::string(progression3)});
  return true;
}

}  // namespace cb
