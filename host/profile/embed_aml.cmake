# cmake -DINPUT=<file.aml> -DOUTPUT=<file.cpp> -P embed_aml.cmake
# Writes the compiled built-in DSDT as a byte array for BuiltInDsdtAml().
file(READ ${INPUT} aml_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," aml_bytes "${aml_hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated at build time by iasl from profiles/acpi/notebook-dsdt.asl.
#include \"profile/acpi_source.h\"

namespace profile {
namespace {
const uint8_t kBuiltInDsdt[] = {${aml_bytes}};
}  // namespace

Bytes BuiltInDsdtAml() { return Bytes(kBuiltInDsdt, kBuiltInDsdt + sizeof kBuiltInDsdt); }

}  // namespace profile
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
