# Debian packages made by CPack (./run package): libkelvo0 (the library and its CD access
# module), libkelvo-dev (headers, link name, kelvo.pc, the CMake package) and kelvo (the tool,
# its man page and bash completion). Installed under /usr; dependencies on other packages come
# from dpkg-shlibdeps, those between the three from the components.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VENDOR "The Kelvo developers")
set(CPACK_PACKAGE_CONTACT "The Kelvo developers <kelvo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library's own shlibs file, so that dpkg-shlibdeps can place libkelvo.so.0 for the tool.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KELVO_OUT_DIR})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${KELVO_RUNTIME_PACKAGE})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Kelvo file-access library for audio-sample applications\n The library and its CD access module: paths on host drives and on sampler CD-ROMs and their disc images.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkelvo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Kelvo file-access library: development files\n Headers, kelvo.pc for pkg-config and the CMake package (find_package(Kelvo)).")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME kelvo)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "command-line tool for sampler discs and their images\n Lists, extracts, copies and mounts sampler CD-ROMs and disc images, and writes disc images from folders.")

include(CPack)
