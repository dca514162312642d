# Lays out the page: the program's three files copied under names that carry their content's
# hash (so a browser may keep them for good), and index.html told those names.
#   cmake -DOUT=<program folder> -DSITE=<site folder> -DPAGE=<index.html> -P site.cmake
file(GLOB stale "${SITE}/shardrun.*.js" "${SITE}/shardrun.*.wasm" "${SITE}/shardrun.*.data")
if(stale)
  file(REMOVE ${stale})
endif()
set(map "")
foreach(ext js wasm data)
  file(SHA256 "${OUT}/shardrun.${ext}" hash)
  string(SUBSTRING "${hash}" 0 12 hash)
  file(COPY_FILE "${OUT}/shardrun.${ext}" "${SITE}/shardrun.${hash}.${ext}")
  string(APPEND map "\"shardrun.${ext}\": \"shardrun.${hash}.${ext}\", ")
endforeach()
string(REGEX REPLACE ", $" "" map "${map}")
file(READ "${PAGE}" page)
string(REPLACE "@SR_SITE_FILES@" "{${map}}" page "${page}")
file(WRITE "${SITE}/index.html" "${page}")
