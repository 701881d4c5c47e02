# End-to-end run of the file manager's navigation keys and its command
# prompt, in a copy of the runtime directory; the script carries its checks.
e2e_check(fileman_window orvandel --runtime ${ORVANDEL_RUNTIME_DIR}
          --script ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileman_window.txt)
