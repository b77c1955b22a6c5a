// Components and helpers shared by the scene tests.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/meta/meta.h"
#include "platform/scene/scene.h"

namespace cb::test {

// Records the order of Awake and Start across every instance.
inline std::vector<std::string>& Events() {
  // The static lives as long as the program and is shared by every file that includes this header,
  // so SetUp has to clear it before each test.
  static std::vector<std::string> events;
  return events;
}

// A plain struct and not a component: inside Linker's list it gives the tests nested fields such
// as Linker.spots[1].weight.
struct Spot {
  float weight = 0;
  Ref<Transform> at;
};

// Holds references in several forms: to an object, to a component, in a list, and in a struct
// within a list. A scene can set a field only under the name registered for it in
// RegisterSceneTestTypes.
class Linker : public ComponentT<Linker> {
 public:
  static constexpr std::string_view kTypeName = "Linker";
  int value = 0;
  Ref<GameObject> other;
  Ref<Transform> door;
  Ref<Linker> peer;
  Ref<GameObject> prefab;
  std::vector<Ref<GameObject>> list;
  std::vector<Spot> spots;

  void Awake() override { Events().push_back("awake " + gameObject().path()); }
  void Start() override { Events().push_back("start " + gameObject().path()); }
};

inline void RegisterSceneTestTypes() {
  RegisterBuiltinTypes();
  meta::Struct<Spot>("Spot").Field("weight", &Spot::weight).Field("at", &Spot::at);
  meta::Type<Linker>()
      .Field("value", &Linker::value)
      .Field("other", &Linker::other)
      .Field("door", &Linker::door)
      .Field("peer", &Linker::peer)
      .Field("prefab", &Linker::prefab)
      .Field("list", &Linker::list)
      .Field("spots", &Linker::spots);
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSceneTestTypes();
    Events().clear();
  }
  SceneLoad Load(const std::string& text) { return LoadScene(world_, materials_, text, "t.yaml"); }
  Linker& LinkerAt(const char* path) {
    GameObject* o = world_.Find(path);
    EXPECT_NE(o, nullptr) << path;
    Linker* l = o != nullptr ? o->GetComponent<Linker>() : nullptr;
    EXPECT_NE(l, nullptr) << path;
    return *l;
  }

  // Declared before world_ and therefore destroyed after it, which matters because a loaded world
  // can hand out a pointer to this library.
  MaterialLibrary materials_;
  World world_;
};

}  // namespace cb::test
