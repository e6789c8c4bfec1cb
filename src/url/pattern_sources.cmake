# URL Pattern, its regular-expression engine and glob matching, in the ormel_url library.
list(APPEND ORMEL_URL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/glob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_engine_icu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex_engine_icu_syntax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_canonicalize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern_constructor_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/urlpattern.cpp
)
