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
# Each test fails after OXEL_TEST_TIMEOUT seconds, so a hang costs a minute, not the run.
# The sanitizers slow the software OpenGL driver and program start-up severalfold, and the suite
# runs as many tests at once as there are cores: their builds get four times as long.
if(OXEL_SANITIZE)
    set(oxel_timeout_scale 4)
else()
    set(oxel_timeout_scale 1)
endif()
# The cached values are before that scaling, so a build folder configured before keeps it too.
set(OXEL_TEST_TIMEOUT 60 CACHE STRING "Seconds a single test may run before ctest fails it (times 4 in sanitizer builds)")
# Tests that start a whole second program (another test program, or the game) get longer: on a
# loaded machine a sanitizer build of a program may take most of a minute to start and stop.
# gtest patterns, the OpenGL suites ("...GL") apart since they run without the leak check.
set(OXEL_TEST_PROCESS_TIMEOUT 300 CACHE STRING "Seconds for a test that starts other programs (times 4 in sanitizer builds)")
math(EXPR oxel_timeout "${OXEL_TEST_TIMEOUT} * ${oxel_timeout_scale}")
math(EXPR oxel_process_timeout "${OXEL_TEST_PROCESS_TIMEOUT} * ${oxel_timeout_scale}")
string(CONCAT OXEL_PROCESS_TESTS
    "SingleInstance.TheSecondHolderOfANameIsToldItExists:Messages.ABroadcastFromAnotherProgramReachesTheWindow"
    ":Messages.PresentedFramesCloseTheWindowAfterTheConfiguredCount:Application.ASecondInstanceStopsAndTellsTheFirst"
    ":BaseWidgetDrawing.DebugOutlinesFollowTheTruncatedOffsetUnlessFloatDrawingIsAsked"
    ":LuaWidgetDrawing.ATrueDoDrawReplacesTheOutlineAndTheChildren:LogClient.OurServicePrintsTheRecordsOfAClient"
    ":SettingsSamples.TheSampleFilesLoadAndTheDumpPrintsThem:ApplicationRun.*:Program.*"
    ":MathUtils.RandomStartsFromSevenOnEveryRun:FlashModule.*:AudioManagerModule.*:FieldSim.*:QuestCheck.*:LuaRun.*"
    ":SocketHTTPClientProcess.*:SMTPClientProcess.*:AssertReportsRun.*"
    ":ProgramScene.*"
    ":WinHTTPClientProcess.*"
    ":ProgramFieldMix.*"
    ":BranchLinks.*:ProgramBackground.*"
    ":ProgramProfiles.*:ProfileSaveKill.*:ProgramSavedFileForms.*"
    ":ProgramWindowEffects.*"
    ":ProgramEffects.*"
    ":ProgramQuitDialog.*"
    ":ProgramGemBar.*"
    ":ProgramStartLevel.*"
    ":ProgramSuperModeBar.*"
    ":ProgramShaderPass.*"
    ":ProgramBonusEffects.*"
    ":ProgramSampleGame.*"
    ":*/ProgramSampleGameOnDevice.*"
    ":*/ProgramGameObjects.*"
    ":*/ProgramWindowSize.*"
    ":ApiSweep.*:*/ApiSweepProbes.*"
    )
set(OXEL_PROCESS_GL_TESTS "ApplicationRunGL.*:AudioOutputRunGL.*:DX9ModulesGL.WithoutThe*:DX9ModulesGL.AVideoDriverWithoutOpenGL*")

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
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "-*GL.*:${OXEL_PROCESS_TESTS}"
                         PROPERTIES ${limit})
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "${OXEL_PROCESS_TESTS}"
                         PROPERTIES ${process_limit})
    # Suites named "...GL" run on the OpenGL driver, which leaks at exit: no leak check for them.
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "*GL.*-${OXEL_PROCESS_GL_TESTS}"
                         PROPERTIES ${limit} ${no_leak_check})
    gtest_discover_tests(${target} ${discovery}
                         TEST_FILTER "${OXEL_PROCESS_GL_TESTS}"
                         PROPERTIES ${process_limit} ${no_leak_check})
endfunction()
