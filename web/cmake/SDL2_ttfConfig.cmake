# SDL2_ttf and freetype of the wasm prefix.
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(sr_web_freetype STATIC IMPORTED)
  set_target_properties(sr_web_freetype PROPERTIES IMPORTED_LOCATION ${SR_WEB_PREFIX}/lib/libfreetype.a)
  add_library(SDL2_ttf::SDL2_ttf STATIC IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES IMPORTED_LOCATION ${SR_WEB_PREFIX}/lib/libSDL2_ttf.a
    INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include/SDL2
    INTERFACE_LINK_LIBRARIES "sr_web_freetype;SDL2::SDL2")
endif()
set(SDL2_ttf_FOUND TRUE)
