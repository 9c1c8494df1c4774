# The access libraries' status table (QjLibStatus.tsv) becomes enumerators when
# the project is configured rather than when it is built: QjLibRecords.h, which
# nearly every room includes, includes them, and no room then has to wait on a
# generated header.
set(qj_status_tsv ${CMAKE_CURRENT_LIST_DIR}/QjLibStatus.tsv)
set(qj_status_dir ${PROJECT_BINARY_DIR}/libmods/DataPro/gen)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qj_status_tsv})
# Only the first two columns are used; semicolons in the meanings would
# split CMake's lists.
file(READ ${qj_status_tsv} qj_status_text)
string(REPLACE ";" "," qj_status_text "${qj_status_text}")
string(REGEX REPLACE "\n$" "" qj_status_text "${qj_status_text}")
string(REPLACE "\n" ";" qj_status_lines "${qj_status_text}")
list(REMOVE_AT qj_status_lines 0)
set(qj_status_enum "")
set(qj_status_rows "")
foreach(line ${qj_status_lines})
  if(NOT line MATCHES "^(0x[0-9A-Fa-f]+)\t`([A-Z0-9_]+)`\t")
    message(FATAL_ERROR "QjLibStatus.tsv: malformed row '${line}'")
  endif()
  string(APPEND qj_status_enum "${CMAKE_MATCH_2} = ${CMAKE_MATCH_1},\n")
  string(APPEND qj_status_rows "{ ${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\" },\n")
endforeach()
# Written only when changed, so a reconfigure rebuilds nothing.
file(WRITE ${qj_status_dir}/QjLibStatus_enum.inc.tmp "${qj_status_enum}")
configure_file(${qj_status_dir}/QjLibStatus_enum.inc.tmp ${qj_status_dir}/QjLibStatus_enum.inc COPYONLY)
file(WRITE ${qj_status_dir}/QjLibStatus_rows.inc.tmp "${qj_status_rows}")
configure_file(${qj_status_dir}/QjLibStatus_rows.inc.tmp ${qj_status_dir}/QjLibStatus_rows.inc COPYONLY)
