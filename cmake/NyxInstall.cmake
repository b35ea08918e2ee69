# Install rules: the public headers under include/nyxlumeo/ (same paths as in the source tree,
# so a program includes "animation/NyxFxAnimation.h" either way), every layer as a static
# library, the whole product as one shared library with an SONAME, the programs, a CMake package
# (find_package(NyxLumeo CONFIG)) with one imported target per layer, and nyxlumeo.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(nyx_libraries GLOBAL PROPERTY NYX_LIBRARIES)

# Imported names without the build's prefix: nyx_engine -> NyxLumeo::engine.
foreach(lib IN LISTS nyx_libraries)
  string(REGEX REPLACE "^nyx_" "" export_name ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${export_name})
endforeach()

# NyxLumeo::platform: the whole platform layer at once.
add_library(nyx_platform INTERFACE)
foreach(lib IN ITEMS nyx_platform_gdi nyx_platform_wnd nyx_platform_ui nyx_platform_backend_headless
                     nyx_platform_backend_x11 nyx_platform_backend_chooser)
  if(TARGET ${lib})
    target_link_libraries(nyx_platform INTERFACE ${lib})
  endif()
endforeach()
set_target_properties(nyx_platform PROPERTIES EXPORT_NAME platform)

# The shared library holds every layer; its dependencies stay private to it.
file(WRITE ${CMAKE_BINARY_DIR}/nyxlumeo-shared.cpp
     "// The shared library's objects all come from the static layers.\n")
add_library(nyxlumeo SHARED ${CMAKE_BINARY_DIR}/nyxlumeo-shared.cpp)
# The archives go in whole, by file, so their own link interfaces do not repeat them outside
# the whole-archive group; what they need from the system is linked here instead.
set(nyx_archives "")
foreach(lib IN LISTS nyx_libraries)
  list(APPEND nyx_archives "$<TARGET_FILE:${lib}>")
endforeach()
add_dependencies(nyxlumeo ${nyx_libraries})
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(nyxlumeo PRIVATE "-Wl,--whole-archive" ${nyx_archives} "-Wl,--no-whole-archive"
                      X11::X11 X11::Xext Freetype::Freetype Fontconfig::Fontconfig PNG::PNG JPEG::JPEG
                      Threads::Threads)
target_link_options(nyxlumeo PRIVATE "LINKER:--no-undefined")
target_include_directories(nyxlumeo INTERFACE $<INSTALL_INTERFACE:include/nyxlumeo>)
set_target_properties(nyxlumeo PROPERTIES VERSION ${PROJECT_VERSION}
                                          SOVERSION ${PROJECT_VERSION_MAJOR}
                                          EXPORT_NAME nyxlumeo)

install(TARGETS ${nyx_libraries} nyx_platform nyxlumeo EXPORT NyxLumeoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nyxlumeo)

foreach(program IN ITEMS nyxfx nyxfx-demo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Headers of the library folders; the drawing layer's and the window system's internals, the
# blend kernels and the tools' specimen sheet are not part of the interface.
foreach(folder IN ITEMS platform base engine effects capture animation formfx designer startup)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/nyxlumeo
            FILES_MATCHING PATTERN "*.h"
            PATTERN "*Internal.h" EXCLUDE
            PATTERN "GdiFont.h" EXCLUDE
            PATTERN "GdiCore.h" EXCLUDE
            PATTERN "GdiClassicPaint.h" EXCLUDE
            PATTERN "GdiClassicSheet.h" EXCLUDE
            PATTERN "NyxFxBlendKernels.h" EXCLUDE)
  endif()
endforeach()

set(nyx_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/NyxLumeo)
install(EXPORT NyxLumeoTargets NAMESPACE NyxLumeo:: DESTINATION ${nyx_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NyxLumeoConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/NyxLumeoConfig.cmake
                              INSTALL_DESTINATION ${nyx_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/NyxLumeoConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/NyxLumeoConfig.cmake ${CMAKE_BINARY_DIR}/NyxLumeoConfigVersion.cmake
        DESTINATION ${nyx_cmake_dir})

configure_file(${CMAKE_CURRENT_LIST_DIR}/nyxlumeo.pc.in ${CMAKE_BINARY_DIR}/nyxlumeo.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/nyxlumeo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
