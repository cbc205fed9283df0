// The report's JSON writer against RapidJSON's pretty writer, the reference for its layout and
// escaping: random documents of every kind of value, strings of every byte, nested and empty
// containers, at the margin of an array element too.
#include <gtest/gtest.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "report/json_out.h"

namespace {

// Writes one random document to both writers, the same tokens in the same order.
class TwoWriters {
 public:
  // Only our writer is given the margin; the reference is written without one and WithMargin adds
  // it later. The seed alone decides the document, so a failing one can be repeated.
  TwoWriters(std::string& ours, unsigned margin, uint64_t seed)
      : out_(ours, margin), reference_(buffer_), random_(seed) {
    reference_.SetIndent(' ', 2);
  }
  std::string Reference() const { return std::string(buffer_.GetString(), buffer_.GetSize()); }

  void Value(int depth) {
    // Cases 7 and 8 are the containers. From depth 5 on the remainder stays below 7, so only plain
    // values are drawn and the recursion ends.
    switch (random_() % (depth < 5 ? 9 : 7)) {
      case 0:
        return String();
      case 1: {
        const bool value = random_() % 2;
        out_.Value(value);
        reference_.Bool(value);
        return;
      }
      case 2:
        out_.Null();
        reference_.Null();
        return;
      case 3: {
        const long value = Signed();
        out_.Value(value);
        reference_.Int64(value);
        return;
      }
      case 4: {
        // Shifting by 0 to 63 bits gives numbers of every length, where unshifted ones would
        // nearly all be huge.
        const unsigned long long value = random_() >> (random_() % 64);
        out_.Value(value);
        reference_.Uint64(value);
        return;
      }
      case 5: {
        // A uint8_t is a character type in C++, yet it must come out as a number: 65 as 65, not as
        // "A".
        const auto value = static_cast<uint8_t>(random_());
        out_.Value(value);
        reference_.Uint(value);
        return;
      }
      case 6: {
        // The upper half of a 64-bit long keeps the extremes: LONG_MIN becomes INT_MIN and
        // LONG_MAX becomes INT_MAX.
        const int value = static_cast<int>(Signed() >> 32);
        out_.Value(value);
        reference_.Int(value);
        return;
      }
      case 7:
        return Object(depth + 1);
      default:
        return Array(depth + 1);
    }
  }
  void Object(int depth) {
    out_.BeginObject();
    reference_.StartObject();
    // The count is drawn once, from 0 to 4, so empty objects occur as well.
    for (int n = static_cast<int>(random_() % 5); n > 0; --n) {
      // Keys go to both writers as C strings and so end at their first zero byte; they may be
      // empty or repeated.
      const std::string key = Text();
      out_.Key(key.c_str());
      reference_.Key(key.c_str());
      Value(depth);
    }
    out_.EndObject();
    reference_.EndObject();
  }
  void Array(int depth) {
    out_.BeginArray();
    reference_.StartArray();
    for (int n = static_cast<int>(random_() % 5); n > 0; --n) Value(depth);
    out_.EndArray();
    reference_.EndArray();
  }

 private:
  long Signed() {
    const long fixed[] = {0, -1, 1, LONG_MIN, LONG_MAX, INT_MIN, INT_MAX};
    // Half of the draws take a boundary value, which plain random numbers would hardly ever hit.
    return random_() % 2 ? fixed[random_() % 7] : static_cast<long>(random_());
  }
  // Any bytes, embedded zeros included, and runs of plain ones around them.
  std::string Text() {
    std::string text;
    for (int n = static_cast<int>(random_() % 24); n > 0; --n) {
      text += random_() % 3 ? static_cast<char>('a' + random_() % 26)
                            : static_cast<char>(random_() % 256);
    }
    return text;
  }
  void String() {
    const std::string text = Text();
    out_.Value(text);
    // The length is passed so that zero bytes inside the text are written too, unlike in keys.
    reference_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }

  sim::JsonOut out_;
  // The reference writer keeps a pointer to this buffer, so the buffer is declared first and
  // outlives it.
  rapidjson::StringBuffer buffer_;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> reference_;
  std::mt19937_64 random_;
};

// JSON escapes line breaks inside strings, so every one found here is layout. The first line gets
// no margin: with margin 2, "[\n  1\n]" becomes "[\n    1\n  ]".
std::string WithMargin(const std::string& text, unsigned margin) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append(margin, ' ');
  }
  return out;
}

TEST(JsonOut, WritesWhatRapidJsonsPrettyWriterWrites) {
  for (const unsigned margin : {0u, 2u}) {
    for (uint64_t seed = 0; seed < 300; ++seed) {
      std::string ours;
      std::string reference;
      {
        TwoWriters writers(ours, margin, seed);
        writers.Object(0);
        // The reference is copied out while its buffer still exists; our text is compared after
        // the writer is gone.
        reference = writers.Reference();
      }
      ASSERT_EQ(ours, WithMargin(reference, margin)) << "seed " << seed << " margin " << margin;
    }
  }
}

TEST(JsonOut, EveryByteInAStringIsWrittenOrEscapedAsJsonRequires) {
  std::string all;
  // The counter is an int because an 8-bit one could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string ours;
  {
    sim::JsonOut out(ours);
    out.Value(all);
  }
  rapidjson::StringBuffer buffer;
  // A lone string has no layout, so the plain writer serves as the reference.
  rapidjson::Writer<rapidjson::StringBuffer> reference(buffer);
  reference.String(all.data(), static_cast<rapidjson::SizeType>(all.size()));
  EXPECT_EQ(ours, std::string(buffer.GetString(), buffer.GetSize()));
  EXPECT_NE(ours.find(R"(\u0000\u0001)"), std::string::npos);
  EXPECT_NE(ours.find(R"(\b\t\n\u000B\f\r)"), std::string::npos);
  EXPECT_NE(ours.find(R"( !\"#)"), std::string::npos);
}

TEST(JsonOut, AppendsToWhatTheTextHeld) {
  std::string text = "[\n  ";
  {
    sim::JsonOut out(text, 2);
    out.BeginObject();
    // Members stand at margin 2 plus indent 2, four spaces, and the closing brace at the margin.
    // The opening brace gets no margin, as the text already held those two spaces.
    out.Add("a", 1u).Add("b", "x");
    out.EndObject();
  }
  EXPECT_EQ(text, "[\n  {\n    \"a\": 1,\n    \"b\": \"x\"\n  }");
}

}  // namespace
