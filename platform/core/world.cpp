#include "platform/core/world.h"

#include <algorithm>
#include <cassert>

namespace cb {

namespace detail {
uint32_t NextTypeIndex() {
  static uint32_t next = 0;
  return next++;
}
}  // namespace detail

namespace {

template <class F>
void ForEachInTree(GameObject& root, F&& f) {
  f(root);
  for (size_t i = 0; i < root.childCount(); ++i) ForEachInTree(*root.GetChild(i), f);
}

}  // namespace

World::World(uint64_t seed) : random_(seed) {
  templateRoot_ = &NewObject("Templates", nullptr);
  templateRoot_->isTemplate_ = true;
  templateRoot_->activeSelf_ = false;
  templateRoot_->activeInHierarchy_ = false;
  roots_.clear();  // the template library is not a scene root
}

World::~World() {
  tearingDown_ = true;
  // Everything that woke is told it goes, deepest first, while every object still exists.
  std::vector<GameObject*> all;
  for (GameObject* r : roots_) ForEachInTree(*r, [&](GameObject& o) { all.push_back(&o); });
  std::stable_sort(all.begin(), all.end(),
                   [](GameObject* a, GameObject* b) { return a->depth() > b->depth(); });
  for (GameObject* o : all) {
    for (auto& c : o->components_) DisableIfEnabled(*c);
    for (auto& c : o->components_)
      if (c->awoken_) c->OnDestroy();
  }
  systems_.clear();
  systemsByType_.clear();
  systemsOwned_.clear();
  components_.clear();
  typeLists_.clear();
  fixedUpdaters_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  owned_.clear();
}

// --- objects ---

GameObject& World::NewObject(std::string name, GameObject* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& o = *owned;
  o.ownedIndex_ = owned_.size();
  owned_.push_back(std::move(owned));
  o.parent_ = parent;
  if (parent != nullptr) {
    parent->children_.push_back(&o);
    o.isTemplate_ = parent->isTemplate_;
  } else {
    roots_.push_back(&o);
  }
  o.activeInHierarchy_ = !o.isTemplate_ && (parent == nullptr || parent->activeInHierarchy_);
  // Made under a destroyed object (a copy dropped by an OnDestroy): it goes with its parent.
  if (parent != nullptr && parent->destroyed_) {
    o.destroyed_ = true;
    destroyQueue_.push_back(&o);
  }
  return o;
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
  assert((parent == nullptr || !parent->destroyed_) && "creating under a destroyed object");
  return NewObject(std::move(name), parent);
}

namespace {

// The subtree in tree order, each entry with the index of its parent's entry.
void ListTree(const GameObject& o, size_t parent,
              std::vector<std::pair<const GameObject*, size_t>>& out) {
  const size_t self = out.size();
  out.emplace_back(&o, parent);
  for (const GameObject* child : o.children()) ListTree(*child, self, out);
}

}  // namespace

GameObject& World::CopyTree(const GameObject& original, GameObject* parent,
                            std::vector<std::pair<const GameObject*, GameObject*>>& map) {
  // The tree is listed before anything is made: a copy placed inside its own original (a
  // template reference aimed at an ancestor of where the copy goes) copies the tree as it was,
  // instead of copying itself for ever.
  std::vector<std::pair<const GameObject*, size_t>> tree;
  ListTree(original, 0, tree);
  const size_t first = map.size();
  for (const auto& [from, up] : tree) {
    GameObject* under = map.size() == first ? parent : map[first + up].second;
    GameObject& copy = NewObject(from->name_, under);
    copy.tag_ = from->tag_;
    copy.layer_ = from->layer_;
    copy.activeSelf_ = from->activeSelf_;
    copy.activeInHierarchy_ =
        copy.activeSelf_ && !copy.isTemplate_ && (under == nullptr || under->activeInHierarchy_);
    copy.transform_.SetLocalPosition(from->transform_.localPosition());
    copy.transform_.SetLocalRotation(from->transform_.localRotation());
    copy.transform_.SetLocalScale(from->transform_.localScale());
    map.emplace_back(from, &copy);
  }
  return *map[first].second;
}

GameObject& World::Instantiate(const GameObject& original, GameObject* parent) {
  BeginBatch();
  std::vector<std::pair<const GameObject*, GameObject*>> map;
  GameObject& copy = CopyTree(original, parent, map);
  for (const auto& [from, to] : map)
    for (const auto& c : from->components_) to->Attach(c->Clone());
  // Every part of the copy exists now: its references into the original's tree move to it.
  const RefRemap remap(map);
  for (const auto& [from, to] : map)
    for (const auto& c : to->components_) c->RemapRefs(remap);
  EndBatch();
  return copy;
}

GameObject& World::Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
  BeginBatch();
  GameObject& copy = Instantiate(original, parent);
  copy.transform_.SetPosition(position);
  copy.transform_.SetRotation(rotation);
  EndBatch();
  return copy;
}

void World::Destroy(GameObject& object) {
  if (object.destroyed_ || object.isTemplate_) return;
  ForEachInTree(object, [&](GameObject& o) {
    const bool wasActive = o.activeInHierarchy();
    o.destroyed_ = true;
    if (wasActive)
      for (auto& [phase, s] : systems_) s->OnObjectDisabled(o);
  });
  destroyQueue_.push_back(&object);
}

void World::Destroy(GameObject& object, float seconds) {
  if (seconds <= 0.0f) {
    Destroy(object);
    return;
  }
  timedDestroys_.push_back({Ref<GameObject>(object), time_ + seconds});
}

GameObject* World::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const GameObject* start = nullptr;
  const std::vector<GameObject*>* level = &roots_;
  if (path.front() == '@') {
    level = &templateRoot_->children_;
    path.remove_prefix(1);
  } else if (path.front() == '/') {
    path.remove_prefix(1);
  }
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const GameObject* o : *level) {
    if (o->name_ == first && !o->destroyed_) {
      start = o;
      break;
    }
  }
  if (start == nullptr || slash == std::string_view::npos) return const_cast<GameObject*>(start);
  return start->FindChild(path.substr(slash + 1));
}

// --- lifecycle ---

void World::OnAttached(Component& c) {
  GameObject& o = c.gameObject();
  if (o.isTemplate_) return;  // templates never run; their copies do
  components_.push_back(&c);
  ++componentsVersion_;
  if (c.hooks_ & kHookFixedUpdate) fixedUpdaters_.push_back(&c);
  if (c.hooks_ & kHookUpdate) updaters_.push_back(&c);
  if (c.hooks_ & kHookLateUpdate) lateUpdaters_.push_back(&c);
  if (batchDepth_ > 0) {
    wakeScratch_.push_back(&c);
  } else if (o.activeInHierarchy()) {
    Wake(c);
  }
}

void World::EndBatch() {
  assert(batchDepth_ > 0 && "EndBatch without BeginBatch");
  if (--batchDepth_ > 0) return;
  std::vector<Component*> pending;
  pending.swap(wakeScratch_);
  for (Component* c : pending)
    if (c->gameObject().activeInHierarchy()) Wake(*c);
}

void World::Wake(Component& c) {
  if (c.awoken_) return;
  c.awoken_ = true;
  c.Awake();
  EnableIfActive(c);
}

void World::EnableIfActive(Component& c) {
  if (!c.enabled_ || c.enabledCalled_ || !c.gameObject().activeInHierarchy()) return;
  c.enabledCalled_ = true;
  c.OnEnable();
  QueueStart(c);
}

void World::DisableIfEnabled(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

void World::QueueStart(Component& c) {
  if (c.started_ || c.queuedForStart_) return;
  c.queuedForStart_ = true;
  startQueue_.push_back(&c);
}

void World::HierarchyChanged(GameObject& object) {
  const bool parentActive = object.parent_ == nullptr || object.parent_->activeInHierarchy_;
  SetInHierarchy(object, parentActive);
}

void World::SetInHierarchy(GameObject& o, bool parentActive) {
  const bool now = parentActive && o.activeSelf_ && !o.isTemplate_;
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  // A hook below may flip the object back (an OnEnable that hides it): the nested change has
  // then done the rest, so stop, and let the children follow the state it left.
  if (!o.destroyed_) {
    if (now) {
      for (size_t i = 0; i < o.components_.size() && o.activeInHierarchy_; ++i) {
        Component& c = *o.components_[i];
        if (!c.awoken_) {
          if (batchDepth_ == 0) Wake(c);
        } else {
          EnableIfActive(c);
        }
      }
    } else {
      for (size_t i = 0; i < o.components_.size() && !o.activeInHierarchy_; ++i)
        DisableIfEnabled(*o.components_[i]);
      if (!o.activeInHierarchy_)
        for (auto& [phase, s] : systems_) s->OnObjectDisabled(o);
    }
  }
  // A hook may also move children in or out (one leaving its parent as it is shown): go on after
  // the child just done, wherever it is now. A child seen twice is left as it is the second time.
  for (size_t i = 0; i < o.children_.size();) {
    GameObject* child = o.children_[i];
    SetInHierarchy(*child, o.activeInHierarchy_);
    if (i < o.children_.size() && o.children_[i] == child) {
      ++i;
    } else if (auto it = std::find(o.children_.begin(), o.children_.end(), child);
               it != o.children_.end()) {
      i = static_cast<size_t>(it - o.children_.begin()) + 1;
    }  // else it left, and the next child has moved down to i
  }
}

// --- the frame ---

void World::Step(float frameSeconds) {
  // A NaN frame (a broken clock) counts as no time rather than poisoning game time.
  if (!(frameSeconds > 0.0f)) frameSeconds = 0.0f;
  frameSeconds = std::min(frameSeconds, kMaxFrameSeconds);
  time_ += frameSeconds;
  deltaTime_ = frameSeconds;
  ++frameCount_;

  RunStarts();
  accumulator_ += frameSeconds;
  RunFixedSteps();
  for (size_t i = 0; i < updaters_.size(); ++i) {
    Component* c = updaters_[i];
    if (c->started_ && c->isActiveAndEnabled()) c->Update();
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->Frame(frameSeconds);
  for (size_t i = 0; i < lateUpdaters_.size(); ++i) {
    Component* c = lateUpdaters_[i];
    if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
  FireTimedDestroys();
  RemoveDestroyed();
}

void World::RunStarts() {
  // Starts can create objects whose components start in this same pass.
  while (!startQueue_.empty()) {
    startScratch_.swap(startQueue_);
    for (size_t i = 0; i < startScratch_.size(); ++i) {
      Component* c = startScratch_[i];
      c->queuedForStart_ = false;
      if (c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
    startScratch_.clear();
  }
}

void World::RunFixedSteps() {
  // A hair of slack so that 0.02 s of frames adds up to a step despite rounding.
  constexpr double kSlack = 1e-7;
  while (accumulator_ + kSlack >= kFixedDeltaTime) {
    accumulator_ -= kFixedDeltaTime;
    inFixedStep_ = true;
    for (size_t i = 0; i < fixedUpdaters_.size(); ++i) {
      Component* c = fixedUpdaters_[i];
      if (c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FixedStep(kFixedDeltaTime);
    inFixedStep_ = false;
  }
}

void World::FireTimedDestroys() {
  // The slack routines and tweens allow too (0.1 ms): frame times are floats, and 50 frames of
  // 1/50 s sum to a hair under the second they stand for.
  constexpr double kSlack = 1e-4;
  for (size_t i = 0; i < timedDestroys_.size();) {
    PendingDestroy& p = timedDestroys_[i];
    GameObject* o = p.object.Get();
    if (o == nullptr || time_ + kSlack >= p.at) {
      if (o != nullptr) Destroy(*o);
      timedDestroys_[i] = timedDestroys_.back();
      timedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
}

void World::RemoveDestroyed() {
  while (!destroyQueue_.empty()) {
    removeScratch_.clear();
    for (GameObject* root : destroyQueue_) {
      ForEachInTree(*root, [&](GameObject& o) {
        if (o.removing_) return;
        o.removing_ = true;
        removeScratch_.push_back(&o);
      });
    }
    destroyQueue_.clear();
    std::stable_sort(removeScratch_.begin(), removeScratch_.end(),
                     [](GameObject* a, GameObject* b) { return a->depth() > b->depth(); });
    // Hooks first, while the whole doomed subtree still exists; OnDestroy may destroy more.
    for (GameObject* o : removeScratch_) {
      for (auto& c : o->components_) DisableIfEnabled(*c);
      for (auto& c : o->components_)
        if (c->awoken_) c->OnDestroy();
      for (auto& [phase, s] : systems_) s->OnObjectRemoved(*o);
    }
    const auto removing = [](Component* c) { return c->gameObject().removing_; };
    std::erase_if(components_, removing);
    ++componentsVersion_;
    std::erase_if(fixedUpdaters_, removing);
    std::erase_if(updaters_, removing);
    std::erase_if(lateUpdaters_, removing);
    std::erase_if(startQueue_, removing);
    std::erase_if(wakeScratch_, removing);
    for (GameObject* o : removeScratch_) RemoveObject(*o);
  }
}

void World::RemoveObject(GameObject& o) {
  auto& siblings = o.parent_ != nullptr ? o.parent_->children_ : roots_;
  if (auto it = std::find(siblings.begin(), siblings.end(), &o); it != siblings.end())
    siblings.erase(it);
  for (GameObject* child : o.children_) child->parent_ = nullptr;  // already removed (deeper)
  ++detail::g_structureEpoch;
  const size_t index = o.ownedIndex_;
  if (index != owned_.size() - 1) {
    owned_[index] = std::move(owned_.back());
    owned_[index]->ownedIndex_ = index;
  }
  owned_.pop_back();  // frees the object; its slot's generation moves on
}

void World::AddSystem(std::unique_ptr<WorldSystem> s, SystemPhase phase) {
  WorldSystem* raw = s.get();
  systemsOwned_.push_back(std::move(s));
  auto at = std::upper_bound(systems_.begin(), systems_.end(), phase,
                             [](SystemPhase p, const auto& entry) { return p < entry.first; });
  systems_.insert(at, {phase, raw});
}

}  // namespace cb
