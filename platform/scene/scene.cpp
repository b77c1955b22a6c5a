/*
 * Turns scene text into objects in a world and returns what went wrong as a list of errors.
 * LoadSceneFile reads the file and hands its text to LoadScene, which parses it, checks the
 * templates, rehearses the build in a scratch world and then builds for real. A stage that leaves
 * errors ends the load before the next one, so the caller's world and material library are first
 * touched after the rehearsal has passed.
 */
#include "platform/scene/scene.h"

#include <fstream>
#include <sstream>

#include <yaml-cpp/yaml.h>

#include "platform/scene/scene_build.h"
#include "platform/scene/scene_doc.h"
#include "platform/scene/scene_nav_check.h"
#include "platform/scene/yaml_parts.h"
#include "platform/scene/yaml_value.h"

namespace cb {

std::string SceneError::ToString() const {
  std::string out = file;
  if (mark.known()) out += ":" + std::to_string(mark.line) + ":" + std::to_string(mark.column);
  out += ": ";
  if (!object.empty()) out += object + ": ";
  if (!field.empty()) out += field + ": ";
  return out + message;
}

std::string SceneLoad::Message() const {
  std::string out;
  for (const SceneError& e : errors) out += e.ToString() + "\n";
  return out;
}

namespace {

bool ParseYaml(std::string_view text, const std::string& file, YAML::Node& root,
               std::vector<SceneError>& errors) {
  try {
    root = YAML::Load(std::string(text));
    return true;
  } catch (const YAML::Exception& e) {
    meta::Mark m = MarkOf(e.mark);
    // A parser error without a position is reported at the first character, so the message still
    // has a line and column.
    if (!m.known()) m = {1, 1};
    errors.push_back({file, m, "", "", "YAML: " + e.msg});
  } catch (const std::exception& e) {
    errors.push_back({file, {1, 1}, "", "", std::string("YAML: ") + e.what()});
  }
  return false;
}

}  // namespace

SceneLoad LoadScene(World& world, MaterialLibrary& materials, std::string_view text,
                    std::string_view fileName) {
  SceneLoad result;
  const std::string file(fileName);
  // A big file is read in parts on several threads; any doubt, and it is read whole.
  std::vector<YamlEntry> parts;
  YAML::Node root;
  const bool inParts = LoadYamlInParts(text, parts);
  if (!inParts && !ParseYaml(text, file, root, result.errors)) return result;
  scene::SceneDoc doc;
  try {
    if (inParts) {
      scene::ParseScene(parts, file, text.size(), doc, result.errors);
    } else {
      scene::ParseScene(root, file, text.size(), doc, result.errors);
    }
    if (result.ok()) scene::CheckTemplates(doc, file, result.errors);
  } catch (const YAML::Exception& e) {
    result.errors.push_back({file, MarkOf(e.mark), "", "", "YAML: " + e.msg});
  }
  if (!result.ok()) return result;

  // Materials are gathered apart from the caller's library, which keeps its contents if the
  // rehearsal fails.
  MaterialLibrary parsed;
  for (const Material& m : doc.materials) parsed.Add(m);
  {
    // The rehearsal: a world of its own whose batch never closes, so nothing in it ever wakes.
    World scratch;
    scratch.BeginBatch();
    // BuildScene fills this with each object's position in the file, and the navigation check
    // below takes it together with the world.
    scene::ObjectMarks marks;
    scene::BuildScene(scratch, doc, parsed, file, result.errors, &marks);
    if (result.ok()) scene::CheckNavGeometry(scratch, marks, file, result.errors);
  }
  if (!result.ok()) return result;

  // The library has to be filled before the real build, because BuildScene looks material names up
  // in it.
  materials = std::move(parsed);
  world.Provide(&materials);
  world.BeginBatch();
  scene::BuildScene(world, doc, materials, file, result.errors);
  world.EndBatch();
  return result;
}

SceneLoad LoadSceneFile(World& world, MaterialLibrary& materials, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SceneLoad result;
    // The empty mark makes ToString leave out line and column, so the text is the path, a colon
    // and the message.
    result.errors.push_back({path, {}, "", "", "cannot open the scene file"});
    return result;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadScene(world, materials, text.str(), path);
}

}  // namespace cb
