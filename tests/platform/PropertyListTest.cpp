// Property lists read from files that Python's plistlib wrote, written back
// and read by plistlib again, and the reader's rules for odd documents.

#include <gtest/gtest.h>

#include <filesystem>

#include "PlatformFixture.h"
#include "platform/GXPropertyList.h"

using gx::Value;
using gx::ValueMap;
using gx::ValueVector;
using platformtest::FileAccessTest;

namespace {

// The plist element is left open here, so whoever uses this header must append the closing tag, as
// mapOf and the put calls below do.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

// Parses a plist body straight from memory, with no file involved. The body goes inside the plist
// element unchecked, so a test can pass unbalanced tags to get a malformed document.
ValueMap mapOf(const std::string& body)
{
    const std::string xml = kHeader + body + "</plist>\n";
    // The length is passed explicitly and the buffer is a local string, so the returned map is
    // used only after the text it was read from is gone.
    return gx::FileUtils::getInstance()->getValueMapFromData(xml.data(),
                                                            static_cast<int>(xml.size()));
}

}  // namespace

TEST_F(FileAccessTest, PlistlibDocumentsReadWithEveryKind)
{
    // The script opens its outputs by relative path, so it depends on the directory it is started
    // from and on res being there already.
    testsupport::writeFile(_dir.file("make.py"), R"(
import plistlib, datetime
sheet = {
    'name': 'Hero & <Friends>',
    'count': -42,
    'scale': 0.123456789,
    'on': True,
    'off': False,
    'empty': '',
    'when': datetime.datetime(2020, 1, 2, 3, 4, 5),
    'blob': b'\x00\x01',
    'frames': {'Hero0.png': {'frame': '{{0,0},{16,16}}', 'rotated': False}},
    'list': [1, 'two', [3, [4]], {'k': 'v'}],
}
with open('res/Sheet.plist', 'wb') as f:
    plistlib.dump(sheet, f)
with open('res/Rows.plist', 'wb') as f:
    plistlib.dump([[1, 2], [], ['a'], {'d': 1}], f)
)");
    // Python's open creates the file but not its directory, so this has to come before the script
    // runs.
    std::filesystem::create_directories(_dir.file("res"));
    platformtest::run("cd '" + _dir.path() + "' && python3 make.py");

    ValueMap sheet = _files->getValueMapFromFile("Sheet.plist");
    EXPECT_EQ(sheet["name"], Value("Hero & <Friends>"));
    EXPECT_EQ(sheet["count"], Value(-42));
    // A fatal check, because asDouble on the next line is only meaningful once the value is known
    // to be a double.
    ASSERT_EQ(sheet["scale"].getType(), Value::Type::DOUBLE);
    // Decimals after the seventh are cut, not rounded: 0.123456789 gives 0.1234567, where rounding
    // would give 0.1234568.
    EXPECT_DOUBLE_EQ(sheet["scale"].asDouble(), 0.1234567);
    EXPECT_EQ(sheet["on"], Value(true));
    EXPECT_EQ(sheet["off"], Value(false));
    EXPECT_EQ(sheet["empty"], Value(""));
    // Dates and data have no form here and are left out.
    EXPECT_EQ(sheet.count("when"), 0u);
    // Looked up with count because operator[] would insert the missing key, which would then also
    // spoil the size check below.
    EXPECT_EQ(sheet.count("blob"), 0u);
    // at throws on a missing key where operator[] would add an empty value, so a lost frame cannot
    // pass unnoticed.
    const ValueMap& frame = sheet["frames"].asValueMap().at("Hero0.png").asValueMap();
    EXPECT_EQ(frame.at("frame"), Value("{{0,0},{16,16}}"));
    EXPECT_EQ(frame.at("rotated"), Value(false));
    // Mirrors the script's list level by level: a number, a string, an array holding another
    // array, and a dictionary.
    ValueVector list{Value(1), Value("two"),
                     Value(ValueVector{Value(3), Value(ValueVector{Value(4)})}),
                     Value(ValueMap{{"k", Value("v")}})};
    EXPECT_EQ(sheet["list"], Value(list));
    // Ten keys were written and two of them, the date and the data, are dropped, which leaves
    // eight. The lookups above add nothing as long as every key they name was read.
    EXPECT_EQ(sheet.size(), 8u);

    ValueVector rows = _files->getValueVectorFromFile("Rows.plist");
    // The empty inner array still counts as a row, so four rows are expected and the later ones
    // keep their positions.
    ValueVector expectedRows{Value(ValueVector{Value(1), Value(2)}), Value(ValueVector{}),
                             Value(ValueVector{Value("a")}), Value(ValueMap{{"d", Value(1)}})};
    EXPECT_EQ(rows, expectedRows);

    // The other root kind than the one asked for gives an empty result.
    EXPECT_TRUE(_files->getValueVectorFromFile("Sheet.plist").empty());
    // A wrong root kind and a missing file look the same to the caller: both give an empty
    // container, not an error.
    EXPECT_TRUE(_files->getValueMapFromFile("Rows.plist").empty());
    EXPECT_TRUE(_files->getValueMapFromFile("Missing.plist").empty());
}

TEST_F(FileAccessTest, ReaderRulesForNumbersKeysAndNesting)
{
    struct Number {
        const char* element;
        Value expected;
    };
    // Integers are read from the front as far as digits go, so 12abc is 12 and an empty element is
    // 0. Leading blanks are skipped. Only the low 32 bits survive: 4294967297 is 2 to the 32nd
    // plus 1 and gives 1. Reals lose the decimals after the seventh but do accept an exponent.
    const Number numbers[] = {
        {"<integer>12abc</integer>", Value(12)},
        {"<integer></integer>", Value(0)},
        {"<integer>4294967297</integer>", Value(1)},
        {"<integer> -7</integer>", Value(-7)},
        {"<real>0.123456789</real>", Value(0.1234567)},
        {"<real>2.5e3</real>", Value(2500.0)},
        {"<string>a &amp; b</string>", Value("a & b")},
        {"<string/>", Value("")},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.element);
        // Each element gets its own document and its own map, so no case can see a value left by
        // the one before.
        ValueMap map = mapOf(std::string("<dict><key>v</key>") + n.element + "</dict>");
        EXPECT_EQ(map["v"], n.expected);
    }

    // A repeated key keeps the last value; a nested dictionary first lands under its key.
    ValueMap map = mapOf(
        "<dict><key>inner</key><dict><key>a</key><integer>1</integer></dict>"
        "<key>x</key><integer>1</integer><key>x</key><string>last</string>"
        "<key>skipped</key><date>2020-01-01T00:00:00Z</date></dict>");
    // The whole map is compared, so a leftover "skipped" entry or a second x would fail too. The
    // date adds no entry although its key was read.
    EXPECT_EQ(map, (ValueMap{{"inner", Value(ValueMap{{"a", Value(1)}})}, {"x", Value("last")}}));
}

TEST_F(FileAccessTest, KeysStartEmptyAndGatherEveryPiece)
{
    // An empty key must not file the next value under the key before it,
    // and a key split by a comment is the whole key.
    EXPECT_EQ(mapOf("<dict><key>a</key><integer>1</integer><key></key><integer>2</integer>"
                    "<key>b<!--c-->d</key><integer>3</integer></dict>"),
              (ValueMap{{"a", Value(1)}, {"", Value(2)}, {"bd", Value(3)}}));

    // The same rule for empty keys is checked through the writer: an empty name has to be written
    // as a key of its own, or its value could not be told apart on reading.
    ValueMap dict{{"", Value("empty")}, {"k", Value("kept")}};
    const std::string path = _dir.file("EmptyKey.plist");
    // Fatal, since reading back a file that was never written would say nothing about keys.
    ASSERT_TRUE(_files->writeToFile(dict, path));
    EXPECT_EQ(_files->getValueMapFromFile(path), dict);
}

TEST_F(FileAccessTest, ContainersOutsideTheRootAreDropped)
{
    // The array under "a" is closed and then replaced by a string; a second
    // container after the root has no place in the result and must not reach
    // back into what was read before.
    const char* afterRoot =
        "<dict><key>a</key><array><integer>1</integer></array>"
        "<key>a</key><string>x</string></dict>"
        "<array><string>stray</string><array><integer>2</integer></array></array>";
    // Neither the 1 of the replaced array nor the stray string and the nested 2 may show up. Only
    // the string that took the place of the array is left under "a".
    EXPECT_EQ(mapOf(afterRoot), (ValueMap{{"a", Value("x")}}));

    // Read as an array: a dictionary after the root fills the root's last
    // dictionary, whose array under "a" is replaced the same way.
    put("res/Twice.plist", std::string(kHeader) +
                               "<array><dict/></array>"
                               "<dict><key>a</key><array/><key>a</key><true/></dict>"
                               "<array><string>stray</string></array></plist>\n");
    // The root array holds one dictionary. The dictionary and the array that follow the root must
    // not add rows, so the count stays at one.
    ValueVector rows = _files->getValueVectorFromFile("Twice.plist");
    ASSERT_EQ(rows.size(), 1u);
    // Only the kind of the row is checked here, not what the later dictionary put into it.
    EXPECT_EQ(rows[0].getType(), Value::Type::MAP);
}

TEST_F(FileAccessTest, MalformedPlistsGiveAnEmptyResultAndALogLine)
{
    // The closing dict tag arrives while the string element is still open, so the tags do not nest
    // and the whole document is refused, including the key already seen.
    put("res/Broken.plist", std::string(kHeader) + "<dict><key>a</key><string>x</dict></plist>");
    // Capturing has to start before the parse, and each capture must be collected before the next
    // one begins, because gtest allows one at a time.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(_files->getValueMapFromFile("Broken.plist").empty());
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("Broken.plist"), std::string::npos) << logged;

    testing::internal::CaptureStdout();
    // mapOf appends the closing plist tag, so here it meets a dict that is still open. There is no
    // file name to report, and the log line is recognised by the parser's own name instead.
    EXPECT_TRUE(mapOf("<dict><key>a</key>").empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SAXParser"), std::string::npos);
    // Null data with length zero is accepted input and gives an empty map.
    EXPECT_TRUE(_files->getValueMapFromData(nullptr, 0).empty());
}

TEST_F(FileAccessTest, WrittenPlistsReadBackHereAndInPlistlib)
{
    ValueMap dict;
    dict["int"] = Value(-3);
    dict["text"] = Value("<b> & \"q\"");
    dict["yes"] = Value(true);
    dict["no"] = Value(false);
    // The value goes out as a real, and since plist has one kind of real it comes back as a
    // double. The expected map below is adjusted for that.
    dict["float"] = Value(1.0f);
    dict["double"] = Value(0.5);
    dict["byte"] = Value(static_cast<unsigned char>(7));  // no plist form
    // The empty Value at the end of the list has no plist form either, so the list comes back with
    // two elements instead of three.
    dict["nested"] = Value(ValueMap{{"list", Value(ValueVector{Value(1), Value("s"), Value()})}});
    const std::string path = _dir.file("out/Written.plist");
    // The writer does not create missing directories, as the last check of this test shows.
    std::filesystem::create_directories(_dir.file("out"));
    ASSERT_TRUE(_files->writeToFile(dict, path));

    const std::string text = testsupport::readFile(path);
    // rfind with position 0 can match only at the very start, which makes this a prefix test
    // without a search through the rest.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                         "\"-//Apple//DTD PLIST 1.0//EN\" ",
                         0),
              0u)
        << text;
    // Doubles are written with sixteen decimals and floats with seven, so the text still tells
    // them apart although reading does not.
    EXPECT_NE(text.find("<real>0.5000000000000000</real>"), std::string::npos);
    EXPECT_NE(text.find("<real>1.0000000</real>"), std::string::npos);

    ValueMap back = _files->getValueMapFromFile(path);
    // Starts from what was written and applies the three known losses: the byte entry goes, the
    // float becomes a double and the empty list element disappears.
    ValueMap expected = dict;
    expected.erase("byte");
    expected["float"] = Value(1.0);
    expected["nested"] = Value(ValueMap{{"list", Value(ValueVector{Value(1), Value("s")})}});
    EXPECT_EQ(back, expected);

    ValueVector rows{Value(ValueVector{Value(1)}), Value(ValueMap{{"k", Value(true)}})};
    ASSERT_TRUE(_files->writeValueVectorToFile(rows, _dir.file("out/Rows.plist")));
    EXPECT_EQ(_files->getValueVectorFromFile(_dir.file("out/Rows.plist")), rows);

    // Another reader takes both documents as they are.
    testsupport::writeFile(_dir.file("check.py"), R"(
import plistlib, json, sys
for name in sys.argv[1:]:
    with open(name, 'rb') as f:
        print(json.dumps(plistlib.load(f), sort_keys=True))
)");
    platformtest::run("cd '" + _dir.path() + "' && python3 check.py out/Written.plist out/Rows.plist > seen.txt");
    // Sorted keys make the output independent of the order in which the map was written. The 1.0
    // shows that the float went out as a real and not as an integer.
    EXPECT_EQ(testsupport::readFile(_dir.file("seen.txt")),
              "{\"double\": 0.5, \"float\": 1.0, \"int\": -3, \"nested\": {\"list\": [1, \"s\"]}, "
              "\"no\": false, \"text\": \"<b> & \\\"q\\\"\", \"yes\": true}\n"
              "[[1], {\"k\": true}]\n");

    // The directory does not exist, so the file cannot be opened and the writer reports false.
    EXPECT_FALSE(_files->writeValueMapToFile(dict, _dir.file("nowhere/x.plist")));
}

TEST_F(FileAccessTest, FilenameLookupDictionaryFromAPlist)
{
    std::filesystem::create_directories(_dir.file("res"));
    testsupport::writeFile(_dir.file("make.py"), R"(
import plistlib
for version in (1, 2):
    with open('res/Lookup%d.plist' % version, 'wb') as f:
        plistlib.dump({'metadata': {'version': version}, 'filenames': {'old.png': 'new.png'}}, f)
)");
    platformtest::run("cd '" + _dir.path() + "' && python3 make.py");
    // Only new.png is put on disk. old.png never exists, so a path found for it can come only from
    // the dictionary.
    put("res/new.png", "n");
    _files->loadFilenameLookupDictionaryFromFile("Lookup2.plist");
    // A dictionary with metadata version 2 is not taken over, so the old name still resolves to
    // nothing.
    EXPECT_EQ(_files->fullPathForFilename("old.png"), "");
    _files->loadFilenameLookupDictionaryFromFile("Lookup1.plist");
    // Version 1 is accepted: old.png is first turned into new.png, which is then found in res.
    EXPECT_EQ(_files->fullPathForFilename("old.png"), _dir.file("res/new.png"));
    _files->loadFilenameLookupDictionaryFromFile("Missing.plist");
    // Failing to load a dictionary does not disturb the name that resolved before.
    EXPECT_EQ(_files->fullPathForFilename("old.png"), _dir.file("res/new.png"));
}
