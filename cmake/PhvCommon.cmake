# Compiler flags shared by every target of the project.
add_library(phv_flags INTERFACE)
target_compile_options(phv_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)

# phv_folder_library(NAME [DIR dir] LIBS ...): one static library from the
# sources of a folder (non-recursive), so that adding a file needs no CMake edit.
function(phv_folder_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c ${ARG_DIR}/*.h)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC phv_flags ${ARG_LIBS})
endfunction()

# phv_add_gtest(NAME [GUI] SOURCES ... LIBS ...): a GoogleTest executable registered with
# CTest, with a Qt application object (QApplication when GUI is given).
# Tests run offscreen, without dialogs, with fast fixed waits, each in its own temporary
# program folder unless the test sets PLACEHARVEST_HOME itself.
function(phv_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE PHV_TEST_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE phv_flags GTest::gtest GTest::gmock ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PHV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PHV_DIST_DIR="${PHV_DIST_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PLACEHARVEST_NO_DIALOGS=1;PLACEHARVEST_WAIT_SCALE=0.01")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt.
function(phv_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()
