# Writes OUTPUT, the C++ source of the catalogues that the program carries
# itself (builtInCatalogues, platform/LanguageCatalogue.h): the bytes of each
# compiled catalogue of FILES (.../share/locale/NAME/LC_MESSAGES/kandrel.mo,
# separated by |), under its NAME.
# Usage: cmake "-DFILES=a.mo|b.mo" -DOUTPUT=CatalogueTable.cpp -P CatalogueTable.cmake
string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(entries "")
set(count 0)
foreach(mo ${files})
    get_filename_component(folder ${mo} DIRECTORY)
    get_filename_component(folder ${folder} DIRECTORY)
    get_filename_component(name ${folder} NAME)
    string(MAKE_C_IDENTIFIER "catalogue_${name}" array)
    file(READ ${mo} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
           bytes "${bytes}")
    string(APPEND arrays "const unsigned char ${array}[] = {\n${bytes}};\n")
    string(APPEND entries "    {\"${name}\", ${array}, sizeof ${array}},\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    set(entries "    {nullptr, nullptr, 0},\n") # no language but English
endif()
file(WRITE ${OUTPUT}.new "// Made by cmake/CatalogueTable.cmake from po/*.po.
#include \"LanguageCatalogue.h\"

namespace {
${arrays}} // namespace

const BuiltInCatalogue builtInCatalogues[] = {
${entries}};
const int builtInCatalogueCount = ${count};
")
# Only a changed table is compiled again.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
