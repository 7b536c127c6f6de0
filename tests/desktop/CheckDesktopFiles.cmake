# Installs the desktop files into a prefix whose path needs quoting in a launcher, then checks
# that the validators accept them and that every icon is there at its size.
set(failures 0)
macro(fail)
    message(SEND_ERROR ${ARGN})
    math(EXPR failures "${failures} + 1")
endmacro()

# A blank, a dollar and a percent sign: each must be escaped in Exec.
set(prefix "${WORK}/desk top $9 100%")
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} "-DCMAKE_INSTALL_PREFIX=${prefix}"
                        -DCMAKE_INSTALL_COMPONENT=quillon -P "${INSTALL_SCRIPT}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed:\n${output}")
endif()
set(share "${prefix}/${DATADIR}")

# The launcher.
set(launcher "${share}/applications/com.brevant.Pellory.desktop")
if(NOT EXISTS "${launcher}")
    message(FATAL_ERROR "no launcher at ${launcher}")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${launcher}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    fail("desktop-file-validate refuses the launcher:\n${output}")
endif()
file(STRINGS "${launcher}" exec REGEX "^Exec=")
file(STRINGS "${launcher}" try_exec REGEX "^TryExec=")
file(STRINGS "${launcher}" icon REGEX "^Icon=")
set(program "${WORK}/desk top \\\\$9 100%%/${INSTALL_DIR}/pellory")
if(NOT exec STREQUAL "Exec=\"${program}\"")
    fail("launcher runs ${exec}, not \"${program}\"")
endif()
if(NOT try_exec STREQUAL "TryExec=${prefix}/${INSTALL_DIR}/pellory")
    fail("launcher tries ${try_exec}")
endif()
if(NOT icon STREQUAL "Icon=com.brevant.Pellory")
    fail("launcher shows ${icon}")
endif()

# The metainfo, which names the launcher.
set(metainfo "${share}/metainfo/com.brevant.Pellory.metainfo.xml")
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${metainfo}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("appstreamcli refuses the metainfo:\n${output}")
endif()
file(READ "${metainfo}" text)
if(NOT text MATCHES "<launchable type=\"desktop-id\">com.brevant.Pellory.desktop</launchable>")
    fail("the metainfo does not launch com.brevant.Pellory.desktop")
endif()

# Every icon at every size, each PNG as large as its folder says (width and height are the
# big-endian words at bytes 16 and 20).
foreach(id com.brevant.Pellory com.brevant.Tarnwick)
    foreach(size IN LISTS SIZES)
        set(png "${share}/icons/hicolor/${size}x${size}/apps/${id}.png")
        if(NOT EXISTS "${png}")
            fail("missing ${png}")
            continue()
        endif()
        file(READ "${png}" header LIMIT 24 HEX)
        string(SUBSTRING "${header}" 0 16 signature)
        string(SUBSTRING "${header}" 32 8 width)
        string(SUBSTRING "${header}" 40 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR
           NOT height EQUAL size)
            fail("${png} is ${width} by ${height}, not ${size} by ${size}")
        endif()
    endforeach()
    if(NOT EXISTS "${share}/icons/hicolor/scalable/apps/${id}.svg")
        fail("missing the scalable ${id}.svg")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} desktop file checks failed")
endif()
message(STATUS "desktop files installed and valid under ${prefix}")
