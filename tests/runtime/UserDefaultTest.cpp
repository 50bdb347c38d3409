// The user-defaults store, its file read back with Python's XML parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXUserDefault.h"
#include "support/DirectorFixture.h"
#include "support/ScopedWritablePath.h"
#include "support/TestSupport.h"

namespace {

using gx::UserDefault;

// Ties each test to a store whose file lies under _writable. As a member, _writable exists before
// SetUp asks for the store and is destroyed after TearDown has destroyed that store.
class UserDefaultTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        gx::Director::getInstance()->getConsole()->setForwarding(true);
        // Drops lines logged before the test, so that logged() later returns only what the test
        // itself caused.
        gx::Director::getInstance()->getConsole()->takePendingLines();
        _store = UserDefault::getInstance();
        ASSERT_NE(_store, nullptr);
        _file = _writable.file("UserDefault.xml");
        // The tests read and overwrite _file directly. If the store used another path those checks
        // would prove nothing, so a mismatch ends the test here.
        ASSERT_EQ(UserDefault::getXMLFilePath(), _file);
    }
    void TearDown() override
    {
        // Ends this test's instance, so the next getInstance() builds a new store that reads its
        // own file.
        UserDefault::destroyInstance();
        DirectorFixture::TearDown();
    }

    // The file as Python's XML parser sees it: "root|name=text|name=text...".
    std::string parsed()
    {
        const std::string out = _writable.file("parsed.txt");
        // ElementTree gives None as the text of an empty element, hence the "or ''". Children come
        // in document order, which lets the expected strings check the order of keys too. An
        // independent parser also catches a writing error that the store's own reader would
        // accept.
        const std::string script =
            "import sys, xml.etree.ElementTree as E\n"
            "r = E.parse(sys.argv[1]).getroot()\n"
            "open(sys.argv[2], 'w').write('|'.join([r.tag] + ['%s=%s' % (c.tag, c.text or '') for c in r]))\n";
        testsupport::writeFile(_writable.file("parse.py"), script);
        // Malformed XML makes Python exit with a non-zero status. The word returned then matches
        // no expected string, so the comparison fails visibly.
        if (testsupport::runCommand("python3 " + _writable.file("parse.py") + " " + _file + " " + out) != 0) {
            return "unreadable";
        }
        return testsupport::readFile(out);
    }

    // Taking the lines also removes them, so each call reports only what was logged since the
    // previous one.
    std::vector<std::string> logged() { return gx::Director::getInstance()->getConsole()->takePendingLines(); }

    testsupport::ScopedWritablePath _writable;
    UserDefault* _store = nullptr;
    std::string _file;
};

TEST_F(UserDefaultTest, FreshFileHoldsTheDeclarationAndAnEmptyRoot)
{
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(testsupport::readFile(_file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    // With no children the join has a single item, so no bar follows the root's name.
    EXPECT_EQ(parsed(), "userDefaultRoot");
    EXPECT_EQ(UserDefault::getInstance(), _store);
}

TEST_F(UserDefaultTest, ValuesAreStoredAsTextInFirstStoredOrderAndReadBack)
{
    _store->setIntegerForKey("score", 42);
    _store->setBoolForKey("sound", false);
    _store->setBoolForKey("music", true);
    _store->setDoubleForKey("half", 0.5);
    _store->setFloatForKey("scale", 1.25f);
    _store->setIntegerForKey("debt", -7);
    _store->setStringForKey("name", "a<b & \"c\"");
    // Set twice: one element, the later value, in its first place.
    _store->setIntegerForKey("score", 43);
    // Case matters: a second key.
    _store->setIntegerForKey("Score", 1);

    // Doubles and floats are written with six decimals, so 0.5 becomes 0.500000. The parser undoes
    // the escaping, so getting a<b & "c" back shows that the markup characters were escaped in the
    // file. Score comes last because it was first stored after name.
    EXPECT_EQ(parsed(),
              "userDefaultRoot|score=43|sound=false|music=true|half=0.500000|scale=1.250000|debt=-7"
              "|name=a<b & \"c\"|Score=1");
    EXPECT_EQ(_store->getIntegerForKey("score"), 43);
    EXPECT_EQ(_store->getIntegerForKey("Score"), 1);
    // The default is the opposite of the stored value, so a lookup that missed the key would
    // return true and fail.
    EXPECT_FALSE(_store->getBoolForKey("sound", true));
    EXPECT_TRUE(_store->getBoolForKey("music"));
    EXPECT_DOUBLE_EQ(_store->getDoubleForKey("half"), 0.5);
    EXPECT_FLOAT_EQ(_store->getFloatForKey("scale"), 1.25f);
    EXPECT_EQ(_store->getIntegerForKey("debt"), -7);
    EXPECT_EQ(_store->getStringForKey("name"), "a<b & \"c\"");

    // Values too long for a small text buffer are written whole.
    _store->setDoubleForKey("huge", 1e200);
    EXPECT_DOUBLE_EQ(_store->getDoubleForKey("huge") / 1e200, 1.0);

    // A second store (a new run) reads the same file.
    UserDefault::destroyInstance();
    // The old object is gone, so 43 can only come from the file. _store dangles from here on and
    // must not be used; TearDown goes through the static call instead.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("score"), 43);
}

TEST_F(UserDefaultTest, BytesAreStoredAsBase64)
{
    // The zero byte would end a C string early, and 255 has its top bit set, so both show that
    // bytes are handled by length. In base64, 0 1 2 gives AAEC, and 255 'a' gives /2E plus one =
    // of padding.
    const unsigned char bytes[] = {0, 1, 2, 255, 'a'};
    gx::Data data;
    data.copy(bytes, sizeof bytes);
    _store->setDataForKey("blob", data);
    // Nothing to encode: nothing stored.
    _store->setDataForKey("none", gx::Data());
    // A text that decodes to nothing, written by hand.
    std::string text = testsupport::readFile(_file);
    // Goes in before the closing tag, so the document stays well formed.
    text.insert(text.find("</userDefaultRoot>"), "<pad>=</pad>");
    testsupport::writeFile(_file, text);
    // In "pad==" the first = separates name and text, and the second is the text itself.
    EXPECT_EQ(parsed(), "userDefaultRoot|blob=AAEC/2E=|pad==");

    const gx::Data back = _store->getDataForKey("blob");
    // The length is passed explicitly because the first byte is zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.getBytes()), static_cast<size_t>(back.getSize())),
              std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    gx::Data fallback;
    fallback.copy(reinterpret_cast<const unsigned char*>("d"), 1);
    // Three ways of having no data: a text that decodes to nothing, a key whose empty data was not
    // stored, and a key never mentioned. All of them give the default.
    for (const char* key : {"pad", "none", "missing"}) {
        const gx::Data got = _store->getDataForKey(key, fallback);
        ASSERT_EQ(got.getSize(), 1) << key;
        EXPECT_NE(got.getBytes(), fallback.getBytes()) << "a copy, not the default's own bytes";
        EXPECT_EQ(got.getBytes()[0], 'd');
    }
    EXPECT_TRUE(_store->getDataForKey("none").isNull());
}

TEST_F(UserDefaultTest, HandWrittenTextsReadAsTheTableSays)
{
    // The root's name differs from the one the store writes, so these reads also show that any
    // root is accepted.
    testsupport::writeFile(_file,
                           "<?xml version=\"1.0\"?>\n<anyRoot><flag>TRUE</flag><yes>true</yes><n>12abc</n>"
                           "<d>2.12345678</d><empty></empty><word>hi</word></anyRoot>\n");
    // An empty element counts as missing and gives the default. Word misses because keys are
    // case-sensitive, and a null key gives the default as well.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"flag", "TRUE"}, {"n", "12abc"}, {"empty", "default"}, {"missing", "default"},
        {"Word", "default"}, {nullptr, "default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_store->getStringForKey(c.key, "default"), c.text) << (c.key != nullptr ? c.key : "(null)");
    }
    EXPECT_EQ(_store->getIntegerForKey("empty", -5), -5);
    // Only lower-case "true" reads as true. The default of true is not returned, because the key
    // is there and its text is simply something else.
    EXPECT_FALSE(_store->getBoolForKey("flag", true));
    EXPECT_TRUE(_store->getBoolForKey("yes"));
    EXPECT_EQ(_store->getIntegerForKey("n"), 12);
    // Digits past the seventh decimal are cut, not rounded: 2.12345678 gives 2.1234567, where
    // rounding would give 2.1234568.
    EXPECT_DOUBLE_EQ(_store->getDoubleForKey("d"), 2.1234567);
    EXPECT_EQ(_store->getStringForKey("word"), "hi");
}

TEST_F(UserDefaultTest, DeletingRemovesOnlyAStoredKey)
{
    _store->setStringForKey("a", "1");
    _store->setStringForKey("b", "2");
    // Comparing the whole text shows that deleting an absent or null key changes not even the
    // layout of the file.
    const std::string before = testsupport::readFile(_file);
    _store->deleteValueForKey("absent");
    _store->deleteValueForKey(nullptr);
    EXPECT_EQ(testsupport::readFile(_file), before);
    _store->deleteValueForKey("a");
    EXPECT_EQ(parsed(), "userDefaultRoot|b=2");
    EXPECT_EQ(_store->getStringForKey("a", "gone"), "gone");
}

TEST_F(UserDefaultTest, KeysThatAreNoElementNamesAreRefusedWithALogLine)
{
    // Underscore, dot, hyphen and a digit are accepted here, the last three because they are not
    // in first place. The two escaped bytes are one accented letter in UTF-8.
    _store->setStringForKey("_ok.key-1\xc3\xa9", "fine");
    const std::string before = testsupport::readFile(_file);
    // Empties the log, so that the first key in the loop is held to exactly one line.
    logged();
    // Covers a leading digit or hyphen, a space, markup characters, a colon and the empty name.
    // Each must leave the file byte for byte as it was.
    for (const char* key : {"1abc", "two words", "", "a<b", "a/b", "-x", "ns:key"}) {
        SCOPED_TRACE(key);
        _store->setStringForKey(key, "x");
        EXPECT_EQ(testsupport::readFile(_file), before);
        const std::vector<std::string> lines = logged();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("not a valid XML element name"), std::string::npos) << lines[0];
    }
    _store->setStringForKey(nullptr, "x");
    EXPECT_EQ(testsupport::readFile(_file), before);
    EXPECT_EQ(parsed(), "userDefaultRoot|_ok.key-1\xc3\xa9=fine");
}

TEST_F(UserDefaultTest, AnUnreadableFileIsLeftAlone)
{
    // The first text lacks the closing root tag and the second has no element at all. Storing must
    // not replace either with a new document, since that would destroy whatever the user could
    // still recover.
    for (const std::string& damaged : {std::string("<userDefaultRoot><a>1</a>"), std::string("just text")}) {
        testsupport::writeFile(_file, damaged);
        _store->setIntegerForKey("a", 2);
        _store->deleteValueForKey("a");
        EXPECT_EQ(testsupport::readFile(_file), damaged);
        // The answer is the default 9, neither the 1 visible in the damaged text nor the 2 whose
        // write was dropped.
        EXPECT_EQ(_store->getIntegerForKey("a", 9), 9);
    }
}

// A store put in place of the file one.
class CountingStore : public UserDefault {
public:
    // The counter belongs to the caller and has to outlive this object, because the destructor
    // writes through the pointer.
    explicit CountingStore(int* destroyed) : _destroyed(destroyed) {}
    ~CountingStore() override { ++*_destroyed; }
    int getIntegerForKey(const char*, int) override { return 7; }

private:
    int* _destroyed;
};

TEST_F(UserDefaultTest, ADelegateAnswersInsteadAndTheDirectorsResetDestroysIt)
{
    int destroyed = 0;
    UserDefault::setDelegate(new CountingStore(&destroyed));
    // 7 is the delegate's constant. No score was stored, so the file could not have supplied it.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("score"), 7);
    // The delegate is destroyed once end() has been followed by a pass of mainLoop(). This has to
    // happen inside the test body: destroyed is a local variable, and a delegate living until
    // TearDown would count through a dangling pointer.
    gx::Director::getInstance()->end();
    gx::Director::getInstance()->mainLoop();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
