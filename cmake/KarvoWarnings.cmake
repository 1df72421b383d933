# SPDX-License-Identifier: GPL-3.0-or-later
# One place for warnings and strict Qt defines; every target goes through karvo_target().
function(karvo_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
        -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
    if(KARVO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_FOREACH
        KARVO_APP_ID="${KARVO_APP_ID}" KARVO_VERSION="${PROJECT_VERSION}")
    if(KARVO_SANITIZE)
        # Every finding ends the process, so that no test passes over one. Without the vptr
        # check: it probes memory through a pipe, so a process out of descriptors (which the
        # single-instance flood test makes on purpose) gets a false report at every virtual
        # call; AddressSanitizer still catches calls on freed objects.
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
            -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer)
        # GCC's flow analysis misreads the instrumented code (variant moves); the plain build
        # keeps the warning.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
        endif()
        target_link_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize=vptr)
    endif()
endfunction()

# A library per source folder: every .cpp of the folder (not of its test folders) goes in.
function(karvo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${_src} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    karvo_target(${name})
endfunction()
