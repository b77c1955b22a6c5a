/*
 * Sends each log line to the single installed sink, or to standard error with a newline added when
 * there is none.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace cb {

namespace {
LogSink* g_sink = nullptr;
}

void Log(std::string_view line) {
  if (g_sink != nullptr) {
    g_sink->Write(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

LogSink* SetLogSink(LogSink* sink) {
  LogSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

// Captures nest by remembering the sink they replaced, so they must be destroyed in reverse order
// of creation.
LogCapture::LogCapture() : previous_(SetLogSink(this)) {}
LogCapture::~LogCapture() {
  SetLogSink(previous_);
}

bool LogCapture::Contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

size_t LogCapture::Count(std::string_view line) const {
  return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace cb
