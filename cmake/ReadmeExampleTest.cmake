# The README's example, run as its reader would: a disc made with the installed kelvo mkdisc, a
# samples folder, then the program. Its source must be the code the README shows.
#   cmake -DKELVO=... -DEXAMPLE=... -DSOURCE=... -DREADME=... -DWORK_DIR=... -P ReadmeExampleTest.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/samples)

file(READ ${README} readme)
file(READ ${SOURCE} source)
string(FIND "${readme}" "```cpp\n${source}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${SOURCE} as it stands")
endif()

function(run_step)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY ${WORK_DIR})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "step failed (${rc}): ${ARGV}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(WRITE "${WORK_DIR}/disc/A/KIT/HAT.P" "a program")
file(WRITE "${WORK_DIR}/disc/A/KIT/KICK.S" "a kick drum")
run_step(${KELVO} mkdisc -q disc disc.img)
run_step(${EXAMPLE} samples disc.img)
set(expected "A/\nA/KIT/\nA/KIT/HAT.P\nA/KIT/KICK.S\ncopied A/KIT/KICK.S to S:\\rescued\\KICK.S\n")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the example printed\n${out}instead of\n${expected}")
endif()
file(READ "${WORK_DIR}/samples/rescued/KICK.S" copied)
if(NOT copied STREQUAL "a kick drum")
  message(FATAL_ERROR "the copied sample holds \"${copied}\"")
endif()

# Cut before partition B's header, the disc is not read whole: the example says where and why.
file(WRITE "${WORK_DIR}/disc/B/LOOPS/LOOP.S" "a loop")
run_step(${KELVO} mkdisc -q disc cut.img)
run_step(${KELVO} info cut.img)
string(REGEX MATCH "partition B: [0-9]+ blocks from sector ([0-9]+)" found "${out}")
if(NOT found)
  message(FATAL_ERROR "kelvo info shows no partition B:\n${out}")
endif()
math(EXPR cut "${CMAKE_MATCH_1} * 2048")
run_step(truncate -s ${cut} cut.img)
execute_process(COMMAND ${EXAMPLE} samples cut.img RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err WORKING_DIRECTORY ${WORK_DIR})
if(rc EQUAL 0 OR NOT err MATCHES "/DRUX_X/B/: cannot read the partition header\n")
  message(FATAL_ERROR "on a cut image the example ended with ${rc}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
