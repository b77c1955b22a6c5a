// Number formats of the HUD.
//   "n0": an integer with the current number locale's thousands separator ("12,345" in English).
//         A locale without grouping (C, POSIX) groups as English does, so headless runs show
//         what players see.
//   "G":  a float with at most 7 significant digits and no trailing zeros ("1.5", "1E+07").
// The number locale starts as the environment's (LC_NUMERIC / LANG); tests pin it.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

namespace cb {

std::string FormatN0(int64_t value);
std::string FormatG(double value);

// Replaces the number locale and returns the previous one.
std::locale SetNumberLocale(const std::locale& locale);
const std::locale& NumberLocale();

// Pins the number locale for a scope (tests).
class ScopedNumberLocale {
 public:
  explicit ScopedNumberLocale(const std::locale& locale) : previous_(SetNumberLocale(locale)) {}
  ~ScopedNumberLocale() { SetNumberLocale(previous_); }
  ScopedNumberLocale(const ScopedNumberLocale&) = delete;
  ScopedNumberLocale& operator=(const ScopedNumberLocale&) = delete;

 private:
  std::locale previous_;
};

}  // namespace cb
