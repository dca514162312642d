# Lays out the page: the program's files (its code, the data preloaded before the menu, the
# data fetched after the menu's first frame) copied under names that carry their content's
# hash (so a browser may keep them for good), and index.html told those names.
#   cmake -DOUT=<program folder> -DSITE=<site folder> -DPAGE=<index.html> -P site.cmake
file(GLOB stale "${SITE}/shardrun.*.js" "${SITE}/shardrun.*.wasm" "${SITE}/shardrun*.data")
if(stale)
  file(REMOVE ${stale})
endif()
# The data loader names its package by a random id, which would make every build's program
# differ: the data's own hash stands in for it (it only keys a preload cache we do not use).
file(SHA256 "${OUT}/shardrun.data" data_hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" data_id "${data_hash}")
file(READ "${OUT}/shardrun.js" program)
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${data_id}\"" program "${program}")
file(WRITE "${OUT}/shardrun.site.js" "${program}")
set(map "")
foreach(file shardrun.js shardrun.wasm shardrun.data shardrun-later.data)
  set(from "${OUT}/${file}")
  if(file STREQUAL "shardrun.js")
    set(from "${OUT}/shardrun.site.js")
  endif()
  file(SHA256 "${from}" hash)
  string(SUBSTRING "${hash}" 0 12 hash)
  string(REGEX REPLACE "^(.*)\\.([a-z]+)$" "\\1.${hash}.\\2" hashed "${file}")
  file(COPY_FILE "${from}" "${SITE}/${hashed}")
  string(APPEND map "\"${file}\": \"${hashed}\", ")
endforeach()
string(REGEX REPLACE ", $" "" map "${map}")
file(READ "${PAGE}" page)
string(REPLACE "@SR_SITE_FILES@" "{${map}}" page "${page}")
# The later data's own size: a gzipped download's progress tells the bytes so far, not the total.
file(SIZE "${OUT}/shardrun-later.data" later_bytes)
string(REPLACE "@SR_LATER_BYTES@" "${later_bytes}" page "${page}")
file(WRITE "${SITE}/index.html" "${page}")
