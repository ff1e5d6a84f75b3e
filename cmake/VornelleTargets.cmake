# vn_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...])
# One test program per source folder; CTest discovers its cases when the tests run.
function(vn_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    VN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT 300)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# Gives every target defined in `dir` and its subfolders its own include directory `base`
# (the folder its include lines are written from): PUBLIC for libraries, so that what links
# them sees their headers, PRIVATE for programs. Nothing is set directory-wide, so a target
# sees the headers of what it links and of its own folder tree only through its properties.
function(vn_target_includes dir base)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${t} INTERFACE ${base})
    elseif(type MATCHES "LIBRARY$")
      target_include_directories(${t} PUBLIC ${base})
    elseif(type STREQUAL "EXECUTABLE")
      target_include_directories(${t} PRIVATE ${base})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vn_target_includes(${sub} ${base})
  endforeach()
endfunction()

# vn_link_time_optimised(target ...): in release builds the targets are optimised across
# their files at link time (the simulator's turn cycle calls from the match into the rules
# and its recorder on every roll). Libraries keep ordinary code beside it, so programs that
# link them without this still link.
include(CheckIPOSupported)
check_ipo_supported(RESULT VN_IPO_SUPPORTED LANGUAGES CXX)
function(vn_link_time_optimised)
  if(NOT VN_IPO_SUPPORTED)
    return()
  endif()
  foreach(t IN LISTS ARGN)
    set_property(TARGET ${t} PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "LIBRARY$" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${t} PRIVATE $<$<CONFIG:Release>:-ffat-lto-objects>)
    endif()
  endforeach()
endfunction()
