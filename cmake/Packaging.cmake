# Installing the plugin and packing it into a zip.
#
#   cmake --install build --prefix DIR     the plugin (and README, licence and
#                                          pictures) into DIR, e.g. a host's
#                                          FFGL plugin folder
#   cmake --install build --prefix DIR --component Plugin     the plugin alone
#   cmake -DVYR_INSTALL_PLUGIN_DIR=/abs/folder ...            a fixed folder
#   cd build && cpack -G ZIP               Vyr_Brush-<version>-Linux.zip
#   cd build-win && cpack -G ZIP           Vyr_Brush-<version>-win64.zip
#
# Included from the top-level CMakeLists.txt after the plugin target exists.

# Relative folders are taken under the install prefix; "." puts the plugin
# straight into the folder --prefix names, which is what a host scans.
set(VYR_INSTALL_PLUGIN_DIR "." CACHE STRING
    "Folder for the plugin: relative to the install prefix, or absolute (a host's FFGL plugin folder)")
set(VYR_INSTALL_DOC_DIR "." CACHE STRING "Folder for the README, licence and pictures, relative to the install prefix")

# A MODULE library installs as LIBRARY on every platform (.so and .dll alike).
install(TARGETS Vyr_Brush LIBRARY DESTINATION ${VYR_INSTALL_PLUGIN_DIR} COMPONENT Plugin)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${VYR_INSTALL_DOC_DIR} COMPONENT Documentation)
# Named .txt so that it opens with a double click on Windows.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${VYR_INSTALL_DOC_DIR} RENAME LICENSE.txt
        COMPONENT Documentation)
# The README shows these; without them its pictures would be broken links.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/docs/ DESTINATION ${VYR_INSTALL_DOC_DIR}/docs COMPONENT Documentation)

set(CPACK_PACKAGE_NAME "Vyr_Brush")
set(CPACK_PACKAGE_VENDOR "Vyr Brush developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vyr Brush: an FFGL 2 video effect for VJ hosts")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
# One zip per platform the build makes: -Linux for the .so, -win64 for the DLL.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME "win64")
  else()
    set(CPACK_SYSTEM_NAME "win32")
  endif()
else()
  set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}")
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_GENERATOR "ZIP")
set(CPACK_SOURCE_GENERATOR "")
# The plugin only: the render command and its presets (component Tools) and
# the test programs stay out of the zip.
set(CPACK_COMPONENTS_ALL Plugin Documentation)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# Debug information stays in the build; users get the smaller library.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
