# SPDX-License-Identifier: GPL-3.0-or-later
# Installation into the standard places and the Debian package.
include(GNUInstallDirs)

set(VELINORA_APP_ID org.velinora.velinora)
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

# packaging/changelog records the releases; its top entry must be this
# version, and its date is the release date in the AppStream metadata.
file(STRINGS packaging/changelog VELINORA_CHANGELOG_LINES)
list(GET VELINORA_CHANGELOG_LINES 0 VELINORA_CHANGELOG_HEAD)
if(NOT VELINORA_CHANGELOG_HEAD MATCHES "^velinora \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: no entry at the top")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog begins with ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(VELINORA_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS VELINORA_CHANGELOG_LINES)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    list(FIND VELINORA_MONTHS ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 101")
    math(EXPR day "${CMAKE_MATCH_1} + 100")
    string(SUBSTRING ${month} 1 2 month)
    string(SUBSTRING ${day} 1 2 day)
    set(VELINORA_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT VELINORA_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the top entry has no date line")
endif()

configure_file(data/${VELINORA_APP_ID}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${VELINORA_APP_ID}.metainfo.xml
               @ONLY)

# The manual page and the Debian changelog, compressed as Debian wants them:
# gzip -n leaves out the name and time stamp, so the bytes are reproducible.
find_program(VELINORA_GZIP gzip REQUIRED)
configure_file(packaging/velinora.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/velinora.1 @ONLY)
set(VELINORA_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/velinora.1.gz)
set(VELINORA_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
configure_file(packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog COPYONLY)
foreach(plain IN ITEMS man/velinora.1 doc/changelog)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${plain}.gz
    COMMAND ${VELINORA_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/${plain}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${plain}
    COMMENT "Compressing ${plain}"
    VERBATIM)
endforeach()
add_custom_target(velinora_docs ALL DEPENDS ${VELINORA_MAN_PAGE} ${VELINORA_CHANGELOG})

# The program links only system libraries, and binds them at start as
# Debian's hardened programs do.
set_target_properties(velinora PROPERTIES INSTALL_RPATH "")
target_link_options(velinora PRIVATE LINKER:-z,relro,-z,now)
install(TARGETS velinora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripping install (cpack) also drops the compilers' notes, as dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:velinora>\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES data/${VELINORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VELINORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS VELINORA_ICON_SIZES)
  install(FILES ${VELINORA_ICON_DIR}/${size}x${size}/apps/${VELINORA_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${VELINORA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${VELINORA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: library dependencies come from the binary; the Qt platform
# plugins, a Cyrillic sans, Qt's own Russian texts and Mesa's OpenGL drivers
# are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME velinora)
set(CPACK_PACKAGE_VENDOR "Velinora")
set(CPACK_PACKAGE_CONTACT "Velinora developers <velinora@users.noreply.invalid>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching tool for reflectance maps in shape from shading")
set(CPACK_PACKAGE_DESCRIPTION "Velinora draws the reflectance map of a matte, a glossy-paint and a rocky\n\
surface in gradient space for a light source the user places, with isolines of\n\
brightness, the self-shadowed zone, a pointer read-out and a brightness\n\
profile. The interface is in Russian or in English.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's TIFF reader, for photographs, is in the extra image formats; Mesa's
# drivers give an X server without a graphics card its OpenGL.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation2 | fonts-dejavu-core, qt6-translations-l10n, qt6-image-formats-plugins, libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
include(CPack)
