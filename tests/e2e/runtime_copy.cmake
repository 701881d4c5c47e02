# Shared by the end-to-end checkers: a fresh copy of the built runtime
# directory RUNTIME at `work`, with SETUP (when given) as its setup.ini, so
# every run starts from the files a user gets and leaves them untouched.
function(fresh_runtime_copy work)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(COPY "${RUNTIME}/" DESTINATION "${work}")
  if(DEFINED SETUP)
    file(COPY_FILE "${SETUP}" "${work}/setup.ini")
  endif()
endfunction()
