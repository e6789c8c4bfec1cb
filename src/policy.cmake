# The program's own decisions live at the top of src/ (start_url, main_window, navigation);
# each file joins ormel_core once it exists.
foreach(file IN ITEMS start_url.cpp main_window.cpp navigation.cpp media_permission.cpp)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/${file}")
    list(APPEND ORMEL_CORE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/${file}")
  endif()
endforeach()
