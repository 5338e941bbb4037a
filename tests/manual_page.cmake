# The manual page as it is installed (the version put in) stands alone and formats cleanly:
# groff with every warning on (-ww) must say nothing, and the page names no file of the source
# tree (docs/, a .md file), which no package installs beside it.
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww ${PAGE} (status ${status}):\n${warnings}")
endif()
file(READ ${PAGE} text)
string(REGEX MATCH "docs/|[A-Za-z_]+\\.md" source_file "${text}")
if(source_file)
  message(FATAL_ERROR "${PAGE} points to '${source_file}', which is not installed with it")
endif()
