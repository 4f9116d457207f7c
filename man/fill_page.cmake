# Run as cmake -P: writes OUTPUT from the page TEMPLATE, filling @DIAGNOSTICS@ and
# @ACCURACY@ with the contents of DIAGNOSTICS_FILE and ACCURACY_FILE.
file(READ "${DIAGNOSTICS_FILE}" DIAGNOSTICS)
file(READ "${ACCURACY_FILE}" ACCURACY)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
