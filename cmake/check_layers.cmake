# Fails when a source file includes a header from a layer above its own, or
# when the modules of one layer include each other in a circle.
#
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
cmake_minimum_required(VERSION 3.20)

# The layers, bottom to top; a file may include from its own layer and from
# the ones below it. Folders outside this list (tests, bench) may include
# anything.
set(LAYERS platform base sensors presentation reports app)

# A header and the source of the same name are one module: "sensors/readings"
# for sensors/readings.h and sensors/readings.cpp. Module A uses module B when
# either file of A includes B's header. Inside a layer, the uses must not come
# back round to where they started: a module in a circle can neither be read
# nor tested without every other module of the circle, and the compiler, with
# #pragma once, lets every circle through.

set(violations "")
set(circles "")

# Module name of a file or include path relative to ROOT.
function(module_of path out)
  string(REGEX REPLACE "\\.[^./]+$" "" module "${path}")
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

# Keys for the per-module variables below, which may not hold "/" or ".".
function(key_of module out)
  string(MAKE_C_IDENTIFIER "${module}" key)
  set(${out} "${key}" PARENT_SCOPE)
endfunction()

# Drops from `remaining` every module that uses no other module of
# `remaining`, until none is left to drop: what stays is in a circle or leads
# into one.
macro(drop_modules_outside_circles)
  set(dropped TRUE)
  while(dropped)
    set(dropped FALSE)
    foreach(module ${remaining})
      key_of("${module}" key)
      set(leads_on FALSE)
      foreach(used ${uses_${key}})
        if(used IN_LIST remaining)
          set(leads_on TRUE)
          break()
        endif()
      endforeach()
      if(NOT leads_on)
        list(REMOVE_ITEM remaining "${module}")
        set(dropped TRUE)
      endif()
    endforeach()
  endwhile()
endmacro()

list(LENGTH LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(rank RANGE ${last})
  list(GET LAYERS ${rank} layer)
  file(GLOB_RECURSE files "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  list(SORT files)
  set(modules "")
  foreach(file ${files})
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    module_of("${relative}" module)
    list(APPEND modules "${module}")
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(module ${modules})
    key_of("${module}" key)
    set(uses_${key} "")
  endforeach()

  foreach(file ${files})
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    module_of("${relative}" module)
    key_of("${module}" key)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      string(REGEX REPLACE "^([^/]+)/.*$" "\\1" folder "${included}")
      list(FIND LAYERS "${folder}" included_rank)
      if(included_rank GREATER rank)
        string(STRIP "${line}" line)
        list(APPEND violations "${relative}: ${line} (${layer} may not include from ${folder})")
      endif()
      module_of("${included}" used)
      if(NOT used STREQUAL module AND used IN_LIST modules)
        key_of("${used}" used_key)
        if(NOT used IN_LIST uses_${key})
          list(APPEND uses_${key} "${used}")
          set(via_${key}_${used_key} "${relative} includes ${included}")
        endif()
      endif()
    endforeach()
  endforeach()

  # Each pass walks from the first module left along uses that stay among the
  # modules left (every one has such a use) until a module comes round again:
  # that stretch is a circle. Its last use is then set aside, so the next pass
  # finds another circle, until none is left.
  set(remaining ${modules})
  drop_modules_outside_circles()
  while(remaining)
    list(GET remaining 0 walker)
    set(walked "")
    while(NOT walker IN_LIST walked)
      list(APPEND walked "${walker}")
      key_of("${walker}" key)
      foreach(used ${uses_${key}})
        if(used IN_LIST remaining)
          set(next "${used}")
          break()
        endif()
      endforeach()
      set(walker "${next}")
    endwhile()
    list(FIND walked "${walker}" start)
    list(SUBLIST walked ${start} -1 circle)
    list(APPEND circle "${walker}")
    set(names "")
    set(steps "")
    set(from "")
    foreach(module ${circle})
      string(REGEX REPLACE "^.*/" "" name "${module}")
      list(APPEND names "${name}")
      if(from)
        key_of("${from}" from_key)
        key_of("${module}" to_key)
        list(APPEND steps "${via_${from_key}_${to_key}}")
      endif()
      set(from "${module}")
    endforeach()
    list(JOIN names " -> " names)
    list(JOIN steps ", " steps)
    list(APPEND circles "${layer}: ${names} (${steps})")
    list(LENGTH walked length)
    math(EXPR last_walked "${length} - 1")
    list(GET walked ${last_walked} closing)
    key_of("${closing}" key)
    list(REMOVE_ITEM uses_${key} "${walker}")
    drop_modules_outside_circles()
  endwhile()
endforeach()

set(failures "")
if(violations)
  list(JOIN violations "\n  " listed)
  string(APPEND failures "Includes that reach up a layer:\n  ${listed}\n")
endif()
if(circles)
  list(JOIN circles "\n  " listed)
  string(APPEND failures "Modules that include each other in a circle:\n  ${listed}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "Layer includes: every include points down or sideways, and no module comes back to itself")
