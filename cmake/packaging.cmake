# Installing files that Debian ships compressed (manual pages, the changelog).
include_guard(GLOBAL)
find_program(ORMEL_GZIP gzip REQUIRED)
mark_as_advanced(ORMEL_GZIP)

# ormel_install_gzipped(<file> DESTINATION <dir>): installs <file>.gz. Compressed when CMake
# configures, so that installing needs nothing built but the program; the input is one of
# configure_file's outputs or a configure dependency. -n keeps the name and time out of the
# header, so the same input gives the same bytes.
function(ormel_install_gzipped file)
  cmake_parse_arguments(G "" "DESTINATION" "" ${ARGN})
  get_filename_component(name "${file}" NAME)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  if("${file}" IS_NEWER_THAN "${out}")
    execute_process(COMMAND "${ORMEL_GZIP}" -9n -c "${file}" OUTPUT_FILE "${out}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(REMOVE "${out}")
      message(FATAL_ERROR "gzip could not compress ${file}: ${status}")
    endif()
  endif()
  install(FILES "${out}" DESTINATION "${G_DESTINATION}")
endfunction()
