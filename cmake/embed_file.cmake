# Writes a C++ source holding the bytes of a file as a constant array:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=symbol -DNAMESPACE=ns -P embed_file.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${NAME}'s file at build time.\n#include <cstdint>\n#include <span>\n"
  "namespace ${NAMESPACE} {\nnamespace {\nconstexpr uint8_t kBytes[] = {\n${bytes}};\n}\n"
  "extern const std::span<const uint8_t> ${NAME}(kBytes);\n}\n")
