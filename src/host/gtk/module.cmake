# The GTK 4 + WebKitGTK 6.0 adapter (ormel_host_gtk) and the program (ormel-desktop).
pkg_check_modules(ORMEL_X11 REQUIRED IMPORTED_TARGET x11)

set(ORMEL_HOST_GTK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/about_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appearance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy_translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uri_scheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_view_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
# The web view's own behaviours (settings, responses, downloads, capture, file chooser).
include(${CMAKE_CURRENT_LIST_DIR}/web_view_behaviours.cmake)
# The window icons come with the manifest's content: window_icon.cpp and the compiled resources
# that it registers, which are generated (see src/manifest/content.cmake).
list(APPEND ORMEL_HOST_GTK_SOURCES ${ORMEL_HOST_GTK_EXTRA_SOURCES})

add_library(ormel_host_gtk STATIC ${ORMEL_HOST_GTK_SOURCES})
target_link_libraries(ormel_host_gtk PUBLIC ormel_core PkgConfig::GTK PRIVATE PkgConfig::ORMEL_X11)
target_include_directories(ormel_host_gtk PUBLIC "${CMAKE_CURRENT_LIST_DIR}/../..")
ormel_warnings(ormel_host_gtk)

add_executable(ormel-desktop ${CMAKE_CURRENT_LIST_DIR}/../../main.cpp)
target_link_libraries(ormel-desktop PRIVATE ormel_host_gtk)
ormel_warnings(ormel-desktop)
include(${CMAKE_CURRENT_LIST_DIR}/library_order.cmake)
ormel_search_first(ormel-desktop)
