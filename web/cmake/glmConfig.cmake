# Header-only glm, copied from the machine's headers into the wasm prefix.
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include)
endif()
set(glm_FOUND TRUE)
