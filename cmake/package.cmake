# The Debian package: `cpack -G DEB` in the build directory writes
# vantor_<version>_<arch>.deb with everything `cmake --install` puts under
# /usr. Its library dependencies are worked out by dpkg-shlibdeps from the
# programs themselves; the font vantor-plot draws its labels in is named by
# hand, since no program links against it.
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "vantor developers")
set(CPACK_PACKAGE_CONTACT "vantor developers <vantor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch post-processor for climate-model output")
set(CPACK_PACKAGE_DESCRIPTION
    "vantor reads a request file naming plot pages of model fields, reads the model's netCDF history files, forms period, season and ensemble means on the 96 x 48 standard grid, and writes the plot file, the summary listing, ice-sheet driving data and ASCII grid tables. vantor-plot draws the pages, hist2cdf converts histories in the model's own form, and vantor-sample writes a sample run set.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/out/" "\\\\.swp$")
include(CPack)
