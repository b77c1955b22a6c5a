// The navigation bridge in a real browser page (tests/wasm/nav_page.mjs drives it in headless
// Chromium): the page's loader fetches the navigation module beside it, then this builds a floor
// with a wall across it, walks an agent around the wall and reports what happened on the page's
// title, which the driver reads.
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten.h>

#include "platform/nav/nav_world.h"

int main() {
  cb::nav::NavWorld world;
  const cb::nav::Box floor{{0.0f, -0.5f, 0.0f}, {10.0f, 0.5f, 10.0f}};
  const cb::nav::Box wall{{0.0f, 1.0f, 0.0f}, {6.0f, 1.0f, 0.5f}};
  const cb::nav::BuildReport report = world.Build({{&floor, 1}, {&wall, 1}, {}});
  std::string result = "failed: " + report.message;
  if (report) {
    std::vector<glm::vec3> corners;
    const auto status = world.FindStraightPath({0, 0, -5}, {0, 0, 5}, corners);
    const cb::nav::AgentId agent = world.AddAgent({0, 0, -5}, {});
    world.SetDestination(agent, {0, 0, 5});
    int frames = 0;
    while (world.HasPath(agent) && frames < 2000) {
      world.Update(0.02f);
      ++frames;
    }
    const glm::vec3 at = world.Position(agent);
    char line[160];
    std::snprintf(line, sizeof line,
                  "ok polygons=%d corners=%d complete=%d arrived=%d at=%.2f,%.2f", report.polygons,
                  static_cast<int>(corners.size()), status == cb::nav::PathStatus::Complete ? 1 : 0,
                  world.HasPath(agent) ? 0 : 1, at.x, at.z);
    result = line;
  }
  EM_ASM({ document.title = UTF8ToString($0); }, result.c_str());
  std::puts(result.c_str());
}
