# The browser build (cmake/toolchains/emscripten.cmake): the program as WebAssembly and its
# page (the page's tests: tests/web). `site/` in the build folder is the whole site, to
# be served as it is by any static server:
#   index.html page.css page.js   the page (web/)
#   icon.svg manifest.webmanifest the page's icon and what a browser installs it by (web/)
#   README.txt                    for whoever puts the site on a server (web/)
#   sw.js                         the offline copy (web/sw.js, its cache named by the build's
#                                 files: a new build replaces the old copy whole)
#   talvexor.js talvexor.wasm     the program
#   xterm.js xterm.css            the terminal emulator, from web/node_modules (npm ci in web/)

# The program's waits suspend it (Asyncify: its stack is put aside and taken up again when the
# page has a key), the page makes an instance of it for every run (createTalvexor), and the
# run's end is main's return, whose status the program tells the page (src/main_web.cpp): the
# runtime is never exited, so nothing is thrown at the end. Out of memory is a failed
# allocation the program reports, not an abort. The link's own optimizations (Asyncify's among
# them) go for size.
target_link_options(talvexor PRIVATE
  -Oz -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createTalvexor -sENVIRONMENT=web
  -sABORTING_MALLOC=0
  -sINCOMING_MODULE_JS_API=host,onAbort,print,printErr,locateFile,instantiateWasm,wasmOffsetData)

set(TALVEXOR_WEB_MODULES ${CMAKE_SOURCE_DIR}/web/node_modules CACHE PATH
    "The web folder's npm packages (npm ci in web/): xterm.js, and playwright-core and puppeteer-core for the tests")
set(TALVEXOR_SITE ${CMAKE_BINARY_DIR}/site)
set(site_sources
  ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.css
  ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/icon.svg
  ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_SOURCE_DIR}/web/README.txt
  ${TALVEXOR_WEB_MODULES}/@xterm/xterm/lib/xterm.js
  ${TALVEXOR_WEB_MODULES}/@xterm/xterm/css/xterm.css)
set(site_files)
foreach(source ${site_sources})
  get_filename_component(name ${source} NAME)
  list(APPEND site_files ${TALVEXOR_SITE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${site_files} ${TALVEXOR_SITE}/talvexor.js ${TALVEXOR_SITE}/talvexor.wasm
         ${TALVEXOR_SITE}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${TALVEXOR_SITE} "-DFILES=${site_sources}"
          -DPROGRAM=$<TARGET_FILE:talvexor> -DWORKER=${CMAKE_SOURCE_DIR}/web/sw.js
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${site_sources} talvexor ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  COMMENT "The site: ${TALVEXOR_SITE}" VERBATIM)
add_custom_target(web_site ALL DEPENDS ${site_files} ${TALVEXOR_SITE}/talvexor.js)
