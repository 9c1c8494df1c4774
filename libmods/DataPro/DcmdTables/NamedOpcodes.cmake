# Joins the opcode family tables into one and writes an enumerator for every
# named opcode with tablegen; opcodes that the numbering leaves unnamed are
# left out. Run with -DTABLEGEN=<tablegen> -DOUT=<file.inc> -DTABLES=<a.tsv,b.tsv,...>.
string(REPLACE "," ";" tables "${TABLES}")
set(joined "Value\tOpcode\tDir\tLength\tByte\n")
foreach(table IN LISTS tables)
  file(STRINGS "${table}" lines)
  list(REMOVE_AT lines 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\t\\(no name\\)\t")
      string(APPEND joined "${line}\n")
    endif()
  endforeach()
endforeach()
file(WRITE "${OUT}.tsv" "${joined}")
execute_process(COMMAND "${TABLEGEN}" --enum 1 0 "${OUT}.tsv" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tablegen failed on the named opcodes")
endif()
