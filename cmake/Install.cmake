# Installing (Linux): the editor in bin/, its platform library and the plug-ins in
# lib/orvik-maridex/, found from the executable through run paths relative to it; the manual page
# and the shell completions made from the help tables; the documents and example profiles in
# share/. `cpack -G DEB` packs the same tree.

include(GNUInstallDirs)

set(MARIDEX_INSTALL_LIBRARY_DIR lib/orvik-maridex)
set(MARIDEX_INSTALL_PLUGIN_DIR ${MARIDEX_INSTALL_LIBRARY_DIR}/plugins)
set(MARIDEX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/orvik-maridex)
set(MARIDEX_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvik-maridex)
# Debian's zsh looks in vendor-completions; other systems' in site-functions.
set(MARIDEX_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions CACHE STRING
  "Where the zsh completion is installed, under the prefix")

set_target_properties(maridex PROPERTIES INSTALL_RPATH "$ORIGIN/../${MARIDEX_INSTALL_LIBRARY_DIR}")

install(TARGETS maridex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS maridex_platform LIBRARY DESTINATION ${MARIDEX_INSTALL_LIBRARY_DIR})
install(TARGETS OrvikMaridexFilter OrvikMaridexAutomate LIBRARY DESTINATION ${MARIDEX_INSTALL_PLUGIN_DIR})

# The manual page and completions, written by a tool of the build from the help tables.
add_executable(maridex_help_files ${PROJECT_SOURCE_DIR}/tools/help_files/help_files.cpp)
target_link_libraries(maridex_help_files PRIVATE maridex_editor_help)
string(TIMESTAMP maridex_help_date "%Y-%m-%d" UTC)
set(maridex_help_dir ${PROJECT_BINARY_DIR}/share)
set(maridex_man_page ${maridex_help_dir}/man/man1/maridex.1)
set(maridex_bash_completion ${maridex_help_dir}/bash-completion/completions/maridex)
set(maridex_zsh_completion ${maridex_help_dir}/zsh/_maridex)
add_custom_command(OUTPUT ${maridex_man_page} ${maridex_bash_completion} ${maridex_zsh_completion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${maridex_help_dir}/man/man1
    ${maridex_help_dir}/bash-completion/completions ${maridex_help_dir}/zsh
  COMMAND maridex_help_files ${PROJECT_VERSION} ${maridex_help_date}
    ${maridex_man_page} ${maridex_bash_completion} ${maridex_zsh_completion}
  DEPENDS maridex_help_files
  COMMENT "Writing the manual page and shell completions")
add_custom_target(maridex_help_pages ALL
  DEPENDS ${maridex_man_page} ${maridex_bash_completion} ${maridex_zsh_completion})

install(FILES ${maridex_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${maridex_bash_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${maridex_zsh_completion} DESTINATION ${MARIDEX_ZSH_COMPLETION_DIR})
install(FILES README.md docs/dialog-script.md docs/profile-format.md DESTINATION ${MARIDEX_INSTALL_DOC_DIR})
install(DIRECTORY examples/profiles DESTINATION ${MARIDEX_INSTALL_DATA_DIR} FILES_MATCHING PATTERN "*.mrd")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvik-maridex)
set(CPACK_PACKAGE_VENDOR "Orvik")
set(CPACK_PACKAGE_CONTACT "Orvik Maridex developers <maridex@orvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lens distortion correction for photographs: editor and plug-ins")
set(CPACK_PACKAGE_DESCRIPTION
  "maridex corrects the lens distortion of JPEG, PNG and TIFF photographs with its correction filter
and automation plug-ins, from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${MARIDEX_INSTALL_LIBRARY_DIR})
set(CPACK_STRIP_FILES ON)
include(CPack)
