# Turns PNG files into a C++ source with one byte array per file and a table
# from the image's name (the file name without ".png") to its bytes.
#   cmake -DOUTPUT=<file.cpp> -DINPUTS=<a.png;b.png> -P embed_png.cmake
cmake_minimum_required(VERSION 3.25)

set(body "// Generated from resources/*.png at build time; do not edit.\n")
string(APPEND body "#include \"gui/resource_data.h\"\n\nnamespace qelgui::resources {\nnamespace {\n")
set(table "")
set(index 0)
list(SORT INPUTS)
foreach(png IN LISTS INPUTS)
  get_filename_component(name ${png} NAME_WE)
  file(READ ${png} hex HEX)
  file(SIZE ${png} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 24 bytes for the compiler's and reader's sake.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "const unsigned char kImage${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {\"${name}\", kImage${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst ResourceEntry kResourceTable[] = {\n${table}};\n")
string(APPEND body "const size_t kResourceCount = ${index};\n\n}  // namespace qelgui::resources\n")

# Only rewrite when the content changed, so that nothing rebuilds needlessly.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${body}")
