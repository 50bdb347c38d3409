/*
 * Pins down how a Value stores, converts, compares, prints and hands over its content, for each
 * kind it can hold. The first tests cover the kind tags and the conversions between text, numbers
 * and booleans, including input that is out of range or not a number. The middle ones fix the
 * equality rules and the exact layout of printed text. The last ones deal with ownership: copies
 * are deep, a moved-from value holds nothing, and assignment works even when the source lies
 * inside the target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "runtime/GXValue.h"

namespace {

using gx::Value;
using gx::ValueMap;
using gx::ValueMapIntKey;
using gx::ValueVector;

TEST(Value, TagsKeepTheirNumbers)
{
    // The container tags are compared as plain integers, so inserting or reordering kinds in the
    // enum fails here even though code using the names would still compile.
    EXPECT_EQ(static_cast<int>(Value(ValueVector()).getType()), 7);
    EXPECT_EQ(static_cast<int>(Value(ValueMap()).getType()), 8);
    EXPECT_EQ(static_cast<int>(Value(ValueMapIntKey()).getType()), 9);
    EXPECT_EQ(Value().getType(), Value::Type::NONE);
    EXPECT_EQ(Value(static_cast<unsigned char>(1)).getType(), Value::Type::BYTE);
    EXPECT_EQ(Value(1).getType(), Value::Type::INTEGER);
    EXPECT_EQ(Value(1.0f).getType(), Value::Type::FLOAT);
    EXPECT_EQ(Value(1.0).getType(), Value::Type::DOUBLE);
    EXPECT_EQ(Value(true).getType(), Value::Type::BOOLEAN);
    // A string literal converts to bool more readily than to std::string, so this holds only while
    // a constructor takes const char* directly.
    EXPECT_EQ(Value("x").getType(), Value::Type::STRING);
}

TEST(Value, TextParsesAsTheSystemLibraryDoes)
{
    // Only the exact texts "0" and "false" are false; "False", "abc" and even the empty text are
    // true. Doubles lose the digits after the seventh decimal, so 1.23456789 reads as 1.2345678.
    const struct {
        const char* text;
        int asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"12abc", 12, 12.0, true},
        {" -7", -7, -7.0, true},
        {"abc", 0, 0.0, true},
        {"0x10", 0, 16.0, true},  // integers read base 10, doubles as strtod does
        {"1.23456789", 1, 1.2345678, true},
        {"0", 0, 0.0, false},
        {"false", 0, 0.0, false},
        {"False", 0, 0.0, true},
        {"", 0, 0.0, true},
        {"300", 300, 300.0, true},
    };
    for (const auto& c : cases) {
        const Value v(c.text);
        EXPECT_EQ(v.asInt(), c.asInt) << c.text;
        EXPECT_EQ(v.asBool(), c.asBool) << c.text;
        EXPECT_DOUBLE_EQ(v.asDouble(), c.asDouble) << c.text;
    }
    // The text is read as an integer and then cut to its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(Value("300").asByte(), 44);
    EXPECT_FLOAT_EQ(Value("0.123456789").asFloat(), 0.1234567f);
}

TEST(Value, NumbersConvertBetweenKinds)
{
    EXPECT_EQ(Value(2.9f).asInt(), 2);
    // Fractions are dropped towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(Value(-2.9).asInt(), -2);
    EXPECT_EQ(Value(300).asByte(), 44);
    EXPECT_EQ(Value(-1).asByte(), 255);
    // The fraction goes first and the wrap follows: 300.7 becomes 300, then 44.
    EXPECT_EQ(Value(300.7f).asByte(), 44);
    EXPECT_EQ(Value(static_cast<unsigned char>(200)).asInt(), 200);
    EXPECT_EQ(Value(true).asInt(), 1);
    EXPECT_EQ(Value(true).asByte(), 1);
    EXPECT_DOUBLE_EQ(Value(false).asDouble(), 0.0);
    // 16777217 is 2^24 + 1, one more than a float's 24 significant bits can hold, so it rounds to
    // the even neighbour.
    EXPECT_FLOAT_EQ(Value(16777217).asFloat(), 16777216.0f);
    EXPECT_FLOAT_EQ(Value(0.1).asFloat(), 0.1f);
    EXPECT_DOUBLE_EQ(Value(0.5f).asDouble(), 0.5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is true because it is not equal to zero. A test for a magnitude above some small limit
    // would call it false.
    EXPECT_TRUE(Value(nan).asBool());
    EXPECT_TRUE(Value(static_cast<double>(nan)).asBool());
    EXPECT_FALSE(Value(0.0f).asBool());
    EXPECT_FALSE(Value(static_cast<unsigned char>(0)).asBool());

    // Out of the int range reads saturate instead of being undefined.
    EXPECT_EQ(Value(1e20).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e20f).asInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(Value(static_cast<double>(nan)).asInt(), 0);

    // Containers and nothing read as zero, false and the empty text.
    for (const Value& v : {Value(), Value(ValueVector{Value(1)}), Value(ValueMap{{"a", Value(1)}})}) {
        EXPECT_EQ(v.asInt(), 0);
        EXPECT_EQ(v.asByte(), 0);
        EXPECT_EQ(v.asFloat(), 0.0f);
        EXPECT_EQ(v.asDouble(), 0.0);
        EXPECT_FALSE(v.asBool());
        EXPECT_EQ(v.asString(), "");
    }
}

TEST(Value, AsStringTexts)
{
    // Floats print with seven decimals, which shows that the nearest float to 3.14 lies slightly
    // above it. Doubles print with sixteen.
    EXPECT_EQ(Value(3.14f).asString(), "3.1400001");
    EXPECT_EQ(Value(1.5).asString(), "1.5000000000000000");
    EXPECT_EQ(Value(-2).asString(), "-2");
    EXPECT_EQ(Value(true).asString(), "true");
    EXPECT_EQ(Value(false).asString(), "false");
    // A byte prints as the character with that code, not as its digits.
    EXPECT_EQ(Value(static_cast<unsigned char>(65)).asString(), "A");
    // A null pointer is held as an empty text. The kind is still STRING and not NONE.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).asString(), "");
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).getType(), Value::Type::STRING);
}

TEST(Value, EqualityRules)
{
    // Different kinds are unequal even when they would convert to the same number.
    EXPECT_NE(Value(1), Value(1.0f));
    EXPECT_NE(Value(true), Value(1));
    EXPECT_EQ(Value(), Value());
    // 1e-7 moves 1.0f to the next float, about 1.19e-7 higher, which still counts as equal; 1e-6
    // is some eight steps away and does not. The doubles below put their limit between 1e-7 and
    // 2e-7.
    EXPECT_EQ(Value(1.0f), Value(1.0f + 1e-7f));
    EXPECT_NE(Value(1.0f), Value(1.0f + 1e-6f));
    EXPECT_EQ(Value(2.0), Value(2.0 + 1e-7));
    EXPECT_NE(Value(2.0), Value(2.0 + 2e-7));
    EXPECT_EQ(Value("ab"), Value(std::string("ab")));
    // The explicit length keeps the trailing zero byte, so this compares two characters with
    // three. Stopping at the zero would make them equal.
    EXPECT_NE(Value("ab"), Value(std::string("ab\0", 3)));

    const Value nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan == nan);  // the same object
    // The copy is another object, so the numbers themselves are compared, and NaN is close to
    // nothing, itself included.
    EXPECT_FALSE(nan == Value(nan));

    EXPECT_EQ(Value(ValueVector{}), Value(ValueVector{}));
    EXPECT_EQ(Value(ValueVector{Value(1), Value("a")}), Value(ValueVector{Value(1), Value("a")}));
    EXPECT_NE(Value(ValueVector{Value(1), Value("a")}), Value(ValueVector{Value("a"), Value(1)}));
    EXPECT_NE(Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(2)}));
}

TEST(Value, MapsAreEqualOnlyWithTheSameEntries)
{
    const Value small(ValueMap{{"a", Value(1)}});
    const Value big(ValueMap{{"a", Value(1)}, {"b", Value(2)}});
    // A map that merely contains another is not equal to it, either way round.
    EXPECT_FALSE(small == big);
    // Every entry of small is also found in big, so a check that walks only one side would pass in
    // one direction. The sizes have to count as well.
    EXPECT_FALSE(big == small);
    EXPECT_TRUE(small != big);
    EXPECT_EQ(big, Value(ValueMap{{"b", Value(2)}, {"a", Value(1)}}));
    EXPECT_NE(small, Value(ValueMap{{"a", Value(2)}}));
    // Same size but another key, which a comparison of sizes and values alone would miss.
    EXPECT_NE(small, Value(ValueMap{{"b", Value(1)}}));

    const Value ints(ValueMapIntKey{{1, Value("x")}});
    EXPECT_EQ(ints, Value(ValueMapIntKey{{1, Value("x")}}));
    EXPECT_NE(ints, Value(ValueMapIntKey{{1, Value("x")}, {2, Value("y")}}));
}

TEST(Value, Descriptions)
{
    EXPECT_EQ(Value().getDescription(), "\n\n");
    EXPECT_EQ(Value(5).getDescription(), "\n5\n");
    EXPECT_EQ(Value(ValueVector{}).getDescription(), "\n[\n]\n");
    // Each level adds a tab. A nested container starts on the line after its key, and vector
    // elements are labelled with their index, so the boolean ends up two tabs deep as "0: true".
    EXPECT_EQ(Value(ValueMap{{"k", Value(ValueVector{Value(true)})}}).getDescription(),
              "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n");
    EXPECT_EQ(Value(ValueVector{Value("a"), Value(ValueMapIntKey{{3, Value(1.5f)}})}).getDescription(),
              "\n[\n\t0: a\n\t1: \n\t{\n\t\t3: 1.5000000\n\t}\n]\n");
}

TEST(Value, CopiesAreDeepAndMovesLeaveNothing)
{
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value("two")})}});
    Value copy(original);
    // Changes an element two containers down. A copy sharing any level with the original would
    // change the 1 checked next.
    copy.asValueMap()["list"].asValueVector()[0] = 10;
    EXPECT_EQ(original.asValueMap()["list"].asValueVector()[0].asInt(), 1);

    Value moved(std::move(copy));
    EXPECT_EQ(copy.getType(), Value::Type::NONE);
    EXPECT_EQ(moved.asValueMap()["list"].asValueVector()[0].asInt(), 10);

    Value target("old");
    target = std::move(moved);
    EXPECT_EQ(moved.getType(), Value::Type::NONE);
    EXPECT_EQ(target.getType(), Value::Type::MAP);

    Value self(ValueVector{Value(1)});
    const Value& alias = self;
    // Releasing the held vector before reading the source would leave nothing to copy here.
    self = alias;
    EXPECT_EQ(self, Value(ValueVector{Value(1)}));
}

TEST(Value, AssignmentReusesOrReplacesTheHeldObject)
{
    Value v(ValueVector{Value(1)});
    // Assigning content of the same kind fills the existing container, so its address stays valid,
    // both for a temporary and for a named source.
    ValueVector* held = &v.asValueVector();
    v = ValueVector{Value(2), Value(3)};
    EXPECT_EQ(&v.asValueVector(), held);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    const ValueVector other{Value(4)};
    v = other;
    EXPECT_EQ(&v.asValueVector(), held);
    EXPECT_EQ(v.asValueVector()[0].asInt(), 4);

    // Switching kind releases the map (the sanitizer build checks for leaks).
    Value m(ValueMap{{"a", Value("text")}});
    m = 7;
    EXPECT_EQ(m.getType(), Value::Type::INTEGER);
    EXPECT_EQ(m.asInt(), 7);
    m = static_cast<const char*>(nullptr);
    EXPECT_EQ(m.getType(), Value::Type::STRING);
    EXPECT_EQ(m.asString(), "");
    m = std::string("s");
    m = 2.5;
    EXPECT_EQ(m.asDouble(), 2.5);
    m = ValueMapIntKey{{1, Value(1)}};
    EXPECT_EQ(m.getType(), Value::Type::INT_KEY_MAP);
}

TEST(Value, AssigningFromItsOwnContentsIsSafe)
{
    // The new content is read before the old is released.
    Value v(ValueVector{Value(ValueVector{Value("inner")}), Value(2)});
    // The source is an element of the vector being replaced, so it would be destroyed along with
    // the old content if that were released first.
    v = v.asValueVector()[0];
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector()[0].asString(), "inner");

    Value m(ValueMap{{"x", Value(ValueMap{{"y", Value(3)}})}});
    m = std::move(m.asValueMap()["x"]);
    EXPECT_EQ(m.asValueMap().at("y").asInt(), 3);

    Value s(ValueVector{Value(ValueVector{Value(5)})});
    // The same hazard with a bare vector as source: the kinds match, so the held container is
    // reused while the source still sits inside it.
    s = s.asValueVector()[0].asValueVector();
    EXPECT_EQ(s.asValueVector()[0].asInt(), 5);
}

TEST(Value, ResetAndClear)
{
    Value v(42);
    v.reset(Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 42);  // same kind: untouched
    // Changing the kind gives that kind's empty value: an empty map here, 0.0 and the empty text
    // below.
    v.reset(Value::Type::MAP);
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_TRUE(v.asValueMap().empty());
    v.asValueMap()["a"] = 1;
    v.reset(Value::Type::DOUBLE);
    EXPECT_EQ(v.asDouble(), 0.0);
    v.reset(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v.clear();
    EXPECT_EQ(v.getType(), Value::Type::NONE);
    EXPECT_EQ(v, Value::Null);
    EXPECT_TRUE(gx::ValueVectorNull.empty());
    EXPECT_TRUE(gx::ValueMapNull.empty());
    EXPECT_TRUE(gx::ValueMapIntKeyNull.empty());
}

}  // namespace
