# One CTest entry per GoogleTest suite of a test binary ("test_store:RecordsTest"): the suite's cases run in one process, so that a binary's
# start-up (its libraries, a QApplication and the offscreen platform) is paid once per suite and not once per case,
# which was most of a test run's CPU. A failing case is named in the entry's output ("[  FAILED  ] Suite.Case"); run
# the binary with --gtest_filter=Suite.Case for it alone.
# As gtest_discover_tests(... DISCOVERY_MODE PRE_TEST), the binary lists its tests when CTest starts, and again only
# after it was rebuilt.
#   clavora_add_gtest_suites(<target> [ENVIRONMENT var=value...] [LONG_SUITES suite...])
# LONG_SUITES names the suites that hand work to another program whose time the machine's load decides (LibreOffice):
# they get the longest limit whatever their number of cases.
set(CLAVORA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake)

function(clavora_add_gtest_suites target)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT;LONG_SUITES" ${ARGN})
    get_target_property(launcher ${target} CROSSCOMPILING_EMULATOR)
    if(NOT launcher)
        set(launcher "")
    endif()
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(tests_file ${base}_suites.cmake)
    file(GENERATE OUTPUT ${base}_suites_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${tests_file}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(CLAVORA_SUITES_TARGET ${target})
    set(CLAVORA_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
    set(CLAVORA_SUITES_LAUNCHER [==[${launcher}]==])
    set(CLAVORA_SUITES_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
    set(CLAVORA_SUITES_LONG [==[${ARG_LONG_SUITES}]==])
    set(CLAVORA_SUITES_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(CLAVORA_SUITES_FILE [==[${tests_file}]==])
    include([==[${CLAVORA_GTEST_SUITES_SCRIPT}]==])
  endif()
  include([==[${tests_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_suites_include.cmake)
endfunction()
