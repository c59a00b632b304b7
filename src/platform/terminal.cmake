# tarvik_terminal: the terminal display and key decoding (ncursesw).
