# The compiled-in manifest. Identity and settings, and the embedded content (permission
# catalogue, assets, icon, shell scheme) keep separate source lists.
include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/content.cmake OPTIONAL)
