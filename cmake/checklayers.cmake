# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a layer includes a header from above it: platform/ takes nothing
# from core/ or ui/, core/ nothing from ui/, and bench/ and fuzz/ nothing from
# tests/. Run by CTest as the test "layers":
#   cmake -P cmake/checklayers.cmake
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

if(problems)
    message(FATAL_ERROR "Includes from a layer above:${problems}")
endif()
message(STATUS "Layers kept: platform <- core <- ui; bench and fuzz take nothing from tests")
