# The browser build (cmake/toolchains/emscripten.cmake): the program as WebAssembly and its
# page (the page's tests: tests/web). `site/` in the build folder is the whole site, to
# be served as it is by any static server:
#   index.html page.css page.js   the page (web/)
#   talvexor.js talvexor.wasm     the program
#   xterm.js xterm.css            the terminal emulator, from web/node_modules (npm ci in web/)

# The program's waits suspend it (Asyncify: its stack is put aside and taken up again when the
# page has a key), the page makes an instance of it for every run (createTalvexor), and the end
# of the run is the runtime's, whose exit status the page is told. Out of memory is a failed
# allocation the program reports, not an abort.
target_link_options(talvexor PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createTalvexor -sENVIRONMENT=web
  -sEXIT_RUNTIME -sABORTING_MALLOC=0
  -sINCOMING_MODULE_JS_API=host,onExit,onAbort,print,printErr,locateFile)

set(TALVEXOR_WEB_MODULES ${CMAKE_SOURCE_DIR}/web/node_modules CACHE PATH
    "The web folder's npm packages (npm ci in web/): xterm.js, and playwright-core for the tests")
set(TALVEXOR_SITE ${CMAKE_BINARY_DIR}/site)
set(site_sources
  ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.css
  ${CMAKE_SOURCE_DIR}/web/page.js
  ${TALVEXOR_WEB_MODULES}/@xterm/xterm/lib/xterm.js
  ${TALVEXOR_WEB_MODULES}/@xterm/xterm/css/xterm.css)
set(site_files)
foreach(source ${site_sources})
  get_filename_component(name ${source} NAME)
  list(APPEND site_files ${TALVEXOR_SITE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${site_files} ${TALVEXOR_SITE}/talvexor.js ${TALVEXOR_SITE}/talvexor.wasm
  COMMAND ${CMAKE_COMMAND} -DSITE=${TALVEXOR_SITE} "-DFILES=${site_sources}"
          -DPROGRAM=$<TARGET_FILE:talvexor> -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${site_sources} talvexor ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "The site: ${TALVEXOR_SITE}" VERBATIM)
add_custom_target(web_site ALL DEPENDS ${site_files} ${TALVEXOR_SITE}/talvexor.js)
