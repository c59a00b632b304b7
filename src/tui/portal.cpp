/*
 * Pops windows up over a text screen and puts back what they covered. A caller opens a Portal,
 * which saves the cells beneath, draws between beginPortalDrawing and endPortalDrawing, shows it
 * and at last closes it. With an OffscreenImage the drawing goes there and showPortal copies it
 * across; without one it goes straight to the screen. The rectangle operations clip to the grid
 * and work at the driver's cursor and current target. Portals that overlap must close in reverse
 * order, since each writes back the cells it found.
 */
#include "tui/portal.h"

#include <algorithm>
#include <new>

#include "platform/allocation_hook.h"
#include "tui/screen_driver.h"
#include "tui/tui_hooks.h"

namespace tarvik {
namespace {

constexpr int kLastRow = ScreenDriver::kRows - 1;
constexpr int kLastColumn = ScreenDriver::kColumns - 1;

// A rectangle cut down to the grid; empty when nothing of it is on screen.
struct Clipped {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Columns 70 to 90 become 70 to 79; columns 85 to 90 become 85 to 79, which counts as empty.
Clipped clip(int top, int left, int bottom, int right) {
  return {std::max(top, 0), std::max(left, 0), std::min(bottom, kLastRow), std::min(right, kLastColumn)};
}

// Integer half rounded down, for negative coordinates too.
int halfDown(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

struct FrameStyle {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, top_edge, bottom_edge, side;
};

// Rows stand in the order of the frame style numbers, which index the table.
constexpr FrameStyle kFrameStyles[] = {
    {32, 32, 32, 32, 32, 32, 32},
    {218, 191, 192, 217, 196, 196, 179},
    {201, 187, 200, 188, 205, 205, 186},
    {219, 219, 219, 219, 223, 220, 219},
};

const FrameStyle& frameStyle(int style) {
  return kFrameStyles[style >= 0 && style <= kFrameDouble ? style : kFrameBlock];
}

// Explode pauses, as note lengths for Delay: BIOS drawing is slower, so its
// pause is shorter.
constexpr int kExplodePauseMemoryMapped = 192;
constexpr int kExplodePauseBios = 512;

}  // namespace

Portals::Portals(ScreenDriver& screen, const TuiHooks& hooks, AllocationHook& allocation)
    : screen_(screen), hooks_(hooks), allocation_(allocation) {}

Portals::~Portals() {
  // The driver holds a plain pointer to the image, which is freed right after this body.
  if (offscreen_ != nullptr) screen_.installOffscreenImage(nullptr);
}

void Portals::createOffscreenImage() {
  if (offscreen_ != nullptr) return;
  if (!allocation_.mayAllocate()) return;
  offscreen_.reset(new (std::nothrow) ScreenImage());
  if (offscreen_ != nullptr) screen_.installOffscreenImage(offscreen_.get());
}

PortalHandle Portals::openPortal(int top, int left, int bottom, int right, bool save_under, std::uint8_t attribute) {
  // Only the part on the screen can be covered, so only that is saved.
  const Clipped area = clip(top, left, bottom, right);
  const std::size_t saved_bytes =
      save_under && !area.empty() ? 2 * static_cast<std::size_t>(area.width()) * area.height() : 0;
  if (!allocation_.mayAllocate()) return nullptr;
  PortalHandle portal(new (std::nothrow) Portal());
  if (portal == nullptr) return nullptr;
  // The vector reports short memory by throwing, the new above by null; callers get null for both.
  try {
    portal->savedCells.resize(saved_bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Kept uncut, so that a frame reaching off the screen is drawn cut off, not squeezed;
  // closePortal clips again to find the saved part.
  portal->top = top;
  portal->left = left;
  portal->bottom = bottom;
  portal->right = right;
  portal->width = right - left + 1;
  portal->saveUnder = save_under;
  portal->attribute = attribute;
  if (saved_bytes > 0) saveRect(area.top, area.left, area.bottom, area.right, portal->savedCells);
  return portal;
}

void Portals::beginPortalDrawing() {
  if (drawing_depth_ == 0) {
    // Before the redirection, which sets the driver to memory-mapped output: hidden after it, a
    // cursor on a BIOS-driven screen would keep its shape.
    screen_.hideCursor();
    if (screen_.offscreenAvailable()) screen_.redirectToOffscreen();
  }
  ++drawing_depth_;
}

void Portals::endPortalDrawing() {
  if (drawing_depth_ <= 0) return;
  if (--drawing_depth_ > 0) return;
  // Back to the screen first, so that showing the cursor acts on it.
  if (screen_.offscreenAvailable()) screen_.restoreScreenTarget();
  screen_.showCursor();
}

void Portals::showPortal(const Portal& portal, int mode) {
  if (!screen_.offscreenAvailable() || offscreen_ == nullptr) return;
  const CursorGuard kept_cursor(screen_);
  // 0x31 splits into 3, explode, and frame style 1. The copy below follows in either case, as the
  // explosion does not draw the contents.
  if ((mode >> 4 & 0x0F) == 3 && portal_explode_) explodePortal(portal, mode & 0x0F);
  const Clipped area = clip(portal.top, portal.left, portal.bottom, portal.right);
  if (!area.empty()) {
    const std::span<const std::uint8_t> image(offscreen_->bytes);
    for (int row = area.top; row <= area.bottom; ++row) {
      screen_.gotoCell(row, area.left);
      screen_.writeCells(image.subspan(static_cast<std::size_t>(ScreenImage::offset(row, area.left))), area.width());
    }
  }
}

// Grows a framed, empty box from the middle to the edges. For rows 7 to 16 and columns 25 to 54 it
// starts at row 11, column 39 and takes 5 steps, each adding a row above and below and 3 columns
// left and right until an edge is reached.
void Portals::explodePortal(const Portal& portal, int style) {
  const int height = portal.bottom - portal.top + 1;
  const int width = portal.right - portal.left + 1;
  if (height < 3 || width < 1) return;
  // halfDown keeps the middle right for a Portal partly off the screen: -3 gives -2 where plain
  // division gives -1.
  int r1 = halfDown(portal.top + portal.bottom);
  int r2 = r1;
  int c1 = halfDown(portal.left + portal.right);
  int c2 = c1;
  const int steps = std::max(height / 2, 4);
  const int column_step = (width / 2) / steps;
  // Columns left over by the division: at width 34 with 5 steps, 17 / 5 leaves 2, so the first two
  // steps grow one column more a side.
  int extra = (width / 2) % steps;
  const int pause = screen_.screenMemoryMapped() ? kExplodePauseMemoryMapped : kExplodePauseBios;
  for (int pass = 0; pass < steps; ++pass) {
    // At the first pass the box is still a single cell, so there is just the pause.
    if (pass > 0) {
      fillRect(r1, c1, r2, c2, portal.attribute);
      drawFrame(r1, c1, r2, c2, style);
    }
    if (r1 > portal.top) --r1;
    if (r2 < portal.bottom) ++r2;
    if (c1 > portal.left) {
      c1 -= column_step;
      if (c1 > portal.left && extra > 0) --c1;
      c1 = std::max(c1, portal.left);
    }
    if (c2 < portal.right) {
      c2 += column_step;
      if (c2 < portal.right && extra > 0) ++c2;
      c2 = std::min(c2, portal.right);
    }
    if (extra > 0) --extra;
    hooks_.Delay(pause);
  }
}

void Portals::closePortal(PortalHandle& portal) {
  if (portal == nullptr) return;
  if (portal->saveUnder && !portal->savedCells.empty()) {
    // Must clip as openPortal did, because the saved rows are as long as the clipped ones.
    const Clipped area = clip(portal->top, portal->left, portal->bottom, portal->right);
    restoreRect(area.top, area.left, area.bottom, area.right, portal->savedCells);
  }
  portal.reset();
}

void Portals::fillRect(int top, int left, int bottom, int right, std::uint8_t attribute) {
  const Clipped area = clip(top, left, bottom, right);
  if (!area.empty()) {
    for (int row = area.top; row <= area.bottom; ++row) {
      screen_.gotoCell(row, area.left);
      screen_.putRun(' ', attribute, area.width());
    }
  }
  screen_.gotoCell(top, left);
}

void Portals::saveRect(int top, int left, int bottom, int right, std::span<std::uint8_t> buffer) {
  const Clipped area = clip(top, left, bottom, right);
  // The buffer is laid out for the whole rectangle, so clipped cells are stepped over: with left
  // -2 and right 7 a row takes 20 bytes and its visible part starts 4 bytes in.
  const long long row_bytes = 2LL * (right - left + 1);
  if (!area.empty()) {
    for (int row = area.top; row <= area.bottom; ++row) {
      const long long at = (row - top) * row_bytes + 2LL * (area.left - left);
      if (at >= static_cast<long long>(buffer.size())) break;
      screen_.gotoCell(row, area.left);
      screen_.readCells(buffer.subspan(static_cast<std::size_t>(at)), area.width());
    }
  }
  screen_.gotoCell(top, left);
}

void Portals::restoreRect(int top, int left, int bottom, int right, std::span<const std::uint8_t> buffer) {
  const Clipped area = clip(top, left, bottom, right);
  const long long row_bytes = 2LL * (right - left + 1);
  if (!area.empty()) {
    for (int row = area.top; row <= area.bottom; ++row) {
      const long long at = (row - top) * row_bytes + 2LL * (area.left - left);
      // A buffer that is too short leaves the remaining rows as they are.
      if (at >= static_cast<long long>(buffer.size())) break;
      screen_.gotoCell(row, area.left);
      screen_.writeCells(buffer.subspan(static_cast<std::size_t>(at)), area.width());
    }
  }
  screen_.gotoCell(top, left);
}

void Portals::recolourRect(int top, int left, int bottom, int right, std::uint8_t attribute) {
  const Clipped area = clip(top, left, bottom, right);
  const CursorGuard kept_cursor(screen_);
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int column = area.left; column <= area.right; ++column) {
      screen_.gotoCell(row, column);
      screen_.setCellAttribute(attribute);
    }
  }
}

void Portals::recolourBorder(int top, int left, int bottom, int right, std::uint8_t attribute) {
  const auto recolour = [&](int row, int column) {
    // The loops clip one direction each; the fixed row or column may still be off the grid.
    if (!ScreenImage::inside(row, column)) return;
    screen_.gotoCell(row, column);
    screen_.setCellAttribute(attribute);
  };
  const CursorGuard kept_cursor(screen_);
  for (int column = std::max(left, 0); column <= std::min(right, kLastColumn); ++column) {
    recolour(top, column);
    recolour(bottom, column);
  }
  for (int row = std::max(top, 0); row <= std::min(bottom, kLastRow); ++row) {
    recolour(row, left);
    recolour(row, right);
  }
}

void Portals::drawFrame(int top, int left, int bottom, int right, int style) {
  const FrameStyle& frame = frameStyle(style);
  const auto put = [this](int row, int column, std::uint8_t ch) {
    screen_.gotoCell(row, column);
    screen_.putChar(ch);
  };
  put(top, left, frame.top_left);
  put(top, right, frame.top_right);
  put(bottom, left, frame.bottom_left);
  put(bottom, right, frame.bottom_right);
  if (right - left - 1 > 0) {
    // The edges take their colour from what lies under them.
    const int from = std::max(left + 1, 0);
    const int to = std::min(right - 1, kLastColumn);
    const auto edge = [&](int row, std::uint8_t ch) {
      if (row < 0 || row > kLastRow || from > to) return;
      screen_.gotoCell(row, from);
      // putRun writes colours too, so the whole edge takes the attribute of its first visible
      // cell.
      screen_.putRun(ch, screen_.readAttribute(), to - from + 1);
    };
    edge(top, frame.top_edge);
    edge(bottom, frame.bottom_edge);
  }
  for (int row = std::max(top + 1, 0); row < bottom && row <= kLastRow; ++row) {
    put(row, left, frame.side);
    put(row, right, frame.side);
  }
}

}  // namespace tarvik
