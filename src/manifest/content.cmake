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

# The icon the desktop shows for the program's windows. GTK 4 takes window icons only by name
# from the icon theme, so the packaging icons are compiled into the adapter as resources laid out
# like the hicolor theme (no installed file needed), under the resource path that GtkApplication
# searches for the application id.
if(ORMEL_GTK)
  set(ORMEL_APP_ICON_NAME "com.ormelcoaching.desktop")
  find_program(ORMEL_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  set(ORMEL_WINDOW_ICONS_XML "${ORMEL_GENERATED_DIR}/host/window_icons.gresource.xml")
  set(ORMEL_WINDOW_ICONS_SOURCE "${ORMEL_GENERATED_DIR}/host/window_icons.c")
  file(CONFIGURE OUTPUT "${ORMEL_WINDOW_ICONS_XML}" CONTENT [[<?xml version="1.0" encoding="UTF-8"?>
<gresources>
  <gresource prefix="/com/ormelcoaching/desktop/icons">
    <file alias="32x32/apps/@ORMEL_APP_ICON_NAME@.png">32x32.png</file>
    <file alias="128x128/apps/@ORMEL_APP_ICON_NAME@.png">128x128.png</file>
    <file alias="256x256/apps/@ORMEL_APP_ICON_NAME@.png">128x128@2x.png</file>
  </gresource>
</gresources>
]] @ONLY)
  add_custom_command(
    OUTPUT "${ORMEL_WINDOW_ICONS_SOURCE}"
    COMMAND "${ORMEL_GLIB_COMPILE_RESOURCES}" --sourcedir "${ORMEL_ICONS_DIR}" --generate-source
            --manual-register --c-name ormel_window_icons --target "${ORMEL_WINDOW_ICONS_SOURCE}"
            "${ORMEL_WINDOW_ICONS_XML}"
    DEPENDS "${ORMEL_WINDOW_ICONS_XML}" "${ORMEL_ICONS_DIR}/32x32.png" "${ORMEL_ICONS_DIR}/128x128.png"
            "${ORMEL_ICONS_DIR}/128x128@2x.png"
    COMMENT "Compiling the window icons into resources"
    VERBATIM)
  list(APPEND ORMEL_HOST_GTK_EXTRA_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/../host/gtk/window_icon.cpp"
    "${ORMEL_WINDOW_ICONS_SOURCE}")

  # Linux packaging: the desktop entry, the AppStream metainfo and the icons under the same name.
  include(GNUInstallDirs)
  set(ORMEL_DATA_DIR "${CMAKE_CURRENT_LIST_DIR}/../../data")
  install(FILES "${ORMEL_DATA_DIR}/${ORMEL_APP_ICON_NAME}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${ORMEL_DATA_DIR}/${ORMEL_APP_ICON_NAME}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  foreach(icon IN ITEMS "32x32.png|32x32" "128x128.png|128x128" "128x128@2x.png|256x256")
    string(REPLACE "|" ";" parts "${icon}")
    list(GET parts 0 file)
    list(GET parts 1 size)
    install(FILES "${ORMEL_ICONS_DIR}/${file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
            RENAME "${ORMEL_APP_ICON_NAME}.png")
  endforeach()
endif()
