// The default analytics sink: progression events go into a table of the save file, so they
// survive restarts and crashes like the rest of the progress (each event is its own durable
// transaction).
//
// Not for: sending anything anywhere; a tool or a later build may read the table and ship it.
// Lifetime: the store must stay open for as long as this sink lives.
#pragma once

#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/store/settings_store.h"
#include "platform/store/sql.h"

namespace cb {

class StoreAnalytics final : public Analytics {
 public:
  explicit StoreAnalytics(SettingsStore& store) : db_(store.database()) {}

  // Every event in the save file, oldest first, of every session (empty if none was ever kept).
  std::vector<ProgressionRecord> ReadEvents();
  // This run's session number (0 until initialised); each Initialize of the save's life takes
  // the next one.
  int64_t session() const { return session_; }
  // Why initialising or the latest event failed; empty if nothing did.
  const std::string& lastError() const { return lastError_; }

 protected:
  bool OnInitialize() override;
  bool OnProgressionEvent(ProgressionStatus status, std::string_view progression1,
                          std::string_view progression2, std::string_view progression3) override;

 private:
  SqlDatabase& db_;
  SqlStatement insert_;
  int64_t session_ = 0;
  std::string lastError_;
};

}  // namespace cb
