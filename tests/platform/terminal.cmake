# tests_terminal: code page 437, key decoding, attribute styles, and the
# ncurses display and keys on a pseudo-terminal.
tarvik_test_binary(tests_terminal
  attribute_style_test.cpp
  cp437_test.cpp
  key_decoder_test.cpp
  terminal_pty_test.cpp
)
target_link_libraries(tests_terminal PRIVATE tarvik_terminal util)
