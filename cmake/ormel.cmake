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

# The warning set every target of ours builds with.
function(ormel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORMEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
