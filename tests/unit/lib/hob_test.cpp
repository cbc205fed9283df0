// HOB list walks: GetNextHob and LocateGuidExtensionHob on well-formed and malformed lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/hob.h"

namespace {

constexpr UINT16 kOtherType = 0x0003;  // a resource descriptor, say
const EFI_GUID kName = {
    0xE2D7F299, 0x5C10, 0x49E7, {0x90, 0xFA, 0x77, 0x48, 0xDB, 0xC8, 0x08, 0xDE}};
const EFI_GUID kOtherName = {
    0xE2D7F299, 0x5C10, 0x49E7, {0x90, 0xFA, 0x77, 0x48, 0xDB, 0xC8, 0x08, 0xDF}};

// Builds a HOB list in one buffer; offsets of the HOBs added are kept for the checks.
class HobList {
 public:
  size_t Add(UINT16 Type, UINT16 Length, const std::vector<UINT8>& Body = {}) {
    size_t Offset = Bytes_.size();
    Bytes_.resize(Offset + (Length < 8 ? 8 : Length), 0);
    std::memcpy(&Bytes_[Offset], &Type, 2);
    std::memcpy(&Bytes_[Offset + 2], &Length, 2);
    if (!Body.empty()) {
      std::memcpy(&Bytes_[Offset + 8], Body.data(), Body.size());
    }
    return Offset;
  }
  size_t AddGuid(const EFI_GUID& Name, const std::vector<UINT8>& Data) {
    std::vector<UINT8> Body(sizeof(EFI_GUID));
    std::memcpy(Body.data(), &Name, sizeof(Name));
    Body.insert(Body.end(), Data.begin(), Data.end());
    return Add(EFI_HOB_TYPE_GUID_EXTENSION, (UINT16)(8 + Body.size()), Body);
  }
  size_t AddEnd() { return Add(EFI_HOB_TYPE_END_OF_HOB_LIST, 8); }
  UINT8* At(size_t Offset) { return Bytes_.data() + Offset; }
  // The list's end for the walks: by default the end of everything added.
  const VOID* End() const { return Bytes_.data() + (End_ != 0 ? End_ : Bytes_.size()); }
  // Ends the list here; what is added afterwards lies past its end.
  void EndHere() { End_ = Bytes_.size(); }

 private:
  std::vector<UINT8> Bytes_;
  size_t End_ = 0;
};

struct Located {
  EFI_STATUS Status;
  VOID* Data;
  UINTN Size;
};

Located Locate(VOID** Position, const VOID* End, const EFI_GUID& Name = kName) {
  Located Result = {EFI_SUCCESS, nullptr, 0xDEAD};
  Result.Status = LocateGuidExtensionHob(Position, End, &Name, &Result.Data, &Result.Size);
  return Result;
}

TEST(LocateGuidExtensionHob, EndOnlyList) {
  HobList List;
  size_t End = List.AddEnd();
  VOID* Position = List.At(0);
  Located Result = Locate(&Position, List.End());
  EXPECT_EQ(Result.Status, EFI_NOT_FOUND);
  EXPECT_EQ(Result.Data, nullptr);
  EXPECT_EQ(Position, List.At(End));
}

TEST(LocateGuidExtensionHob, HobWithoutDataGivesSizeZero) {
  HobList List;
  size_t Hob = List.AddGuid(kName, {});
  List.AddEnd();
  VOID* Position = List.At(0);
  Located Result = Locate(&Position, List.End());
  EXPECT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Data, List.At(Hob + 24));
  EXPECT_EQ(Result.Size, 0u);
}

TEST(LocateGuidExtensionHob, FindsEachMatchInTurnPassingOverOthers) {
  HobList List;
  List.Add(kOtherType, 48);
  size_t First = List.AddGuid(kName, {1, 2, 3});
  List.AddGuid(kOtherName, {9, 9, 9, 9});
  List.Add(kOtherType, 16);
  size_t Second = List.AddGuid(kName, {4, 5, 6, 7, 8});
  List.Add(kOtherType, 8);
  size_t End = List.AddEnd();

  VOID* Position = List.At(0);
  Located Result = Locate(&Position, List.End());
  ASSERT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Data, List.At(First + 24));
  EXPECT_EQ(Result.Size, 3u);
  EXPECT_EQ(Position, List.At(First + 27));

  Result = Locate(&Position, List.End());
  ASSERT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Data, List.At(Second + 24));
  EXPECT_EQ(Result.Size, 5u);

  Result = Locate(&Position, List.End());
  EXPECT_EQ(Result.Status, EFI_NOT_FOUND);
  EXPECT_EQ(Position, List.At(End));

  Position = List.At(0);
  Result = Locate(&Position, List.End(), kOtherName);
  EXPECT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Size, 4u);
}

TEST(LocateGuidExtensionHob, ParameterChecks) {
  HobList List;
  List.AddGuid(kName, {1});
  List.AddEnd();
  VOID* Position = List.At(0);
  VOID* Data = nullptr;
  EXPECT_EQ(LocateGuidExtensionHob(&Position, List.End(), &kName, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(Position, List.At(0));
  EXPECT_EQ(LocateGuidExtensionHob(nullptr, List.End(), &kName, &Data, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(LocateGuidExtensionHob(&Position, List.End(), &kName, &Data, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Data, List.At(24));
  VOID* NoList = nullptr;
  EXPECT_EQ(LocateGuidExtensionHob(&NoList, List.End(), &kName, &Data, nullptr), EFI_NOT_FOUND);
}

// A length shorter than the header cannot be stepped over: the walk ends there, and keeps
// ending there on later calls, instead of looping or reading on.
TEST(LocateGuidExtensionHob, StopsAtHobTooShortToStepOver) {
  for (UINT16 Length : {0, 1, 7}) {
    HobList List;
    List.Add(kOtherType, 16);
    size_t Broken = List.Add(kOtherType, Length);
    List.AddGuid(kName, {1});
    List.AddEnd();
    VOID* Position = List.At(0);
    EXPECT_EQ(Locate(&Position, List.End()).Status, EFI_NOT_FOUND) << Length;
    EXPECT_EQ(Position, List.At(Broken));
    EXPECT_EQ(Locate(&Position, List.End()).Status, EFI_NOT_FOUND) << Length;
    EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, List.At(0), List.End()), List.At(0))
        << Length;
  }
}

// A GUID-extension HOB too short to hold a name is passed over without reading past it. The
// bytes after its header, followed by the next HOB's header, spell the wanted name, so a walk
// that read the name of the short HOB would report a match.
TEST(LocateGuidExtensionHob, PassesOverGuidHobShorterThanItsHeader) {
  EFI_GUID Spelled = kOtherName;
  const UINT8 NextHeader[8] = {0x04, 0x00, 0x18, 0x00, 0, 0, 0, 0};  // type 4, length 24
  std::memcpy(Spelled.Data4, NextHeader, 8);
  std::vector<UINT8> FirstHalf(8);
  std::memcpy(FirstHalf.data(), &Spelled, 8);

  HobList List;
  List.Add(EFI_HOB_TYPE_GUID_EXTENSION, 16, FirstHalf);
  size_t Next = List.AddGuid(kOtherName, {});
  List.AddEnd();
  ASSERT_EQ(std::memcmp(List.At(8), &Spelled, sizeof(Spelled)), 0);
  ASSERT_EQ(List.At(Next), List.At(16));

  VOID* Position = List.At(0);
  EXPECT_EQ(Locate(&Position, List.End(), Spelled).Status, EFI_NOT_FOUND);
  Position = List.At(0);
  Located Result = Locate(&Position, List.End(), kOtherName);
  EXPECT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Data, List.At(Next + 24));
}

TEST(LocateGuidExtensionHob, UnalignedHobsAreRead) {
  HobList List;
  List.Add(kOtherType, 13);
  size_t Hob = List.AddGuid(kName, {0xAA});
  List.AddEnd();
  VOID* Position = List.At(0);
  Located Result = Locate(&Position, List.End());
  EXPECT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Data, List.At(Hob + 24));
}

// The walk reads nothing at or past the list's end. Each list below is followed, past its end,
// by a GUID-extension HOB of the wanted name, which a walk that read on would find.
TEST(HobWalk, StaysInsideTheList) {
  struct Case {
    const char* What;
    UINT16 SecondType;
    UINT16 SecondLength;
    size_t End;  // the list's end, from its start; the walk ends at its second HOB or at End
    size_t StopsAt;
  };
  const Case Cases[] = {
      {"no end-of-list HOB", kOtherType, 24, 40, 40},
      {"a length running past the end", kOtherType, 40, 24, 16},
      {"an end-of-list HOB cut short", EFI_HOB_TYPE_END_OF_HOB_LIST, 8, 20, 16},
  };
  for (const Case& C : Cases) {
    HobList List;
    List.Add(kOtherType, 16);
    List.Add(C.SecondType, C.SecondLength);
    List.AddGuid(kName, {7});
    List.AddEnd();
    const VOID* End = List.At(C.End);
    VOID* Position = List.At(0);
    EXPECT_EQ(Locate(&Position, End).Status, EFI_NOT_FOUND) << C.What;
    EXPECT_EQ(Position, List.At(C.StopsAt)) << C.What;
    EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, List.At(0), End), List.At(0)) << C.What;
  }
}

// The list's end comes from its hand-off HOB: 8 bytes past the end-of-list address it gives.
TEST(GetHobListEnd, TakesTheHandOffHobsEndOfListAddress) {
  struct Case {
    const char* What;
    UINT16 Type;
    UINT16 Length;
    INT64 EndOfList;  // from the list's start
    BOOLEAN Valid;
  };
  const Case Cases[] = {
      {"a list of the hand-off HOB and the end", EFI_HOB_TYPE_HANDOFF, 56, 56, true},
      {"more HOBs", EFI_HOB_TYPE_HANDOFF, 56, 200, true},
      {"a longer hand-off HOB", EFI_HOB_TYPE_HANDOFF, 64, 64, true},
      {"the list ends inside the hand-off HOB", EFI_HOB_TYPE_HANDOFF, 56, 40, false},
      {"the end wraps the address space", EFI_HOB_TYPE_HANDOFF, 56, -4, false},
      {"the first HOB is not a hand-off HOB", kOtherType, 56, 56, false},
      {"the hand-off HOB is too short", EFI_HOB_TYPE_HANDOFF, 48, 56, false},
  };
  for (const Case& C : Cases) {
    HobList List;
    List.Add(C.Type, C.Length < 56 ? 56 : C.Length);
    std::memcpy(List.At(2), &C.Length, 2);
    UINT64 EndOfList = (UINT64)(UINTN)List.At(0) + (UINT64)C.EndOfList;
    if (C.EndOfList < 0) {
      EndOfList = ~(UINT64)0 - 3;
    }
    std::memcpy(List.At(48), &EndOfList, 8);
    const VOID* Expected = C.Valid ? (const VOID*)(UINTN)(EndOfList + 8) : nullptr;
    EXPECT_EQ(GetHobListEnd(List.At(0)), Expected) << C.What;
  }
  EXPECT_EQ(GetHobListEnd(nullptr), nullptr);
}

TEST(GetNextHob, FindsTypeOrReturnsItsStart) {
  HobList List;
  size_t First = List.Add(kOtherType, 24);
  size_t Guid = List.AddGuid(kOtherName, {});
  size_t End = List.AddEnd();

  EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, nullptr, List.End()), nullptr);
  EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, List.At(First), List.End()), List.At(Guid));
  EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_GUID_EXTENSION, List.At(Guid), List.End()), List.At(Guid));
  EXPECT_EQ(GetNextHob(kOtherType, List.At(Guid), List.End()),
            List.At(Guid));  // not found: its start
  EXPECT_EQ(GetNextHob(0x0007, List.At(First), List.End()), List.At(First));
  EXPECT_EQ(GetNextHob(EFI_HOB_TYPE_END_OF_HOB_LIST, List.At(First), List.End()), List.At(End));
}

}  // namespace
