#[[ Xerces-C, as the target XercesC::XercesC.

    The distribution's library is built with network access, so it loads curl and with it a TLS,
    Kerberos, LDAP and IDN tree (thirty objects) and initialises curl, TLS and SSH at every
    XMLPlatformUtils::Initialize: about 5 ms of each run's start-up. No reader of ours fetches
    anything (each refuses external entities), so the library is built here from Debian's own
    source package of it (scripts/debian-source), without network access and with the same ICU
    transcoder: it reads and writes exactly what the distribution's does. Its own functions bind
    inside it (-Bsymbolic-functions), as ours do.

    It is built once per checkout, with the system's g++ whatever the preset's compiler, into
    build/xerces-c/, which every preset shares; each preset copies the library next to its own
    (build/<preset>/lib), where the programs already look. A failed fetch (no package source
    reachable) falls back to the distribution's library with a warning; HV_SYSTEM_XERCES=ON asks
    for that one. ]]

option(HV_SYSTEM_XERCES "Link the distribution's Xerces-C instead of one built from its Debian source package" OFF)

function(hv_build_xerces root out_ok)
  set(${out_ok} OFF PARENT_SCOPE)
  # What the build depends on: a change here builds it again.
  set(options -Dnetwork=OFF -Dtranscoder=icu -Dmessage-loader=inmemory -DBUILD_SHARED_LIBS=ON
      -DCMAKE_BUILD_TYPE=None
      "-DCMAKE_CXX_FLAGS=-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2"
      "-DCMAKE_C_FLAGS=-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2"
      "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,-z,relro -Wl,-Bsymbolic-functions"
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
  string(SHA1 key "1;${options}")
  set(stamp ${root}/built)
  set(library ${root}/build/src/libxerces-c-3.2.so)

  file(MAKE_DIRECTORY ${root})
  # Two presets configured at once build it once.
  file(LOCK ${root}/lock GUARD FUNCTION TIMEOUT 1800)
  if(EXISTS ${stamp} AND EXISTS ${library})
    file(READ ${stamp} built_key)
    if(built_key STREQUAL key)
      set(${out_ok} ON PARENT_SCOPE)
      return()
    endif()
  endif()
  file(REMOVE ${stamp})

  message(STATUS "Xerces-C: fetching Debian's source package")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/debian-source xerces-c ${root}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(WARNING "Xerces-C could not be fetched from Debian's source package, so the "
                    "distribution's library is used (slower to start):\n${output}")
    return()
  endif()

  set(launcher)
  if(CCACHE_PROGRAM)
    set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM} -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
  endif()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(cores $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  endif()
  message(STATUS "Xerces-C: building it without network access")
  file(REMOVE_RECURSE ${root}/build)
  # Paths hashed relative to the checkout, as for our own code: other clones hit the same cache.
  set(env ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
  execute_process(COMMAND ${env} ${CMAKE_COMMAND} -S ${root}/src -B ${root}/build -G Ninja ${options} ${launcher}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    execute_process(COMMAND ${env} ${CMAKE_COMMAND} --build ${root}/build --target xerces-c -j ${cores}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(NOT result EQUAL 0 OR NOT EXISTS ${library})
    message(FATAL_ERROR "Xerces-C did not build from Debian's source package (HV_SYSTEM_XERCES=ON "
                        "uses the distribution's library instead):\n${output}")
  endif()
  file(WRITE ${stamp} "${key}")
  set(${out_ok} ON PARENT_SCOPE)
endfunction()

set(hv_xerces_root ${CMAKE_SOURCE_DIR}/build/xerces-c)
set(hv_xerces_built OFF)
if(NOT HV_SYSTEM_XERCES)
  hv_build_xerces(${hv_xerces_root} hv_xerces_built)
endif()

if(hv_xerces_built)
  file(COPY ${hv_xerces_root}/build/src/libxerces-c-3.2.so DESTINATION ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  add_library(XercesC::XercesC SHARED IMPORTED GLOBAL)
  set_target_properties(XercesC::XercesC PROPERTIES
    IMPORTED_LOCATION ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libxerces-c-3.2.so
    IMPORTED_SONAME libxerces-c-3.2.so
    # The headers as the build laid them out: the sources' and the generated configuration's.
    INTERFACE_INCLUDE_DIRECTORIES "${hv_xerces_root}/src/src;${hv_xerces_root}/build/src")
else()
  find_package(XercesC REQUIRED)
endif()
