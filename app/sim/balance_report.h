// The balance report of an autopilot run: what happened when, and where the game stalled.
//
// Observe is called before every frame. It watches the game's state and records, in game time:
//   milestones  "first cash" (the first rise of the balance), "first grinder cash" (the first
//               collection from a grinder's pile), every content group bought ("bought G"),
//               upgrade ("upgrade U N") and hire ("hire A"), each tutorial objective announced
//               (its stored flag; objective 9, which stores none, when the first fight's alert
//               shows), "second level" and "everything bought" (no buy zone left, every upgrade
//               at its cap, every assistant hired);
//   news        each milestone, and each buy zone or upgrade level the balance first pays for
//               ("affordable X"): the longest wait for news in the first 15 minutes is reported;
//   cash        the balance once a second; income (the balance's rises) per minute of play;
//   idle        the longest stretch in which the autopilot had nothing useful to do;
//   stalls      no income for 3 minutes; an inmate in the same state for over 2 minutes outside
//               sleep and work (asleep or waiting in a cell, resting at a rest spot: sleep;
//               Working longer than that is a stall too, since no shift lasts so long); the bus
//               waiting at its stop for over 2 minutes.
// Write puts summary.json, cash.csv, income.csv and milestones.csv into a directory (made if
// missing).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/meta/value.h"

namespace cb {
class World;
}
namespace cb::game {
class StoneGrinder;
}

namespace cb::sim {

struct Milestone {
  double t = 0.0;
  std::string kind;  // "milestone", "affordable", "stall"
  std::string what;
};

class BalanceReport {
 public:
  static constexpr double kNoIncomeStall = 180.0;  // [s]
  static constexpr double kSameStateStall = 120.0;
  static constexpr double kBusStall = 120.0;
  static constexpr double kNewsWindow = 900.0;  // the first 15 minutes

  explicit BalanceReport(std::string level) : level_(std::move(level)) {}

  void Observe(World& world, double now, bool idle);
  // The autopilot's moves, for the log of the run.
  void Task(double now, std::string_view task, std::string_view what);

  // The time of the first milestone whose text is `what` (or starts with it, for a trailing
  // '*'), or a negative number.
  double First(std::string_view what) const;
  const std::vector<Milestone>& events() const { return events_; }
  const std::vector<Milestone>& stalls() const { return stalls_; }
  double longestIdle() const { return longestIdle_; }
  double longestNewsGap() const;
  meta::Value Summary() const;
  bool Write(const std::string& dir, std::ostream& err) const;

 private:
  void Note(double now, std::string kind, std::string what);
  void Stall(double now, std::string what);
  void Sample(World& world, double now);
  void Watch(World& world, double now);
  void WatchInmates(World& world, double now);
  void WatchBus(double now);
  bool Seen(std::string_view key);

  struct Inmate {
    Ref<GameObject> who;
    int32_t state = -1;
    bool inCell = false;
    double since = 0.0;
    bool reported = false;
  };

  std::string level_;
  std::vector<Milestone> events_;
  std::vector<Milestone> stalls_;
  std::vector<std::string> seen_;  // milestone keys already recorded
  std::vector<std::pair<double, int32_t>> cash_;
  std::vector<int64_t> incomePerMinute_;
  std::vector<Inmate> inmates_;
  std::vector<std::pair<double, std::string>> moves_;
  bool started_ = false;
  int32_t lastCash_ = 0;
  double lastIncome_ = 0.0;
  bool incomeStallReported_ = false;
  double nextSample_ = 0.0;
  double idleSince_ = -1.0;
  double longestIdle_ = 0.0;
  double longestIdleAt_ = 0.0;
  double busSince_ = -1.0;
  bool busReported_ = false;
  double end_ = 0.0;
  std::vector<std::pair<Ref<game::StoneGrinder>, int32_t>> grinders_;  // and notes on the pile
};

}  // namespace cb::sim
