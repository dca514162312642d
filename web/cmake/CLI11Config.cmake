# Header-only CLI11, copied from the machine's headers into the wasm prefix.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include)
endif()
set(CLI11_FOUND TRUE)
