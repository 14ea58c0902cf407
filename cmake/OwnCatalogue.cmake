# Scans the sources with lupdate into a copy of the program's own catalogue,
# then lets ostra-catalogue drop what the original catalogue holds and either
# write the rest as the own catalogue or report what is left to translate.
# The original catalogue is only read.
#   cmake -DMODE=filter|check -DLUPDATE=exe -DTOOL=exe -DSOURCE_DIR=dir -DWORK_DIR=dir -P OwnCatalogue.cmake
set(original ${SOURCE_DIR}/resources/ostrel_ja_JP.ts)
set(own ${SOURCE_DIR}/resources/ostra_session_ja_JP.ts)
set(scanned ${WORK_DIR}/ostra_scanned_ja_JP.ts)
# Every folder with program code; the tests only look texts up.
set(folders app panel data display methods tools)

file(MAKE_DIRECTORY ${WORK_DIR})
configure_file(${own} ${scanned} COPYONLY)
execute_process(
  COMMAND ${LUPDATE} -silent -locations none -extensions cpp,h,ui ${folders} -ts ${scanned}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "lupdate failed (${status})")
endif()

if(MODE STREQUAL "filter")
  execute_process(COMMAND ${TOOL} filter ${original} ${scanned} ${own} RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${TOOL} check ${original} ${scanned} RESULT_VARIABLE status)
endif()
if(status)
  message(FATAL_ERROR "ostra-catalogue ${MODE} failed (${status})")
endif()
