#[[ One keyword-style helper per kind of unit. Sources are gathered from the unit's folder, so adding
    a file needs no edit here; a unit names only what it depends on. ]]

# hv_add_platform(NAME zvcore [DEPENDS other stand-ins...] [LIBS system libraries...])
# A platform stand-in: platform/<NAME>/include is public, platform/<NAME>/src is private. Its code
# is the object library <NAME>_objects, which sees the headers of the stand-ins it DEPENDS on and
# nothing else; platform/CMakeLists.txt links every stand-in's objects into one shared library,
# hvplatform, so a program loads and relocates one object instead of one per stand-in. <NAME>
# itself is what others link to: its headers, those it depends on, its LIBS and hvplatform.
# Settings of a stand-in's own compilation go on <NAME>_objects.
function(hv_add_platform)
  cmake_parse_arguments(A "" "NAME" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
  if(NOT srcs)
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPENDS} ${A_LIBS})
    return()
  endif()
  # The objects see their dependencies through the dependencies' objects (or, for a header-only
  # one, its interface), never through hvplatform, which is linked from them.
  set(object_depends)
  foreach(dep IN LISTS A_DEPENDS)
    if(TARGET ${dep}_objects)
      list(APPEND object_depends ${dep}_objects)
    else()
      list(APPEND object_depends ${dep})
    endif()
  endforeach()
  add_library(${A_NAME}_objects OBJECT ${srcs} ${hdrs})
  target_include_directories(${A_NAME}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                              PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${A_NAME}_objects PUBLIC ${object_depends} ${A_LIBS})
  # Named as an interface, an object library passes on its usage requirements but not its objects:
  # they are linked into hvplatform alone.
  add_library(${A_NAME} INTERFACE)
  target_link_libraries(${A_NAME} INTERFACE ${A_NAME}_objects hvplatform)
  set_property(GLOBAL APPEND PROPERTY HV_PLATFORM_OBJECT_TARGETS ${A_NAME}_objects)
endfunction()

# hv_add_area(NAME Document [DEPENDS areas...] [SUBFOLDERS folders...] [PLATFORM stand-ins...]
#             [LIBS system libraries...])
# One folder of src/HvApplication, compiled into libHvApplication.so. Public headers sit in the
# folder, the implementation in private/. Every area sees the same include root, so DEPENDS records
# which other areas' public headers it may use (each must be listed before it in HV_AREAS);
# PLATFORM and LIBS are linked. SUBFOLDERS names every sub-folder of an area laid out in them, in
# dependency order: the include check then holds them to it as it holds the areas (each includes
# only those listed before it, and never the private/ files of another).
function(hv_add_area)
  cmake_parse_arguments(A "" "NAME" "DEPENDS;SUBFOLDERS;PLATFORM;LIBS" ${ARGN})
  list(FIND HV_AREAS ${A_NAME} own_index)
  if(own_index LESS 0)
    message(FATAL_ERROR "Area ${A_NAME} is not in HV_AREAS")
  endif()
  foreach(dep IN LISTS A_DEPENDS)
    list(FIND HV_AREAS ${dep} dep_index)
    if(dep_index LESS 0)
      message(FATAL_ERROR "Area ${A_NAME} depends on unknown area ${dep}")
    elseif(NOT dep_index LESS own_index)
      message(FATAL_ERROR "Area ${A_NAME} depends on ${dep}, which is listed after it in HV_AREAS")
    endif()
  endforeach()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" target "hv_${A_NAME}")
  if(A_SUBFOLDERS)
    # A sub-folder left out of the list would escape the check.
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(entry IN LISTS entries)
      if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND NOT entry STREQUAL "private"
         AND NOT entry IN_LIST A_SUBFOLDERS)
        message(FATAL_ERROR "Area ${A_NAME}: sub-folder ${entry} is not listed in SUBFOLDERS")
      endif()
    endforeach()
    foreach(sub IN LISTS A_SUBFOLDERS)
      if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
        message(FATAL_ERROR "Area ${A_NAME} lists sub-folder ${sub}, which does not exist")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY HV_AREA_SUBFOLDERS_${target} ${A_SUBFOLDERS})
  endif()
  if(NOT srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${HV_SRC_ROOT})
    target_link_libraries(${target} INTERFACE ${A_PLATFORM} ${A_LIBS})
  else()
    add_library(${target} OBJECT ${srcs} ${hdrs})
    target_include_directories(${target} PUBLIC ${HV_SRC_ROOT})
    target_link_libraries(${target} PUBLIC ${A_PLATFORM} ${A_LIBS})
    set_property(GLOBAL APPEND PROPERTY HV_AREA_OBJECT_TARGETS ${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY HV_AREA_TARGETS ${target})
endfunction()

# hv_add_test(NAME zvcore [THREADS] LIBS targets...)
# One GoogleTest executable from the *.cpp of the calling folder, registered with CTest. The tests
# of a platform stand-in (NAME names a folder of platform/) carry the CTest label "platform" and
# are built by the target platform_tests, so they can be run alone (the ThreadSanitizer pass).
# THREADS: an area's tests that run its own threads against each other carry the label "threads"
# and join that pass (target tsan_tests, with the platform's).
function(hv_add_test)
  cmake_parse_arguments(A "THREADS" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(target test_${A_NAME})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} hv_testsupport hv_testprocess GTest::gtest GTest::gtest_main)
  set(properties ENVIRONMENT "HV_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/platform/${A_NAME})
    list(APPEND properties LABELS platform)
    set_property(GLOBAL APPEND PROPERTY HV_PLATFORM_TEST_TARGETS ${target})
  elseif(A_THREADS)
    list(APPEND properties LABELS threads)
    set_property(GLOBAL APPEND PROPERTY HV_THREAD_TEST_TARGETS ${target})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# hv_add_session_plugin(NAME Good SOURCES ... [OUTPUT_DIR dir] [DEFINITIONS ...])
# A session-format plug-in module, "<NAME>.hses" in OUTPUT_DIR, built from sources that include
# only the plug-in SDK (platform/hses). The default folder is the session plug-ins folder of the
# build tree's application folder, where the build's hvhost finds it. The target is hses_<NAME>.
function(hv_add_session_plugin)
  cmake_parse_arguments(A "" "NAME;OUTPUT_DIR" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT A_OUTPUT_DIR)
    set(A_OUTPUT_DIR ${CMAKE_BINARY_DIR}/share/Orvane/Halvern/Plug-Ins/Session)
  endif()
  set(target hses_${A_NAME})
  add_library(${target} MODULE ${A_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".hses" OUTPUT_NAME ${A_NAME}
                                             LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIR}
                                             CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${target} PRIVATE hses)
  target_compile_definitions(${target} PRIVATE ${A_DEFINITIONS})
endfunction()

# hv_add_fuzz(NAME proplist SOURCES target.cpp LIBS targets...)
# A libFuzzer target. With g++ it links a replay main and runs its seed corpus as a test.
function(hv_add_fuzz)
  cmake_parse_arguments(A "" "NAME" "LIBS;SOURCES" ${ARGN})
  set(target fuzz_${A_NAME})
  if(HV_FUZZ)
    add_executable(${target} ${A_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${target} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY HV_FUZZ_TARGETS ${target})
  # Each input within 10 seconds, as the README's fuzz command bounds it: a hang fails the test.
  add_test(NAME fuzz.${A_NAME}
           COMMAND ${target} -timeout=10 ${CMAKE_SOURCE_DIR}/fuzz/corpus/${A_NAME})
endfunction()

# hv_add_bench(NAME audio_model SOURCES ... LIBS targets... [MEDIA_FILES])
# A Google Benchmark program with the shared helpers of bench/common (smoke run, paired timing,
# RESULT lines). MEDIA_FILES: it also makes its files with the test suite's media file writer
# (tests/hbe/MediaTestFiles).
function(hv_add_bench)
  cmake_parse_arguments(A "MEDIA_FILES" "NAME" "LIBS;SOURCES" ${ARGN})
  add_executable(bench_${A_NAME} ${A_SOURCES})
  target_link_libraries(bench_${A_NAME} PRIVATE ${A_LIBS} hv_benchcommon benchmark::benchmark)
  if(A_MEDIA_FILES)
    target_sources(bench_${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hbe/MediaTestFiles.cpp)
    target_include_directories(bench_${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hbe)
    target_link_libraries(bench_${A_NAME} PRIVATE PkgConfig::LIBAV)
  endif()
endfunction()

# hv_check_area_includes(TARGET HvApplication)
# Makes TARGET depend on a check of every #include between areas of src/HvApplication: an area may
# include only areas listed before it in HV_AREAS, and never another area's private/ files. The
# SUBFOLDERS of an area stand right after it in that order, so the same holds between them. Runs
# again whenever a source file of the module changes.
function(hv_check_area_includes)
  cmake_parse_arguments(A "" "TARGET" "" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${HV_SRC_ROOT}/*.h ${HV_SRC_ROOT}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/area_includes.checked)
  set(ordered)
  foreach(area IN LISTS HV_AREAS)
    list(APPEND ordered ${area})
    string(REPLACE "/" "_" target "hv_${area}")
    get_property(subfolders GLOBAL PROPERTY HV_AREA_SUBFOLDERS_${target})
    foreach(sub IN LISTS subfolders)
      list(APPEND ordered ${area}/${sub})
    endforeach()
  endforeach()
  string(REPLACE ";" "," areas "${ordered}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${HV_SRC_ROOT} -DAREAS=${areas} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckAreaIncludes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckAreaIncludes.cmake
    COMMENT "Checking the include order of the areas"
    VERBATIM)
  add_custom_target(${A_TARGET}_area_includes DEPENDS ${stamp})
  add_dependencies(${A_TARGET} ${A_TARGET}_area_includes)
endfunction()

# hv_bind_type_data(TARGET lib OBJECT_TARGETS targets...)
# Links the shared library TARGET, whose objects are its own and those of OBJECT_TARGETS, with a
# dynamic list of its global data less its vtables and type information (cmake/DataDynamicList.sh)
# instead of -Bsymbolic-functions: its functions, vtables and type information bind inside it, so
# the loader looks up thousands fewer symbols at each start, while every other global keeps one
# instance shared with the programs that copy it.
function(hv_bind_type_data)
  cmake_parse_arguments(A "" "TARGET" "OBJECT_TARGETS" ${ARGN})
  set(objects)
  foreach(t IN ITEMS ${A_TARGET} ${A_OBJECT_TARGETS})
    list(APPEND objects "$<TARGET_OBJECTS:${t}>")
  endforeach()
  # Read by nm as a response file: the objects are too many for one command line.
  set(objects_file ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}.objects)
  file(GENERATE OUTPUT ${objects_file} CONTENT "$<JOIN:${objects},\n>\n")
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}.dynamic-list)
  add_custom_command(TARGET ${A_TARGET} PRE_LINK
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/DataDynamicList.sh ${CMAKE_NM} ${list} @${objects_file}
    VERBATIM)
  set_property(TARGET ${A_TARGET} PROPERTY HV_DYNAMIC_LIST ON)
  target_link_options(${A_TARGET} PRIVATE LINKER:--dynamic-list=${list})
endfunction()
