/*
 * Smoke test: an empty World can be built and stepped once.
 */
#include <gtest/gtest.h>
#include "platform/core/world.h"
TEST(Core, Builds) { cb::World w; w.Step(0.016f); }
