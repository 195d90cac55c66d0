# The web site: the page, its script, service worker and manifest, the program with its .wasm
# and their gzip copies, one folder any web server can serve (CompleteSite.cmake fills it in).
set(site "${NORBATIKA_SITE}")
set(site_sources index.html page.js page.css sw.js manifest.webmanifest manifest.ja.webmanifest)
list(TRANSFORM site_sources PREPEND "${PROJECT_SOURCE_DIR}/platforms/web/site/")
add_custom_command(
  OUTPUT "${site}/index.html" "${site}/sw.js" "${site}/norbatika.wasm.gz"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DSITE=${site}"
          "-DVERSION=${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/cmake/CompleteSite.cmake"
  DEPENDS norbatika ${site_sources} "${PROJECT_SOURCE_DIR}/cmake/CompleteSite.cmake"
          "${PROJECT_SOURCE_DIR}/icons/norbatika-192.png"
          "${PROJECT_SOURCE_DIR}/icons/norbatika-512.png" "${PROJECT_SOURCE_DIR}/ass/norbatika.ttf"
          "${PROJECT_SOURCE_DIR}/ass/2.ogg" "${PROJECT_SOURCE_DIR}/ass/3.ogg" "${PROJECT_SOURCE_DIR}/ass/4.ogg"
          "${PROJECT_SOURCE_DIR}/ass/5.ogg" "${PROJECT_SOURCE_DIR}/ass/6.ogg" "${PROJECT_SOURCE_DIR}/ass/7.ogg"
  COMMENT "Completing the web site")
add_custom_target(site ALL DEPENDS "${site}/index.html" "${site}/sw.js" "${site}/norbatika.wasm.gz")
