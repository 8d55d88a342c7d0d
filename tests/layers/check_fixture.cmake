# The layer check run on a small tree of its own: an upward include, an include that leaves the
# tree and a file that no line covers are each reported once; includes that go down, includes
# found beside the file and the tests' folder are not.
#
#   cmake -DCHECKER=<check_layers.cmake> -DFIXTURE=<tree> -P check_fixture.cmake

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DLAYERS=${FIXTURE}/layers.txt -P ${CHECKER}
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(report "${output}${errors}")
message("${report}")
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes out of place")
endif()

set(expected
  "low/upward.cpp: includes \"high/top.h\" (high/top.h), which `low/**` may not include"
  "low/escape.cpp: includes \"../outside.h\" (../outside.h), which `low/**` may not include"
  "stray/orphan.cpp: no line of the layer table covers this file"
  "3 fault(s) against the layer table")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the report: ${line}")
  endif()
endforeach()

string(REGEX MATCHALL "[^\n]*(may not include|covers this file)" faults "${report}")
list(LENGTH faults count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected 3 faults, the report has ${count}: ${faults}")
endif()
