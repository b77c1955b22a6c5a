// The debug log: plain lines, no levels, no file. Lines go to standard error unless a capture
// is active (tests read what the game said through LogCapture).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace cb {

void Log(std::string_view line);

template <class... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  Log(fmt::format(format, std::forward<Args>(args)...));
}

// Where log lines go. The runner installs one to prefix lines with the game time.
class LogSink {
 public:
  virtual void Write(std::string_view line) = 0;

 protected:
  ~LogSink() = default;
};
// Installs `sink` (nullptr: standard error) and returns the previous one.
LogSink* SetLogSink(LogSink* sink);

// Collects every line logged while it lives; nests.
class LogCapture final : public LogSink {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view line) const;
  size_t Count(std::string_view line) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  LogSink* previous_;
};

}  // namespace cb
