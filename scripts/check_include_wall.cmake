# The include wall, checked on what the compiler actually read: no object of a
# logic library may depend on a header under QtWidgets/ or QtPrintSupport/.
# Qt's base include folder comes with Qt6::Core, so `#include <QtWidgets/...>`
# compiles in a logic file; only the dependency records tell.
#
# Run by CTest (include_wall) after the build:
#   cmake -DBUILD_DIR=<build> -DMAKE_PROGRAM=<ninja> -DOBJECTS=<a;b;...> -P check_include_wall.cmake
# Objects built by Ninja are looked up with `ninja -t deps`; other generators
# leave the compiler's own dependency file (<object>.d) beside the object.
if(NOT BUILD_DIR OR NOT OBJECTS)
  message(FATAL_ERROR "check_include_wall: BUILD_DIR and OBJECTS are needed")
endif()

set(_forbidden "/(QtWidgets|QtPrintSupport)/")
set(_offences)
set(_unknown)
set(_checked 0)

# Ninja: one call for all objects, answered as blocks "<object>: #deps ..."
# followed by the indented dependencies.
set(_ninja_objects)
foreach(_obj IN LISTS OBJECTS)
  if(EXISTS "${_obj}.d")
    file(STRINGS "${_obj}.d" _lines)
    math(EXPR _checked "${_checked} + 1")
    foreach(_l IN LISTS _lines)
      if(_l MATCHES "${_forbidden}")
        string(STRIP "${_l}" _l)
        list(APPEND _offences "${_obj}: ${_l}")
      endif()
    endforeach()
  else()
    file(RELATIVE_PATH _rel "${BUILD_DIR}" "${_obj}")
    list(APPEND _ninja_objects "${_rel}")
  endif()
endforeach()

if(_ninja_objects)
  if(NOT MAKE_PROGRAM)
    message(FATAL_ERROR "check_include_wall: no dependency file and no ninja for ${_ninja_objects}")
  endif()
  execute_process(COMMAND "${MAKE_PROGRAM}" -C "${BUILD_DIR}" -t deps ${_ninja_objects}
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "check_include_wall: ${MAKE_PROGRAM} -t deps failed (${_rc})")
  endif()
  string(REPLACE ";" "\\;" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_current)
  foreach(_l IN LISTS _lines)
    if(_l MATCHES "^([^ ].*): #deps")
      set(_current "${CMAKE_MATCH_1}")
      math(EXPR _checked "${_checked} + 1")
    elseif(_l MATCHES "^([^ ].*): deps not found")
      list(APPEND _unknown "${CMAKE_MATCH_1}")
    elseif(_l MATCHES "${_forbidden}")
      string(STRIP "${_l}" _l)
      list(APPEND _offences "${_current}: ${_l}")
    endif()
  endforeach()
endif()

if(_unknown)
  list(JOIN _unknown "\n  " _text)
  message(FATAL_ERROR "No dependency record (build first):\n  ${_text}")
endif()
if(_offences)
  list(JOIN _offences "\n  " _text)
  message(FATAL_ERROR "A logic library reads a Qt Widgets or PrintSupport header:\n  ${_text}")
endif()
message(STATUS "include wall: ${_checked} objects of the logic libraries read no widget header")
