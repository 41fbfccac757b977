# Helpers that give every target of the project the same warnings and
# include roots. No precompiled headers: measured over the tree, a source
# compiles as fast from the headers as from a precompiled one, and the
# precompiled headers themselves cost more than that.

function(vk_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# vk_glob(<var> <pattern>... [EXCLUDE <regex>...]) globs relative to the
# calling folder and drops files matching any EXCLUDE regex.
function(vk_glob out)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${A_UNPARSED_ARGUMENTS})
  foreach(rx IN LISTS A_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${rx}")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vk_library(<name> SOURCES ... LINKS ...): one static library of one
# subsystem (or a small group of them).
function(vk_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT A_SOURCES)
    # A subsystem that so far has only headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/client ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/client ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  vk_warnings(${name})
endfunction()

# vk_sanitizer_env(<var>): the sanitizers' options every test program runs
# with (none without -DVK_SANITIZE).
function(vk_sanitizer_env out)
  set(sanitizer_env "")
  if(VK_SANITIZE MATCHES "thread")
    # With TZ unset the C library reads the zone again at every tzset(),
    # which Qt calls at each local time, freeing and copying the zone's name
    # under a lock the sanitizer cannot see; named, it is read once. A longer
    # history keeps the earlier access's stack of a race between two busy
    # threads: without it the report has no writer's frames for the
    # suppressions to match.
    list(APPEND sanitizer_env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:history_size=7"
         "TZ=:/etc/localtime")
  endif()
  if(VK_SANITIZE MATCHES "address")
    list(APPEND sanitizer_env
      "ASAN_OPTIONS=fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endif()
  if(VK_SANITIZE MATCHES "undefined")
    list(APPEND sanitizer_env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set(${out} ${sanitizer_env} PARENT_SCOPE)
endfunction()

# vk_whole_run(<test> PROGRAM <target> LABEL <label> SCREEN <width>x<height>
#              TIMEOUT <s> SANITIZED_TIMEOUT <s> [ARGS <arg>...]):
# a test program that needs a real display runs whole, as one CTest test,
# through xvfb-run (VK_XVFB_RUN) on a virtual display of that size, with the
# sanitizers' options of every other test program.
function(vk_whole_run name)
  cmake_parse_arguments(A "" "PROGRAM;LABEL;SCREEN;TIMEOUT;SANITIZED_TIMEOUT" "ARGS" ${ARGN})
  # On a display the software OpenGL driver compiles its shaders with a JIT
  # that registers unwind tables, allocating while the unwinder's lock is
  # held: a full unwind on that allocation takes the same lock and the
  # program hangs. Such a run unwinds the fast way, and so cannot check for
  # leaks (the driver's own, below frames of libraries without frame
  # pointers, could not be told from ours); every other test checks them.
  vk_sanitizer_env(display_env)
  if(VK_SANITIZE MATCHES "address")
    list(TRANSFORM display_env REPLACE "^ASAN_OPTIONS=.*" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  # A run of many cases cannot use CTest's pattern for a skip: one skipped
  # case beside a failing one would report the failure as a skip. The test
  # main ends with this code only when every case that ran passed and one at
  # least skipped (no python3, no display); a failure keeps its own code.
  set(skip_code 77)
  add_test(NAME ${name}
    COMMAND ${VK_XVFB_RUN} -a -s "-screen 0 ${A_SCREEN}x24"
            env QT_QPA_PLATFORM=xcb VK_SKIP_RETURN_CODE=${skip_code} ${display_env}
            $<TARGET_FILE:${A_PROGRAM}> ${A_ARGS})
  # The sanitizers slow a run on a display several times over.
  set(timeout ${A_TIMEOUT})
  if(VK_SANITIZE)
    set(timeout ${A_SANITIZED_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${timeout}
                       SKIP_RETURN_CODE ${skip_code})
endfunction()

# vk_test(<name> LABEL <label> [WIDGETS] GLOBS <pattern>... [EXCLUDE <regex>...]
#         LINKS <lib>... [XVFB <width>x<height>]):
# one GoogleTest program from the test sources the patterns find; each test
# case becomes a CTest test carrying the label. WIDGETS runs the program with
# a QApplication, otherwise it gets a QCoreApplication. XVFB makes the whole
# program one CTest test (vk_whole_run). No sources, no program.
function(vk_test name)
  cmake_parse_arguments(A "WIDGETS" "LABEL;XVFB" "GLOBS;EXCLUDE;LINKS" ${ARGN})
  vk_glob(srcs ${A_GLOBS} EXCLUDE ${A_EXCLUDE})
  if(NOT srcs)
    return()
  endif()
  if(A_WIDGETS)
    add_executable(${name} ${srcs} $<TARGET_OBJECTS:vk_test_main_widgets>)
    target_link_libraries(${name} PRIVATE Qt5::Widgets)
  else()
    add_executable(${name} ${srcs} $<TARGET_OBJECTS:vk_test_main>)
  endif()
  target_link_libraries(${name} PRIVATE vk_test_support ${A_LINKS})
  vk_warnings(${name})
  if(A_XVFB)
    vk_whole_run(${name} PROGRAM ${name} LABEL ${A_LABEL} SCREEN ${A_XVFB}
                 TIMEOUT 300 SANITIZED_TIMEOUT 1200)
    return()
  endif()
  # The sanitizers' options go through a launcher, so that they reach the test
  # listing at discovery time as well as the tests themselves.
  vk_sanitizer_env(sanitizer_env)
  if(sanitizer_env)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${sanitizer_env}")
  endif()
  # The sanitizers slow a test several times over.
  set(test_timeout 120)
  if(VK_SANITIZE)
    set(test_timeout 600)
  endif()
  # NO_PRETTY_VALUES: a parameterised case is listed by the name its suite
  # gives it (tests/support/CaseName.h), never with its parameter as
  # GoogleTest prints it, which for a record is its bytes, addresses among
  # them, so that a case's name is the same in every run.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${A_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${test_timeout})
endfunction()

# vk_use_broker_libraries(<target>): the broker adapters load the vendor
# trader libraries from localctplib/<vendor>/ next to the program; link the
# simulated ones (built into bin/localctplib) beside the target's file. The
# links of one output folder are made by one target that every program there
# depends on: programs linked side by side would otherwise race to create the
# same links, and the loser fails the build with "File exists".
function(vk_use_broker_libraries target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  string(MD5 key "${dir}")
  string(SUBSTRING "${key}" 0 12 key)
  set(links vk_broker_links_${key})
  if(NOT TARGET ${links})
    set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/localctplib)
    foreach(vendor velkranto velkrantoouter chuangyida jieyisi quanshang ronghang wenhua)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E create_symlink
           ${PROJECT_BINARY_DIR}/bin/localctplib/${vendor} ${dir}/localctplib/${vendor})
    endforeach()
    add_custom_target(${links} ${commands} VERBATIM)
    foreach(vendor velkranto velkrantoouter chuangyida jieyisi quanshang ronghang wenhua)
      if(TARGET vk_broker_lib_${vendor})
        add_dependencies(${links} vk_broker_lib_${vendor})
      endif()
    endforeach()
  endif()
  add_dependencies(${target} ${links})
endfunction()
