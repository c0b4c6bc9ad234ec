# Test and fuzz-target helpers shared by every component.
include_guard(GLOBAL)
enable_testing()
find_package(GTest REQUIRED)

# Every threading test joins this target, so the ThreadSanitizer build can build just them.
if(NOT TARGET threading_tests)
    add_custom_target(threading_tests)
endif()
# Every fuzz target joins this one.
if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
endif()

# kelvaro_add_test(NAME n SOURCES s... [LIBS l...] [LABELS threading|gui|...] [ENV K=V...]
#                  [LOCALE])
# One GoogleTest executable, registered as one CTest test. Tests run in their own build folder;
# KELVARO_BIN_DIR (the program directory) and KELVARO_SOURCE_DIR are compiled in.
# LOCALE: the test takes the C library's locale from the environment, as the program does, and
# is registered once more as n_ru with the label "locale" (never "threading": the sanitizer
# stages leave the copies out), its numbers, dates and names in ru_RU.UTF-8. The system's own
# messages (strerror) stay in English there, as the tests compare them.
function(kelvaro_add_test)
    cmake_parse_arguments(T "LOCALE" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(T_LOCALE)
        list(APPEND T_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/LocaleFromEnvironment.cpp)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        KELVARO_BIN_DIR="${KELVARO_BIN_DIR}" KELVARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(env "QT_QPA_PLATFORM=offscreen" ${T_ENV})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT 600)
    if(T_LOCALE)
        set(labels ${T_LABELS})
        list(REMOVE_ITEM labels threading)
        list(APPEND labels locale)
        list(FILTER env EXCLUDE REGEX "^(LC_ALL|LANG|LC_NUMERIC|LC_MESSAGES)=")
        list(APPEND env LC_ALL= LANG=ru_RU.UTF-8 LC_NUMERIC=ru_RU.UTF-8 LC_MESSAGES=C)
        add_test(NAME ${T_NAME}_ru COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        set_tests_properties(${T_NAME}_ru PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}"
            TIMEOUT 600)
    endif()
    if("threading" IN_LIST T_LABELS)
        add_dependencies(threading_tests ${T_NAME})
    endif()
endfunction()

# kelvaro_add_fuzzer(NAME n SOURCES s... [LIBS l...] [CORPUS dir])
# A libFuzzer target, built only with KELVARO_FUZZ. CTest runs it for a short fixed number of
# inputs over its seed corpus (label "fuzz"); scripts/fuzz-long.sh runs it longer.
function(kelvaro_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT KELVARO_FUZZ)
        return()
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${F_NAME})
    set(work ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.corpus)
    file(MAKE_DIRECTORY ${work})
    set(args -runs=20000 -max_len=65536 ${work})
    if(F_CORPUS)
        list(APPEND args ${F_CORPUS})
    endif()
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${args})
    set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 600)
endfunction()
