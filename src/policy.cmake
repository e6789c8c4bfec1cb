# The program's own decisions at the top of src/: start URL, main window, navigation, capture
# permission, rendering path.
list(APPEND ORMEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/start_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_permission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rendering_path.cpp)
