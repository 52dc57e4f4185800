# Installs the built project into an empty prefix, then configures, builds and runs the
# consumer project against it with the project's compiler, warnings as errors, once through
# find_package and once through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "step failed (${rc}): ${ARGV}")
  endif()
endfunction()

run_step(${CMAKE_COMMAND} --install ${KELVO_BUILD_DIR} --prefix ${prefix})
foreach(installed include/kelvo/kelvo.h lib/libkelvo.so lib/pkgconfig/kelvo.pc
                  lib/cmake/Kelvo/KelvoConfig.cmake bin/kelvo)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# The package itself asks for C++17: the consumer project does not set a standard.
file(READ ${prefix}/lib/cmake/Kelvo/KelvoTargets.cmake targets)
string(FIND "${targets}" "INTERFACE_COMPILE_FEATURES \"cxx_std_17\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the exported target does not ask for cxx_std_17")
endif()

run_step(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CONSUMER_CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/kelvo_consumer)

# The same program through pkg-config, as a Makefile user would build it.
run_step(sh -c "export PKG_CONFIG_PATH=${prefix}/lib/pkgconfig && ${CONSUMER_CXX_COMPILER} -std=c++17 -Wall -Wextra -Werror ${CONSUMER_SOURCE_DIR}/main.cpp \$(pkg-config --cflags --libs kelvo) -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/consumer_pc && ${WORK_DIR}/consumer_pc")
