// Timed routines callable by name. A routine member (`Routine T::X(args)`) cannot be registered
// as a method as it is, because calling it only makes the routine; RoutineMethod<&T::X>::Start
// starts it on the component, which is what a timeline's `call`, a button or an Invoke means.
//
//   meta::Type<UiManager>().Method<&RoutineMethod<&UiManager::ClosePanel>::Start>("ClosePanel");
#pragma once

#include <utility>

#include "platform/routine/routine.h"

namespace cb::game {

template <auto R>
struct RoutineMethod;

template <class T, class... A, Routine (T::*R)(A...)>
struct RoutineMethod<R> {
  static void Start(T& self, A... args) { StartRoutine(self, (self.*R)(std::move(args)...)); }
};

}  // namespace cb::game
