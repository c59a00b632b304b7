// toneprint [--precise] FILE: prints the tones a sound file holds, with the
// silences between them: start and length in milliseconds, pitch in hertz
// measured from the zero crossings (a square wave's rough spectral estimate
// is off).
#include <cstdio>
#include <cstring>
#include <string>

#include "tone_analysis.h"

namespace {

int usage(FILE* to, int code) {
  std::fputs(
      "Usage: toneprint [--precise] FILE\n"
      "Prints each tone of FILE (WAV, FLAC...) as\n"
      "  tone START_MS DURATION_MS PITCH_HZ\n"
      "and each silence between two tones as\n"
      "  rest START_MS DURATION_MS\n"
      "to 0.1 ms and 0.01 Hz, or to 0.001 ms and 0.001 Hz with --precise.\n"
      "A line \"# dropout START_MS DURATION_MS\" after the first tells of\n"
      "digital silence cut hard into the sound (a sound server that ran dry).\n",
      to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bool precise = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(stdout, 0);
    if (arg == "--precise" || arg == "-p") {
      precise = true;
    } else if (path == nullptr && (arg.empty() || arg[0] != '-' || arg == "-")) {
      path = argv[i];
    } else {
      return usage(stderr, 2);
    }
  }
  if (path == nullptr) return usage(stderr, 2);
  const toneprint::Heard heard = toneprint::analyseFile(path);
  if (!heard.error.empty()) {
    std::fprintf(stderr, "toneprint: %s\n", heard.error.c_str());
    return 1;
  }
  std::fputs(toneprint::format(heard, precise).c_str(), stdout);
  return 0;
}
