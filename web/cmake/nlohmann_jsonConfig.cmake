# Header-only nlohmann_json, copied from the machine's headers into the wasm prefix.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include)
endif()
set(nlohmann_json_FOUND TRUE)
