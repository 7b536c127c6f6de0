# Project-wide helpers for tests, benchmarks and fuzz targets.

add_custom_target(quillon_tsan_tests)
add_custom_target(quillon_fuzzers)

# quillon_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [GUI])
# One GoogleTest program per area; GUI tests get a QApplication on the offscreen platform.
function(quillon_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(QUILLON_FUZZ)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE quillon_testmain_gui)
    else()
        target_link_libraries(${name} PRIVATE quillon_testmain)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLON_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILLON_BINARY_DIR=${PROJECT_BINARY_DIR}")
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(quillon_tsan_tests ${name})
    endif()
endfunction()

# quillon_add_benchmark(NAME SOURCES ... [LIBS ...])
function(quillon_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT QUILLON_BENCH OR QUILLON_FUZZ)
        return()
    endif()
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
    # Built, so run once briefly: a benchmark that no longer runs is found here, not when
    # somebody needs its figures. Its timings mean nothing at this length.
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.01)
    set_tests_properties(${name} PROPERTIES LABELS bench TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# quillon_add_fuzzer(NAME SOURCES ... [LIBS ...] [SECONDS n])
# Built only in the clang fuzz build; each runs for a short while as a ctest labelled "fuzz".
function(quillon_add_fuzzer name)
    cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT QUILLON_FUZZ)
        return()
    endif()
    if(NOT F_SECONDS)
        set(F_SECONDS 30)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_dependencies(quillon_fuzzers ${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=2048 -timeout=10
                     ${corpus} ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# The sizes the application icons are rendered at for the hicolor theme.
set(QUILLON_APP_ICON_SIZES 16 22 24 32 48 64 128 256)

# quillon_add_app_icon(TARGET ID [OUTPUT_TARGETS var])
# Compiles the rendered sizes of the application icon ID into TARGET as ":/appicon/ID/<size>.png".
function(quillon_add_app_icon target id)
    cmake_parse_arguments(I "" "OUTPUT_TARGETS" "" ${ARGN})
    set(files)
    foreach(size IN LISTS QUILLON_APP_ICON_SIZES)
        set(file ${PROJECT_SOURCE_DIR}/assets/desktop/icons/${size}x${size}/${id}.png)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
        list(APPEND files ${file})
    endforeach()
    qt_add_resources(${target} ${target}_appicon PREFIX /appicon/${id} FILES ${files}
                     OUTPUT_TARGETS resources)
    if(I_OUTPUT_TARGETS)
        set(${I_OUTPUT_TARGETS} ${resources} PARENT_SCOPE)
    endif()
endfunction()
