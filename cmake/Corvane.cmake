# Shared helpers for the folders' CMakeLists.

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt.
function(corvane_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# `threaded_tests` builds every test binary labelled threads: the thread-sanitizer run builds
# only those.
if(NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()

# corvane_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT] [LABELS l1 l2] [ENV K=V ...]
#                  [PROPERTIES prop value ...])
# A gtest binary registered case by case with CTest. QT tests get a main that runs Qt offscreen.
function(corvane_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS;ENV;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES CORVANE_TEST TRUE)
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_test_main_qt GTest::gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_test_main GTest::gtest)
  endif()
  if("threads" IN_LIST T_LABELS)
    add_dependencies(threaded_tests ${T_NAME})
  endif()
  set(props ${T_PROPERTIES})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  # Environment for the test binary: compiled into it (a list cannot pass through the
  # discovered tests' properties), and set by the test main before anything runs.
  set(env_text "")
  foreach(kv ${T_ENV})
    string(REPLACE "\\" "\\\\" kv "${kv}")
    string(REPLACE "\"" "\\\"" kv "${kv}")
    string(APPEND env_text "${kv}\\n")
  endforeach()
  set(env_src ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_env.cpp)
  file(CONFIGURE OUTPUT ${env_src} CONTENT "extern const char* const kCorvaneTestEnv = \"${env_text}\";\n" @ONLY)
  target_sources(${T_NAME} PRIVATE ${env_src})
  # One line of text: loading the precompiled header would cost more than the file.
  set_source_files_properties(${env_src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${props})
endfunction()

# corvane_add_db_test(NAME x SOURCES ... LIBS ... [POSTGRES])
# A gtest binary for database tests (link corvane_odbc_test_env, call
# UseTestOdbcEnvironment; schema/testing's corvane_test_database makes the databases).
# POSTGRES makes every case need the cluster fixture of platform/odbc, so plain `ctest` (also
# in parallel) starts the server first and stops it after the last such case.
function(corvane_add_db_test)
  cmake_parse_arguments(T "POSTGRES" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_POSTGRES)
    corvane_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS ${T_LIBS} corvane_odbc_test_env
      LABELS postgres PROPERTIES FIXTURES_REQUIRED corvane_postgres)
  else()
    corvane_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS ${T_LIBS} corvane_odbc_test_env)
  endif()
endfunction()

# corvane_add_fuzzer(NAME fuzz_x SOURCES f.cpp LIBS lib1 ...)
# A libFuzzer target, built only in the fuzz preset (clang); `fuzzers` builds them all and
# scripts/run-fuzz.sh runs each for a short while.
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
function(corvane_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${F_NAME})
endfunction()

# corvane_strict_warnings()
# The stricter warnings for every C++ target made from here on in the calling folder and its
# sub-folders (call it before the folder's targets).
function(corvane_strict_warnings)
  foreach(flag -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast)
    set_property(DIRECTORY APPEND PROPERTY COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:${flag}>)
  endforeach()
endfunction()

# corvane_conversion_warnings()
# Implicit conversions that may change a value, the same way: for the code that handles bytes
# from devices and files, where a narrowing loses data. Clang's -Wconversion also covers sign
# changes; gcc's does not, so that one is asked for by name.
function(corvane_conversion_warnings)
  foreach(flag -Wconversion -Wsign-conversion)
    set_property(DIRECTORY APPEND PROPERTY COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:${flag}>)
  endforeach()
endfunction()

# corvane_engine_sql(SOURCE script.sql OUTPUT_DIR dir)
# Writes dir/<name>-sqlite.sql and dir/<name>-postgresql.sql from one script of the current
# folder: @CORVANE_SQL_ENGINE@ becomes the engine's name and @CORVANE_SQL_BYTES@ its type of
# a column of bytes, the one word the engines spell differently. Written at configure time
# and again whenever the script changes.
function(corvane_engine_sql)
  cmake_parse_arguments(S "" "SOURCE;OUTPUT_DIR" "" ${ARGN})
  get_filename_component(stem ${S_SOURCE} NAME_WE)
  foreach(engine sqlite postgresql)
    if(engine STREQUAL "sqlite")
      set(CORVANE_SQL_ENGINE SQLite)
      set(CORVANE_SQL_BYTES BLOB)
    else()
      set(CORVANE_SQL_ENGINE PostgreSQL)
      set(CORVANE_SQL_BYTES BYTEA)
    endif()
    configure_file(${S_SOURCE} ${S_OUTPUT_DIR}/${stem}-${engine}.sql @ONLY)
  endforeach()
endfunction()

# corvane_embed_sql(OUTPUT file HEADER header SCRIPTS name=script.sql ...)
# Builds OUTPUT, a C++ file with each SQL script (a path relative to the current folder, or
# an absolute one) as the character array `corvane::db::name`, declared in HEADER (included
# from the top of the tree); it is made again when a script changes.
set(CORVANE_EMBED_SQL_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_sql.cmake)
function(corvane_embed_sql)
  cmake_parse_arguments(E "" "OUTPUT;HEADER" "SCRIPTS" ${ARGN})
  set(files "")
  foreach(script ${E_SCRIPTS})
    string(REGEX REPLACE "^[^=]*=" "" file "${script}")
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${file})
  endforeach()
  string(REPLACE ";" "," inputs "${E_SCRIPTS}")
  add_custom_command(OUTPUT ${E_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${E_OUTPUT} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
            -DINPUTS=${inputs} -DHEADER=${E_HEADER} -P ${CORVANE_EMBED_SQL_SCRIPT}
    DEPENDS ${files} ${CORVANE_EMBED_SQL_SCRIPT}
    COMMENT "Embedding the SQL scripts of ${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# Precompiled headers. The standard library, GoogleTest and Qt's widget headers cost seconds
# of parsing in every file; instead each set is compiled once per build, in a small host
# target, and every static library and test binary reuses the host whose flags it matches:
# libraries are position-independent code and executables PIE, which a precompiled header
# must match, and a Qt host's header holds the Qt defines that only targets using Qt's
# widgets have. A mismatch is an error (invalid-pch is a warning, warnings are errors), never
# a silent reparse. The presets turn them on (CORVANE_PCH); a plain configure, such as the
# clang-tidy step's, has none, so a missing include that the force-included headers hide in
# the builds still fails that step on the files a change touches.
set(CORVANE_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <map> <memory> <optional> <string> <string_view> <utility> <vector>)
set(CORVANE_PCH_QT <QApplication> <QImage> <QPainter> <QWidget>)
function(_corvane_pch_host name kind qt)
  set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(kind STREQUAL "exe")
    file(CONFIGURE OUTPUT ${src} CONTENT "int main() { return 0; }\n")
    add_executable(${name} ${src})
    set(headers ${CORVANE_PCH_STD} <gtest/gtest.h>)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    file(CONFIGURE OUTPUT ${src} CONTENT "// Host of the libraries' precompiled header.\n")
    add_library(${name} STATIC ${src})
    set(headers ${CORVANE_PCH_STD})
  endif()
  if(qt)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    list(APPEND headers ${CORVANE_PCH_QT})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# What the sources of target see of the imported libraries, through its own link libraries
# and the usage requirements of the targets it links: "qt" when Qt's widgets are among them,
# "qt_core" when only other parts of Qt are (Qt makes executables that use it
# position-independent code, not PIE, which no executable host matches), "none" when
# another imported library adds compile options (GStreamer's -pthread, say), which no host
# has, or may add them (pkg-config's), else "plain".
function(_corvane_pch_kind target out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(kind plain)
  while(queue)
    list(POP_FRONT queue lib)
    if(lib MATCHES "^PkgConfig::")
      # Imported in its folder only, so not visible here; pkg-config's flags can be anything.
      set(${out} none PARENT_SCOPE)
      return()
    endif()
    if(lib MATCHES "^\\$<" OR lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(imported ${lib} IMPORTED)
    if(imported)
      if(lib STREQUAL "Qt6::Widgets")
        set(kind qt)
      elseif(lib MATCHES "^Qt6::" AND kind STREQUAL "plain")
        set(kind qt_core)
      elseif(NOT lib MATCHES "^(Qt6|GTest)::")
        get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
        if(options)
          set(${out} none PARENT_SCOPE)
          return()
        endif()
      endif()
      continue()
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# corvane_precompile_headers(): gives every static library and every test binary of the tree
# its host's precompiled header; called once, after every folder is added.
function(corvane_precompile_headers)
  if(NOT CORVANE_PCH OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  _corvane_pch_host(corvane_pch_lib lib FALSE)
  _corvane_pch_host(corvane_pch_lib_qt lib TRUE)
  _corvane_pch_host(corvane_pch_test exe FALSE)
  _corvane_pch_host(corvane_pch_test_qt exe TRUE)
  # ccache caches a compile that uses a precompiled header only when told that the
  # header's defines and time macros may be ignored.
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(test ${t} CORVANE_TEST)
      if(t MATCHES "^corvane_pch_")
        continue()
      elseif(type STREQUAL "STATIC_LIBRARY")
        set(host corvane_pch_lib)
      elseif(type STREQUAL "EXECUTABLE" AND test)
        set(host corvane_pch_test)
      else()
        continue()
      endif()
      _corvane_pch_kind(${t} kind)
      if(kind STREQUAL "none" OR (kind STREQUAL "qt_core" AND type STREQUAL "EXECUTABLE"))
        continue()
      elseif(kind STREQUAL "qt")
        string(APPEND host _qt)
      endif()
      target_precompile_headers(${t} REUSE_FROM ${host})
      if(launcher)
        set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
      endif()
    endforeach()
  endwhile()
endfunction()
