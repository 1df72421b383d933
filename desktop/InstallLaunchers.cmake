# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at install time (see CMakeLists.txt): writes the .desktop file and the D-Bus service for
# the prefix being installed to, and puts the zsh completion where that prefix's zsh looks.

# Quoted the way both the desktop entry and the D-Bus service Exec keys read an argument.
function(karvo_quote_exec path out)
    if(path MATCHES "^[A-Za-z0-9/._+-]+$")
        set(${out} "${path}" PARENT_SCOPE)
    else()
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${path}")
        set(${out} "\"${quoted}\"" PARENT_SCOPE)
    endif()
endfunction()

if(KARVO_RELOCATABLE)
    # The release archive unpacks into a prefix chosen by the user, by default ~/.local: the
    # launcher finds karvo on PATH, and D-Bus, which needs an absolute path, looks in ~/.local.
    set(KARVO_EXEC karvo)
    set(KARVO_SERVICE_EXEC "/bin/sh -c 'exec \"$HOME/.local/bin/karvo\" --autostart'")
else()
    if(IS_ABSOLUTE "${KARVO_BINDIR}")
        set(_bindir "${KARVO_BINDIR}")
    else()
        set(_bindir "${CMAKE_INSTALL_PREFIX}/${KARVO_BINDIR}")
    endif()
    karvo_quote_exec("${_bindir}/karvo" KARVO_SERVICE_EXEC)
    # Backslashes in a desktop entry's value are escaped once more.
    string(REPLACE "\\" "\\\\" KARVO_EXEC "${KARVO_SERVICE_EXEC}")
    # Started by D-Bus, the instance waits for the call that started it (Activate opens the
    # settings, an action captures) instead of opening the settings window on its own.
    string(APPEND KARVO_SERVICE_EXEC " --autostart")
endif()

configure_file("${KARVO_SOURCE_DIR}/app.karvo.Karvo.desktop.in"
               "${KARVO_WORK_DIR}/app.karvo.Karvo.desktop" @ONLY)
configure_file("${KARVO_SOURCE_DIR}/app.karvo.Karvo.service.in"
               "${KARVO_WORK_DIR}/app.karvo.Karvo.service" @ONLY)
file(INSTALL "${KARVO_WORK_DIR}/app.karvo.Karvo.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${KARVO_DATADIR}/applications")
file(INSTALL "${KARVO_WORK_DIR}/app.karvo.Karvo.service"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${KARVO_DATADIR}/dbus-1/services")

# zsh reads distributions' completions from vendor-completions, everyone else's from
# site-functions.
if(NOT KARVO_ZSH_COMPLETION_DIR)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(KARVO_ZSH_COMPLETION_DIR "${KARVO_DATADIR}/zsh/vendor-completions")
    else()
        set(KARVO_ZSH_COMPLETION_DIR "${KARVO_DATADIR}/zsh/site-functions")
    endif()
endif()
file(INSTALL "${KARVO_SOURCE_DIR}/completions/_karvo"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${KARVO_ZSH_COMPLETION_DIR}")
