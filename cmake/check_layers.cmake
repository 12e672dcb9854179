# Fails when a source file includes a header from a layer above its own.
#
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
#
# The layers, bottom to top; a file may include from its own layer and from
# the ones below it. Folders outside this list (tests, bench) may include
# anything.
set(LAYERS platform base sensors presentation reports app)

set(violations "")
list(LENGTH LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(rank RANGE ${last})
  list(GET LAYERS ${rank} layer)
  file(GLOB_RECURSE files "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" folder "${line}")
      list(FIND LAYERS "${folder}" included_rank)
      if(included_rank GREATER rank)
        file(RELATIVE_PATH relative "${ROOT}" "${file}")
        string(STRIP "${line}" line)
        list(APPEND violations "${relative}: ${line} (${layer} may not include from ${folder})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " listed)
  message(FATAL_ERROR "Includes that reach up a layer:\n  ${listed}")
endif()
message(STATUS "Layer includes: every include points down or sideways")
