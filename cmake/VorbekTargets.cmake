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

# vk_test(<name> LABEL <label> [WIDGETS] GLOBS <pattern>... [EXCLUDE <regex>...]
#         LINKS <lib>... [XVFB <width>x<height>]):
# one GoogleTest program from the test sources the patterns find; each test
# case becomes a CTest test carrying the label. WIDGETS runs the program with
# a QApplication, otherwise it gets a QCoreApplication. XVFB makes the whole
# program one CTest test, run through xvfb-run (VK_XVFB_RUN) on a virtual
# display of that size. No sources, no program.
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
  set(env "QT_QPA_PLATFORM=offscreen")
  # The sanitizers' options go through a launcher, so that they reach the test
  # listing at discovery time as well as the tests themselves.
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
  if(sanitizer_env)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${sanitizer_env}")
  endif()
  # A program that needs a real display runs whole, once, on a virtual one
  # of the size XVFB gives (such as 1920x1200).
  if(A_XVFB)
    # On a display the software OpenGL driver compiles its shaders with a JIT
    # that registers unwind tables, allocating while the unwinder's lock is
    # held: a full unwind on that allocation takes the same lock and the
    # program hangs. Such a run unwinds the fast way, and so cannot check for
    # leaks (the driver's own, below frames of libraries without frame
    # pointers, could not be told from ours); every other test checks them.
    set(display_env ${sanitizer_env})
    if(VK_SANITIZE MATCHES "address")
      list(TRANSFORM display_env REPLACE "^ASAN_OPTIONS=.*" "ASAN_OPTIONS=detect_leaks=0")
    endif()
    add_test(NAME ${name}
      COMMAND ${VK_XVFB_RUN} -a -s "-screen 0 ${A_XVFB}x24"
              env QT_QPA_PLATFORM=xcb ${display_env} $<TARGET_FILE:${name}>)
    # A program run whole passes only when none of its tests skipped: one
    # that skipped (no python3, no display) is reported as skipped, not as
    # passed.
    # The sanitizers slow a run on a display several times over.
    set(whole_run_timeout 300)
    if(VK_SANITIZE)
      set(whole_run_timeout 1200)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${A_LABEL} TIMEOUT ${whole_run_timeout}
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    return()
  endif()
  # The sanitizers slow a test several times over.
  set(test_timeout 120)
  if(VK_SANITIZE)
    set(test_timeout 600)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${A_LABEL}
               ENVIRONMENT "${env}"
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
