// The AML locator on hand-assembled byte streams: every object kind, the decoys in front of a
// declaration, name prefixes, PkgLength forms, and streams cut short around the name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acpi/acpi_support.h"
#include "acpi/aml_locator.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Seg(const char* name) {
  return Bytes(name, name + std::strlen(name));
}

TEST(AmlPackageLength, DecodesEachEncodingForm) {
  struct Case {
    Bytes bytes;
    uint64_t length;
    uint8_t following;
  };
  const Case cases[] = {
      {{0x3F}, 63, 0},
      {{0x4A, 0x02}, 0x2A, 1},
      {{0x81, 0x02, 0x00}, 0x21, 2},
      {{0xC2, 0x01, 0x00, 0x00}, 0x12, 3},
      {{0xCF, 0xFF, 0xFF, 0xFF}, 0x0FFFFFFF, 3},
  };
  for (const Case& c : cases) {
    uint8_t following = 0xEE;
    EXPECT_EQ(AmlDecodePackageLength(c.bytes.data(), c.bytes.size(), &following), c.length)
        << static_cast<int>(c.bytes[0]);
    EXPECT_EQ(following, c.following);
    EXPECT_EQ(AmlDecodePackageLength(c.bytes.data(), c.bytes.size(), nullptr), c.length);
  }
}

// A lead byte that announces more bytes than the stream still holds reads none of them.
TEST(AmlPackageLength, EncodingCutOffByTheEndGivesZero) {
  const Bytes cut = {0xC2, 0x01};  // three following bytes announced, one there
  uint8_t following = 0xEE;
  EXPECT_EQ(AmlDecodePackageLength(cut.data(), cut.size(), &following), 0u);
  EXPECT_EQ(following, 0);
  EXPECT_EQ(AmlDecodePackageLength(cut.data(), 0, &following), 0u);
}

TEST(AmlNameSeg, ShortNamesArePaddedWithUnderscores) {
  auto seg = [](const char* name) {
    uint32_t value = AmlMakeNameSeg(name);
    return std::string(reinterpret_cast<const char*>(&value), 4);
  };
  EXPECT_EQ(seg("EXBU"), "EXBU");
  EXPECT_EQ(seg("PCI"), "PCI_");
  EXPECT_EQ(seg("EC"), "EC__");
  EXPECT_EQ(seg("S"), "S___");
}

TEST(AmlNameSeg, FindsTheFirstOccurrenceAtAnyByteInsideTheRange) {
  const Bytes stream = Seg("xxEXBxEXBUyyEXBU");
  EXPECT_EQ(AmlFindNameSeg(stream.data(), "EXBU", stream.size()), stream.data() + 6);
  // The range ends one byte into the first occurrence: it does not fit.
  EXPECT_EQ(AmlFindNameSeg(stream.data(), "EXBU", 9), nullptr);
  EXPECT_EQ(AmlFindNameSeg(stream.data(), "EXBU", 0), nullptr);
  EXPECT_EQ(AmlFindNameSeg(stream.data() + 12, "EXBU", 4), stream.data() + 12);
}

struct KindCase {
  const char* what;
  uint32_t kind;
  Bytes stream;
  size_t object_start;
  size_t name_start;
  size_t data_start;
  uint64_t package_length;
};

// Each kind behind a filler byte, so that the object does not start the stream.
TEST(AmlFindObject, FindsEachKindWithItsFixedFieldsAndPkgLength) {
  const KindCase cases[] = {
      {"Scope", AML_KIND_SCOPE, Cat({{0xA3, 0x10, 0x05}, Seg("OBJ0")}), 1, 3, 7, 5},
      {"Name", AML_KIND_NAME, Cat({{0xA3, 0x08}, Seg("OBJ0"), {0x01}}), 1, 2, 6, 0},
      {"Processor", AML_KIND_PROCESSOR,
       Cat({{0xA3, 0x5B, 0x83, 0x0B}, Seg("OBJ0"), {0x01, 0x10, 0x04, 0, 0, 0x06}}), 1, 4, 14,
       0x0B},
      {"ThermalZone", AML_KIND_THERMAL_ZONE, Cat({{0xA3, 0x5B, 0x85, 0x05}, Seg("OBJ0")}), 1, 4, 8,
       5},
      {"Device with a two-byte PkgLength", AML_KIND_DEVICE,
       Cat({{0xA3, 0x5B, 0x82, 0x4A, 0x02}, Seg("OBJ0")}), 1, 5, 9, 0x2A},
      {"Method", AML_KIND_METHOD, Cat({{0xA3, 0x14, 0x06}, Seg("OBJ0"), {0x08}}), 1, 3, 8, 6},
      {"PowerResource", AML_KIND_POWER_RESOURCE,
       Cat({{0xA3, 0x5B, 0x84, 0x08}, Seg("OBJ0"), {0x00, 0x00, 0x00}}), 1, 4, 11, 8},
      {"OperationRegion", AML_KIND_OPERATION_REGION,
       Cat({{0xA3, 0x5B, 0x80}, Seg("OBJ0"), {0x00, 0x0C, 1, 2, 3, 4, 0x0B, 0, 0x10}}), 1, 3, 7, 0},
      {"Device under a parent prefix", AML_KIND_DEVICE,
       Cat({{0xA3, 0x5B, 0x82, 0x06, 0x5E}, Seg("OBJ0")}), 1, 4, 9, 6},
      {"Device with a four-byte PkgLength", AML_KIND_DEVICE,
       Cat({{0x5B, 0x82, 0xC2, 0x01, 0x00, 0x00}, Seg("OBJ0")}), 0, 6, 10, 0x12},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.what);
    AML_OBJECT_INFO info{};
    ASSERT_EQ(AmlFindObject(c.stream.data(), c.stream.size(), "OBJ0", c.kind, &info), EFI_SUCCESS);
    EXPECT_EQ(info.ObjectStart - c.stream.data(), static_cast<ptrdiff_t>(c.object_start));
    EXPECT_EQ(info.NameStart - c.stream.data(), static_cast<ptrdiff_t>(c.name_start));
    EXPECT_EQ(info.DataStart - c.stream.data(), static_cast<ptrdiff_t>(c.data_start));
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(info.PackageLength, c.package_length);
  }
}

// The region's NameSeg after decoys that the match is textual about: a string, the target of a
// Field declaration, a root-prefixed reference (CondRefOf) and an object of another kind.
TEST(AmlFindObject, SkipsDecoysAndStopsAtTheDeclaration) {
  const Bytes stream = Cat({
      {0x08},
      Seg("DSTR"),
      {0x0D},
      Seg("EXBU"),
      {0x00},  // Name (DSTR, "EXBU")
      {0x5B, 0x81, 0x0B},
      Seg("EXBU"),
      {0x00},
      Seg("DFLD"),
      {0x08},  // Field (EXBU, ...)
      {0x5B, 0x12, 0x5C},
      Seg("EXBU"),
      {0x00},  // CondRefOf (\EXBU)
      {0x08},
      Seg("EXBU"),
      {0x00},  // Name (EXBU, Zero)
      {0x5B, 0x80},
      Seg("EXBU"),
      {0x00, 0x0C, 0xAA, 0x55, 0xAA, 0x55, 0x0B, 0xAA, 0x55},
  });
  const size_t declaration = stream.size() - 15;
  AML_OBJECT_INFO info{};
  ASSERT_EQ(AmlFindObject(stream.data(), stream.size(), "EXBU", AML_KIND_OPERATION_REGION, &info),
            EFI_SUCCESS);
  EXPECT_EQ(info.ObjectStart - stream.data(), static_cast<ptrdiff_t>(declaration));
  EXPECT_EQ(info.NameStart - stream.data(), static_cast<ptrdiff_t>(declaration + 2));
  EXPECT_EQ(info.DataStart - stream.data(), static_cast<ptrdiff_t>(declaration + 6));
  EXPECT_EQ(info.PackageLength, 0u);
  // The Name object is the first Name "EXBU" in the stream, not the string.
  ASSERT_EQ(AmlFindObject(stream.data(), stream.size(), "EXBU", AML_KIND_NAME, &info), EFI_SUCCESS);
  EXPECT_EQ(info.ObjectStart - stream.data(), static_cast<ptrdiff_t>(declaration - 6));
}

TEST(AmlFindObject, RootPrefixedDeclarationStartsItsNameAtTheBackslash) {
  const Bytes stream =
      Cat({{0x5B, 0x80, 0x5C}, Seg("EXBU"), {0x00, 0x0C, 1, 2, 3, 4, 0x0B, 0, 0x10}});
  AML_OBJECT_INFO info{};
  ASSERT_EQ(AmlFindObject(stream.data(), stream.size(), "EXBU", AML_KIND_OPERATION_REGION, &info),
            EFI_SUCCESS);
  EXPECT_EQ(info.ObjectStart, stream.data());
  EXPECT_EQ(info.NameStart, stream.data() + 2);
  EXPECT_EQ(info.DataStart, stream.data() + 7);  // after "EXBU", not after the backslash
}

// Two parent prefixes, or the last segment of a multi-segment path, are not recognised.
TEST(AmlFindObject, LongerNamePathsAreNotMatched) {
  const Bytes two_parents = Cat({{0x5B, 0x80, 0x5E, 0x5E}, Seg("EXBU"), {0x00}});
  const Bytes multi_segment = Cat({{0x5B, 0x80, 0x5C, 0x2E}, Seg("_SB_"), Seg("EXBU"), {0x00}});
  AML_OBJECT_INFO info{};
  for (const Bytes* stream : {&two_parents, &multi_segment}) {
    EXPECT_EQ(
        AmlFindObject(stream->data(), stream->size(), "EXBU", AML_KIND_OPERATION_REGION, &info),
        EFI_NOT_FOUND);
  }
}

TEST(AmlFindObject, UnsupportedKindsAreNotFoundWhetherOrNotTheNameOccurs) {
  const Bytes stream = Cat({{0x5B, 0x80}, Seg("EXBU"), {0x00}});
  AML_OBJECT_INFO info{};
  for (uint32_t kind : {0u, 2u, 10u, 0xFFFFFFFFu}) {
    EXPECT_EQ(AmlFindObject(stream.data(), stream.size(), "EXBU", kind, &info), EFI_NOT_FOUND);
    EXPECT_EQ(AmlFindObject(stream.data(), stream.size(), "NONE", kind, &info), EFI_NOT_FOUND);
  }
}

// Names at the very start and the very end of a stream held in a buffer of exactly its size: the
// checks in front of the name and the PkgLength behind the opcode stay inside it (the sanitizer
// build reports any byte outside).
TEST(AmlFindObject, NamesAtTheEdgesOfTheStreamReadNothingOutsideIt) {
  struct Case {
    const char* what;
    Bytes stream;
    uint32_t kind;
    EFI_STATUS status;
  };
  const Case cases[] = {
      {"name first, region", Seg("EXBU"), AML_KIND_OPERATION_REGION, EFI_NOT_FOUND},
      {"name first, device", Seg("EXBU"), AML_KIND_DEVICE, EFI_NOT_FOUND},
      {"backslash first", Cat({{0x5C}, Seg("EXBU")}), AML_KIND_OPERATION_REGION, EFI_NOT_FOUND},
      {"one byte before", Cat({{0x80}, Seg("EXBU")}), AML_KIND_OPERATION_REGION, EFI_NOT_FOUND},
      {"method opcode first", Cat({{0x14, 0x05}, Seg("EXBU")}), AML_KIND_METHOD, EFI_SUCCESS},
      {"prefix kind short of its prefix", Cat({{0x82, 0x05}, Seg("EXBU")}), AML_KIND_DEVICE,
       EFI_NOT_FOUND},
      {"region declaration ending the stream", Cat({{0x5B, 0x80}, Seg("EXBU")}),
       AML_KIND_OPERATION_REGION, EFI_SUCCESS},
      {"name cut by the end", Cat({{0x5B, 0x80}, Seg("EXB")}), AML_KIND_OPERATION_REGION,
       EFI_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A heap copy of exactly the stream's size, so that a stray byte is outside the allocation.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.stream.size()]);
    std::memcpy(exact.get(), c.stream.data(), c.stream.size());
    AML_OBJECT_INFO info{};
    EXPECT_EQ(AmlFindObject(exact.get(), c.stream.size(), "EXBU", c.kind, &info), c.status);
  }
}

TEST(AcpiTableChecksum, MakesTheByteSumZero) {
  Bytes table(300);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + 3);
  table[9] = 0;
  table[9] = AcpiTableChecksum(table.data(), static_cast<uint32_t>(table.size()));
  uint8_t sum = 0;
  for (uint8_t b : table) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(AcpiTableChecksum(table.data(), 0), 0);
}

}  // namespace
