#pragma once

#include <string>

namespace tarvik {

// The command shell the user asked for: $SHELL, or /bin/sh without one.
std::string UserShell();

// Runs `shell` as an interactive shell on the program's terminal, in the
// current directory, and waits for it to end. The shell starts with every
// signal at its default and none blocked, whatever the program had set;
// meanwhile the terminal's Ctrl-C, Ctrl-\ and Ctrl-Z are the shell's and
// neither end nor stop the program. False when it could not be started.
bool RunShell(const std::string& shell);

}  // namespace tarvik
