# The Debian package (`cpack -G DEB` in a release build folder): what `cmake --install`
# lays out under /usr, with its library dependencies read off the executable.
set(CPACK_PACKAGE_NAME shardrun)
set(CPACK_PACKAGE_VENDOR "shardrun developers")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SR_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "${SR_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "A 3D arcade run: the camera flies forward through rooms of glass panes,
boxes and ropes. Tap what stands in the way to shatter it or launch it; every
obstacle you touch costs reserve, and the run ends when the reserve is spent.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the text font (opened by path), the
# GL and EGL dispatch libraries that SDL and epoxy open by name, and the window, GL, text and
# sound libraries the game opens by name when a window or a sound output is first made (the
# oldest versions with every call it makes).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1, libsdl2-2.0-0 (>= 2.0.12), libsdl2-ttf-2.0-0 (>= 2.0.18), libepoxy0 (>= 1.5.2), libopenal1 (>= 1.14)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")
include(CPack)
