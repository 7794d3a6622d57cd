# `cmake --install` lays the program out as a desktop program: the program folder (the
# executable with its data beside it), the command on the PATH, the desktop entry, the MIME
# type of project files, the icon theme's icons and the AppStream metainfo.
include(GNUInstallDirs)
set(KOVA_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/kova)

install(TARGETS kova kova-xlsread RUNTIME DESTINATION ${KOVA_INSTALL_PROGRAM_DIR})
# Only what the build lays out: what a run from the build tree adds to its program folder (the
# system database, projects, settings, the recycle bin) belongs to that run's user.
install(DIRECTORY ${KOVA_PROGRAM_DIR}/BZ ${KOVA_PROGRAM_DIR}/Report ${KOVA_PROGRAM_DIR}/help ${KOVA_PROGRAM_DIR}/image
  "${KOVA_PROGRAM_DIR}/定额库" "${KOVA_PROGRAM_DIR}/相关文件" "${KOVA_PROGRAM_DIR}/设备材料库"
  DESTINATION ${KOVA_INSTALL_PROGRAM_DIR}
  PATTERN ".*" EXCLUDE)
install(FILES ${KOVA_PROGRAM_DIR}/datakeys.ini ${KOVA_PROGRAM_DIR}/kova.desktop ${KOVA_PROGRAM_DIR}/kova-mime.xml
  "${KOVA_PROGRAM_DIR}/升级说明.TXT" DESTINATION ${KOVA_INSTALL_PROGRAM_DIR})

# The command on the PATH is a link into the program folder, so that the program finds its
# data beside its real path.
file(RELATIVE_PATH KOVA_COMMAND_TARGET /${CMAKE_INSTALL_BINDIR} /${KOVA_INSTALL_PROGRAM_DIR}/kova)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  message(STATUS \"Installing: \${bindir}/kova\")
  file(CREATE_LINK \"${KOVA_COMMAND_TARGET}\" \"\${bindir}/kova\" SYMBOLIC)
")

install(FILES ${KOVA_PROGRAM_DIR}/kova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME ${KOVA_APP_ID}.desktop)
install(FILES resources/kova-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${KOVA_APP_ID}.xml)
install(FILES ${CMAKE_BINARY_DIR}/resources/${KOVA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/kova.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${KOVA_APP_ID}.svg)
foreach(size ${KOVA_ICON_SIZES})
  install(FILES ${KOVA_ICON_DIR}/${size}x${size}/apps/kova.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${KOVA_APP_ID}.png)
endforeach()

# Where the installed program finds the desktop entry installed with it: the per-user
# association is written only for a program that was not installed so.
file(RELATIVE_PATH KOVA_DESKTOP_ENTRY_FROM_PROGRAM /${KOVA_INSTALL_PROGRAM_DIR}
  /${CMAKE_INSTALL_DATADIR}/applications/${KOVA_APP_ID}.desktop)
target_compile_definitions(kova_core_logic PUBLIC KOVA_DESKTOP_ENTRY_FROM_PROGRAM="${KOVA_DESKTOP_ENTRY_FROM_PROGRAM}")

# Last: the desktop's caches, once everything above is in place.
install(CODE "set(kova_datadir \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/KovaDesktopCaches.cmake\")")
