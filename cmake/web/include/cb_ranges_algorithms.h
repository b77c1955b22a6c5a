// The browser toolchain's C++ library (libc++ 14) lacks the std::ranges algorithms; the headless
// runner's autopilot, built for node, uses a few of them on whole containers. These stand-ins take
// a container and a predicate or value, which is all it asks of them. Included into that library
// only (tests/wasm/CMakeLists.txt), never into the game or the engine.
#pragma once

#include <algorithm>
#include <iterator>

namespace std::ranges {

template <class R, class P>
bool any_of(R&& r, P p) {
  return std::any_of(std::begin(r), std::end(r), p);
}
template <class R, class P>
auto count_if(R&& r, P p) {
  return std::count_if(std::begin(r), std::end(r), p);
}
template <class R, class P>
auto find_if(R&& r, P p) {
  return std::find_if(std::begin(r), std::end(r), p);
}
template <class R, class T>
auto find(R&& r, const T& v) {
  return std::find(std::begin(r), std::end(r), v);
}

}  // namespace std::ranges
