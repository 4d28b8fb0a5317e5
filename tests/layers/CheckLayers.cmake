# The layers point one way: the data layer includes nothing from the folders above it, and common
# (shared helpers and shared windows) includes only the data layer and itself. A subsystem that common
# must reach registers itself with common instead of being included.
#
#   cmake -DSOURCE_DIR=<repo>/src -P CheckLayers.cmake
#
# Includes without a folder ("Schema.h", the generated "ui_TForm_x.h") belong to the including folder.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# folder:the folders its files may include from, comma-separated
set(layer_rules
    "data:data"
    "common:common,data"
)

set(violations "")
foreach(rule IN LISTS layer_rules)
    string(REGEX REPLACE ":.*" "" folder "${rule}")
    string(REGEX REPLACE "^[^:]*:" "" allowed "${rule}")
    string(REPLACE "," ";" allowed "${allowed}")
    file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    if(NOT files)
        message(FATAL_ERROR "no sources found in ${SOURCE_DIR}/${folder}")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
            if(NOT included MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*" "" top "${included}")
            if(NOT top IN_LIST allowed)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
                list(APPEND violations "${shown} includes ${included}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Layers: data includes only data; common only common and data.")
