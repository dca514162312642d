# SDL2 of the wasm prefix (built by tools/web/build-deps.sh from its sources, no CMake files).
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${SR_WEB_PREFIX}/lib/libSDL2.a
    INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include/SDL2)
endif()
set(SDL2_FOUND TRUE)
