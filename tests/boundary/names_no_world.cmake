# Game code is handed the narrow side of its world (GameContext) and never names World, the
# loop's side: no cast, no parameter, no pointer. Comment lines are let be. Run with
# -DSRC=<the project's src folder>.
set(faults "")
foreach(folder run tappables menu shell ads common)
  file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "(^|[^A-Za-z0-9_])World([^A-Za-z0-9_]|$)")
    foreach(line ${lines})
      if(NOT line MATCHES "^[ \t]*//")
        string(APPEND faults "${f}: names World: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "no game file names World")
