# Fails when a C++ source of the project is not formatted as .clang-format says.
# cmake -DROOT=... -DCLANG_FORMAT=... -P check_format.cmake
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/assets/*.cpp ${ROOT}/assets/*.h ${ROOT}/host/*.cpp ${ROOT}/host/*.h
  ${ROOT}/saver/*.cpp ${ROOT}/saver/*.h ${ROOT}/settings/*.cpp ${ROOT}/settings/*.h
  ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h)
set(unformatted "")
foreach(source IN LISTS sources)
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${ROOT}/${source}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    list(APPEND unformatted ${source})
  endif()
endforeach()
list(LENGTH sources checked)
if(unformatted)
  string(REPLACE ";" "\n  " unformatted "${unformatted}")
  message(FATAL_ERROR "not clang-formatted (run clang-format -i):\n  ${unformatted}")
endif()
message(STATUS "${checked} files are clang-formatted")
