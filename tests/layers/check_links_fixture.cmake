# The link check run on the small tree with targets of its own: a target that includes a header
# of a target it does not link is reported, one that reaches it through another target is not; a
# header with no source of its name belongs to the target whose include root holds it.
#
#   cmake -DCHECKER=<check_links.cmake> -DFIXTURE=<tree> -P check_links_fixture.cmake

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DTARGETS=${FIXTURE}/targets.txt -P ${CHECKER}
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(report "${output}${errors}")
message("${report}")
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed targets that include what they do not link")
endif()

set(expected
  "low: low/upward.cpp includes \"high/top.h\" of high, which low does not link"
  "stray: stray/orphan.cpp includes \"low/base.h\" of low, which stray does not link"
  "stray: stray/orphan.cpp includes \"low/base_detail.h\" of low, which stray does not link"
  "3 include(s) of a library that is not linked")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the report: ${line}")
  endif()
endforeach()

string(REGEX MATCHALL "[^\n]*does not link" faults "${report}")
list(LENGTH faults count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected 3 faults, the report has ${count}: ${faults}")
endif()
