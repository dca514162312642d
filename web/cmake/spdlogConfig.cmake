# spdlog and fmt header-only in the wasm prefix (the machine's copies are compiled libraries).
if(NOT TARGET spdlog::spdlog)
  add_library(spdlog::spdlog INTERFACE IMPORTED)
  set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SR_WEB_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;FMT_HEADER_ONLY")
endif()
set(spdlog_FOUND TRUE)
