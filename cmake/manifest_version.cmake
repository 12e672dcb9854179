# The program's version has one home: the version of the assemblyIdentity in
# res/ondravel.manifest, which Windows shows and the package's name carries.
#
# include()d: sets ONDRAVEL_VERSION.
# Run as a script, `cmake -P cmake/manifest_version.cmake`: prints it.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../res/ondravel.manifest" ONDRAVEL_MANIFEST_TEXT)
# The element's own version, not the manifestVersion of <assembly> around it.
string(REGEX MATCH "<assemblyIdentity[^>]*[ \t\r\n]version=\"([0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+)\""
  ONDRAVEL_VERSION_MATCH "${ONDRAVEL_MANIFEST_TEXT}")
if(NOT ONDRAVEL_VERSION_MATCH)
  message(FATAL_ERROR "res/ondravel.manifest: no assemblyIdentity version of the form a.b.c.d")
endif()
set(ONDRAVEL_VERSION "${CMAKE_MATCH_1}")
unset(ONDRAVEL_MANIFEST_TEXT)
unset(ONDRAVEL_VERSION_MATCH)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # message() writes to standard error; the version goes to standard output.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${ONDRAVEL_VERSION}")
endif()
