# Lays out the site: the page's files, the program (its .js and the .wasm beside it), and the
# offline copy's worker, whose cache is named by the digest of every other file of the site.
#   cmake -DSITE=folder -DFILES=file;... -DPROGRAM=talvexor.js -DWORKER=sw.js -P web_site.cmake
foreach(file ${FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the page's packages are installed by "
                        "`tools/install-deps web` (npm ci in web/)")
  endif()
endforeach()
get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME_WE)
file(MAKE_DIRECTORY ${SITE})
set(copied ${FILES} ${PROGRAM} ${program_dir}/${program_name}.wasm)
# Copied whenever the contents differ (file(COPY) goes by the time stamps, to the second).
foreach(file ${copied})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${SITE}/${name} COPYONLY)
endforeach()

# The worker's list: the address of the folder (the page itself) and every file but the
# README, in a fixed order; the version: their contents' digest.
set(names)
set(digests "")
foreach(file ${copied})
  get_filename_component(name ${file} NAME)
  if(NOT name STREQUAL "README.txt")
    list(APPEND names ${name})
  endif()
endforeach()
list(SORT names)
set(SITE_FILES "'./'")
foreach(name ${names})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND SITE_FILES ", '${name}'")
endforeach()
string(SHA256 SITE_VERSION "${digests}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
configure_file(${WORKER} ${SITE}/sw.js @ONLY)
