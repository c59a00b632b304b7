// The colour file reader over any bytes, on a colour and a monochrome
// display: every colour stays 0-7 and every area stays readable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_rig.h"

namespace {

void readOn(const std::string& path, std::uint8_t monitor_kind) {
  tarvik::fuzz::FuzzMachine machine;
  tarvik::ColorScheme& colors = machine.colors;
  colors.SetupColors(path, monitor_kind);
  for (const tarvik::ColorPair& pair : colors.colours()) {
    if (pair.background > 7 || pair.foreground > 7) tarvik::fuzz::finding("a colour outside 0-7");
    std::uint8_t background = pair.background;
    std::uint8_t foreground = pair.foreground;
    colors.CheckColorPair(background, foreground);
    if (background != pair.background || foreground != pair.foreground) {
      tarvik::fuzz::finding("a pair left as the rules would not leave it");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = tarvik::fuzz::ScratchDirectory::get().write(
      tarvik::kColorFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  readOn(path, 3);
  readOn(path, 7);
  return 0;
}
