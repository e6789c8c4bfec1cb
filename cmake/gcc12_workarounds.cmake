# GCC 12 at -O3 (the Release build) warns about std::string's own code, inlined into ours:
# -Wrestrict reports that basic_string::_M_replace's memcpy "may overlap" when a string is built
# from a literal and another string, or assigned a short literal. The copy never overlaps; the
# optimiser's ranges are wrong (GCC bugs 105329 and 105651, fixed in GCC 13). The warning stays on
# everywhere else, in every other build type and for every other file: it is turned off only for
# the files where GCC 12 reports it at -O3, in that build type. Delete this file with GCC 12.
include_guard(GLOBAL)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
  return()
endif()

# target|source, the source relative to the top of the tree.
set(ormel_gcc12_bogus_restrict
  "ormel_url|src/url/host_parser.cpp"
  "ormel_url|src/url/regex_engine_icu_syntax.cpp"
  "ormel_url|src/url/url.cpp"
  "ormel_url|src/url/urlpattern_canonicalize.cpp"
  "ormel_url|src/url/urlpattern_parser.cpp"
  "ormel_manifest|src/manifest/settings.cpp"
  "ormel_bridge|src/bridge/event_target.cpp"
  "ormel_embed_assets|tools/embed-assets/embed_assets.cpp"
  "urlpattern-inspect|tools/urlpattern-inspect/urlpattern_inspect.cpp"
  "fuzz_replay_navigation|fuzz/navigation/fuzz_navigation.cpp"
  "bridge_transport_unit_tests|tests/unit/bridge_transport/channel_test.cpp")
foreach(row IN LISTS ormel_gcc12_bogus_restrict)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 target)
  list(GET fields 1 source)
  if(TARGET ${target})
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY
                 COMPILE_OPTIONS "$<$<CONFIG:Release>:-Wno-restrict>")
  endif()
endforeach()
