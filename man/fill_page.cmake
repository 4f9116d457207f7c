# Run as cmake -P: writes OUTPUT from the page TEMPLATE, filling @DIAGNOSTICS@ with the
# contents of DIAGNOSTICS_FILE and @ACCURACY@ with the summary table of ACCURACY_FILE,
# the accuracy study: the table right under its "## Summary" heading.
file(READ "${DIAGNOSTICS_FILE}" DIAGNOSTICS)
file(READ "${ACCURACY_FILE}" study)
string(REGEX MATCH "\n## Summary\n\n(\\|[^\n;\\\\]*\n)+" table "${study}")
if(NOT table)
  message(FATAL_ERROR "${ACCURACY_FILE} has no table right under '## Summary'")
endif()
string(REGEX REPLACE "^\n## Summary\n\n" "" table "${table}")

# Written as tbl, not left to pandoc: its man tables take the full width in columns of
# fixed shares, and a first column of long labels then wraps or overflows. Here the
# labels wrap within what the figures leave of an 80-column terminal.
string(REGEX MATCHALL "[^\n]+" rows "${table}")
list(REMOVE_AT rows 1)  # the line of dashes
set(ACCURACY "```{=man}\n.PP\n.TS\ntab(|) nokeep;\n")
set(first TRUE)
foreach(row IN LISTS rows)
  # Cells between the outer bars, trimmed (a "^" in REGEX REPLACE would match again).
  string(STRIP "${row}" row)
  string(LENGTH "${row}" length)
  math(EXPR length "${length} - 2")
  string(SUBSTRING "${row}" 1 ${length} row)
  string(REGEX REPLACE " *\\| *" "|" row "${row}")
  string(STRIP "${row}" row)
  string(REPLACE "°" "\\[de]" row "${row}")
  if(row MATCHES "[^\t -~]")
    message(FATAL_ERROR "say in ${CMAKE_CURRENT_LIST_FILE} how roff writes the letters of '${row}'")
  endif()
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" row "${row}")
  if(first)
    string(REGEX REPLACE "[^|]+" "" bars "${row}")
    string(REPLACE "|" " rb" header_format "${bars}")
    string(REPLACE "|" " r" body_format "${bars}")
    string(APPEND ACCURACY "lb${header_format}\nlw(41n)${body_format}.\n${row}\n_\n")
    set(first FALSE)
  else()
    string(FIND "${row}" "|" bar)
    string(SUBSTRING "${row}" 0 ${bar} label)
    string(SUBSTRING "${row}" ${bar} -1 figures)
    set(row "T{\n.ad l\n${label}\nT}${figures}")
    string(APPEND ACCURACY "${row}\n")
  endif()
endforeach()
string(APPEND ACCURACY ".TE\n```\n")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
