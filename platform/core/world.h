// The headless world: owns every scene object and drives the frame.
//
// World::Step(frameSeconds) runs, in this order:
//   1. Start of every component that has not started and is active and enabled.
//   2. Physics: the frame time is accumulated and as many fixed steps of fixedDeltaTime (0.02 s)
//      run as fit; each runs FixedUpdate of every component, then the FixedStep of every system
//      (rigid bodies integrate and zone events are reported there).
//   3. Update of every component, in creation order (only those whose type overrides it are
//      visited, in each of the per-frame phases).
//   4-6. The Frame of every system, by phase: routines resume, tweens advance, agents move,
//      animation clips advance.
//   7. LateUpdate of every component.
//   8. Objects destroyed during the frame are removed, deepest first; OnDisable and OnDestroy run.
// One thread. Systems (routines, tweens, physics, ...) attach themselves lazily through
// System<S>(); services (store, haptics, input, ...) are provided by whoever owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"

namespace cb {

// When a system's Frame runs relative to the others.
enum class SystemPhase : uint8_t { Physics, Routines, Tweens, Agents, Animation, Late };

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void Frame(float /*dt*/) {}
  // The object stopped taking part: hidden, or destroyed (called at once, not at removal).
  virtual void OnObjectDisabled(GameObject& /*object*/) {}
  // The object is about to be freed; drop anything that points at it.
  virtual void OnObjectRemoved(GameObject& /*object*/) {}
};

namespace detail {
uint32_t NextTypeIndex();
template <class T>
uint32_t TypeIndex() {
  static const uint32_t index = NextTypeIndex();
  return index;
}
}  // namespace detail

class World {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  // A longer frame (a stall) counts as this long, so the physics never spirals.
  static constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

  explicit World(uint64_t seed = 1);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // --- objects ---
  // A new active object (under `parent`, or a root). Components added to it wake at once.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Copies `original` and its subtree, then points the copy's references into the original's
  // tree at its own parts (RefRemap, Component::RemapRefs). The copy keeps the original's local
  // transform under `parent`; it wakes at once (unless `parent` is destroyed: then it is
  // destroyed with it and never wakes).
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject& Instantiate(const GameObject& original, const glm::vec3& position,
                          const glm::quat& rotation, GameObject* parent = nullptr);
  // Marks the object and its subtree; they are removed at the end of the frame.
  void Destroy(GameObject& object);
  // Destroys the object at the end of the first frame by which `seconds` of game time have
  // passed (within 0.1 ms, as a routine's Wait counts them).
  void Destroy(GameObject& object, float seconds);

  // While a batch is open (scene load), components added do not wake; closing the batch wakes
  // them all, in tree order, before any of them starts.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  // The hidden holder of templates: objects under it never wake and never run.
  GameObject& templateRoot() { return *templateRoot_; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  // By path "/A/B/C" from the roots (or the template library with "@Name/...").
  GameObject* Find(std::string_view path) const;

  // --- the frame ---
  void Step(float frameSeconds);
  float time() const { return static_cast<float>(time_); }
  double timeExact() const { return time_; }
  // The current frame's duration; inside FixedUpdate, the fixed step.
  float deltaTime() const { return inFixedStep_ ? kFixedDeltaTime : deltaTime_; }
  float fixedDeltaTime() const { return kFixedDeltaTime; }
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  Random& random() { return random_; }

  // --- systems and services ---
  template <class S>
  S& System() {
    const uint32_t i = detail::TypeIndex<S>();
    if (i >= systemsByType_.size()) systemsByType_.resize(i + 1, nullptr);
    if (systemsByType_[i] == nullptr) {
      auto s = std::make_unique<S>(*this);
      systemsByType_[i] = s.get();
      AddSystem(std::move(s), S::kPhase);
    }
    return *static_cast<S*>(systemsByType_[i]);
  }
  template <class S>
  S* FindSystem() const {
    const uint32_t i = detail::TypeIndex<S>();
    return i < systemsByType_.size() ? static_cast<S*>(systemsByType_[i]) : nullptr;
  }
  // Services are owned elsewhere (the runner, the window, a test) and outlive the world.
  template <class T>
  void Provide(T* service) {
    const uint32_t i = detail::TypeIndex<T>();
    if (i >= services_.size()) services_.resize(i + 1, nullptr);
    services_[i] = service;
  }
  template <class T>
  T* Find() const {
    const uint32_t i = detail::TypeIndex<T>();
    return i < services_.size() ? static_cast<T*>(services_[i]) : nullptr;
  }

  // Every component, in creation order (dead entries are dropped at the end of each frame).
  const std::vector<Component*>& components() const { return components_; }
  // Those of components() whose type is T (by its registered name), in the same order. The list
  // is kept until a component is added or removed, so asking every frame walks nothing.
  template <class T>
  const std::vector<T*>& ComponentsOfType() const {
    const uint32_t i = detail::TypeIndex<T>();
    if (i >= typeLists_.size()) typeLists_.resize(i + 1);
    if (typeLists_[i] == nullptr) typeLists_[i] = std::make_unique<TypeList<T>>();
    auto& entry = static_cast<TypeList<T>&>(*typeLists_[i]);
    if (entry.version != componentsVersion_) {
      entry.list.clear();
      for (Component* c : components_)
        if (c->TypeName() == T::kTypeName) entry.list.push_back(static_cast<T*>(c));
      entry.version = componentsVersion_;
    }
    return entry.list;
  }

 private:
  friend class GameObject;
  friend class Component;
  struct PendingDestroy {
    Ref<GameObject> object;
    double at;
  };

  void AddSystem(std::unique_ptr<WorldSystem> s, SystemPhase phase);
  GameObject& NewObject(std::string name, GameObject* parent);
  GameObject& CopyTree(const GameObject& original, GameObject* parent,
                       std::vector<std::pair<const GameObject*, GameObject*>>& map);
  void OnAttached(Component& c);
  void Wake(Component& c);
  void EnableIfActive(Component& c);
  void DisableIfEnabled(Component& c);
  void QueueStart(Component& c);
  void WakeTree(GameObject& root);
  void HierarchyChanged(GameObject& object);
  void SetInHierarchy(GameObject& object, bool active);
  void RunStarts();
  void RunFixedSteps();
  void RemoveDestroyed();
  void RemoveObject(GameObject& object);
  void FireTimedDestroys();

  std::vector<std::unique_ptr<GameObject>> owned_;  // index = nothing; freed at removal
  std::vector<GameObject*> roots_;
  GameObject* templateRoot_ = nullptr;
  std::vector<Component*> components_;
  // The components whose type overrides FixedUpdate, Update or LateUpdate, in creation order.
  std::vector<Component*> fixedUpdaters_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Component*> startQueue_;
  std::vector<Component*> startScratch_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<GameObject*> removeScratch_;
  std::vector<PendingDestroy> timedDestroys_;
  std::vector<Component*> wakeScratch_;
  // ComponentsOfType's lists by type index, each with the componentsVersion_ it was made at.
  struct TypeListBase {
    virtual ~TypeListBase() = default;
    uint64_t version = 0;
  };
  template <class T>
  struct TypeList final : TypeListBase {
    std::vector<T*> list;
  };
  mutable std::vector<std::unique_ptr<TypeListBase>> typeLists_;
  uint64_t componentsVersion_ = 1;  // moves whenever components_ gains or loses an entry
  bool componentsDirty_ = false;
  int batchDepth_ = 0;
  bool inFixedStep_ = false;
  bool tearingDown_ = false;

  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  double accumulator_ = 0.0;
  uint64_t frameCount_ = 0;
  Random random_;

  std::vector<std::unique_ptr<WorldSystem>> systemsOwned_;
  std::vector<std::pair<SystemPhase, WorldSystem*>> systems_;  // sorted by phase
  std::vector<WorldSystem*> systemsByType_;
  std::vector<void*> services_;
};

}  // namespace cb
