# Run by CTest (see GTestSuites.cmake): lists the binary's tests and writes one add_test() per suite into
# CLAVORA_SUITES_FILE, named "<binary>:<suite>" (two binaries may hold suites of one name). A suite of parameterized or typed tests is listed under its full name ("Cases/Suite",
# "Suite/0"), so each instantiation is an entry of its own. An entry's time limit is that of its cases together (five
# minutes each, as CTest gives one test), up to half an hour: it is there for a hang, not to time the cases. A suite
# named in CLAVORA_SUITES_LONG (it waits for LibreOffice, which a loaded machine slows many times over) gets the half
# hour.
execute_process(COMMAND ${CLAVORA_SUITES_LAUNCHER} ${CLAVORA_SUITES_EXECUTABLE} --gtest_list_tests
                WORKING_DIRECTORY ${CLAVORA_SUITES_WORKING_DIR} TIMEOUT 60 OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLAVORA_SUITES_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot (then perhaps "  # TypeParam = ...");
    # its cases follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        if(suite MATCHES "(^|/)DISABLED_")
            set(suite "")
        else()
            list(APPEND suites ${suite})
            set(cases_${suite} 0)
        endif()
    elseif(suite AND line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
endforeach()
set(script "")
foreach(suite IN LISTS suites)
    if(cases_${suite} EQUAL 0)
        continue()
    endif()
    math(EXPR limit "${cases_${suite}} * 300")
    # (list(FIND): CTest reads this script without the project's policies, so IN_LIST is not known here.)
    list(FIND CLAVORA_SUITES_LONG ${suite} long)
    if(limit GREATER 1800 OR NOT long EQUAL -1)
        set(limit 1800)
    endif()
    set(name ${CLAVORA_SUITES_TARGET}:${suite})
    string(APPEND script "add_test([==[${name}]==]")
    foreach(arg IN LISTS CLAVORA_SUITES_LAUNCHER)
        string(APPEND script " [==[${arg}]==]")
    endforeach()
    string(APPEND script " [==[${CLAVORA_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${limit} WORKING_DIRECTORY "
                         "[==[${CLAVORA_SUITES_WORKING_DIR}]==]")
    if(CLAVORA_SUITES_ENVIRONMENT)
        string(APPEND script " ENVIRONMENT [==[${CLAVORA_SUITES_ENVIRONMENT}]==]")
    endif()
    string(APPEND script ")\n")
endforeach()
file(WRITE ${CLAVORA_SUITES_FILE} "${script}")
