// The Qualifiers over any bytes: the input is TARVIK.INI, read from the
// current directory (the scratch one while it is read), and what lies past
// the part of it the reader takes is the command tail.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_rig.h"
#include "music/music_state.h"
#include "shell/qualifiers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view tail =
      bytes.size() > tarvik::Qualifiers::kConfigurationBytes ? bytes.substr(tarvik::Qualifiers::kConfigurationBytes) : "";
  tarvik::fuzz::ScratchDirectory& scratch = tarvik::fuzz::ScratchDirectory::get();
  scratch.write(tarvik::Qualifiers::kConfigurationFileName, bytes);

  tarvik::fuzz::FuzzMachine machine;
  tarvik::ConductorSettings& conductor = machine.engine.conductor;
  tarvik::Qualifiers qualifiers(machine.tui.text, machine.engine.tone, conductor, machine.pc.dos);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (back < 0 || ::chdir(scratch.path().c_str()) != 0) tarvik::fuzz::finding("harness: cannot change directory");
  qualifiers.ReadConfiguration(tail);
  if (::fchdir(back) != 0) tarvik::fuzz::finding("harness: cannot change back");
  ::close(back);

  if (conductor.pitchVoice < tarvik::ConductorSettings::kMinPitchVoice ||
      conductor.pitchVoice > tarvik::ConductorSettings::kMaxPitchVoice) {
    tarvik::fuzz::finding("pitch voice out of range");
  }
  const tarvik::StartupOptions& options = qualifiers.options();
  if (options.monitorKind && *options.monitorKind != 3 && *options.monitorKind != 7) {
    tarvik::fuzz::finding("a monitor kind that is neither 3 nor 7");
  }
  return 0;
}
