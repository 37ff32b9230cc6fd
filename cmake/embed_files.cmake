# cmake -DOUTPUT=file.cpp -DHEADER=dir/header.h -DNAMESPACE=a::b -DFUNCTION=Name
#       -DFILES="path1;path2" -P embed_files.cmake
#
# Writes a C++ source that holds each file's bytes as a string literal and defines
#   std::optional<std::string_view> FUNCTION(std::string_view file_name)
# which finds a file by its name (without folder). The literal is read in place: no
# copy at start-up, no resource system. Every byte is written as \xHH, so an escape is
# always followed by a backslash or a quote and never runs into the next byte.
foreach(var OUTPUT HEADER NAMESPACE FUNCTION FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_files.cmake: ${var} is not set")
  endif()
endforeach()

set(body "")
set(lookup "")
set(index 0)
foreach(path IN LISTS FILES)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "[\"\\]")
    message(FATAL_ERROR "embed_files.cmake: '${name}' cannot be a C++ string as it is")
  endif()
  file(SIZE "${path}" size)
  file(READ "${path}" hex HEX)
  # 32 bytes to a line, then every byte as an escape.
  string(REGEX REPLACE "(................................................................)" "\\1\"\n    \"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  string(APPEND body "// ${name}, ${size} bytes.\nconstexpr std::string_view kFile${index}{\n    \"${hex}\",\n    ${size}};\n\n")
  string(APPEND lookup "  if (file_name == \"${name}\") return kFile${index};\n")
  math(EXPR index "${index} + 1")
endforeach()

set(text "// Made by cmake/embed_files.cmake at build time; do not edit.\n\n#include \"${HEADER}\"\n\n#include <optional>\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nnamespace {\n\n${body}}  // namespace\n\nstd::optional<std::string_view> ${FUNCTION}(std::string_view file_name) {\n${lookup}  return std::nullopt;\n}\n\n}  // namespace ${NAMESPACE}\n")

# Left alone when unchanged, so that nothing is compiled again for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
