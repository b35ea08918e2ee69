# Run by CTest: -DBUILD=<build tree> -DSOURCE=<this folder> -DEXAMPLES=<docs/examples> -DWORK=<scratch>
# -DCXX=<compiler>. The program built against the package is the guide's first example.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${line}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# No private header of the source tree is installed, and the installed ones need none.
foreach(private IN ITEMS platform/gdi/GdiFont.h platform/gdi/GdiInternal.h platform/wnd/WndInternal.h)
  if(EXISTS ${prefix}/include/nyxlumeo/${private})
    message(FATAL_ERROR "private header installed: ${private}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE ${prefix}/include/nyxlumeo ${prefix}/include/nyxlumeo/*.h)
list(LENGTH headers count)
if(count LESS 20)
  message(FATAL_ERROR "only ${count} headers installed")
endif()
set(includes "")
foreach(header IN LISTS headers)
  string(APPEND includes "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK}/headers/check.cpp "${includes}")
run(${CXX} -std=c++20 -fsyntax-only -I${prefix}/include/nyxlumeo ${WORK}/headers/check.cpp)

# CMake: find_package(NyxLumeo CONFIG) and the static layers.
run(${CMAKE_COMMAND} -S ${SOURCE}/consumer -B ${WORK}/cmake-build -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DEXAMPLES=${EXAMPLES})
run(${CMAKE_COMMAND} --build ${WORK}/cmake-build)
run(${CMAKE_COMMAND} -E env NYX_BACKEND=headless ${WORK}/cmake-build/freeze-panel)

# pkg-config: the shared library.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs nyxlumeo RESULT_VARIABLE status
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know nyxlumeo")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} ${EXAMPLES}/FreezeExecute.cpp -I${EXAMPLES} ${flags} -o ${WORK}/freeze-panel-shared)
run(${CMAKE_COMMAND} -E env NYX_BACKEND=headless LD_LIBRARY_PATH=${prefix}/lib ${WORK}/freeze-panel-shared)
run(readelf -d ${prefix}/lib/libnyxlumeo.so)
