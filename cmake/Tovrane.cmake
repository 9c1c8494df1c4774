# Tables that the system takes over as they stand live as TSV files beside the
# code that uses them; the build turns each into an initializer list that the
# code includes as "<dir of the tsv>/gen/<name>.inc" (the path is relative to
# the top of the tree, e.g. "cli/ThMesg/gen/gMessages.inc").
# ENUM <name column> <value column> also writes "<name>_enum.inc" with one
# enumerator per row ("NAME = VALUE,"), columns counted from 0.
function(tovrane_table target tsv)
  cmake_parse_arguments(T "NO_HEADER" "" "ENUM" ${ARGN})
  get_filename_component(name "${tsv}" NAME_WE)
  get_filename_component(tsvpath "${tsv}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(tsvdir "${tsvpath}" DIRECTORY)
  file(RELATIVE_PATH reldir "${PROJECT_SOURCE_DIR}" "${tsvdir}")
  set(out "${PROJECT_BINARY_DIR}/${reldir}/gen/${name}.inc")
  set(flags "")
  if(T_NO_HEADER)
    set(flags "--no-header")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tablegen ${flags} "${tsvpath}" "${out}"
    DEPENDS tablegen "${tsvpath}"
    COMMENT "Generating ${reldir}/gen/${name}.inc"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  if(T_ENUM)
    set(enum_out "${PROJECT_BINARY_DIR}/${reldir}/gen/${name}_enum.inc")
    add_custom_command(
      OUTPUT "${enum_out}"
      COMMAND tablegen ${flags} --enum ${T_ENUM} "${tsvpath}" "${enum_out}"
      DEPENDS tablegen "${tsvpath}"
      COMMENT "Generating ${reldir}/gen/${name}_enum.inc"
      VERBATIM)
    target_sources(${target} PRIVATE "${enum_out}")
  endif()
endfunction()

# A room's library from every .cpp under its folders.
function(tovrane_room_library name)
  set(sources "")
  foreach(d ${ARGN})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${s})
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
endfunction()

# tovrane_table_format(<var> <tsv> <output name> FORMAT <text> [MIN <n>]):
# each row of the table written as <text> with {N} standing for cell N, into
# "<dir of the tsv>/gen/<output name>" under the build tree; <var> receives
# the generated file's path.
function(tovrane_table_format var tsv outname)
  cmake_parse_arguments(T "" "FORMAT;MIN" "" ${ARGN})
  get_filename_component(tsvpath "${tsv}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(tsvdir "${tsvpath}" DIRECTORY)
  file(RELATIVE_PATH reldir "${PROJECT_SOURCE_DIR}" "${tsvdir}")
  set(out "${PROJECT_BINARY_DIR}/${reldir}/gen/${outname}")
  set(flags --format "${T_FORMAT}")
  if(DEFINED T_MIN)
    list(APPEND flags --min ${T_MIN})
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tablegen ${flags} "${tsvpath}" "${out}"
    DEPENDS tablegen "${tsvpath}"
    COMMENT "Generating ${reldir}/gen/${outname}"
    VERBATIM)
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
