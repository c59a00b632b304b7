#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/scope_guard.h"
#include "platform/screen_image.h"

namespace tarvik {

class AllocationHook;
class ScreenDriver;
struct TuiHooks;

// A pop-up window: a rectangle (frame included) that, when it closes, leaves
// the screen exactly as it was under it.
struct Portal {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  // right - left + 1 when opened; never read again, so owners may reuse it.
  int width = 0;
  // Not touched by the Portal operations; list owners keep their rows here.
  int callerWord1 = 0;
  int callerWord2 = 0;
  bool saveUnder = false;
  std::uint8_t attribute = 0x07;
  // Row by row, character then attribute, as readCells delivers them.
  std::vector<std::uint8_t> savedCells;
};

// Held by the caller; null while no Portal is open.
using PortalHandle = std::unique_ptr<Portal>;

// Show modes: the high four bits 3 explode, anything else comes up at once;
// the low four bits are the frame style.
inline constexpr int kShowAtOnce = 0x20;
inline constexpr int kShowExplode = 0x30;

// Frame styles of drawFrame.
inline constexpr int kFrameBlank = 0;
inline constexpr int kFrameSingle = 1;
inline constexpr int kFrameDouble = 2;
inline constexpr int kFrameBlock = 3;

// Portals, the OffscreenImage they are built in, and the rectangle operations
// they and their callers draw with. Rectangles are inclusive; the parts of a
// rectangle outside the 80x25 grid are clipped.
class Portals {
 public:
  // The allocation hook is asked before each Portal and the OffscreenImage
  // are allocated, so tests can make memory run short.
  Portals(ScreenDriver& screen, const TuiHooks& hooks, AllocationHook& allocation);
  Portals(const Portals&) = delete;
  Portals& operator=(const Portals&) = delete;
  ~Portals();

  // At start-up unless direct update was asked for.
  void createOffscreenImage();

  // Null when the memory for it is short (the caller then shows nothing).
  PortalHandle openPortal(int top, int left, int bottom, int right, bool save_under, std::uint8_t attribute);
  // The drawing bracket: hides the cursor and sends output to the
  // OffscreenImage; nests, only the outermost switches.
  void beginPortalDrawing();
  void endPortalDrawing();
  int drawingDepth() const { return drawing_depth_; }
  void showPortal(const Portal& portal, int mode);
  void explodePortal(const Portal& portal, int style);
  // Puts back what was under it, releases it and nulls the handle.
  void closePortal(PortalHandle& portal);

  void fillRect(int top, int left, int bottom, int right, std::uint8_t attribute);
  // The buffer holds the cells row after row; it must hold the rectangle
  // (what does not fit is left alone).
  void saveRect(int top, int left, int bottom, int right, std::span<std::uint8_t> buffer);
  void restoreRect(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer);
  void recolourRect(int top, int left, int bottom, int right, std::uint8_t attribute);
  void recolourBorder(int top, int left, int bottom, int right, std::uint8_t attribute);
  void drawFrame(int top, int left, int bottom, int right, int style);

  // Cleared by the explode Qualifier.
  bool portalExplode() const { return portal_explode_; }
  void setPortalExplode(bool on) { portal_explode_ = on; }

  const ScreenImage* offscreenImage() const { return offscreen_.get(); }

 private:
  ScreenDriver& screen_;
  const TuiHooks& hooks_;
  std::unique_ptr<ScreenImage> offscreen_;
  int drawing_depth_ = 0;
  bool portal_explode_ = true;
  AllocationHook& allocation_;
};

// The drawing bracket for a scope.
using PortalDrawing = PairGuard<Portals, &Portals::beginPortalDrawing, &Portals::endPortalDrawing>;

}  // namespace tarvik
