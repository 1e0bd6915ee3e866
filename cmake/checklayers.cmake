# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a layer includes a header from above it: platform/ takes nothing
# from core/ or ui/, core/ nothing from ui/, and bench/ and fuzz/ nothing from
# tests/. Given the physics library's sources and links, also when one of its
# sources includes a Qt header or a header of ours outside the library (but
# the floating-point checks, platform/errors.h), when it links a Qt library,
# or when the test program built on it alone needs Qt's GUI or widgets. Run by
# CTest as the test "layers":
#   cmake [-DPHYSICS_SOURCES=a|b|… -DPHYSICS_LINKS=a|b|… -DPHYSICS_TEST=exe]
#         -P cmake/checklayers.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(problems "")

function(forbid dir pattern)
    file(GLOB files "${root}/${dir}/*.h" "${root}/${dir}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${pattern})")
        foreach(line IN LISTS includes)
            file(RELATIVE_PATH name "${root}" "${file}")
            string(STRIP "${line}" line)
            set(problems "${problems}\n  ${name}: ${line}" PARENT_SCOPE)
        endforeach()
    endforeach()
endfunction()

forbid(platform "core/|ui/|support/|tests/")
forbid(core "ui/|support/|tests/")
forbid(ui "support/|tests/")
forbid(bench "ui/|tests/|\\.\\./|uitest\\.h|coretest\\.h")
forbid(fuzz "core/|ui/|tests/|\\.\\./|uitest\\.h|coretest\\.h")

if(DEFINED PHYSICS_SOURCES)
    string(REPLACE "|" ";" sources "${PHYSICS_SOURCES}")
    set(allowed "platform/errors.h")
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH name "${root}" "${root}/${source}")
        if(name MATCHES "\\.h$")
            list(APPEND allowed "${name}")
        endif()
    endforeach()
    foreach(source IN LISTS sources)
        file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            string(STRIP "${line}" line)
            if(line MATCHES "<Q")
                set(problems "${problems}\n  ${source} (physics): ${line}")
            elseif(line MATCHES "\"([^\"]+)\"")
                if(NOT CMAKE_MATCH_1 IN_LIST allowed)
                    set(problems "${problems}\n  ${source} (physics): ${line}")
                endif()
            endif()
        endforeach()
    endforeach()
    string(REPLACE "|" ";" links "${PHYSICS_LINKS}")
    foreach(link IN LISTS links)
        if(link MATCHES "Qt")
            set(problems "${problems}\n  the physics library links ${link}")
        endif()
    endforeach()
    execute_process(COMMAND objdump -p "${PHYSICS_TEST}" OUTPUT_VARIABLE dynamic
                    RESULT_VARIABLE failed)
    if(failed)
        set(problems "${problems}\n  objdump could not read ${PHYSICS_TEST}")
    elseif(dynamic MATCHES "NEEDED[ ]+(libQt6(Gui|Widgets|OpenGL|Charts)[^\n]*)")
        set(problems "${problems}\n  ${PHYSICS_TEST}, on the physics alone, needs ${CMAKE_MATCH_1}")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "Includes from a layer above:${problems}")
endif()
message(STATUS "Layers kept: platform <- core <- ui; the physics without Qt; bench and fuzz take nothing from tests")
