# Registering end-to-end scenarios. Every scenario folder includes this file:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/../harness/e2e.cmake)
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Cached: the guard keeps this file from running again in the folders that include it later.
set(ORMEL_E2E_PYTHON "${Python3_EXECUTABLE}" CACHE INTERNAL "")
set(ORMEL_E2E_HARNESS_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "")

# ormel_add_e2e(<name> SCRIPT <file.py> SCENARIO <function> [BINARY <target>] [TIMEOUT <s>]
#               [RESOURCE_LOCK <lock>] [LABEL <label>] [WAYLAND | WAYLAND_ONLY] [ENV <VAR=value>...])
# Registers one scenario as its own CTest process, labelled e2e (or <label>). The scenario runs the program
# built by <target> (default: the ormel-desktop command) on a private display and bus. With
# WAYLAND the same scenario is registered a second time, as e2e.<name>.wayland labelled e2e and
# wayland, in a private Wayland session instead of the X display; WAYLAND_ONLY registers only that.
function(ormel_add_e2e name)
  cmake_parse_arguments(E "WAYLAND;WAYLAND_ONLY" "SCRIPT;SCENARIO;BINARY;TIMEOUT;RESOURCE_LOCK;LABEL" "ENV" ${ARGN})
  if(NOT E_LABEL)
    set(E_LABEL e2e)
  endif()
  if(E_BINARY)
    set(binary "$<TARGET_FILE:${E_BINARY}>")
  else()
    set(binary "${ORMEL_COMMAND_FILE}")
  endif()
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 300)
  endif()
  set(sessions x11)
  if(E_WAYLAND)
    list(APPEND sessions wayland)
  elseif(E_WAYLAND_ONLY)
    set(sessions wayland)
  endif()
  foreach(session IN LISTS sessions)
    set(test e2e.${name})
    set(labels ${E_LABEL})
    if(session STREQUAL "wayland")
      set(test e2e.${name}.wayland)
      list(APPEND labels wayland)
    endif()
    add_test(NAME ${test}
             COMMAND ${ORMEL_E2E_PYTHON} ${E_SCRIPT} --scenario ${E_SCENARIO}
                     --binary ${binary} --session ${session})
    set_tests_properties(${test} PROPERTIES
      LABELS "${labels}"
      TIMEOUT ${E_TIMEOUT}
      # A scenario keeps its display server, the program and the engine's web and network
      # processes busy: count it as two processors so that a parallel ctest run does not starve
      # the scenarios.
      PROCESSORS 2
      ENVIRONMENT "ORMEL_E2E_WM_CLOSE=$<TARGET_FILE:ormel-e2e-wm-close>;ORMEL_E2E_WAYLAND_INPUT=$<TARGET_FILE:ormel-e2e-wayland-input>;PYTHONDONTWRITEBYTECODE=1;${E_ENV}")
    if(E_RESOURCE_LOCK)
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK ${E_RESOURCE_LOCK})
    endif()
  endforeach()
endfunction()
