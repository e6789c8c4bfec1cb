# The page bridge: invoke key, scripts, transport, authorization, events.
list(APPEND ORMEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/invoke_key.cpp)
