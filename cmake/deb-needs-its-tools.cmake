# Run by cpack before it makes a package. A .deb is only made with the tools
# that find what the program depends on: without dpkg-shlibdeps (or file,
# which cpack needs to find the program's libraries) cpack would make a
# package that declares no dependencies, and say so only in passing.
if(CPACK_GENERATOR STREQUAL "DEB")
  # A Debian package links Debian's libraries, whose updates then reach it.
  if(CPACK_GXSHPFIX_STATIC)
    message(FATAL_ERROR "the .deb is made from a build that links Debian's libraries, not from a static "
                        "program: configure it with -DGXSHPFIX_STATIC=OFF (the default but for Release)")
  endif()
  foreach(tool dpkg-shlibdeps file)
    # Looked for where cpack looks for them, on PATH.
    find_program(GXSHPFIX_DEB_TOOL_${tool} ${tool} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT GXSHPFIX_DEB_TOOL_${tool})
      message(FATAL_ERROR "the .deb needs ${tool} to declare the libraries it depends on, and there is none: "
                          "apt-get install dpkg-dev file")
    endif()
  endforeach()
endif()
