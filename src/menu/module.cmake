# The default application menu as data (no toolkit code).
list(APPEND ORMEL_CORE_SOURCES
     "${CMAKE_CURRENT_LIST_DIR}/default_menu.cpp"
     "${CMAKE_CURRENT_LIST_DIR}/desktop_shortcut.cpp"
     "${CMAKE_CURRENT_LIST_DIR}/application_menu.cpp")
