# The embedded content of the compiled-in manifest: the permission catalogue and authority, the
# asset table made from ui/, the default window icon made from icons/32x32.png, and the `shell`
# scheme handler that serves the assets.
set(ORMEL_UI_DIR "${CMAKE_CURRENT_LIST_DIR}/../../ui")
set(ORMEL_ICONS_DIR "${CMAKE_CURRENT_LIST_DIR}/../../icons")
# Every file of the frontend folder, listed so that the build knows what it embeds.
set(ORMEL_UI_FILES "${ORMEL_UI_DIR}/index.html")

set(ORMEL_EMBEDDED_ASSETS_SOURCE "${ORMEL_GENERATED_DIR}/manifest/embedded_assets.cpp")
set(ORMEL_WINDOW_ICON_SOURCE "${ORMEL_GENERATED_DIR}/manifest/default_window_icon.cpp")

add_custom_command(
  OUTPUT "${ORMEL_EMBEDDED_ASSETS_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORMEL_GENERATED_DIR}/manifest"
  COMMAND ormel_embed_assets --output "${ORMEL_EMBEDDED_ASSETS_SOURCE}" --root "${ORMEL_UI_DIR}"
          ${ORMEL_UI_FILES}
  DEPENDS ormel_embed_assets ${ORMEL_UI_FILES}
  COMMENT "Compressing the frontend folder into the embedded asset table"
  VERBATIM)

add_custom_command(
  OUTPUT "${ORMEL_WINDOW_ICON_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORMEL_GENERATED_DIR}/manifest"
  COMMAND ormel_embed_icon --output "${ORMEL_WINDOW_ICON_SOURCE}" --input "${ORMEL_ICONS_DIR}/32x32.png"
          --width 32 --height 32
  DEPENDS ormel_embed_icon "${ORMEL_ICONS_DIR}/32x32.png"
  COMMENT "Converting icons/32x32.png into the default window icon"
  VERBATIM)

list(APPEND ORMEL_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/permission_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_authority.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_scheme_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_scheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_scheme_server.cpp
  "${ORMEL_EMBEDDED_ASSETS_SOURCE}"
  "${ORMEL_WINDOW_ICON_SOURCE}")
