# The source folders form one strict order, lowest first: a folder's files include only from folders
# below it and from itself, so the folders can be read from the bottom up without meeting a circle.
# A subsystem that a lower folder must reach registers itself there instead of being included.
#
#   cmake -DSOURCE_DIR=<repo>/src -P CheckLayers.cmake
#
# Includes without a folder ("Schema.h", the generated "ui_TForm_x.h") belong to the including folder;
# a folder's subfolders (reports/engine) belong to it. Every folder under SOURCE_DIR must be in the list:
# a new one is placed on purpose, not by accident.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(layers
    refdata   # the generator of the reference file's rows: stands alone
    data      # connections, schema, Money, errors
    common    # shared helpers and the shared windows
    html
    reports   # the report engine, printing, list exports, statistics
    admin
    import
    money     # the bank ledger and the cash book
    stock     # goods, stock bills, the goods picker
    customers # customers, mail and text messages, the customer picker, the contact log
    trade     # the trade workflow, its exchange and return
    sales     # direct sale, the ledger windows
    app       # start-up and the main window
)

set(violations "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(folder IN LISTS entries)
    if(IS_DIRECTORY "${SOURCE_DIR}/${folder}" AND NOT folder IN_LIST layers)
        list(APPEND violations "${folder}/ is not in the order of the layers")
    endif()
endforeach()

foreach(folder IN LISTS layers)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
        list(APPEND violations "${folder}/ is in the order of the layers but not in ${SOURCE_DIR}")
        continue()
    endif()
    # The folders a file here may include from: its own and every folder below it.
    list(FIND layers "${folder}" rank)
    math(EXPR last "${rank} + 1")
    list(SUBLIST layers 0 ${last} allowed)

    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" included "${line}")
            if(included MATCHES "(^|/)\\.\\.(/|$)")
                list(APPEND violations "${shown} includes ${included}: name the folder instead of climbing")
                continue()
            endif()
            if(NOT included MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*" "" top "${included}")
            # <QtCore/qglobal.h> and the like: not one of ours.
            if(NOT IS_DIRECTORY "${SOURCE_DIR}/${top}")
                continue()
            endif()
            if(NOT top IN_LIST allowed)
                list(APPEND violations "${shown} includes ${included}: ${top} is not below ${folder}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
list(JOIN layers " < " order)
message(STATUS "Layers: ${order}")
