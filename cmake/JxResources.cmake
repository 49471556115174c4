# Resource containers made by tools/respack at build time.
#
# jx_embed_resources(TARGET MANIFEST [DEPENDS target-or-file ...])
#   Packs the manifest into a container and links it into the executable TARGET as the program's own
#   resources (GetModuleHandle(NULL) and the instance handle reach them).
# jx_add_device_module(NAME DEVICE_PATH MANIFEST [DEPENDS target-or-file ...])
#   Packs the manifest into ${CMAKE_BINARY_DIR}/device-template/<DEVICE_PATH> (a device path such as
#   "/Windows/JxStrRes.0804.mui"; '\' may be used too), built by the target NAME (part of ALL).
#   scripts/run.sh copies the template into the device root; tests call jxplat::InstallDeviceTemplate().
#   The target jx_device_template builds every device module: a test that installs the template
#   depends on it (add_dependencies(my_test jx_device_template)).
#
# Manifest lines: "TYPE NAME FILE" (TYPE a number, RCDATA, BITMAP, ... or a name; NAME a number or a name)
# and "STRINGTABLE FILE" ("ID TEXT" lines in UTF-8); FILE relative to the manifest. respack records
# every input in a depfile, so changing a picture or a text repacks. DEPENDS names what makes the inputs
# when they are generated at build time (a picture script's target), so packing waits for it.

if(NOT TARGET jx_device_template)
  add_custom_target(jx_device_template ALL)
endif()

function(jx_embed_resources target manifest)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_filename_component(manifest ${manifest} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/jx_resources)
  set(container ${dir}/${target}.jxrc)
  set(source ${dir}/${target}_resources.cpp)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${container} ${source}
    COMMAND respack --depfile ${dir}/${target}.d --embed-source ${source} ${manifest} ${container}
    DEPENDS respack ${manifest} ${R_DEPENDS}
    DEPFILE ${dir}/${target}.d
    COMMENT "Packing the resources of ${target}"
    VERBATIM)
  set_source_files_properties(${source} PROPERTIES GENERATED TRUE OBJECT_DEPENDS ${container})
  target_sources(${target} PRIVATE ${source})
endfunction()

function(jx_add_device_module name device_path manifest)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_filename_component(manifest ${manifest} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "\\" "/" relative "${device_path}")
  string(REGEX REPLACE "^/+" "" relative "${relative}")
  if(relative MATCHES "(^|/)\\.\\.(/|$)" OR relative STREQUAL "")
    message(FATAL_ERROR "jx_add_device_module: ${device_path} is not a path inside the device")
  endif()
  set(output ${CMAKE_BINARY_DIR}/device-template/${relative})
  get_filename_component(folder ${output} DIRECTORY)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${name}.d)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND respack --depfile ${depfile} ${manifest} ${output}
    DEPENDS respack ${manifest} ${R_DEPENDS}
    DEPFILE ${depfile}
    COMMENT "Packing the device module ${device_path}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  add_dependencies(jx_device_template ${name})
endfunction()

# jx_embed_program_pictures(TARGET)
#   Packs the program's own pictures (resources/images, made by gen_images.py) into TARGET, so that
#   JxKivo and the test programs that draw its screens load them from their own module.
function(jx_embed_program_pictures target)
  jx_embed_resources(${target} ${CMAKE_SOURCE_DIR}/resources/images/JxKivo.manifest)
endfunction()
