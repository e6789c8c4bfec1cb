# URL Pattern, its regular-expression engine and glob matching, in the ormel_url library.
list(APPEND ORMEL_URL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/glob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_engine_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_engine_icu_syntax.cpp
)
