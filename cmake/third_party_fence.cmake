# Game code reaches third-party libraries only through the platform's public headers. The game
# libraries compile with a folder of stand-in headers in front of the system's: one for every
# header of SDL, OpenGL/epoxy, Bullet, OpenAL, SQLite, nlohmann-json and spdlog, each an #error.
# An include of any of them from game code (written there or pulled in through a platform
# header) then fails to build, naming the header.
set(sr_fence_dir ${CMAKE_BINARY_DIR}/third-party-fence)

# Each entry: a header find_path locates the root by, then the globs (comma-separated) under
# that root.
set(sr_fenced
  "SDL2/SDL.h|SDL2/*.h"
  "epoxy/gl.h|epoxy/*.h,GL/*.h,GLES/*.h,GLES2/*.h,GLES3/*.h,KHR/*.h"
  "bullet/btBulletDynamicsCommon.h|bullet/*.h"
  "AL/al.h|AL/*.h"
  "sqlite3.h|sqlite3.h,sqlite3ext.h"
  "nlohmann/json.hpp|nlohmann/*.hpp,nlohmann/*.h"
  "spdlog/spdlog.h|spdlog/*.h")
set(sr_fence_count 0)
foreach(entry ${sr_fenced})
  string(REPLACE "|" ";" parts "${entry}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 probe)
  list(SUBLIST parts 1 -1 globs)
  string(MAKE_C_IDENTIFIER "sr_fence_root_${probe}" var)
  find_path(${var} ${probe})
  if(NOT ${var})
    message(FATAL_ERROR "third-party fence: ${probe} not found")
  endif()
  set(root ${${var}})
  foreach(g ${globs})
    # A folder's headers, its subfolders' too; a loose header by its name alone.
    if(g MATCHES "/")
      file(GLOB_RECURSE found RELATIVE ${root} ${root}/${g})
    else()
      file(GLOB found RELATIVE ${root} ${root}/${g})
    endif()
    foreach(rel ${found})
      set(stand_in ${sr_fence_dir}/${rel})
      set(text "#error \"third-party header <${rel}> in game code: only the platform's backends include it; use the platform's public header\"\n")
      if(EXISTS ${stand_in})
        file(READ ${stand_in} old)
      else()
        set(old "")
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${stand_in} "${text}")
      endif()
      math(EXPR sr_fence_count "${sr_fence_count} + 1")
    endforeach()
  endforeach()
endforeach()
message(STATUS "third-party fence: ${sr_fence_count} headers stood in for game code")

# Puts the fence in front of the target's include search.
function(sr_game_fence target)
  target_include_directories(${target} BEFORE PRIVATE ${sr_fence_dir})
endfunction()
