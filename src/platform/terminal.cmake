# tarvik_terminal: the terminal display and key decoding (ncursesw).
add_library(tarvik_terminal STATIC
  attribute_style.cpp
  key_decoder.cpp
  terminal_display.cpp
  terminal_info.cpp
  terminal_keys.cpp
  terminal_session.cpp
)
target_include_directories(tarvik_terminal PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(tarvik_terminal PUBLIC tarvik_platform PRIVATE ${CURSES_LIBRARIES})
tarvik_warnings(tarvik_terminal)
