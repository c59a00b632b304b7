#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/audio/sound_file_output.h"

namespace tarvik {

// What songs are exported as: first the text formats, which the import reads
// too, then the sound files the songs are played into. A new format is one
// row; the Select Format lists and the default extensions are made from it.
struct ExportFormat {
  std::string_view menuText;
  std::string_view extension;
  // None for a text format.
  std::optional<SoundFormat> sound;
};

inline constexpr std::array<ExportFormat, 5> kExportFormats = {{
    {"Ascii", ".DAT", std::nullopt},
    {"Basic", ".BAS", std::nullopt},
    {"Wave audio", ".WAV", SoundFormat::Wave},
    {"FLAC audio", ".FLAC", SoundFormat::Flac},
    {"MIDI file", ".MID", SoundFormat::Midi},
}};

// The rows the import reads, in the order of its list: the text formats,
// which come first in both lists, then MIDI.
inline constexpr std::array<std::size_t, 3> kImportFormatRows = {0, 1, 4};
// Rows of both lists by name, and the import's third.
inline constexpr int kFormatAscii = 0;
inline constexpr int kFormatBasic = 1;
inline constexpr int kImportFormatMidi = 2;

namespace export_formats_detail {
template <std::size_t N>
constexpr std::array<std::string_view, N> menuTexts() {
  std::array<std::string_view, N> texts{};
  for (std::size_t i = 0; i < N; ++i) texts[i] = kExportFormats[i].menuText;
  return texts;
}
constexpr std::array<std::string_view, kImportFormatRows.size()> importMenuTexts() {
  std::array<std::string_view, kImportFormatRows.size()> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kExportFormats[kImportFormatRows[i]].menuText;
  return texts;
}
}  // namespace export_formats_detail

// The items of the export's and of the import's Select Format list.
inline constexpr auto kExportFormatItems = export_formats_detail::menuTexts<kExportFormats.size()>();
inline constexpr auto kImportFormatItems = export_formats_detail::importMenuTexts();

}  // namespace tarvik
