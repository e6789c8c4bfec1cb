# The order in which the dynamic linker searches the program's libraries.
#
# The engine's libraries resolve all their symbols at start-up, and every lookup walks the
# program's search list, some 170 libraries, until it reaches the one that defines the symbol.
# With the plain link order the libraries that most lookups end in sit far down that list (the
# speech engine's voice library alone resolves some 31,000 of its own symbols there), and the
# walk is most of the ~150 ms the program spends before main. Naming them first makes it ~45 ms
# shorter.
#
# Only libraries that the program loads anyway are named, the C and C++ runtimes and GLib
# before the others so that no symbol they define is found elsewhere first: no symbol changes
# its definition, except that a runtime's own definition wins over a copy in a library that the
# plain order puts before it (the engine's script library, which the adapter calls directly,
# carries some std::string members). tests/e2e/library_order checks both against the plain
# order; a library that is not installed is left out.

# ormel_search_first(<target>): links <target> with those libraries at the head of its list.
# ORMEL_LIBRARIES_SEARCHED_FIRST_FOUND (a cache entry) lists the ones found, for the check.
function(ormel_search_first target)
  # In the function itself, so that the list holds wherever the program is defined.
  set(searched_first
    libc.so.6 libstdc++.so.6 libgcc_s.so.1
    libglib-2.0.so.0 libgobject-2.0.so.0 libgio-2.0.so.0
    libflite_cmu_time_awb.so.1 libjavascriptcoregtk-6.0.so.1 libepoxy.so.0 libsqlite3.so.0 libyuv.so.0)
  set(found_paths)
  set(found_names)
  foreach(soname IN LISTS searched_first)
    string(MAKE_C_IDENTIFIER "ORMEL_SEARCH_FIRST_${soname}" var)
    find_library(${var} NAMES ${soname})
    mark_as_advanced(${var})
    if(${var})
      list(APPEND found_paths ${${var}})
      list(APPEND found_names ${soname})
    endif()
  endforeach()
  set(ORMEL_LIBRARIES_SEARCHED_FIRST_FOUND "${found_names}" CACHE INTERNAL "")
  if(NOT found_paths)
    return()
  endif()
  # Link options come before the objects and the target's own libraries on the link line, so
  # these become the first entries of the program's needed list; --no-as-needed keeps the ones
  # the program does not call itself.
  list(JOIN found_paths " " joined)
  target_link_options(${target} PRIVATE "SHELL:-Wl,--push-state,--no-as-needed ${joined} -Wl,--pop-state")
endfunction()
