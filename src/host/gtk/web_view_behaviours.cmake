# The web view's own behaviours: settings, responses, downloads, capture permission, file
# chooser, crash recovery.
list(APPEND ORMEL_HOST_GTK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/web_view_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/response_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/downloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_permission_gtk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_chooser.cpp)
