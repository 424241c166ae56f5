# Embeds GLSL files into the build as C++ string constants, one constant per
# file, so shader code stays readable, lintable .glsl text in the source tree.
#
#   vyr_embed_glsl(<name> "<files>")
# sets <name>_SOURCES (generated .cpp files) and <name>_INCLUDE_DIR (holding
# vyr_glsl/<stem>.h for each file, declaring `extern const char* const kGlsl_<stem>`).

set(VYR_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedGlslFile.cmake")

function(vyr_embed_glsl name files)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set(sources "")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    set(cpp "${out_dir}/glsl_${stem}.cpp")
    set(hdr "${out_dir}/vyr_glsl/${stem}.h")
    add_custom_command(
      OUTPUT "${cpp}" "${hdr}"
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DCPP=${cpp} -DHDR=${hdr} -DSTEM=${stem} -P "${VYR_EMBED_SCRIPT}"
      DEPENDS "${file}" "${VYR_EMBED_SCRIPT}"
      COMMENT "Embedding ${stem}.glsl"
      VERBATIM)
    list(APPEND sources "${cpp}")
  endforeach()
  set(${name}_SOURCES "${sources}" PARENT_SCOPE)
  set(${name}_INCLUDE_DIR "${out_dir}" PARENT_SCOPE)
endfunction()
