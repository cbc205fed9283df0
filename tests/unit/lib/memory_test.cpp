// Copy, fill and compare routines against byte-wise reference results.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/memory.h"

namespace {

constexpr size_t kArena = 96;

std::vector<UINT8> Pattern() {
  std::vector<UINT8> Bytes(kArena);
  for (size_t Index = 0; Index < kArena; Index++) {
    Bytes[Index] = (UINT8)(Index * 7 + 1);
  }
  return Bytes;
}

// The reference: the same move done through a separate buffer.
std::vector<UINT8> CopyThroughTemporary(std::vector<UINT8> Bytes, size_t To, size_t From,
                                        size_t Length) {
  std::vector<UINT8> Temporary(Bytes.begin() + From, Bytes.begin() + From + Length);
  std::copy(Temporary.begin(), Temporary.end(), Bytes.begin() + To);
  return Bytes;
}

struct CopyCase {
  size_t To;
  size_t From;
  size_t Length;
};

std::vector<CopyCase> CopyCases() {
  std::vector<CopyCase> Cases = {
      {23, 20, 20},  // destination = source + 3: backwards, bytes only
      {17, 20, 20},  // destination = source - 3: forwards, bytes only
      {10, 10, 20},  // same address
      {40, 20, 20},  // source range ends where the destination begins
      {41, 20, 20},  // disjoint, source below
      {0, 40, 40},   // disjoint, source above
      {5, 5, 0},     // nothing to copy
      {30, 20, 0},
  };
  // Overlapping and disjoint copies at distances around one word, all alignment pairs, lengths
  // around the word size and long ones.
  for (size_t Length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u}) {
    for (size_t FromAlign = 0; FromAlign < 8; FromAlign++) {
      for (int Distance : {-17, -9, -8, -7, -1, 1, 7, 8, 9, 16, 17}) {
        size_t From = 24 + FromAlign;
        size_t To = From + Distance;
        if (To + Length <= kArena && From + Length <= kArena) {
          Cases.push_back({To, From, Length});
        }
      }
    }
  }
  return Cases;
}

TEST(CopyMemory, MatchesCopyThroughTemporary) {
  // The arena is 8-byte aligned, so the offsets give every combination of alignments.
  alignas(8) UINT8 Arena[kArena];
  const std::vector<UINT8> Initial = Pattern();
  for (const CopyCase& Case : CopyCases()) {
    std::memcpy(Arena, Initial.data(), kArena);
    CopyMemory(Arena + Case.To, Arena + Case.From, Case.Length);
    ASSERT_EQ(std::vector<UINT8>(Arena, Arena + kArena),
              CopyThroughTemporary(Initial, Case.To, Case.From, Case.Length))
        << "to " << Case.To << " from " << Case.From << " length " << Case.Length;
  }
}

TEST(FillMemory, SetsExactlyTheRangeAtEveryAlignment) {
  for (size_t Offset = 0; Offset < 8; Offset++) {
    for (size_t Length : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 13u, 33u}) {
      alignas(8) UINT8 Arena[64];
      std::memset(Arena, 0x11, sizeof(Arena));
      FillMemory(Arena + Offset, Length, 0xC3);
      for (size_t Index = 0; Index < sizeof(Arena); Index++) {
        bool Inside = Index >= Offset && Index < Offset + Length;
        ASSERT_EQ(Arena[Index], Inside ? 0xC3 : 0x11)
            << "offset " << Offset << " length " << Length << " byte " << Index;
      }
    }
  }
}

TEST(SetMemory, TakesTheValueBeforeTheLength) {
  UINT8 Bytes[8] = {};
  SetMemory(Bytes + 1, 0x7E, 5);
  const UINT8 Expected[8] = {0, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0, 0};
  EXPECT_EQ(std::memcmp(Bytes, Expected, sizeof(Bytes)), 0);
}

struct CompareCase {
  std::vector<UINT8> First;
  std::vector<UINT8> Second;
  size_t Length;
  INTN Expected;
};

TEST(CompareMemory, DifferenceOfFirstUnequalSignedBytes) {
  const CompareCase Cases[] = {
      {{'A', 'B'}, {'A', 'C'}, 2, -1},
      {{'A', 'C'}, {'A', 'B'}, 2, 1},
      {{0x80}, {0x7F}, 1, -255},  // -128 - 127
      {{0x7F}, {0x80}, 1, 255},
      {{0xFF}, {0x01}, 1, -2},  // -1 - 1
      {{1, 2, 3}, {1, 2, 3}, 3, 0},
      {{1, 2, 3}, {1, 2, 9}, 2, 0},  // the difference lies beyond the length
      {{5}, {6}, 0, 0},
  };
  for (const CompareCase& Case : Cases) {
    EXPECT_EQ(CompareMemory(Case.First.data(), Case.Second.data(), Case.Length), Case.Expected);
  }
}

TEST(DivU64Remainder, QuotientAndOptionalRemainder) {
  UINT64 Remainder = 0;
  EXPECT_EQ(DivU64Remainder(0xFFFFFFFFFFFFFFFFull, 10, &Remainder), 1844674407370955161ull);
  EXPECT_EQ(Remainder, 5u);
  EXPECT_EQ(DivU64Remainder(0xABCDu, 16, nullptr), 0xABCu);
}

}  // namespace
