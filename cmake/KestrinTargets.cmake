# Every folder's sources are globbed, so a new unit needs no CMake edit.
function(kestrin_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(kestrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# One GoogleTest executable per test folder, discovered by ctest.
function(kestrin_add_test_folder name dir)
  kestrin_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kestrin_testsupport ${ARGN})
  kestrin_warnings(${name})
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A library over folders; a folder with no sources yet gives an interface target
# so that dependants link the same way before and after it is filled.
function(kestrin_library name)
  cmake_parse_arguments(KL "" "" "DIRS;DEPS" ${ARGN})
  kestrin_sources(srcs ${KL_DIRS})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(srcs)
    kestrin_sources(all ${KL_DIRS})
    add_library(${name} STATIC ${all})
    target_link_libraries(${name} PUBLIC ${KL_DEPS})
    kestrin_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${KL_DEPS})
  endif()
endfunction()

# A module of the program (platform/rtl/Modules.h): libkestrin_NAME.so from src/modules/NAME,
# built into the program's folder and loaded at its feature's first use.
function(kestrin_module name)
  cmake_parse_arguments(KM "" "" "SOURCES;DEPS" ${ARGN})
  add_library(kestrin_${name} MODULE ${KM_SOURCES})
  target_include_directories(kestrin_${name} PRIVATE ${SRC})
  target_link_libraries(kestrin_${name} PRIVATE ${KM_DEPS})
  set_target_properties(kestrin_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KESTRIN_MODULE_DIR})
  kestrin_warnings(kestrin_${name})
  add_dependencies(kestrin_system kestrin_${name})
endfunction()
