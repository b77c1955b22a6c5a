// Floats to and from text: the shortest text that reads back as the same value, and reading it.
// Natively these are std::to_chars / std::from_chars; the browser build's C++ library has neither
// for floats, so there fmt writes the shortest form and the C library reads it (the digits are the
// same; only very large or small values may differ in the choice between 1e+16 and plain digits).
#pragma once

#include <charconv>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#endif

namespace cb::meta {

// Writes `value` into [first, last) (32 bytes are enough); returns the end of the text.
template <typename Float>
char* ShortestText(char* first, char* last, Float value) {
#ifdef __EMSCRIPTEN__
  const auto r = fmt::format_to_n(first, static_cast<size_t>(last - first), "{}", value);
  return r.out;
#else
  return std::to_chars(first, last, value).ptr;
#endif
}

// Reads a double from [first, last) as std::from_chars does (no leading '+', no spaces); false on
// text that is no number or out of range.
inline bool ReadDouble(const char* first, const char* last, double& value) {
#ifdef __EMSCRIPTEN__
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return false;
  value = d;
  return true;
#else
  return std::from_chars(first, last, value).ec == std::errc();
#endif
}

}  // namespace cb::meta
