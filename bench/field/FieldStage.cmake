# The game on the frame benchmark's stage (FieldStage.cpp): the library field_stage, which the
# frame benchmark and a test of the game both play. Included by the top CMakeLists.txt whenever
# tests or benchmarks are built, since a test build without benchmarks needs it too.
if(TARGET brim_lib)
    add_library(field_stage STATIC ${CMAKE_CURRENT_LIST_DIR}/FieldStage.cpp)
    target_link_libraries(field_stage PUBLIC brim_lib)
endif()
