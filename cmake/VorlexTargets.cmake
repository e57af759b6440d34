# One wrapper per kind of target, so that each folder's CMakeLists is a file list.

include(GoogleTest)

# A cold build compiles each folder's files together, a few at a time: most of
# a file's compile is the Qt, standard and GoogleTest headers it includes, and
# a file compiled with its neighbours parses them once for all. Names local to
# a file (an anonymous namespace, a static function) therefore stay unique
# within its target. VORLEX_UNITY_BUILD=OFF compiles file by file.
option(VORLEX_UNITY_BUILD "Compile each target's files together, a batch at a time" ON)
set(VORLEX_UNITY_BATCH_SIZE 16)

# lld links the test programs in a fraction of the system linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VORLEX_HAVE_LLD)
if(VORLEX_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

function(vorlex_target_properties name)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  if(VORLEX_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VORLEX_UNITY_BATCH_SIZE})
  endif()
endfunction()

# A warning stops the build, so that a newcomer's first build prints none.
set(VORLEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Werror)

# vorlex_add_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# The library's headers are included by their path from the source root
# ("platform/db/oraclient.h"), so no folder adds itself to anyone's include path.
function(vorlex_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VORLEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  vorlex_target_properties(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vorlex_add_executable(<name> SOURCES ... [DEPENDS ...])
function(vorlex_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORLEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  vorlex_target_properties(${name})
endfunction()

# vorlex_add_test(<name> SOURCES ... [DEPENDS ...] [DATABASE])
# A DATABASE test is registered twice, once per backend: its cases run against a
# fresh SQLite file and against a fresh schema on the test PostgreSQL server, and
# carry the label "sqlite" or "postgresql". Cases whose suite name ends in
# "OnPostgres" run on PostgreSQL only, "OnSqlite" on SQLite only.
function(vorlex_add_test name)
  cmake_parse_arguments(ARG "DATABASE" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORLEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} testsupport GTest::gtest GTest::gmock)
  vorlex_target_properties(${name})
  if(ARG_DATABASE)
    foreach(backend IN ITEMS sqlite postgresql)
      if(backend STREQUAL "sqlite")
        set(other OnPostgres)
      else()
        set(other OnSqlite)
      endif()
      gtest_discover_tests(${name}
        TEST_PREFIX "${backend}:" TEST_LIST ${name}_${backend}_TESTS
        TEST_FILTER "-*${other}.*"
        EXTRA_ARGS --backend=${backend}
        DISCOVERY_TIMEOUT 30
        PROPERTIES LABELS "${backend}" TIMEOUT 120)
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS "unit" TIMEOUT 120)
  endif()
endfunction()

# vorlex_add_display_test(<name> SOURCES ... [DEPENDS ...])
# The windows as a worker sees them, on a real X server with the xcb platform:
# the whole binary runs once on the X server scripts/test starts bare and once
# on the one where a window manager runs, each labelled "display". Its windows
# share the screen, so two runs on one server never overlap.
function(vorlex_add_display_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VORLEX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} displaysupport testsupport GTest::gtest GTest::gmock)
  vorlex_target_properties(${name})
  # Each server's run is cut in six (GoogleTest's shards), so that a run on a
  # slow machine stays far inside its time-out and a failure names its sixth.
  set(shards 6)
  math(EXPR last "${shards} - 1")
  foreach(server IN ITEMS bare wm)
    foreach(shard RANGE ${last})
      set(test display-${server}-${shard}:${name})
      add_test(NAME ${test} COMMAND ${name} --x-server=${server} --backend=sqlite)
      set_tests_properties(${test} PROPERTIES LABELS display TIMEOUT 300
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
        RESOURCE_LOCK x-server-${server})
    endforeach()
  endforeach()
endfunction()
