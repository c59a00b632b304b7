# tests_terminal
