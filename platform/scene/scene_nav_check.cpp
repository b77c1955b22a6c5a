/*
 * Walks the objects of a built world and reports navigation boxes that the mesh cannot take, and
 * floors that together need too many tiles. Two passes share one NavCheck: the first finds the
 * settings, the second tests the boxes and grows one span over the floors. Errors join the
 * caller's list, placed by the marks from the build.
 */
#include "platform/scene/scene_nav_check.h"

#include <fmt/format.h>

#include "platform/core/object.h"
#include "platform/nav/nav_geometry.h"

namespace cb::scene {

namespace {

constexpr size_t kMaxErrors = 20;

class NavCheck {
 public:
  NavCheck(const ObjectMarks& marks, const std::string& file, std::vector<SceneError>& errors)
      : marks_(marks), file_(file), errors_(errors) {}

  // The settings first: the tile size depends on the cell size.
  void FindSettings(const GameObject& o) {
    // The first NavSettings found wins, parents before children and roots in order; once it is
    // set, the rest of the walk returns here.
    if (settings_ != nullptr) return;
    settings_ = o.GetComponent<NavSettings>();
    for (const GameObject* child : o.children()) FindSettings(*child);
  }

  void Check(const GameObject& o) {
    if (const auto* surface = o.GetComponent<NavSurface>()) CheckBox(o, *surface, true);
    if (const auto* obstacle = o.GetComponent<NavObstacle>()) CheckBox(o, *obstacle, false);
    for (const GameObject* child : o.children()) Check(*child);
  }

 private:
  void CheckBox(const GameObject& o, const NavGeometry& g, bool walkable) {
    std::string why;
    const std::optional<nav::Box> box = g.Box(why);
    // A missing Collider is only skipped by the build (with a log line); a box it cannot take is
    // a level that cannot be walked.
    if (!box) {
      if (why.find("Collider") == std::string::npos) Error(o, g, why);
      return;
    }
    if (!walkable || tooLarge_) return;
    // The span carries over from floor to floor, so the error names the one that pushed the total
    // past the limit, which need not be the largest. Exactly kMaxNavTiles still passes.
    span_.Add(*box);
    const nav::BuildSettings settings =
        settings_ != nullptr ? settings_->BuildSettings() : nav::BuildSettings();
    const double tiles = span_.Tiles(settings);
    if (tiles <= nav::kMaxNavTiles) return;
    tooLarge_ = true;
    const glm::vec2 size = span_.Size();
    Error(o, g,
          fmt::format("with this floor the walkable area is {} m x {} m, which needs {} tiles of "
                      "the walkable mesh; it holds at most {}",
                      size.x, size.y, tiles, nav::kMaxNavTiles));
  }

  void Error(const GameObject& o, const NavGeometry& g, std::string message) {
    if (errors_.size() >= kMaxErrors) return;
    // An object without a mark is still reported, with a default Mark.
    const auto mark = marks_.find(&o);
    errors_.push_back({file_, mark != marks_.end() ? mark->second : meta::Mark{}, o.path(),
                       std::string(g.TypeName()), std::move(message)});
  }

  const ObjectMarks& marks_;
  const std::string& file_;
  std::vector<SceneError>& errors_;
  const NavSettings* settings_ = nullptr;
  nav::TileSpan span_;
  bool tooLarge_ = false;  // said once
};

}  // namespace

void CheckNavGeometry(const World& world, const ObjectMarks& marks, const std::string& file,
                      std::vector<SceneError>& errors) {
  NavCheck check(marks, file, errors);
  // The loops must stay apart: settings found under the last root also apply to floors under the
  // first.
  for (const GameObject* root : world.roots()) check.FindSettings(*root);
  for (const GameObject* root : world.roots()) check.Check(*root);
}

}  // namespace cb::scene
