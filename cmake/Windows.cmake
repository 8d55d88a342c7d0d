# What the Windows build adds: the static image libraries' own dependencies, and the Win32
# resources of the plug-ins, made from the same tables as the modules' own resource directory: tools/resource_script is built for the build machine and writes the resource scripts
# into resources/ of the build folder, which windres compiles into each module.
#
#   maridex_add_windows_resources(<target> <script name>)

include(ExternalProject)
enable_language(RC)

# The libraries are static archives, so libtiff brings its codecs' libraries along. Found once for
# the whole tree; later find_package calls reuse these targets.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES JPEG::JPEG ZLIB::ZLIB)
unset(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL)

set(MARIDEX_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
set(maridex_resource_tool ${PROJECT_BINARY_DIR}/native-tools/maridex_resource_script)

# Built with the build machine's own compiler: nothing of the cross toolchain is passed on.
ExternalProject_Add(maridex_resource_tool
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/resource_script
  BINARY_DIR ${PROJECT_BINARY_DIR}/native-tools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DMARIDEX_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DMARIDEX_WERROR=${MARIDEX_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${maridex_resource_tool})

set(maridex_resource_scripts
  ${MARIDEX_RESOURCE_DIR}/OrvikMaridexFilter.rc
  ${MARIDEX_RESOURCE_DIR}/OrvikMaridexAutomate.rc)
add_custom_command(OUTPUT ${maridex_resource_scripts}
  COMMAND ${maridex_resource_tool} ${MARIDEX_RESOURCE_DIR}
  DEPENDS maridex_resource_tool ${maridex_resource_tool}
  COMMENT "Writing the plug-ins' resource scripts")
add_custom_target(maridex_resource_scripts DEPENDS ${maridex_resource_scripts})

function(maridex_add_windows_resources target script)
  set(file ${MARIDEX_RESOURCE_DIR}/${script})
  set_source_files_properties(${file} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${file})
  add_dependencies(${target} maridex_resource_scripts)
endfunction()
