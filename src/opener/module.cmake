# Opening addresses with the desktop's default handler, and the opener extension.
list(APPEND ORMEL_CORE_SOURCES
  "${CMAKE_CURRENT_LIST_DIR}/opener.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/extension.cpp")
