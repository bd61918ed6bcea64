# Warnings for every target of ours; the build stays warning-free.
function(fund_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
  if(FUND_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# fund_add_library(name SHARED|STATIC SOURCES ... LIBS ...)
function(fund_add_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
  fund_warnings(${name})
endfunction()

# fund_add_test(name SOURCES ... LIBS ... [ENV VAR=VALUE ...])
# One test program, registered with ctest on Qt's offscreen platform.
function(fund_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  fund_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${A_ENV}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    TIMEOUT 600)
endfunction()

# fund_add_bench(name SOURCES ... LIBS ...)
function(fund_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  fund_warnings(${name})
endfunction()
