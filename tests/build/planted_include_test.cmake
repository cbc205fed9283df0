# cmake -DFIXTURE=<folder> -DWORK=<folder> -DCMAKE_DIR=<folder> -DGENERATOR=<name> -P ...
# Builds a copy of the two-library fixture as it is, then with an include planted in the lower
# library that climbs into the upper one ("../high/high.h", a header that exists, so that only
# the check can refuse it): the clean copy builds; the planted copy fails in the library and in
# the module, each with the check's message naming the line.
function(run_build dir target result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK}/src)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
                        -DPD_CMAKE_DIR=${CMAKE_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${out}${err}")
endif()
run_build(${WORK}/build all result out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the clean fixture does not build:\n${out}")
endif()

file(APPEND ${WORK}/src/low/low.cpp "#include \"../high/high.h\"\n")
foreach(target pd_low fixture_module)
  run_build(${WORK}/build ${target} result out)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} built with an include that leaves its library:\n${out}")
  endif()
  if(NOT out MATCHES "An include leaves its library"
     OR NOT out MATCHES "low\\.cpp: #include \"\\.\\./high/high\\.h\" \\(leaves [^)]*/low\\)")
    message(FATAL_ERROR "${target} failed, but not by the include check:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
