# The web site: the page, its script, service worker and manifest, the program with its .wasm
# and their gzip copies, one folder any web server can serve (CompleteSite.cmake fills it in).
set(site "${NORBATIKA_SITE}")
set(site_sources index.html page.js page.css sw.js manifest.webmanifest manifest.ja.webmanifest)
list(TRANSFORM site_sources PREPEND "${PROJECT_SOURCE_DIR}/platforms/web/site/")
set(site_assets norbatika.ttf 2.ogg 3.ogg 4.ogg 5.ogg 6.ogg 7.ogg)
list(TRANSFORM site_assets PREPEND "${PROJECT_SOURCE_DIR}/ass/")
add_custom_command(
  OUTPUT "${site}/index.html" "${site}/sw.js" "${site}/norbatika.wasm.gz"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DSITE=${site}"
          "-DVERSION=${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/cmake/CompleteSite.cmake"
  DEPENDS norbatika ${site_sources} ${site_assets} "${PROJECT_SOURCE_DIR}/cmake/CompleteSite.cmake"
          "${PROJECT_SOURCE_DIR}/icons/norbatika-192.png"
          "${PROJECT_SOURCE_DIR}/icons/norbatika-512.png"
  COMMENT "Completing the web site")
add_custom_target(site ALL DEPENDS "${site}/index.html" "${site}/sw.js" "${site}/norbatika.wasm.gz")
