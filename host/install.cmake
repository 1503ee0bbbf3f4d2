# Installation: the programs, the item library and the platform beside it
# (in a private library folder), man pages built from their scdoc sources,
# bash completion for norvane and norvane-today, and the systemd user units
# (the meter, one a connection, and the web page).
include(GNUInstallDirs)
set(NORVANE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/norvane)
file(RELATIVE_PATH NORVANE_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${NORVANE_PRIVATE_LIBDIR})
target_compile_definitions(norvane_host PRIVATE
  "NORVANE_INSTALLED_LIBRARY=\"${NORVANE_BIN_TO_LIB}/libnorvane.so\"")
target_compile_definitions(norvane_cli PRIVATE
  "NORVANE_INSTALLED_CHART_LIBRARY=\"${NORVANE_BIN_TO_LIB}/libnorvane_chart.so\"")
target_compile_definitions(norvane_cli PRIVATE
  "NORVANE_INSTALLED_SERVE_LIBRARY=\"${NORVANE_BIN_TO_LIB}/libnorvane_serve.so\"")
target_compile_definitions(norvane-cli PRIVATE
  "NORVANE_INSTALLED_PROGRAM_LIBRARY=\"${NORVANE_BIN_TO_LIB}/libnorvane_cli.so\"")

# Run paths fixed at link time, the same built and installed, each entry
# relative to the file: the build's own, rewritten at install, would be
# padded with empty entries, which the loader reads as the current folder.
# norvane itself links only system libraries (it loads its own by path).
set_target_properties(norvane-today norvane-sim PROPERTIES BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN/${NORVANE_BIN_TO_LIB};$ORIGIN/../platform")
set_target_properties(norvane_platform norvane_window norvane_notify norvane_chart norvane_serve_library PROPERTIES
  BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
set_target_properties(norvane PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN;$ORIGIN/platform")
set_target_properties(norvane_program PROPERTIES BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN;$ORIGIN/../platform")
install(TARGETS norvane-today norvane-sim norvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS norvane norvane_platform norvane_window norvane_notify norvane_chart norvane_program
  norvane_serve_library LIBRARY DESTINATION ${NORVANE_PRIVATE_LIBDIR})

find_program(SCDOC scdoc)
if(SCDOC)
  foreach(page norvane norvane-today norvane-sim)
    set(src ${CMAKE_SOURCE_DIR}/docs/man/${page}.1.scd)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND sh -c "'${SCDOC}' < '${src}' > '${out}'"
      DEPENDS ${src} VERBATIM)
    list(APPEND NORVANE_MAN_PAGES ${out})
  endforeach()
  add_custom_target(norvane-man ALL DEPENDS ${NORVANE_MAN_PAGES})
  install(FILES ${NORVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: the man pages are not built")
endif()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cli/norvane.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME norvane)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/today/norvane-today.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME norvane-today)

# The unit names the installed norvane-today, so it is made at install time,
# when the prefix (cmake --install --prefix) is known.
# The template unit meters one connection an instance (norvane@NAME.service).
install(CODE "
  set(NORVANE_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/today/norvane.service.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/norvane.service\" @ONLY)
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/today/norvane@.service.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/norvane@.service\" @ONLY)
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/serve/norvane-serve.service.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/norvane-serve.service\" @ONLY)")
# share/systemd/user under the prefix is where systemd looks for user
# units, with ~/.local as the prefix too.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/norvane.service ${CMAKE_CURRENT_BINARY_DIR}/norvane@.service
  ${CMAKE_CURRENT_BINARY_DIR}/norvane-serve.service DESTINATION ${CMAKE_INSTALL_DATADIR}/systemd/user)
