// A bench actor: walks its object's NavAgent to and fro between two points, turning back whenever
// it arrives, and counts its turns.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"

namespace cb::bench {

class AgentPacer : public ComponentT<AgentPacer> {
 public:
  static constexpr std::string_view kTypeName = "AgentPacer";
  std::array<glm::vec3, 2> ends{};
  size_t next = 0;
  size_t turns = 0;
  void Update() override {
    NavAgent* agent = GetComponent<NavAgent>();
    if (agent->hasPath()) return;
    agent->SetDestination(ends[next]);
    next = 1 - next;
    ++turns;
  }
};

}  // namespace cb::bench
