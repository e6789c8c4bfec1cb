# Identity and settings of the compiled-in manifest.
list(APPEND ORMEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/semver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp)
