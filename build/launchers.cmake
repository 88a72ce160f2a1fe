# The launcher programs: one per configuration header beside this file. On Windows they take
# wide arguments, carry their runtime with them, and veskv is a windowed program.
set(LAUNCHER_CONFIGS vesk veskh veskv)
set(WINDOWED_LAUNCHERS veskv)

foreach(name IN LISTS LAUNCHER_CONFIGS)
  add_executable(${name} ${LAUNCHER_DIR}/${LAUNCHER_ENTRY} ${LAUNCHER_DIR}/variant.cpp)
  target_compile_definitions(${name} PRIVATE LAUNCHER_CONFIG="${name}.h")
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${name} PRIVATE launcher-platform)
  if(WIN32)
    target_compile_options(${name} PRIVATE -municode)
    target_link_options(${name} PRIVATE -municode -static)
    if(name IN_LIST WINDOWED_LAUNCHERS)
      target_link_options(${name} PRIVATE -mwindows)
    endif()
  endif()
endforeach()
