// Analytics: the level progression events the game reports (start, complete, fail).
//
// For: initialising the service once, then progression events with a status and up to three
// strings. Not for: other event kinds, user ids or network transport.
//
// Rules every implementation shares (they live in this base class, not in the sinks):
//   - Initialize runs once. Later calls do nothing; initializeCalls() counts them all, so tests
//     can tell that the game called it exactly once.
//   - An event sent before Initialize, or after an Initialize that failed, is dropped and
//     counted in droppedEvents(). The game initialises in creation and reports on start, so only
//     a scene that calls an analytics operation out of order meets this; no crash, no assert.
//   - An event the sink could not keep (a failed disk write) is dropped and counted the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

// The numbers are the service's own and are what the save file's table holds.
enum class ProgressionStatus : uint8_t { Start = 1, Complete = 2, Fail = 3 };

// One event as a sink kept it.
struct ProgressionRecord {
  int64_t session = 0;  // which Initialize of the save's life it followed, from 1
  ProgressionStatus status = ProgressionStatus::Start;
  std::string progression1;
  std::string progression2;  // "" when not given
  std::string progression3;  // "" when not given

  bool operator==(const ProgressionRecord&) const = default;
};

class Analytics {
 public:
  virtual ~Analytics() = default;

  void Initialize();
  void ProgressionEvent(ProgressionStatus status, std::string_view progression1,
                        std::string_view progression2 = {}, std::string_view progression3 = {});

  bool initialized() const { return phase_ == Phase::Ready; }
  int initializeCalls() const { return initializeCalls_; }
  int droppedEvents() const { return droppedEvents_; }

 protected:
  // False: the sink cannot take events (every later event is dropped).
  virtual bool OnInitialize() = 0;
  // False: the event was lost.
  virtual bool OnProgressionEvent(ProgressionStatus status, std::string_view progression1,
                                  std::string_view progression2, std::string_view progression3) = 0;

 private:
  enum class Phase : uint8_t { NotInitialized, Ready, Failed };
  Phase phase_ = Phase::NotInitialized;
  int initializeCalls_ = 0;
  int droppedEvents_ = 0;
};

// Keeps events in memory, for tests. Its session is always 1.
class RecordingAnalytics final : public Analytics {
 public:
  const std::vector<ProgressionRecord>& events() const { return events_; }
  void Clear() { events_.clear(); }

 protected:
  bool OnInitialize() override { return true; }
  bool OnProgressionEvent(ProgressionStatus status, std::string_view progression1,
                          std::string_view progression2, std::string_view progression3) override;

 private:
  std::vector<ProgressionRecord> events_;
};

}  // namespace cb
