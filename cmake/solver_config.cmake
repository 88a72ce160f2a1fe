# A solver configuration is one header in build/ holding the program's compile-time
# constants. Every target compiled for a configuration gets that header through
# BUILD_CONFIG and, for the AVX2 configuration alone, the AVX2 instruction set.
set(SOLVER_CONFIGS lean29-avx2 lean29 lean15 mean29 mean15)
set(AVX2_CONFIGS lean29-avx2)

function(use_solver_config target config)
  # The solver's name, for the lines that end a run: "lean" or "mean".
  string(SUBSTRING ${config} 0 4 source)
  target_compile_definitions(${target} PRIVATE BUILD_CONFIG="${config}.h" SOLVER_SOURCE="${source}")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/build ${PROJECT_SOURCE_DIR})
  if(config IN_LIST AVX2_CONFIGS)
    target_compile_options(${target} PRIVATE -mavx2)
  endif()
endfunction()
