# Installation: the command, the three libraries, their headers under
# include/zqv with their paths from the root (so that includes read as they
# do inside the tree), a CMake package (zqv::zqvwin, zqv::qwz, zqv::zjq) and
# pkg-config files for a static link.
include(CMakePackageConfigHelpers)

set(zqv_install_includedir include/zqv)
set(zqv_install_cmakedir lib/cmake/zqv)

foreach(lib zqvwin qwz zjq)
  target_include_directories(${lib} INTERFACE
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<INSTALL_INTERFACE:${zqv_install_includedir}>)
endforeach()

# Archives of the sanitizer build hold instrumented code: whatever links them
# needs the sanitizer runtimes too.
set(zqv_link_private "")
if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  target_link_options(zqvwin INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  set(zqv_link_private " -fsanitize=address,undefined")
endif()

install(TARGETS vqshow RUNTIME DESTINATION bin)
install(TARGETS zqvwin qwz zjq EXPORT zqvTargets ARCHIVE DESTINATION lib)
foreach(layer winlib baselib batchlib)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${layer} DESTINATION ${zqv_install_includedir}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(EXPORT zqvTargets NAMESPACE zqv:: DESTINATION ${zqv_install_cmakedir})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/zqvConfig.cmake.in
  ${CMAKE_BINARY_DIR}/zqvConfig.cmake INSTALL_DESTINATION ${zqv_install_cmakedir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zqvConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zqvConfig.cmake ${CMAKE_BINARY_DIR}/zqvConfigVersion.cmake
  DESTINATION ${zqv_install_cmakedir})

set(zqv_dl_flag "")
if(CMAKE_DL_LIBS)
  set(zqv_dl_flag "-l${CMAKE_DL_LIBS}")
endif()
foreach(pc zqv-zqvwin zqv-qwz zqv-zjq)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION lib/pkgconfig)
endforeach()
