/*
 * Turns integers and floats into HUD text with one number locale shared by the whole program. The
 * locale is built on first use and stays until SetNumberLocale swaps it. Both formatters look up
 * their separators on each call, so a swap shows in the next number formatted.
 */
#include "platform/core/format.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace cb {

namespace {

std::locale EnvironmentLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();  // an unknown LANG is not worth failing over
  }
}

std::locale& CurrentLocale() {
  static std::locale locale = EnvironmentLocale();
  return locale;
}

}  // namespace

std::locale SetNumberLocale(const std::locale& locale) {
  // Copied before the assignment, because CurrentLocale returns a reference to the object about to
  // change.
  std::locale previous = CurrentLocale();
  CurrentLocale() = locale;
  return previous;
}

const std::locale& NumberLocale() {
  return CurrentLocale();
}

std::string FormatN0(int64_t value) {
  const auto& punct = std::use_facet<std::numpunct<char>>(CurrentLocale());
  std::string grouping = punct.grouping();
  std::string separator(1, punct.thousands_sep());
  if (grouping.empty() || grouping[0] <= 0) {
    grouping = "\3";
    separator = ",";
  }
  const bool negative = value < 0;
  // Digits of the magnitude, built right to left; unsigned so INT64_MIN survives.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);

  std::string out;
  size_t group = 0;
  int inGroup = 0;
  for (char d : digits) {
    // The last grouping entry repeats for all higher digits; CHAR_MAX or a value of zero or less
    // ends grouping.
    const int size = grouping[std::min(group, grouping.size() - 1)];
    if (size > 0 && inGroup == size && size != CHAR_MAX) {
      // With groups of three, 1234567 builds up as "765,432,1" and the final reverse gives
      // "1,234,567". The separator goes in backwards so that the same reverse restores it.
      out.append(separator.rbegin(), separator.rend());
      inGroup = 0;
      if (group + 1 < grouping.size()) ++group;
    }
    out.push_back(d);
    ++inGroup;
  }
  if (negative) out.push_back('-');
  std::reverse(out.begin(), out.end());
  return out;
}

std::string FormatG(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7G", value);
  std::string out(buffer);
  const char point = std::use_facet<std::numpunct<char>>(CurrentLocale()).decimal_point();
  if (point != '.') std::replace(out.begin(), out.end(), '.', point);
  return out;
}

}  // namespace cb
