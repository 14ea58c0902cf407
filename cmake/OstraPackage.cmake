# `cpack -G DEB` in the build folder: one package with the programs, the demo
# tool, the desktop entry, the icon, the licence and the series examples, for
# workstations and cluster nodes to install with apt.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/slurm/ostra-array.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/slurm)
install(FILES ${CMAKE_SOURCE_DIR}/docs/cluster.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME ostra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the ostra developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "valence maps from XAFS imaging, in a window and in batch runs")
set(CPACK_PACKAGE_DESCRIPTION "ostra computes valence and fraction maps from X-ray \
absorption images taken at a few energies around an absorption edge, with the four-points \
and the non-isosbestic-point methods and a linear combination fit of the spectra. \
ostra-batch runs saved sessions, and series of them, without a window.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the ostra developers <ostra@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/ostra")
# The dependencies come from the libraries the programs link (Qt, libtiff,
# HDF5, FFTW, the C++ runtime), as Debian's own packages name them, so the
# package follows whatever release it is built on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GNU parallel runs series on one machine (docs/cluster.md).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, slurm-client")
include(CPack)
