/*
 * Registers GameObject and Transform with the meta layer, pairing each property name with a getter
 * and, where there is one, a setter. Writes go through the classes' own setters and not straight
 * to their data.
 */
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/meta/meta.h"

namespace cb::meta {

// The quoted names are what a field path such as "/A:Transform.localPosition" spells out, so
// renaming one breaks data that uses it.
void RegisterObjectTypes() {
  // activeInHierarchy has a getter only. SetActive is reachable both by writing activeSelf and as
  // a method.
  Type<GameObject>("GameObject")
      .Property("name", &GameObject::name, &GameObject::SetName)
      .Property("tag", &GameObject::tag, &GameObject::SetTag)
      .Property("layer", &GameObject::layer, &GameObject::SetLayer)
      .Property("activeSelf", &GameObject::activeSelf, &GameObject::SetActive)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Method<&GameObject::SetActive>("SetActive");

  // position and rotation are world values; the local ones are named so.
  Type<Transform>("Transform")
      .Property(
          "position", [](const Transform& t) { return t.position(); },
          [](Transform& t, const glm::vec3& p) { t.SetPosition(p); })
      .Property(
          "localPosition", [](const Transform& t) { return t.localPosition(); },
          [](Transform& t, const glm::vec3& p) { t.SetLocalPosition(p); })
      .Property(
          "rotation", [](const Transform& t) { return t.rotation(); },
          [](Transform& t, const glm::quat& q) { t.SetRotation(q); })
      .Property(
          "localRotation", [](const Transform& t) { return t.localRotation(); },
          [](Transform& t, const glm::quat& q) { t.SetLocalRotation(q); })
      .Property(
          "localScale", [](const Transform& t) { return t.localScale(); },
          [](Transform& t, const glm::vec3& s) { t.SetLocalScale(s); })
      .Property("lossyScale", [](const Transform& t) { return t.lossyScale(); });
}

}  // namespace cb::meta
