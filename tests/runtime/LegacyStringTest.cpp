// __String, the reference-counted string of the legacy containers, and the
// legacy array read from a property-list file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GXFileUtils.h"
#include "runtime/GXArray.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXString.h"
#include "support/TestSupport.h"

using gx::__Array;
using gx::__String;

namespace {

// The strings and arrays handed out by the create functions are autoreleased, so the fixture
// empties the current pool after each test and objects do not pile up from one test to the next.
class LegacyString : public ::testing::Test {
protected:
    void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Flattens an array into plain strings so that whole lists can be compared at once. An element
    // of another type becomes a marker text and shows up as a mismatch instead of a null
    // dereference.
    static std::vector<std::string> texts(__Array* array)
    {
        std::vector<std::string> out;
        for (int64_t i = 0; i < array->count(); ++i) {
            auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i));
            out.push_back(text != nullptr ? text->getCString() : "(not a __String)");
        }
        return out;
    }
};

TEST_F(LegacyString, SplitsAtAnyOfTheSeparatorsAndDropsEmptyPieces)
{
    // The separator string is a set of characters, not one long separator. With ", " the text "a,
    // b" is cut at the comma and again at the space, and the empty piece between them is dropped,
    // leaving a and b. Separators at the start or end add no pieces either.
    const struct {
        const char* text;
        const char* separators;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b;", ",;", {"a", "b"}},
        {";a;bc;;d", ";", {"a", "bc", "d"}},
        {"no separator here", ",", {"no separator here"}},
        {"", ",", {}},
        {",;,", ",;", {}},
        {"a, b", ", ", {"a", "b"}},
    };
    for (const auto& c : cases) {
        __String text(c.text);
        EXPECT_EQ(texts(text.componentsSeparatedByString(c.separators)), c.pieces) << c.text;
    }
}

TEST_F(LegacyString, NumbersAndTruthFromText)
{
    // Parsing takes the leading number and ignores the rest, so "42abc" is 42. The 32-bit results
    // keep the low bits: 4294967297 is 2^32 + 1 and becomes 1, and -1 read as unsigned is
    // 4294967295. Doubles are cut, not rounded, after seven decimals, since rounding 0.123456789
    // would give 0.1234568. For truth, "0" and "false" are false in exactly that spelling, so
    // "False" and "no" count as true.
    const struct {
        const char* text;
        int intValue;
        unsigned uintValue;
        double doubleValue;
        bool boolValue;
    } cases[] = {
        {"42abc", 42, 42u, 42.0, true},
        {"", 0, 0u, 0.0, false},
        {"-1", -1, 4294967295u, -1.0, true},
        {"4294967297", 1, 1u, 4294967297.0, true},
        {"0", 0, 0u, 0.0, false},
        {"false", 0, 0u, 0.0, false},
        {"False", 0, 0u, 0.0, true},
        {"no", 0, 0u, 0.0, true},
        {"1", 1, 1u, 1.0, true},
        {"0.123456789", 0, 0u, 0.1234567, true},
    };
    for (const auto& c : cases) {
        __String text(c.text);
        EXPECT_EQ(text.intValue(), c.intValue) << c.text;
        EXPECT_EQ(text.uintValue(), c.uintValue) << c.text;
        EXPECT_DOUBLE_EQ(text.doubleValue(), c.doubleValue) << c.text;
        // The float is expected to be the narrowed double, so both conversions share the same cut
        // after seven decimals.
        EXPECT_EQ(text.floatValue(), static_cast<float>(c.doubleValue)) << c.text;
        EXPECT_EQ(text.boolValue(), c.boolValue) << c.text;
    }
}

TEST_F(LegacyString, FormattingCopiesAndComparison)
{
    __String* made = __String::createWithFormat("%d-%s", 7, "ab");
    EXPECT_STREQ(made->getCString(), "7-ab");
    EXPECT_EQ(made->length(), 4);
    // Appending formats only the new part, giving "[005]", and leaves the existing "7-ab" in
    // place.
    made->appendWithFormat("[%03d]", 5);
    made->append("!");
    EXPECT_STREQ(made->getCString(), "7-ab[005]!");
    // initWithFormat replaces the old text. Output that is too long is cut to 102399 characters,
    // one less than 100 * 1024, and the call still reports success.
    EXPECT_TRUE(made->initWithFormat("%s", std::string(200000, 'q').c_str()));
    EXPECT_EQ(made->length(), 102399);
    EXPECT_LT(made->compare("r"), 0);
    EXPECT_EQ(__String("same").compare("same"), 0);

    // The copy constructor stops at a zero byte; clone and assignment keep it.
    __String withZero(std::string("ab\0cd", 5));
    // withZero was built with an explicit length of 5, so the zero byte is part of the text. A
    // copy that goes through a C string sees only "ab".
    EXPECT_EQ(__String(withZero).length(), 2);
    EXPECT_EQ(withZero.clone()->length(), 5);
    __String assigned;
    assigned = withZero;
    EXPECT_EQ(assigned.length(), 5);

    // Null data gives a null result even with a nonzero length, so callers have to check.
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    const unsigned char data[] = {'h', 'i', 0, 'x'};
    // The C string ends at the zero byte, so the x after it is not seen. The next line passes a
    // length of 1 and gets a terminated "h", although the source array goes on with more letters.
    EXPECT_STREQ(__String::createWithData(data, 4)->getCString(), "hi");
    EXPECT_STREQ(__String::createWithData(data, 1)->getCString(), "h");

    __String a("text");
    __String b("text");
    __String c("text ");
    // An object of another class, to show that isEqual checks the type before comparing text. Null
    // is likewise unequal and not an error.
    gx::__Array* notAString = gx::__Array::create();
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(notAString));
    EXPECT_FALSE(a.isEqual(nullptr));
}

TEST_F(LegacyString, VisitorsSeeStringsAndArrays)
{
    // Overrides one visit overload per class. Each acceptVisitor must pick the overload for its
    // own type, so the string adds its text and the array only raises the count.
    struct Counter : gx::DataVisitor {
        void visit(const __Array*) override { ++arrays; }
        void visit(const __String* text) override { seen += text->getCString(); }
        int arrays = 0;
        std::string seen;
    } counter;
    __String("seen").acceptVisitor(counter);
    __Array::create()->acceptVisitor(counter);
    EXPECT_EQ(counter.seen, "seen");
    EXPECT_EQ(counter.arrays, 1);
}

TEST_F(LegacyString, ArraysAndStringsReadFromFiles)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("list.plist"),
                           "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>first</string>"
                           "<integer>2</integer><real>0.5</real><true/><string></string></array></plist>");
    testsupport::writeFile(dir.file("text.txt"), "whole text\n");

    __Array* list = __Array::createWithContentsOfFile(dir.file("list.plist"));
    // All the scalar values arrive as __String: the integer as "2", the real with its trailing
    // zeros and the true element as "true". Code that reads such a list has to parse the numbers
    // again.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"first", "2", "0.5000000000000000", "true", ""}));
    // The array is sized to its five elements, while the array for a missing file has room for
    // seven and holds none.
    EXPECT_EQ(list->capacity(), 5);
    // The two calls return separate arrays, so their texts are compared rather than the pointers.
    EXPECT_EQ(texts(__Array::createWithContentsOfFileThreadSafe(dir.file("list.plist"))), texts(list));
    // A missing file yields an empty array, not null, so a caller may count it without checking
    // first.
    __Array* none = __Array::createWithContentsOfFile(dir.file("missing.plist"));
    EXPECT_EQ(none->count(), 0);
    EXPECT_EQ(none->capacity(), 7);

    EXPECT_STREQ(__String::createWithContentsOfFile(dir.file("text.txt"))->getCString(), "whole text\n");
    // A missing text file also yields a __String that can be read, not a null pointer.
    EXPECT_STREQ(__String::createWithContentsOfFile(dir.file("missing.txt"))->getCString(), "");
    // The file utilities are a shared instance. Destroying it here keeps whatever state these
    // reads built up from reaching another test.
    gx::FileUtils::destroyInstance();
}

}  // namespace
