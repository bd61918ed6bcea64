# Where the Debian package puts things, under /usr: the programs in bin/, the host's libraries
# and its plug-in in the private folder lib/<triplet>/fundhost/ that the programs reach
# through their RUNPATH, the menu entry, icons, manual pages and documents under share/. The
# programs tell an installed copy from a build tree by that folder
# (platform/data/ProgramFolders.h). The folders are fixed here, not taken from the install
# prefix a build tree may have cached: the package is made for /usr.
set(FUND_PACKAGE_NAME fundhost)
set(FUND_PACKAGE_PREFIX /usr)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(FUND_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/${FUND_PACKAGE_NAME})
else()
  set(FUND_PRIVATE_LIBDIR lib/${FUND_PACKAGE_NAME})
endif()
set(FUND_LIBDIR_FROM_BINDIR ../${FUND_PRIVATE_LIBDIR})
