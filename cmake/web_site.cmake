# Lays out the site: the page's files and the program (its .js and the .wasm beside it).
#   cmake -DSITE=folder -DFILES=file;... -DPROGRAM=talvexor.js -P web_site.cmake
foreach(file ${FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the page's packages are installed by "
                        "`tools/install-deps web` (npm ci in web/)")
  endif()
endforeach()
get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME_WE)
file(MAKE_DIRECTORY ${SITE})
file(COPY ${FILES} ${PROGRAM} ${program_dir}/${program_name}.wasm DESTINATION ${SITE})
