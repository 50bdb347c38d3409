// The SAX parser against documents written by tinyxml2 and by hand.

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "PlatformFixture.h"
#include "platform/GXSAXParser.h"

using platformtest::FileAccessTest;

namespace {

// Writes every event as one line of text.
class EventLog : public gx::SAXDelegator {
public:
    // Kept in order of arrival and never cleared by the log itself, so a test that reuses one log
    // has to clear it between parses.
    std::vector<std::string> events;

    // Attributes come as one flat list, name then value, ended by a null pointer. Names and values
    // are joined alike: a="1" b="2" on item becomes "start item a 1 b 2 |".
    void startElement(void*, const char* name, const char** atts) override
    {
        std::string line = std::string("start ") + name;
        for (; *atts != nullptr; ++atts) {
            line += std::string(" ") + *atts;
        }
        // The closing bar marks where the attributes end, so an empty last value still shows up as
        // an extra blank before it.
        events.push_back(line + " |");
    }
    void endElement(void*, const char* name) override
    {
        events.push_back(std::string("end ") + name);
    }
    // The text is taken by its length and not up to a terminator. Length and brackets make blanks
    // at either end visible in a failed comparison.
    void textHandler(void*, const char* s, int len) override
    {
        events.push_back("text " + std::to_string(len) + " [" + std::string(s, len) + "]");
    }
};

// Runs one document through a fresh parser and log. The events are returned even when parsing
// fails, which lets the tests check that a broken document sent none.
std::vector<std::string> parse(const std::string& xml, bool* ok = nullptr)
{
    EventLog log;
    gx::SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    // The parser is given the address of a local. The log is declared first and so outlives the
    // parser.
    parser.setDelegator(&log);
    const bool result = parser.parse(xml.data(), xml.size());
    if (ok != nullptr) {
        *ok = result;
    }
    return log.events;
}

}  // namespace

TEST(SAXParser, EventsOfADocumentWrittenByTinyxml2)
{
    tinyxml2::XMLDocument doc;
    // The declaration and the comment after it must leave no trace: the expected events begin with
    // the root element.
    doc.InsertEndChild(doc.NewDeclaration());
    doc.InsertEndChild(doc.NewComment("made by tinyxml2"));
    tinyxml2::XMLElement* root = doc.NewElement("root");
    doc.InsertEndChild(root);
    tinyxml2::XMLElement* item = doc.NewElement("item");
    item->SetAttribute("a", "1");
    item->SetAttribute("b", "2");
    // The printer writes the ampersand as an entity, so the expected text of length 5 shows that
    // the parser turned it back into one character.
    item->SetText("a & b");
    root->InsertEndChild(item);
    root->InsertEndChild(doc.NewElement("empty"));
    // Text, CDATA and text inside one element arrive as three separate text events, so a delegate
    // that needs the whole content has to join the pieces.
    tinyxml2::XMLElement* mixed = doc.NewElement("mixed");
    mixed->InsertEndChild(doc.NewText("before "));
    tinyxml2::XMLText* cdata = doc.NewText("<raw>");
    cdata->SetCData(true);
    mixed->InsertEndChild(cdata);
    mixed->InsertEndChild(doc.NewText(" after"));
    root->InsertEndChild(mixed);
    tinyxml2::XMLPrinter printer;
    // The printed text belongs to the printer, which stays alive until the parse below has copied
    // it into a string.
    doc.Print(&printer);

    bool ok = false;
    const std::vector<std::string> events = parse(printer.CStr(), &ok);
    EXPECT_TRUE(ok);
    // tinyxml2 keeps no text node that is only the printer's indentation.
    const std::vector<std::string> expected = {
        "start root |",
        "start item a 1 b 2 |",
        "text 5 [a & b]",
        "end item",
        "start empty |",
        "end empty",
        "start mixed |",
        "text 7 [before ]",
        "text 5 [<raw>]",
        "text 6 [ after]",
        "end mixed",
        "end root",
    };
    EXPECT_EQ(events, expected);
}

TEST(SAXParser, DocumentsWithoutElementsAndBrokenDocuments)
{
    bool ok = false;
    // A document with a declaration and a doctype but no element counts as a success without
    // events, unlike the empty string below.
    EXPECT_TRUE(parse("<?xml version=\"1.0\"?>\n<!DOCTYPE plist>\n", &ok).empty());
    EXPECT_TRUE(ok);

    // Wrong nesting, an unquoted attribute value, an element never closed, and no content at all.
    const char* broken[] = {
        "<a><b></a>",
        "<a attr=1></a>",
        "<a>text",
        "",
    };
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        testing::internal::CaptureStdout();
        // ok is overwritten on each round, so a result from an earlier document cannot carry over.
        const std::vector<std::string> events = parse(xml, &ok);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        // Even "<a>text", whose start tag is fine, reports nothing. Events are sent only once the
        // whole document is known to be good, so a delegate never has to undo half a document.
        EXPECT_TRUE(events.empty());
        EXPECT_NE(logged.find("SAXParser: "), std::string::npos) << logged;
    }

    // No delegate: nothing to tell, nothing breaks.
    gx::SAXParser quiet;
    // The 4 is the length of the text without its terminator.
    EXPECT_TRUE(quiet.parse("<a/>", 4));
}

// The quick reader of plain documents and tinyxml2 give the same events and
// the same answer, for what the quick reader reads and for what it leaves to
// tinyxml2 (entities, CDATA, carriage returns, errors).
TEST(SAXParser, TheQuickReaderAgreesWithTinyxml2)
{
    // The list mixes plain documents with variations at the edges: both quote styles, blanks
    // before a closing bracket, vertical tabs and form feeds between tags, a comment that splits
    // text, a second root, a repeated attribute, and closing names that are a prefix or an
    // extension of the opening one.
    const char* documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n    "
        "<key>frames</key>\n    <dict>\n        <key>A.png</key>\n        <dict>\n            <key>frame</key>\n"
        "            <string>{{1,2},{3,4}}</string>\n            <key>rotated</key>\n            <false/>\n"
        "        </dict>\n    </dict>\n    <key>n</key><integer>-3</integer><real>0.5</real>\n</dict>\n</plist>\n",
        "<a x = 'one' y=\"two\"  z=''><b/><c q=\"1\" /></a>",
        "<a>  lead and trail  <b>in</b>  </a>",
        "<a>\v <b\fx='1'\v/>\f</a>",
        "<a>before<!-- note -->after</a>",
        "<a>\n  <!-- only a comment -->\n</a>",
        "<a>  </a><b>second root</b>",
        "<ns:a-b.c_d>x</ns:a-b.c_d >",
        "<a>x &amp; y</a>",
        "<a><![CDATA[<raw>]]></a>",
        "<a>line\r\nnext</a>",
        "<a x=\"&lt;\"/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a><b></a>",
        "<a>text",
        "<a></ab>",
        "<ab></a>",
        "<a x=1></a>",
        "</a>",
        "text<a/>",
        "<?xml version=\"1.0\"?>",
        "<!-- first --><?xml version=\"1.0\"?><a/>",
        "",
    };
    for (const char* xml : documents) {
        SCOPED_TRACE(xml);
        const std::string text = xml;
        // Each reader has its own log and parser, so neither side can pick up state from the
        // other.
        EventLog quick;
        EventLog tree;
        gx::SAXParser a;
        gx::SAXParser b;
        a.setDelegator(&quick);
        b.setDelegator(&tree);
        // Broken documents make the parsers log. The capture keeps those lines out of the test
        // output, and its text is dropped.
        testing::internal::CaptureStdout();
        const bool quickOk = a.parse(text.data(), text.size());
        const bool treeOk = b.parseWithTinyxml2(text.data(), text.size());
        (void)testing::internal::GetCapturedStdout();
        EXPECT_EQ(quickOk, treeOk);
        // The two readers are compared only with each other. What the events should be is spelled
        // out in the first test.
        EXPECT_EQ(quick.events, tree.events);
    }
}

TEST_F(FileAccessTest, ParsingAFileGoesThroughTheFileAccessObject)
{
    put("res/Doc.xml", "<a x=\"y\">t</a>");
    EventLog log;
    gx::SAXParser parser;
    parser.setDelegator(&log);
    // A std::string argument selects the overload that takes a file name, while the one used above
    // takes bytes and a length.
    EXPECT_TRUE(parser.parse(std::string("Doc.xml")));
    EXPECT_EQ(log.events, (std::vector<std::string>{"start a x y |", "text 1 [t]", "end a"}));

    // Cleared so that the last check sees only what the two failing parses might have sent.
    log.events.clear();
    EXPECT_FALSE(parser.parse(std::string("Missing.xml")));
    put("res/Empty.xml", "");
    // A file that exists but holds nothing fails just like a missing one.
    EXPECT_FALSE(parser.parse(std::string("Empty.xml")));
    EXPECT_TRUE(log.events.empty());
}
