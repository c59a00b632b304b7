/*
 * Joins the program to its in-memory devices and turns the ScriptExhausted that a dry script
 * throws out of the program's wait into a test failure.
 */
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include "platform/pc/dos_services.h"
#include "support/screen_dump.h"

namespace tarvik::test {

TestMachine::TestMachine(int columns, int rows, bool colour)
    : display(columns, rows, colour), keys(clock), host{display, keys, clock, audio, 0} {
  program = std::make_unique<Tarvik>(host);
  // Reads the video memory, not display.shown() as screen() does, so the failure also shows what
  // was written since the display was last updated.
  keys.setOnExhausted([this] { return screenDump(program->video().memory(), program->video().cursorView()); });
}

// The program goes first, while the devices it was built on still exist.
TestMachine::~TestMachine() { program.reset(); }

int TestMachine::run(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"tarvik"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const CommandLine line = CommandLine::parse(static_cast<int>(argv.size()), argv.data());
  try {
    return program->run(line);
  } catch (const ScriptExhausted& exhausted) {
    ADD_FAILURE() << "the program waits for a key the script does not have; screen:\n" << exhausted.screen;
    return -1;
  }
}

std::string TestMachine::screen() const { return screenDump(display.shown(), display.cursor()); }

}  // namespace tarvik::test
