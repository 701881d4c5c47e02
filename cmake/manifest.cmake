# Writes DIR/MANIFEST: what an installation ships under share/orvandel, one
# "D path" line per directory and "F sha256 path" per file, after a line
# naming the version. An installed run compares it with the copy in the
# user's runtime directory to know when to refresh. Executables are
# stripped first when the install strips (cmake --install --strip, cpack).
function(orvandel_write_manifest dir version strip)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  list(SORT entries)
  set(text "orvandel ${version}\n")
  foreach(entry IN LISTS entries)
    set(path "${dir}/${entry}")
    if(entry STREQUAL "MANIFEST")
      continue()
    elseif(IS_DIRECTORY "${path}")
      string(APPEND text "D ${entry}\n")
      continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(CMAKE_INSTALL_DO_STRIP AND magic STREQUAL "7f454c46" AND strip)
      execute_process(COMMAND "${strip}" "${path}")
    endif()
    file(SHA256 "${path}" hash)
    string(APPEND text "F ${hash} ${entry}\n")
  endforeach()
  file(WRITE "${dir}/MANIFEST" "${text}")
  message(STATUS "Installing: ${dir}/MANIFEST")
endfunction()
