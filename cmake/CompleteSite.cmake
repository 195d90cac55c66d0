# Script mode: completes the web site around the linked program. Fills in the page, the service
# worker and the manifest with the version and a build id (a hash of every file the site serves,
# so each build caches anew), copies the page's script, icons, font and later tracks beside them,
# and writes gzip copies of the program for servers that send precompressed files.
# Usage: cmake -DSOURCE_DIR=<top> -DSITE=<site dir> -DVERSION=<x.y.z> -P CompleteSite.cmake
set(web "${SOURCE_DIR}/platforms/web/site")
file(COPY "${web}/page.js" "${web}/page.css" "${SOURCE_DIR}/icons/norbatika-192.png"
          "${SOURCE_DIR}/icons/norbatika-512.png" "${SOURCE_DIR}/ass/norbatika.ttf"
     DESTINATION "${SITE}")

# Levels 2 to 7's tracks are files of the site, which the page fetches while level 1 plays.
set(NORBATIKA_TRACK_BYTES "")
foreach(level 2 3 4 5 6 7)
  configure_file("${SOURCE_DIR}/ass/${level}.ogg" "${SITE}/track-${level}.ogg" COPYONLY)
  file(SIZE "${SITE}/track-${level}.ogg" bytes)
  string(APPEND NORBATIKA_TRACK_BYTES " ${bytes}")
endforeach()
string(STRIP "${NORBATIKA_TRACK_BYTES}" NORBATIKA_TRACK_BYTES)

set(served norbatika.js norbatika.wasm page.js page.css norbatika-192.png norbatika-512.png
           norbatika.ttf track-2.ogg track-3.ogg track-4.ogg track-5.ogg track-6.ogg track-7.ogg)
set(digests "${VERSION}")
foreach(name IN LISTS served)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests " ${digest}")
endforeach()
foreach(template index.html sw.js manifest.webmanifest manifest.ja.webmanifest)
  file(SHA256 "${web}/${template}" digest)
  string(APPEND digests " ${digest}")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 12 NORBATIKA_BUILD)
set(PROJECT_VERSION "${VERSION}")

# The page shows the program's download against the bytes it will have once decoded.
file(SIZE "${SITE}/norbatika.wasm" NORBATIKA_DOWNLOAD_BYTES)
foreach(template index.html sw.js manifest.webmanifest manifest.ja.webmanifest)
  configure_file("${web}/${template}" "${SITE}/${template}" @ONLY)
endforeach()

# -n leaves the name and time out, so the same program gives the same bytes.
foreach(name norbatika.js norbatika.wasm)
  execute_process(COMMAND gzip -9 -n -k -f "${SITE}/${name}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${name}: ${failed}")
  endif()
endforeach()
