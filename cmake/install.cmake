# The engine as a library other projects build on: headers under include/fastlic, the static
# library, and a CMake package whose fastlic::core carries the exact-arithmetic flags.
include(CMakePackageConfigHelpers)

install(TARGETS fastlic_core fastlic_warnings EXPORT fastlicTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fastlic)
foreach(folder grid lic output)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fastlic FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/src/app/run_pipeline.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fastlic/app)

set(FASTLIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fastlic)
install(EXPORT fastlicTargets NAMESPACE fastlic:: DESTINATION ${FASTLIC_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fastlicConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fastlicConfig.cmake INSTALL_DESTINATION ${FASTLIC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fastlicConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fastlicConfig.cmake
  ${PROJECT_BINARY_DIR}/fastlicConfigVersion.cmake DESTINATION ${FASTLIC_CMAKE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/docs/fastlic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
