// Drops the log lines for as long as it lives, so a benchmark's output stays readable.
#pragma once

#include <string_view>

#include "platform/core/log.h"

namespace cb::bench {

class QuietLog final : public LogSink {
 public:
  QuietLog() : previous_(SetLogSink(this)) {}
  ~QuietLog() { SetLogSink(previous_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
  void Write(std::string_view) override {}

 private:
  LogSink* previous_;
};

}  // namespace cb::bench
