# Installed layout of the desktop program and its Debian package (`make package`).
# Everything lands under /usr; the only file outside the program's own names is the udev rule
# that lets the seat's user open the signing device.
include(GNUInstallDirs)

set(QUILLORY_APP_ID "io.vorn.quillory.desktop")
set(QUILLORY_PACKAGE_NAME "quillory-desktop")
set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging/linux)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS quillory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/${QUILLORY_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/70-quillory-device.rules DESTINATION lib/udev/rules.d)

configure_file(${packaging_dir}/${QUILLORY_APP_ID}.metainfo.xml
               ${packaging_out}/${QUILLORY_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${QUILLORY_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the logo as the scalable icon, and rendered into each fixed hicolor size.
set(QUILLORY_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/quillory-logo.svg)
install(FILES ${QUILLORY_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUILLORY_APP_ID}.svg)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_files)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${packaging_out}/icons/${size}/${QUILLORY_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QUILLORY_ICON_SVG}
    DEPENDS ${QUILLORY_ICON_SVG} VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants the changelog and copyright in the package's doc folder, compressed changelog.
configure_file(${packaging_dir}/changelog ${packaging_out}/changelog @ONLY)
set(changelog_gz ${packaging_out}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nc ${packaging_out}/changelog > ${changelog_gz}
  DEPENDS ${packaging_out}/changelog VERBATIM)
add_custom_target(quillory_packaging_files ALL DEPENDS ${icon_files} ${changelog_gz})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${QUILLORY_PACKAGE_NAME})
install(FILES ${packaging_dir}/copyright ${changelog_gz} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUILLORY_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Vorn")
set(CPACK_PACKAGE_CONTACT "Vorn Releases <releases@vorn.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop wallet for the Nockchain blockchain")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillory keeps Nockchain wallets in a password-encrypted vault on this\n\
computer or on the Quillory signing device, shows balances and activity,\n\
and composes, signs and submits payments.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLORY_PRODUCT_SITE_ORIGIN})
# Library dependencies are computed by dpkg-shlibdeps from the binary; the rest is what the
# program needs at run time without linking it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal-gtk | xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
