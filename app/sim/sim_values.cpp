/*
 * Serves a timeline's reads, writes and comparisons of values. ReadValue and WriteValue pick the
 * route from the flags ParsePath set on the path: the settings store, or a component field in the
 * world, with service paths handled on reading alone. What ReadValue puts in `out` can then go to
 * Matches as `got`.
 */
#include "app/sim/sim_values.h"

#include <climits>
#include <cmath>

#include "app/sim/service_paths.h"
#include "platform/meta/paths.h"

namespace cb::sim {

namespace {

// A float key makes GetInt hand back its default, so the two calls differ and the key is read as a
// float. A stored 7 gives 7 twice and stays an int. An absent key reads as null.
meta::Value ReadPref(const SettingsStore& store, const std::string& key) {
  if (!store.HasKey(key)) return {};
  // A key holds an int or a float; an int reads the same with any default.
  const int low = store.GetInt(key, INT_MIN);
  const int high = store.GetInt(key, INT_MAX);
  if (low == high) return meta::Value::Int(low);
  return meta::Value::FromFloat32(store.GetFloat(key, 0.0f));
}

bool WritePref(SettingsStore& store, const std::string& key, const meta::Value& v,
               std::string& error) {
  bool ok = false;
  if (v.isInt()) {
    // Checked before the cast, which would otherwise store a different number: 3000000000 is
    // refused here.
    if (v.AsInt() < INT_MIN || v.AsInt() > INT_MAX) {
      error = "prefs:" + key + ": the number is out of the 32-bit range";
      return false;
    }
    ok = store.SetInt(key, static_cast<int>(v.AsInt()));
  } else if (v.isNumber() && std::isfinite(v.AsNumber())) {
    ok = store.SetFloat(key, static_cast<float>(v.AsNumber()));
  } else {
    error = "prefs:" + key + ": the store keeps ints and floats, got " + std::string(v.KindName());
    return false;
  }
  if (!ok) error = "prefs:" + key + ": " + store.lastError().message;
  return ok;
}

}  // namespace

ReadResult ReadValue(World& world, SettingsStore& store, const ValuePath& path, meta::Value& out,
                     std::string& error) {
  if (path.isPref) {
    out = ReadPref(store, path.prefKey);
    return ReadResult::Ok;
  }
  if (path.isService) {
    out = ReadServicePath(world, path.text);
    return ReadResult::Ok;
  }
  meta::PathTarget target;
  // An absent object or component is told apart from a bad field: only the lookup of the target
  // yields Missing.
  if (!meta::FindPathTarget(world, path.field.object, path.field.type, target, error)) {
    out = meta::Value();
    return ReadResult::Missing;
  }
  return meta::ReadFieldPath(world, path.field, out, error) ? ReadResult::Ok : ReadResult::Bad;
}

bool WriteValue(World& world, SettingsStore& store, const ValuePath& path, const meta::Value& v,
                std::string& error) {
  if (path.isPref) return WritePref(store, path.prefKey, v, error);
  return meta::WriteFieldPath(world, path.field, v, error);
}

bool Matches(const meta::Value& wanted, const meta::Value& got) {
  if (wanted.isNumber() && got.isNumber()) {
    if (wanted.isInt() && got.isInt()) return wanted.AsInt() == got.AsInt();
    const double a = wanted.AsNumber(), b = got.AsNumber();
    return std::fabs(a - b) <= 1e-4 * std::max({1.0, std::fabs(a), std::fabs(b)});
  }
  if (wanted.kind() != got.kind()) return false;
  if (wanted.isList()) {
    const auto& w = wanted.AsList();
    const auto& g = got.AsList();
    if (w.size() != g.size()) return false;
    for (size_t i = 0; i < w.size(); ++i)
      if (!Matches(w[i], g[i])) return false;
    return true;
  }
  if (wanted.isMap()) {
    if (wanted.AsMap().size() != got.AsMap().size()) return false;
    for (const auto& [k, w] : wanted.AsMap()) {
      // With equal sizes, finding each wanted key also proves that `got` has no extra ones.
      const meta::Value* g = got.Find(k);
      if (g == nullptr || !Matches(w, *g)) return false;
    }
    return true;
  }
  return wanted == got;
}

}  // namespace cb::sim
