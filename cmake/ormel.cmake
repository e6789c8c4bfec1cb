# Helpers shared by every module's CMakeLists.txt.

# Adds every immediate sub-folder of `dir` that holds a CMakeLists.txt, in name order, so that
# a new test, bench, fuzzer or tool folder joins the build without editing a shared list.
function(ormel_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${dir}/${child}" AND EXISTS "${dir}/${child}/CMakeLists.txt")
      add_subdirectory("${dir}/${child}")
    endif()
  endforeach()
endfunction()

# ormel_python_command(<name> <script> [<argument>...])
#
# Writes <name> into the current build folder: a shell command that runs <script>, a Python
# script of the current source folder, with the arguments given (generator expressions such as
# $<TARGET_FILE:...> allowed), then with its own.
function(ormel_python_command name script)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(arguments "")
  foreach(argument IN LISTS ARGN)
    string(APPEND arguments " \"${argument}\"")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}" CONTENT
"#!/bin/sh
exec \"${Python3_EXECUTABLE}\" \"${CMAKE_CURRENT_SOURCE_DIR}/${script}\" \\
 ${arguments} \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# The warning set every target of ours builds with.
function(ormel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORMEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ormel_library(<target> <STATIC|INTERFACE> EXPOSES <path under src/>... [SOURCES <file>...])
#
# Declares one module's library. Its headers are reachable only through the target: each
# exposed path (a folder such as "shell", or a single header such as "host/host.h") is linked
# into an include folder of the target's own under the build tree, so that code which does not
# link the module cannot include its headers, and an include across a forbidden arrow fails to
# compile.
function(ormel_library target kind)
  cmake_parse_arguments(L "" "" "EXPOSES;SOURCES" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(path IN LISTS L_EXPOSES)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${path}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${path}" "${root}/${path}" SYMBOLIC)
    endif()
  endforeach()
  if(kind STREQUAL "INTERFACE")
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${root}")
  else()
    add_library(${target} ${kind} ${L_SOURCES})
    target_include_directories(${target} PUBLIC "${root}")
    ormel_warnings(${target})
  endif()
endfunction()

# ormel_embed_scripts(<target> NAMESPACE <c++ namespace> HEADER <path> FILES <file.js>...)
#
# Generates one header, ${ORMEL_GENERATED_DIR}/include/<target>/<path>, with one
# `inline constexpr std::string_view <file stem>` per script holding the file's exact text, and
# makes `#include "<path>"` work for the target and for code that links it. The files are taken
# relative to the calling folder; the header is remade whenever one of them changes.
function(ormel_embed_scripts target)
  cmake_parse_arguments(S "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  if(NOT S_NAMESPACE OR NOT S_HEADER OR NOT S_FILES)
    message(FATAL_ERROR "ormel_embed_scripts(${target}) needs NAMESPACE, HEADER and FILES")
  endif()
  set(root "${ORMEL_GENERATED_DIR}/include/${target}")
  set(header "${root}/${S_HEADER}")
  get_filename_component(folder "${header}" DIRECTORY)
  set(inputs "")
  foreach(file IN LISTS S_FILES)
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND inputs "${path}")
  endforeach()
  add_custom_command(
    OUTPUT "${header}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND ormel_embed_scripts --output "${header}" --namespace "${S_NAMESPACE}" ${inputs}
    DEPENDS ormel_embed_scripts ${inputs}
    COMMENT "Embedding the page scripts of ${target} into ${S_HEADER}"
    VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
