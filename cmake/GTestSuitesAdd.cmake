# Run by CTest (see GTestSuites.cmake): lists the binary's tests and writes one add_test() per suite into
# CLAVORA_SUITES_FILE. A suite of parameterized or typed tests is listed under its full name ("Cases/Suite",
# "Suite/0"), so each instantiation is an entry of its own.
execute_process(COMMAND ${CLAVORA_SUITES_LAUNCHER} ${CLAVORA_SUITES_EXECUTABLE} --gtest_list_tests
                WORKING_DIRECTORY ${CLAVORA_SUITES_WORKING_DIR} TIMEOUT 60 OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLAVORA_SUITES_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot (then perhaps "  # TypeParam = ...").
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        if(suite MATCHES "(^|/)DISABLED_")
            continue()
        endif()
        string(APPEND script "add_test([==[${suite}]==]")
        foreach(arg IN LISTS CLAVORA_SUITES_LAUNCHER)
            string(APPEND script " [==[${arg}]==]")
        endforeach()
        string(APPEND script " [==[${CLAVORA_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY "
                             "[==[${CLAVORA_SUITES_WORKING_DIR}]==]")
        if(CLAVORA_SUITES_ENVIRONMENT)
            string(APPEND script " ENVIRONMENT [==[${CLAVORA_SUITES_ENVIRONMENT}]==]")
        endif()
        string(APPEND script ")\n")
    endif()
endforeach()
file(WRITE ${CLAVORA_SUITES_FILE} "${script}")
