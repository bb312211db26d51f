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
# Each test fails after OXEL_TEST_TIMEOUT seconds, so a hang costs two minutes, not the run. The
# heaviest tests that start no program (saved files at the size limit) take about 25 s of a core
# alone; with three times as many jobs as cores they get a third of one.
# The sanitizers slow the software OpenGL driver and program start-up severalfold, and the suite
# runs as many tests at once as there are cores: their builds get four times as long.
if(OXEL_SANITIZE)
    set(oxel_timeout_scale 4)
else()
    set(oxel_timeout_scale 1)
endif()
# The cached values are before that scaling, so a build folder configured before keeps it too.
set(OXEL_TEST_TIMEOUT 120 CACHE STRING "Seconds a single test may run before ctest fails it (times 4 in sanitizer builds)")
# Tests that start a whole second program (another test program, the game, a tool) get longer:
# on a loaded machine a sanitizer build of a program may take most of a minute to start and stop.
set(OXEL_TEST_PROCESS_TIMEOUT 300 CACHE STRING "Seconds for a test that starts other programs (times 4 in sanitizer builds)")
math(EXPR oxel_timeout "${OXEL_TEST_TIMEOUT} * ${oxel_timeout_scale}")
math(EXPR oxel_process_timeout "${OXEL_TEST_PROCESS_TIMEOUT} * ${oxel_timeout_scale}")

# Which tests start programs follows from the sources: tests start them only through
# tests/support/ChildProcess.h, whose programs started under the short limit fail the test. The
# support that starts programs is that header and every header under tests/ that includes one of
# them, or whose source beside it does; every test of a source that includes one gets the process
# limit. A test source that starts a program by itself stops the configuration. Each source read
# is a configure dependency, so a new include takes effect at the next build.
set(oxel_starting_root tests/support/ChildProcess.h)
set(oxel_starting_self "posix_spawn|std::system[ \t]*\\(|popen[ \t]*\\(|(^|[^A-Za-z0-9_])v?fork[ \t]*\\(|(^|[^A-Za-z0-9_])exec[lv]p?e?[ \t]*\\(")

# The headers below tests/ that the file includes, as paths from the source folder.
function(oxel_included_test_headers file out)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"tests/[^\"]+\"")
    set(headers)
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"(tests/[^\"]+)\".*" "\\1" header "${line}")
        list(APPEND headers ${header})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    set(${out} ${headers} PARENT_SCOPE)
endfunction()

function(oxel_includes_any file candidates out)
    oxel_included_test_headers(${file} headers)
    set(found FALSE)
    foreach(header ${headers})
        if(header IN_LIST candidates)
            set(found TRUE)
            break()
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The support that starts programs, once per configuration (a global property).
function(oxel_starting_headers out)
    get_property(known GLOBAL PROPERTY OXEL_STARTING_HEADERS SET)
    if(NOT known)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/*.cpp)
        foreach(source ${sources})
            file(STRINGS ${CMAKE_SOURCE_DIR}/${source} spawns REGEX "${oxel_starting_self}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${source})
            if(spawns AND NOT source STREQUAL "tests/support/ChildProcess.cpp")
                message(FATAL_ERROR "${source} starts a program by itself; start it through ${oxel_starting_root}, "
                                    "which gives the tests that use it the process limit.")
            endif()
        endforeach()
        file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/*.h)
        set(starting ${oxel_starting_root})
        set(grew TRUE)
        while(grew)
            set(grew FALSE)
            foreach(header ${headers})
                if(header IN_LIST starting)
                    continue()
                endif()
                string(REGEX REPLACE "\\.h$" ".cpp" source ${header})
                set(files ${CMAKE_SOURCE_DIR}/${header})
                if(EXISTS ${CMAKE_SOURCE_DIR}/${source})
                    list(APPEND files ${CMAKE_SOURCE_DIR}/${source})
                endif()
                foreach(file ${files})
                    oxel_includes_any(${file} "${starting}" hit)
                    if(hit)
                        list(APPEND starting ${header})
                        set(grew TRUE)
                        break()
                    endif()
                endforeach()
            endforeach()
        endwhile()
        set_property(GLOBAL PROPERTY OXEL_STARTING_HEADERS ${starting})
    endif()
    get_property(starting GLOBAL PROPERTY OXEL_STARTING_HEADERS)
    set(${out} ${starting} PARENT_SCOPE)
endfunction()

# The gtest filters of the tests in _sources that start programs: those of suites named "...GL"
# and the others apart, each a ":"-list of patterns, empty when there are none. A suite's tests
# are matched whatever their parameters or types: "S.*", "*/S.*", "S/*", "*/S/*".
function(oxel_process_filters sources out_plain out_gl)
    oxel_starting_headers(starting)
    set(plain)
    set(gl)
    foreach(source ${sources})
        oxel_includes_any(${source} "${starting}" hit)
        if(NOT hit)
            continue()
        endif()
        file(READ ${source} text)
        string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t\r\n]*[A-Za-z_][A-Za-z0-9_]*"
               declarations "${text}")
        foreach(declaration ${declarations})
            string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${declaration}")
            set(patterns "${suite}.*" "*/${suite}.*" "${suite}/*" "*/${suite}/*")
            if(suite MATCHES "GL$")
                list(APPEND gl ${patterns})
            else()
                list(APPEND plain ${patterns})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES plain)
    list(REMOVE_DUPLICATES gl)
    list(JOIN plain ":" plain)
    list(JOIN gl ":" gl)
    set(${out_plain} "${plain}" PARENT_SCOPE)
    set(${out_gl} "${gl}" PARENT_SCOPE)
endfunction()

#   oxel_add_tests(<target> <folder> <libraries...> [EXCLUDE files...])
function(oxel_add_tests target folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} test_support GTest::gtest GTest::gmock)
    set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${oxel_process_timeout}
                  WORKING_DIRECTORY ${OXEL_STAGE_DIR})
    set(no_leak_check ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
    # Each test is told its own limit, so that its waits end inside it (tests/support/Wait.h).
    set(limit TIMEOUT ${oxel_timeout} ENVIRONMENT "OXEL_TEST_LIMIT_S=${oxel_timeout}")
    set(process_limit TIMEOUT ${oxel_process_timeout} ENVIRONMENT "OXEL_TEST_LIMIT_S=${oxel_process_timeout}")
    oxel_process_filters("${sources}" process process_gl)
    if(process AND process_gl)
        set(process_all "${process}:${process_gl}")
    else()
        set(process_all "${process}${process_gl}")
    endif()
    # An empty filter would list every test: a group without tests is not discovered at all.
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "-*GL.*:${process_all}"
                         PROPERTIES ${limit})
    if(process)
        gtest_discover_tests(${target} ${discovery}
                             TEST_FILTER "${process}"
                             PROPERTIES ${process_limit})
    endif()
    # Suites named "...GL" run on the OpenGL driver, which leaks at exit: no leak check for them.
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "*GL.*-${process_gl}"
                         PROPERTIES ${limit} ${no_leak_check})
    if(process_gl)
        gtest_discover_tests(${target} ${discovery}
                             TEST_FILTER "${process_gl}"
                             PROPERTIES ${process_limit} ${no_leak_check})
    endif()
endfunction()
