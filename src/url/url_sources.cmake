# The WHATWG URL parser of ormel_url: one file per concept of the URL Standard.
list(APPEND ORMEL_URL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percent_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schemes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipv4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ipv6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idna.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serializer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_urlencoded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url.cpp
)
