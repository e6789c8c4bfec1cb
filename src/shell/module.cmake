# The platform-independent runtime: application object, builder, extensions, web-view registry,
# worker pool, start-up helpers.
list(APPEND ORMEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stack_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_registry.cpp)
if(ORMEL_STARTUP_TRACE)
  # Directory scope, so that the stamps of the GTK adapter are built in too.
  add_compile_definitions(ORMEL_STARTUP_TRACE=1)
endif()
find_package(Threads REQUIRED)
list(APPEND ORMEL_CORE_PRIVATE_LIBS Threads::Threads)
