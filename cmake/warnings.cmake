# One place for the warning set every target of ours gets. Warnings are
# errors in the presets and CI; a plain user build only shows them.
option(TARVIK_WERROR "Treat warnings as errors" ON)

function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
  if(TARVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports std::string concatenation as overlapping memcpy when it
  # optimises (its bug 105329); the warning is wrong there, so it is off.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
