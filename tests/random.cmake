# Random-input runs (random/random_inputs.py): generated scripts played into
# the built programs, each run in a sandbox of its own, in the sanitizer
# build only. The entries split the runs between both builds and take
# different seeds from one fixed first seed, so the suite plays the same runs
# each time and a failure is a change's, not the draw's; configure with
# -DORVANDEL_RANDOM_SEED=N for other runs, and run scripts/random_runs.sh
# (fresh seeds each time) for longer runs by hand.
if(ORVANDEL_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(ORVANDEL_RANDOM_RUNS 6 CACHE STRING "Random-input runs per suite entry")
  set(ORVANDEL_RANDOM_SEED 1000000 CACHE STRING "First seed of the suite's random-input runs")
  set(slot 0)
  foreach(binary orvandel orvandelf orvandel orvandelf)
    add_test(NAME random_inputs_${slot}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/random/random_inputs.py
              --binary $<TARGET_FILE:${binary}> --runtime ${ORVANDEL_RUNTIME_DIR}
              --work ${CMAKE_CURRENT_BINARY_DIR}/random-work/${slot} --slot ${slot}
              --runs ${ORVANDEL_RANDOM_RUNS} --seed ${ORVANDEL_RANDOM_SEED} --time-limit 300)
    set_tests_properties(random_inputs_${slot} PROPERTIES LABELS random TIMEOUT 1500)
    math(EXPR slot "${slot} + 1")
  endforeach()
endif()
