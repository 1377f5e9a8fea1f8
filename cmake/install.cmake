# What `cmake --install` puts under the prefix (GNU layout):
#   bin/                     vantor, hist2cdf, vantor-plot, vantor-sample
#   share/vantor/            the land-sea mask the programs read at run time
#   share/vantor/examples/   the example requests and site files
#   share/man/man1, man5     the manual pages (man/)
#   share/doc/vantor/        README.md and docs/
# Nothing installed names the build or source tree: the programs find
# hist2cdf beside themselves and their data relative to their own directory
# (core/program_data.h), so the prefix can be moved as a whole.
install(TARGETS vantor hist2cdf vantor-plot vantor-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/landmask_96x48.txt DESTINATION ${VANTOR_INSTALL_DATADIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${VANTOR_INSTALL_DATADIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/man/vantor.1 ${CMAKE_SOURCE_DIR}/man/vantor-plot.1
              ${CMAKE_SOURCE_DIR}/man/hist2cdf.1 ${CMAKE_SOURCE_DIR}/man/vantor-sample.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/man/vantor.site.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
