# Installation into the standard places and the Debian package.
include(GNUInstallDirs)

set(VELINORA_APP_ID org.velinora.Velinora)
set(VELINORA_HOMEPAGE "https://velinora.org" CACHE STRING "Web home of the program; the screenshot lies there")
set(VELINORA_ICON_SIZES 16 32 48 64 128 256)

# The hicolor icons, drawn at build time by the program's own map code.
set(VELINORA_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(VELINORA_ICON_FILES)
foreach(size IN LISTS VELINORA_ICON_SIZES)
  list(APPEND VELINORA_ICON_FILES ${VELINORA_ICON_DIR}/${size}x${size}/apps/${VELINORA_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${VELINORA_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:velinora_icontool> ${VELINORA_ICON_DIR} ${VELINORA_APP_ID} ${VELINORA_ICON_SIZES}
  DEPENDS velinora_icontool
  COMMENT "Drawing the hicolor icons"
  VERBATIM)
add_custom_target(velinora_icons ALL DEPENDS ${VELINORA_ICON_FILES})

configure_file(data/${VELINORA_APP_ID}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${VELINORA_APP_ID}.metainfo.xml
               @ONLY)

# The program links only system libraries.
set_target_properties(velinora PROPERTIES INSTALL_RPATH "")
install(TARGETS velinora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${VELINORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELINORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS VELINORA_ICON_SIZES)
  install(FILES ${VELINORA_ICON_DIR}/${size}x${size}/apps/${VELINORA_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# cpack -G DEB: library dependencies come from the binary; the Qt platform
# plugins and a Cyrillic sans are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME velinora)
set(CPACK_PACKAGE_VENDOR "Velinora")
set(CPACK_PACKAGE_CONTACT "Velinora maintainers <maintainers@velinora.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching tool for reflectance maps in shape from shading")
set(CPACK_PACKAGE_DESCRIPTION "Velinora draws the reflectance map of a matte, a glossy-paint and a rocky\n\
surface in gradient space for a light source the user places, with isolines of\n\
brightness, the self-shadowed zone, a pointer read-out and a brightness\n\
profile. The interface is in Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VELINORA_HOMEPAGE})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2 | fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
