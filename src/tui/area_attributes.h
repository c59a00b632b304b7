#pragma once

#include <cstdint>

#include "tui/color_area.h"

namespace tarvik {

// The attribute bytes of the screen areas, as the drawing code reads them.
// The ColorScheme provides them; the text screen only needs this view, so it
// does not depend on the colour code above it.
class AreaAttributes {
 public:
  virtual ~AreaAttributes() = default;
  virtual std::uint8_t attribute(ColorArea area) const = 0;
  // The attribute with its two halves exchanged.
  virtual std::uint8_t inverseAttribute(ColorArea area) const = 0;
};

}  // namespace tarvik
