# One test program per *_test.cpp below the calling folder, linked with the
# given libraries; each test case becomes a CTest test with the given labels.
# OWN_MAIN: the libraries bring main() (GUI tests start the toolkit there).
function(zq_glob_tests)
  cmake_parse_arguments(T "OWN_MAIN" "" "LABELS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(gtest GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    list(APPEND gtest GTest::gtest_main)
  endif()
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    set(name ${prefix}_${stem})
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${gtest})
    # Listing the tests never starts the toolkit, so it needs no display.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  endforeach()
endfunction()
