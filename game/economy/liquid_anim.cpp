/*
 * Cuts a sprite sheet into separate textures once, then only advances an index and an offset.
 * Start validates the numbers, sizes the frame list, fills it through FindSheet and CutFrames, and
 * takes the start time last. Update does nothing unless Start set running_, and publishes its
 * results in the mainTexture fields.
 */
#include "game/economy/liquid_anim.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/scene/renderer.h"

namespace cb::game {
namespace {

// 64 × 64 tiles: far past any sheet, and keeps a scene's typo from asking for gigabytes.
constexpr int kMaxFrames = 4096;

}  // namespace

bool LiquidAnim::ValidTiles() const {
  // Each factor is bounded before the product is taken, so the multiplication stays within 4096 ×
  // 4096 = 16,777,216 and cannot overflow an int.
  const bool tilesOk = AnimTileX >= 1 && AnimTileY >= 1 && AnimTileX <= kMaxFrames &&
                       AnimTileY <= kMaxFrames && AnimTileX * AnimTileY <= kMaxFrames;
  if (tilesOk && framesCount >= 1 && framesCount <= kMaxFrames && animSpeedFPS >= 0) return true;
  Logf(
      "{}: LiquidAnim needs AnimTileX × AnimTileY and framesCount in [1, {}] and animSpeedFPS of "
      "at least 0 (got {} × {}, {}, {}); it stays still",
      gameObject().path(), kMaxFrames, AnimTileX, AnimTileY, framesCount, animSpeedFPS);
  return false;
}

const Texture2D* LiquidAnim::FindSheet() const {
  const Renderer* renderer = GetComponent<Renderer>();
  if (renderer == nullptr) {
    Logf("{}: LiquidAnim has no Renderer to animate", gameObject().path());
    return nullptr;
  }
  const std::string& path = renderer->material.texture;
  const TextureLibrary* library = world().Find<TextureLibrary>();
  const Texture2D* sheet = library != nullptr ? library->Find(path) : nullptr;
  if (sheet == nullptr)
    Logf("{}: LiquidAnim: the material '{}' has no loaded 2D texture (texture '{}')",
         gameObject().path(), renderer->material.name, path);
  return sheet;
}

void LiquidAnim::CutFrames(const Texture2D& sheet) {
  // Integer division drops a remainder: a sheet 130 pixels wide with 8 columns gives 16-pixel
  // tiles and leaves the 2 rightmost pixel columns unused.
  const int w = sheet.width / AnimTileX;
  const int h = sheet.height / AnimTileY;
  // Texture rows count upwards, so the image's top row of tiles is the last row.
  int k = 0;
  for (int r = AnimTileY - 1; r >= 0 && k < framesCount; --r)
    for (int c = 0; c < AnimTileX && k < framesCount; ++c, ++k)
      _animationTexture[static_cast<size_t>(k)] = sheet.Block(c * w, r * h, w, h);
}

void LiquidAnim::Start() {
  running_ = ValidTiles();
  if (!running_) return;
  // Sized before the sheet is looked up, so the index Update picks stays in range even without a
  // sheet; the entries are then empty textures.
  _animationTexture.assign(static_cast<size_t>(framesCount), Texture2D());
  if (const Texture2D* sheet = FindSheet()) CutFrames(*sheet);
  _startTime = world().time();
}

void LiquidAnim::Update() {
  if (!running_) return;
  const float now = world().time();
  const auto tiles = static_cast<float>(AnimTileX * AnimTileY);
  float f = std::fmod((now - _startTime) * static_cast<float>(animSpeedFPS), tiles);
  // fmod keeps the sign of its first operand, so with 64 tiles a result of -3 becomes frame 61.
  if (f < 0.0f) f += tiles;  // a _startTime set ahead of the clock
  // With 64 tiles but 10 frames, reaching 10 restarts the clock, so the next update counts from
  // frame 0 again.
  if (f >= static_cast<float>(framesCount)) {
    _startTime = now;
    f = 0.0f;
  }
  mainTextureScale = textureSize;
  currentOffset += scrollSpeed * world().deltaTime();
  mainTextureOffset = currentOffset;
  mainTextureFrame = static_cast<int>(f);
}

void LiquidAnim::OnDestroy() {
  _animationTexture.clear();
  _animationTexture.shrink_to_fit();
}

}  // namespace cb::game
