# --- installation and the Debian package ---------------------------------------------
include(GNUInstallDirs)
# The package's documentation directory is named after the package (Qt's
# find_package has already set GNUInstallDirs' from the project name).
set(TAVLEX_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavlex)
set(TAVLEX_APP_ID org.tavlex.Tavlex)

install(TARGETS tavlexctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DOCS_DIR}/tavlexctl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DOCS_DIR}/tavlexctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tavlexctl)
if(TAVLEX_GUI)
  install(TARGETS tavlex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${DOCS_DIR}/tavlex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/${TAVLEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${CMAKE_SOURCE_DIR}/dist/${TAVLEX_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/dist/${TAVLEX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${TAVLEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${TAVLEX_APP_ID}.svg)
  foreach(size ${ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TAVLEX_APP_ID}.png)
  endforeach()
endif()

# The licence as a machine-readable Debian copyright file, made from LICENSE,
# and a changelog for the package's documentation directory.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) [^\n]*" license_holder "${license}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" license_body "${license}")
string(STRIP "${license_body}" license_body)
string(REPLACE "\n\n" "\n.\n" license_body "${license_body}")
string(REPLACE "\n" "\n " license_body "${license_body}")
string(REPLACE "Copyright (c) " "" license_holder "${license_holder}")
file(WRITE ${CMAKE_BINARY_DIR}/dist/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Tavlex\n\nFiles: *\nCopyright: ${license_holder}\nLicense: Expat\n ${license_body}\n")
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/dist/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${TAVLEX_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavlex developers")
set(CPACK_PACKAGE_CONTACT "The Tavlex developers <tavlex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-out board for an office")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tavlex shows who in the office is in, out or unavailable, when they left,\n"
       "when they are due back and how to reach them. Every workstation runs the\n"
       "board on one shared data folder on a file server, and tavlexctl does the\n"
       "board's work from scripts and cron jobs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
