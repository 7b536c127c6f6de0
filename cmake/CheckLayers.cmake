# Fails when a source file includes a header from a layer it must not see. Run by the build
# (target quillon_layers) and as a test, so a wrong-way include never lands.
#   cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
#
# Each layer lists the layers it may include, besides itself. Folders are matched by their
# longest listed prefix; tests, benchmarks and fuzz targets may include anything.
set(LAYERS
    "common|"
    "controls|common"
    "client|common"
    "host/net|common"
    "host/soap|common"
    "host/session|common,host/net,host/soap"
    "host/automation|common,host/net,host/soap,host/session"
    "host/app|common,controls,host/net,host/soap,host/session,host/automation"
    "cli|common,client"
    "tool|common,controls,client"
    "usersvc|common"
    "assets/generator|common"
)

function(layer_of path out)
    set(best "")
    foreach(entry IN LISTS LAYERS)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        string(LENGTH "${name}" len)
        if("${path}/" MATCHES "^${name}/")
            string(LENGTH "${best}" bestlen)
            if(len GREATER bestlen)
                set(best "${name}")
            endif()
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(allowed_of layer out)
    foreach(entry IN LISTS LAYERS)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        if(name STREQUAL layer)
            list(LENGTH parts n)
            set(list "")
            if(n GREATER 1)
                list(GET parts 1 csv)
                string(REPLACE "," ";" list "${csv}")
            endif()
            set(${out} "${list}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(violations "")
foreach(file IN LISTS sources)
    if(file MATCHES "^(third_party|tests|bench|fuzz|build[^/]*)/" OR file MATCHES "/bench/")
        continue()
    endif()
    get_filename_component(dir "${file}" DIRECTORY)
    layer_of("${dir}" from)
    if(from STREQUAL "")
        continue()
    endif()
    allowed_of("${from}" allowed)
    list(APPEND allowed "${from}")
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            # Only the forms' generated headers and moc output live outside the source tree.
            if(NOT header MATCHES "^ui_" AND NOT header MATCHES "\\.moc$")
                list(APPEND violations "${file}: \"${header}\" is not a path from the source root")
            endif()
            continue()
        endif()
        get_filename_component(hdir "${header}" DIRECTORY)
        layer_of("${hdir}" to)
        if(to STREQUAL "")
            list(APPEND violations "${file}: \"${header}\" is in no layer")
            continue()
        endif()
        set(ok FALSE)
        foreach(a IN LISTS allowed)
            if(to STREQUAL a)
                set(ok TRUE)
            endif()
        endforeach()
        if(NOT ok)
            list(APPEND violations "${file}: ${from} must not include ${header}")
        endif()
    endforeach()
endforeach()
if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "include rules broken:\n  ${text}")
endif()
