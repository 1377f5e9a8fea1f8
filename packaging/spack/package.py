# Spack recipe for vantor, built from a release tarball (see README.md here).
from spack.package import *


class Vantor(CMakePackage):
    """Batch post-processor for climate-model output: reads a request file
    naming plot pages of model fields, reads the model's netCDF history
    files, forms period, season and ensemble means on the 96 x 48 standard
    grid and writes the plot file, the summary listing, ice-sheet driving
    data and ASCII grid tables. vantor-plot draws the pages."""

    # A release tarball made with `git archive` (packaging/README.md); the
    # site's own copy, for instance on a mirror the cluster reaches.
    homepage = "file:///opt/vantor/releases"
    url = "file:///opt/vantor/releases/vantor-1.0.0.tar.gz"

    # Set to the tarball's checksum: sha256sum vantor-1.0.0.tar.gz
    version("1.0.0", sha256="0000000000000000000000000000000000000000000000000000000000000000")

    depends_on("c", type="build")
    depends_on("cxx", type="build")
    depends_on("cmake@3.20:", type="build")
    depends_on("pkgconfig", type="build")

    # As in the Debian package: the netCDF C library, cairo for vantor-plot
    # (PNG, PDF and SVG surfaces, fonts through fontconfig) and UDUNITS-2.
    depends_on("netcdf-c")
    depends_on("cairo+png+pdf+svg+fc+ft")
    depends_on("udunits")

    def cmake_args(self):
        return [
            self.define("VANTOR_TESTS", False),
            self.define("VANTOR_BENCH", False),
        ]

    def test_version(self):
        """vantor --version names the release"""
        vantor = which(self.prefix.bin.vantor)
        out = vantor("--version", output=str, error=str)
        assert f"vantor {self.spec.version}" in out

    def test_minimal_request(self):
        """a request that needs no history file runs from the installed examples"""
        vantor = which(self.prefix.bin.vantor)
        with open(join_path(self.prefix.share.vantor.examples, "minimal.req")) as request:
            vantor(input=request, output=str, error=str)
