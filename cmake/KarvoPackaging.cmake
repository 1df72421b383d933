# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package.sh deb); CPack packs what `cmake --install` installs.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME karvo)
set(CPACK_PACKAGE_VENDOR "The Karvo developers")
set(CPACK_PACKAGE_CONTACT "${KARVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture a region of the screen, annotate it, copy it")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KARVO_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KARVO_MAINTAINER}")
# The extended description under the summary; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Karvo stays resident; on `karvo capture` it freezes every monitor at its full
pixel resolution and lets you drag out a region. Depending on the mode it
copies the region as a PNG at once, recognizes its text and copies that, or
opens an editor where the region can be annotated, then copied or saved.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, which no library dependency names: the recognizer's English model, and
# Qt's Wayland platform plugin, without which a Wayland session captures nothing, and Qt's
# own translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, qt6-wayland, qt6-translations-l10n")
# A Wayland desktop's screenshots and shortcuts come through the portal and its desktop's
# backend.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-desktop-portal, xdg-desktop-portal-gnome | xdg-desktop-portal-kde | xdg-desktop-portal-wlr | xdg-desktop-portal-gtk")

# Every Debian package carries its copyright and changelog.
set(_doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
# Dated by the last commit, so that the same sources give the same package; string(TIMESTAMP)
# reads SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE _commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _git_result ERROR_QUIET)
    if(_git_result EQUAL 0 AND _commit_time)
        set(ENV{SOURCE_DATE_EPOCH} ${_commit_time})
    endif()
endif()
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${_doc}/changelog
    "karvo (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}; see ${KARVO_HOMEPAGE}.\n\n"
    " -- ${KARVO_MAINTAINER}  ${_changelog_date}\n")
add_custom_command(OUTPUT ${_doc}/changelog.gz
    COMMAND gzip -9nf -k ${_doc}/changelog
    DEPENDS ${_doc}/changelog)
add_custom_target(karvo_debian_doc ALL DEPENDS ${_doc}/changelog.gz)
install(FILES ${_doc}/changelog.gz ${PROJECT_SOURCE_DIR}/desktop/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
