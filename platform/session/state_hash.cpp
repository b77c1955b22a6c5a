/*
 * Walks the object tree depth first, feeds each piece of state to one running hasher, then adds
 * the settings and returns the 64-bit result. HashObject recurses through the children and shares
 * one scratch vector of field pointers over the whole walk. Order is part of the result for
 * objects, components and fields, but not for settings. Changing what is fed, or in which order,
 * makes the hashes in existing recordings stop matching. HashLines calls this at a fixed frame
 * interval and sends the same number to the output and the recorder.
 */
#include "platform/session/state_hash.h"

#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/meta/meta.h"
#include "platform/session/recording.h"
#include "platform/store/settings_store.h"

namespace cb {

namespace {

// A 64-bit FNV-1a over everything fed to it, with a separator after each piece so that "ab","c"
// and "a","bc" differ.
class Hasher {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 0x100000001b3ull;
    }
  }
  // Hashes the bytes as they lie in memory, so T must have no padding and no pointers; 0.0f and
  // -0.0f count as different.
  template <class T>
  void Plain(const T& v) {
    Bytes(&v, sizeof v);
  }
  // Counts as 64 bits, whatever size_t is: the browser build (32-bit) hashes what the desktop does.
  void Count(size_t n) { Plain(static_cast<uint64_t>(n)); }
  // The length goes in first and does the separating: "ab","c" is fed as 2, ab, 1, c, but "a","bc"
  // as 1, a, 2, bc.
  void Text(std::string_view s) {
    Count(s.size());
    Bytes(s.data(), s.size());
  }
  void Vec3(const glm::vec3& v) { Bytes(&v[0], sizeof(float) * 3); }
  void Value(const meta::Value& v) {
    using K = meta::Value::Kind;
    // The kind goes in before the content, so a null still leaves a trace and equal bytes of
    // different kinds stay apart.
    Plain(v.kind());
    switch (v.kind()) {
      case K::Null:
        break;
      case K::Bool:
        Plain(v.AsBool());
        break;
      case K::Int:
        Plain(v.AsInt());
        break;
      case K::Float:
        Plain(v.AsNumber());
        break;
      case K::String:
        Text(v.AsString());
        break;
      case K::List:
        Count(v.AsList().size());
        for (const meta::Value& item : v.AsList()) Value(item);
        break;
      case K::Map:
        Count(v.AsMap().size());
        for (const auto& [key, item] : v.AsMap()) {
          Text(key);
          Value(item);
        }
        break;
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

void HashObject(const GameObject& o, Hasher& h, std::vector<const meta::FieldInfo*>& fields) {
  h.Text(o.name());
  h.Plain(o.activeSelf());
  h.Plain(o.destroyed());
  const Transform& t = o.transform();
  h.Vec3(t.localPosition());
  const glm::quat& q = t.localRotation();
  h.Bytes(&q[0], sizeof(float) * 4);
  h.Vec3(t.localScale());
  h.Count(o.components().size());
  for (const auto& c : o.components()) {
    h.Text(c->TypeName());
    h.Plain(c->enabled());
    const meta::TypeInfo* type = meta::FindType(c->TypeName());
    void* instance = type != nullptr ? type->InstanceOf(*c) : nullptr;
    // A component without a registered type or instance still counts by its type name and enabled
    // flag.
    if (instance == nullptr) continue;
    fields.clear();
    type->CollectFields(fields);
    for (const meta::FieldInfo* f : fields) {
      h.Text(f->name);
      h.Value(f->get(instance));
    }
  }
  h.Count(o.children().size());
  for (const GameObject* child : o.children()) HashObject(*child, h, fields);
}

}  // namespace

uint64_t StateHash(const World& world, const SettingsStore& store) {
  Hasher h;
  std::vector<const meta::FieldInfo*> fields;
  h.Count(world.roots().size());
  for (const GameObject* root : world.roots()) HashObject(*root, h, fields);
  // The store keeps no order: each setting is hashed alone and the hashes summed.
  uint64_t settings = 0;
  store.ForEach([&settings](std::string_view key, const StoredValue& value) {
    Hasher one;
    one.Text(key);
    one.Plain(value.kind);
    if (value.kind == SettingKind::Int)
      one.Plain(value.intValue);
    else
      one.Plain(value.floatValue);
    // Unsigned addition gives the same sum in whatever order the settings are visited, and wraps
    // on overflow without harm.
    settings += one.value();
  });
  h.Plain(settings);
  return h.value();
}

void HashLines::Frame(uint64_t frame, const World& world, const SettingsStore& store) {
  // The first test also keeps zero out of the modulo. With every_ = 60, frames 0, 60 and 120 are
  // due.
  if (every_ <= 0 || frame % static_cast<uint64_t>(every_) != 0) return;
  const uint64_t hash = StateHash(world, store);
  std::string line = "{\"t\": ";
  meta::AppendJsonNumber(static_cast<double>(frame) / fps_, line);
  line += ", \"frame\": " + std::to_string(frame) + ", \"hash\": \"" + HashText(hash) + "\"}\n";
  *out_ << line;
  if (recorder_ != nullptr) recorder_->Hash(frame, hash);
}

}  // namespace cb
