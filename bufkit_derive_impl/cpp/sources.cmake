# bk_read_list(<var> <file>): the entries of one of the lists beside the generator's sources (sources.txt,
# once-per-derive.txt) in <var>: one a line, `#` comments and blank lines skipped. The list re-runs the
# configuration when it changes.
function(bk_read_list var file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines)
  set(entries "")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
      list(APPEND entries ${line})
    endif()
  endforeach()
  set(${var} ${entries} PARENT_SCOPE)
endfunction()

# bk_generator_sources(<var> <root>): the generator's library sources that <root>/sources.txt lists, as
# absolute paths in <var>.
function(bk_generator_sources var root)
  bk_read_list(entries ${root}/sources.txt)
  set(found "")
  foreach(entry ${entries})
    if(NOT EXISTS ${root}/${entry})
      message(FATAL_ERROR "sources.txt lists `${entry}`, which is no file")
    endif()
    list(APPEND found ${root}/${entry})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
