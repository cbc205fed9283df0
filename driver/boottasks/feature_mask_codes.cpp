// Feature-mask codes: the first row whose condition holds gives the code.
#include "boottasks/feature_mask_codes.h"

namespace {

constexpr UINT64 Bit(UINT32 Number) {
  return 1ull << Number;
}

struct FEATURE_CODE_ROW {
  UINT64 Required;  // every one of these bits set
  UINT64 AnyOf;     // and at least one of these (0: no such condition)
  UINT64 Absent;    // and none of these
  INT32 Code;
};

constexpr FEATURE_CODE_ROW kEcEaRows[] = {
    {0, Bit(1) | Bit(2) | Bit(3), 0, 0},
    {Bit(4), 0, 0, 1},
    {Bit(5), 0, 0, 2},
    {Bit(6), 0, 0, 3},
    {Bit(7), 0, 0, 4},
    {Bit(17) | Bit(18), 0, 0, 5},
};

constexpr UINT64 kBits6Or7 = Bit(6) | Bit(7);

constexpr FEATURE_CODE_ROW kEcEbRows[] = {
    {Bit(5) | Bit(8), 0, 0, 0},        {Bit(5) | Bit(9), 0, 0, 1},
    {Bit(5) | Bit(10), 0, 0, 2},       {Bit(5) | Bit(11), 0, 0, 3},
    {Bit(5), 0, 0, FEATURE_CODE_NONE}, {Bit(13), kBits6Or7, Bit(5), 0},
    {Bit(14), kBits6Or7, Bit(5), 1},   {Bit(10), kBits6Or7, Bit(5), 2},
    {Bit(11), kBits6Or7, Bit(5), 3},
};

template <UINTN N>
INT32 FirstMatch(const FEATURE_CODE_ROW (&Rows)[N], UINT64 Mask) {
  for (const FEATURE_CODE_ROW& Row : Rows) {
    if ((Mask & Row.Required) == Row.Required && (Row.AnyOf == 0 || (Mask & Row.AnyOf) != 0) &&
        (Mask & Row.Absent) == 0) {
      return Row.Code;
    }
  }
  return FEATURE_CODE_NONE;
}

}  // namespace

INT32 FeatureCodeForEcEA(UINT64 Mask) {
  return FirstMatch(kEcEaRows, Mask);
}

INT32 FeatureCodeForEcEB(UINT64 Mask) {
  return FirstMatch(kEcEbRows, Mask);
}
