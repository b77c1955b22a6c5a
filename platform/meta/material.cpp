/*
 * Keeps materials in a list with unique names: adding a known name overwrites that entry in place,
 * and look-up is a linear scan.
 */
#include "platform/meta/material.h"

#include <utility>

namespace cb {

void MaterialLibrary::Add(Material m) {
  for (Material& old : materials_) {
    if (old.name == m.name) {
      old = std::move(m);
      return;
    }
  }
  materials_.push_back(std::move(m));
}

const Material* MaterialLibrary::Find(std::string_view name) const {
  for (const Material& m : materials_)
    if (m.name == name) return &m;
  return nullptr;
}

}  // namespace cb
