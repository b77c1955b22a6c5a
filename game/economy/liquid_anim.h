// LiquidAnim: animates a surface (a liquid) by playing the frames of a sprite-sheet texture at
// animSpeedFPS while scrolling the texture by scrollSpeed per second.
//
// On start it cuts the sheet, the texture of its Renderer's material (looked up in the world's
// TextureLibrary), into framesCount frames of (width / AnimTileX) × (height / AnimTileY) pixels:
// the top row of the image first, each row from left to right, so frame 0 is the top-left tile.
// Every frame (Update) it picks frame ((time − _startTime) × animSpeedFPS) mod (AnimTileX ×
// AnimTileY) and writes what "_MainTex" shows into mainTextureScale (textureSize),
// mainTextureOffset (currentOffset, which grows by scrollSpeed × frame time without bound) and
// mainTextureFrame; the window draws _animationTexture[mainTextureFrame] with those. The frames go
// with the component.
//
// framesCount should be AnimTileX × AnimTileY (the defaults: 8 × 8 = 64, a cycle every 2.56 s at
// 25 fps). With fewer frames, the cycle starts again at frame 0 once it reaches framesCount, so it
// loops over the frames it has. Tile counts or framesCount outside [1, 4096], or a negative speed,
// are said in the log at start and the component stays still. A renderer, texture or library that
// is missing is said in the log too; the frames then stay empty while the timing runs on.
// Not for: drawing. The per-frame step allocates nothing.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "game/economy/texture2d.h"
#include "platform/core/component.h"

namespace cb::game {

class LiquidAnim : public ComponentT<LiquidAnim> {
 public:
  static constexpr std::string_view kTypeName = "LiquidAnim";

  std::vector<Texture2D> _animationTexture;  // the frames, made on start (framesCount entries)
  int AnimTileX = 8;                         // columns of the sheet
  int AnimTileY = 8;                         // rows of the sheet
  int animSpeedFPS = 25;                     // [frames per second; >= 0]
  int framesCount = 64;                      // should be AnimTileX × AnimTileY
  glm::vec2 textureSize{1.0f, 1.0f};         // texture scale set every frame
  glm::vec2 scrollSpeed{0.0f, 0.0f};         // texture offset added per second
  float _startTime = 0.0f;                   // game time at which frame 0 was shown [s]
  glm::vec2 currentOffset{0.0f, 0.0f};       // the accumulated texture offset

  // What "_MainTex" of the renderer's material shows now; written every frame, read by the window.
  glm::vec2 mainTextureScale{1.0f, 1.0f};
  glm::vec2 mainTextureOffset{0.0f, 0.0f};
  int mainTextureFrame = -1;  // an index into _animationTexture; -1 before the first frame

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool ValidTiles() const;
  // The sheet under the renderer's material, or nullptr (said in the log).
  const Texture2D* FindSheet() const;
  void CutFrames(const Texture2D& sheet);

  bool running_ = false;
};

}  // namespace cb::game
