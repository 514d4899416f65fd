# The engine as a library other projects build on: its public headers under include/fastlic, the
# static library, and a CMake package whose fastlic::core carries the exact-arithmetic flags.
include(CMakePackageConfigHelpers)

install(TARGETS fastlic_core fastlic_warnings EXPORT fastlicTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The public headers, each as <fastlic/AREA/NAME.h> under one include root: what a caller of
# render and of the readers, the pass and the writers needs. The batch kernels, the lookup table,
# the checks and the buffers stay private.
set(FASTLIC_PUBLIC_HEADERS
  grid/field_coordinates.h
  grid/lattice_locator.h
  grid/lattice_sampling.h
  grid/magnitude.h
  grid/picture_frame.h
  grid/plane.h
  grid/point3d.h
  grid/quad_inversion.h
  grid/reg_grid.h
  grid/vector3d.h
  input/coloring_files.h
  input/coordinate_files.h
  input/field_files.h
  input/field_reader.h
  input/field_source.h
  input/field_stack.h
  input/input_error.h
  input/lic_files.h
  input/npy_reader.h
  input/uniform_noise.h
  lic/animation.h
  lic/cell_locator.h
  lic/compute_lic.h
  lic/lic_parameters.h
  lic/streamline.h
  lic/streamline_filters.h
  output/color_map.h
  output/coloring.h
  output/coloring_options.h
  output/coordinate_options.h
  output/frame_pattern.h
  output/intensity_contrast.h
  output/npy_writer.h
  output/palette.h
  output/picture_writer.h
  output/pixel_colors.h
  output/png_writer.h
  output/ppm_writer.h
  output/render.h
)
foreach(header ${FASTLIC_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fastlic/${folder})
endforeach()

set(FASTLIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fastlic)
install(EXPORT fastlicTargets NAMESPACE fastlic:: DESTINATION ${FASTLIC_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fastlicConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fastlicConfig.cmake INSTALL_DESTINATION ${FASTLIC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fastlicConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fastlicConfig.cmake
  ${PROJECT_BINARY_DIR}/fastlicConfigVersion.cmake DESTINATION ${FASTLIC_CMAKE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/docs/fastlic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
