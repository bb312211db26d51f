# One library per layer, made of every source below its folder; a layer without sources yet
# gets no target (CMake refuses an empty library).
#   oxel_add_layer(<target> <STATIC|SHARED> <folder> [EXCLUDE files...])
function(oxel_add_layer target kind folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
    endforeach()
    # Run-time modules (platform/<name>/module/) are built as their own shared libraries.
    list(FILTER sources EXCLUDE REGEX "/module/")
    if(NOT sources)
        return()
    endif()
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# One test program per layer, made of every *Test.cpp below tests/<folder>, run test by test.
# Each test fails after OXEL_TEST_TIMEOUT seconds, so a hang costs a minute, not the run; a test
# that needs longer gets its own TIMEOUT property, with the reason beside it.
set(OXEL_TEST_TIMEOUT 60 CACHE STRING "Seconds a single test may run before ctest fails it")
function(oxel_add_tests target folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${OXEL_TEST_TIMEOUT}
                         WORKING_DIRECTORY ${OXEL_STAGE_DIR}
                         TEST_FILTER "-*GL.*"
                         PROPERTIES TIMEOUT ${OXEL_TEST_TIMEOUT})
    # Suites named "...GL" run on the OpenGL driver, which leaks at exit: no leak check for them.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${OXEL_TEST_TIMEOUT}
                         WORKING_DIRECTORY ${OXEL_STAGE_DIR}
                         TEST_FILTER "*GL.*"
                         PROPERTIES TIMEOUT ${OXEL_TEST_TIMEOUT}
                                    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
endfunction()
