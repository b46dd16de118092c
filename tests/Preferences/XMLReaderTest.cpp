#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "Preferences/XMLReader.h"
#include "TempFolders.h"
#include "XMLTestSupport.h"

using xmltest::U16;

namespace {

class XMLReaderTest : public ::testing::Test {
protected:
    xmltest::LoadedLibrary library;
    hvtest::TempDir dir;
    xmltest::RecordingHandler handler;

    bool ParseText(const std::string& xml)
    {
        const auto path = hvtest::WriteFile(dir / "in.xml", xml);
        app::XMLReader reader(handler, handler);
        return reader.Parse(U16(path));
    }
};

} // namespace

TEST_F(XMLReaderTest, MissingFileFailsWithoutEvents)
{
    app::XMLReader reader(handler, handler);
    EXPECT_FALSE(reader.Parse(U16(dir / "absent.xml")));
    EXPECT_FALSE(reader.Parse(u""));
    EXPECT_FALSE(reader.Parse(U16(dir.Path()))); // a folder is not a file
    EXPECT_EQ(handler.starts, 0);
}

TEST_F(XMLReaderTest, RefusesToParseWhileTheLibraryIsUnloaded)
{
    const auto path = hvtest::WriteFile(dir / "in.xml", "<r/>");
    app::XMLLoader::Unload();
    app::XMLReader reader(handler, handler);
    EXPECT_FALSE(reader.Parse(U16(path)));
    EXPECT_EQ(handler.starts, 0);
    app::XMLLoader::Load();
}

TEST_F(XMLReaderTest, ForwardsEventsInOrder)
{
    ASSERT_TRUE(ParseText("<?xml version=\"1.0\"?>\n<r xmlns=\"urn:x\" a=\"1\"><?pi some data?>"
                          "<c>t&amp;u</c> </r>"));
    EXPECT_EQ(handler.starts, 1);
    EXPECT_EQ(handler.ends, 1);
    ASSERT_EQ(handler.elements.size(), 2u);
    EXPECT_EQ(handler.elements[0].uri, u"urn:x");
    EXPECT_EQ(handler.elements[0].localName, u"r");
    EXPECT_EQ(handler.elements[0].attributes, (xmltest::RecordingHandler::AttributeMap{{u"a", u"1"}}));
    EXPECT_EQ(handler.endElements, (std::vector<zvcore::UTF16String>{u"c", u"r"}));
    EXPECT_EQ(handler.text, u"t&u ");
    ASSERT_EQ(handler.instructions.size(), 1u);
    EXPECT_EQ(handler.instructions[0].first, u"pi");
    EXPECT_EQ(handler.instructions[0].second, u"some data");
}

TEST_F(XMLReaderTest, DuplicateLocalNamesKeepTheLaterValue)
{
    ASSERT_TRUE(ParseText("<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" a:x=\"first\" b:x=\"second\"/>"));
    ASSERT_EQ(handler.elements.size(), 1u);
    EXPECT_EQ(handler.elements[0].attributes,
              (xmltest::RecordingHandler::AttributeMap{{u"x", u"second"}}));
}

TEST(SAXAttributes, FindAttributeGivesTheLaterOfTwoWithOneLocalName)
{
    const app::SAXContentHandler::Attribute attributes[] = {{u"x", u"first"}, {u"y", u""}, {u"x", u"second"}};
    const std::u16string_view* x = app::FindAttribute(attributes, u"x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*x, u"second");
    const std::u16string_view* y = app::FindAttribute(attributes, u"y");
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->empty());
    EXPECT_EQ(app::FindAttribute(attributes, u"z"), nullptr);
}

TEST_F(XMLReaderTest, TruncatedDocumentReportsAFatalErrorAndStillSucceeds)
{
    EXPECT_TRUE(ParseText("<r>\n  <c>text"));
    EXPECT_EQ(handler.fatalErrors, 1);
    EXPECT_EQ(handler.fatalLine, 2u);
    ASSERT_FALSE(handler.reports.empty());
    EXPECT_EQ(handler.reports.back().rfind(u"XML FATAL ERROR: (line: 2, col: ", 0), 0u);
}

TEST_F(XMLReaderTest, AHandlerThatThrowsFailsTheParse)
{
    handler.throwOnElement = true;
    EXPECT_FALSE(ParseText("<r/>"));
}

TEST_F(XMLReaderTest, LineAndColumnAreMinusOneBeforeTheFirstParse)
{
    app::XMLReader reader(handler);
    EXPECT_EQ(reader.GetLineNum(), -1);
    EXPECT_EQ(reader.GetColumnNum(), -1);
    const auto path = hvtest::WriteFile(dir / "in.xml", "<r>\n</r>\n");
    ASSERT_TRUE(reader.Parse(U16(path)));
    EXPECT_GE(reader.GetLineNum(), 2);
}

TEST_F(XMLReaderTest, WithoutAnErrorHandlerAFatalErrorEndsTheParseQuietly)
{
    const auto path = hvtest::WriteFile(dir / "in.xml", "<r><c></r>");
    app::XMLReader reader;
    reader.SetContentHandler(handler);
    EXPECT_TRUE(reader.Parse(U16(path)));
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(XMLReaderTest, NeverLoadsExternalEntities)
{
    hvtest::WriteFile(dir / "secret.txt", "SECRET");
    hvtest::WriteFile(dir / "ext.dtd", "<!ENTITY leak \"LEAKED\">");
    const std::string sys = (dir / "secret.txt").string();
    ParseText("<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + sys + "\">]><r>&e;</r>");
    EXPECT_EQ(handler.text.find(u"SECRET"), zvcore::UTF16String::npos);
    ParseText("<!DOCTYPE r SYSTEM \"ext.dtd\"><r>&leak;</r>");
    EXPECT_EQ(handler.text.find(u"LEAKED"), zvcore::UTF16String::npos);
}

// No XML file of ours has a document type, so none is taken: the internal subset, where entities
// would be declared, is never read. Each of these would otherwise expand to billions of characters
// or reach outside the file.
TEST_F(XMLReaderTest, RefusesADocumentTypeDeclaration)
{
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r>&a9;</r>";
    // One large entity, referenced often: few expansions, much text.
    std::string wide = "<!DOCTYPE r [<!ENTITY w \"" + std::string(100000, 'w') + "\">]><r>";
    for (int i = 0; i < 1000; ++i)
        wide += "&w;";
    wide += "</r>";
    // (A bare "<!DOCTYPE r>" declares nothing, and the library does not report it.)
    for (const std::string& doc : {bomb, wide, std::string("<!DOCTYPE r []><r/>"),
                                   std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"x.dtd\"><r/>")}) {
        xmltest::RecordingHandler fresh;
        const auto path = hvtest::WriteFile(dir / "in.xml", doc);
        app::XMLReader reader(fresh, fresh);
        EXPECT_FALSE(reader.Parse(U16(path))) << doc.substr(0, 60);
        EXPECT_EQ(reader.GetFailure(), app::XMLReader::Failure::Refused);
        EXPECT_NE(reader.GetFailureText().find("document type"), std::string::npos) << reader.GetFailureText();
        EXPECT_TRUE(fresh.elements.empty());
        EXPECT_TRUE(fresh.text.empty());
    }
}

// Without a document type the text a file produces is bounded by its size; the reader refuses a
// file larger than any of ours.
TEST_F(XMLReaderTest, RefusesAFileLargerThanOursMayBe)
{
    const auto path = dir / "big.xml";
    hvtest::WriteFile(path, "<r>");
    std::filesystem::resize_file(path, app::XMLReader::kMaxFileBytes + 1); // a sparse run of NULs
    app::XMLReader reader(handler, handler);
    EXPECT_FALSE(reader.Parse(U16(path)));
    EXPECT_EQ(reader.GetFailure(), app::XMLReader::Failure::Refused);
}

// A FIFO in a file's place would block an ordinary open until somebody wrote to it.
TEST_F(XMLReaderTest, RefusesAnythingButARegularFileWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        app::XMLReader::Failure failure;
    } cases[] = {
        {dir / "fifo.xml", app::XMLReader::Failure::FileUnreadable},
        {dir.Path(), app::XMLReader::Failure::FileUnreadable},
        {dir / "absent.xml", app::XMLReader::Failure::FileMissing},
    };
    for (const Case& c : cases) {
        app::XMLReader reader(handler, handler);
        EXPECT_FALSE(reader.Parse(U16(c.path))) << c.path;
        EXPECT_EQ(reader.GetFailure(), c.failure) << c.path;
    }
    EXPECT_EQ(handler.starts, 0);
}

// The library's reader is kept from one parse to the next: whatever the parse before left behind
// (an error, a handler that threw, a refusal, a prefix it bound, a deeper nesting), the next file is
// read as if by a new reader.
TEST_F(XMLReaderTest, EachParseStartsAfreshWhateverTheOneBeforeLeft)
{
    struct Case {
        const char* before;
        bool throwBefore;
    } cases[] = {
        {"<r>\n<c>\n<d>text", false},                                    // a fatal error mid-file
        {"<r><c/></r>", true},                                            // the handler threw
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false},            // refused
        {"<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:c p:a=\"1\"/></p:r>", false}, // prefixes bound
        {"<a><b><c><d><e><f/></e></d></c></b></a>", false},                // nesting left deeper
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        xmltest::RecordingHandler first;
        first.throwOnElement = c.throwBefore;
        app::XMLReader earlier(first, first);
        earlier.Parse(U16(hvtest::WriteFile(dir / "before.xml", c.before)));

        // An unbound prefix must still be an error, the default namespace must not carry over,
        // and lines count from this file's start.
        xmltest::RecordingHandler next;
        app::XMLReader reader(next, next);
        ASSERT_TRUE(reader.Parse(U16(hvtest::WriteFile(dir / "next.xml", "<r a=\"1\">\n<c>t</c>\n<p:x/></r>"))));
        EXPECT_EQ(reader.GetFailure(), app::XMLReader::Failure::None);
        EXPECT_EQ(next.starts, 1);
        ASSERT_GE(next.elements.size(), 2u);
        EXPECT_EQ(next.elements[0].localName, u"r");
        EXPECT_EQ(next.elements[0].uri, u"");
        EXPECT_EQ(next.elements[0].attributes, (xmltest::RecordingHandler::AttributeMap{{u"a", u"1"}}));
        EXPECT_EQ(next.elements[1].localName, u"c");
        EXPECT_EQ(next.text, u"\nt\n");
        ASSERT_FALSE(next.reports.empty());
        EXPECT_NE(next.reports.front().find(u"(line: 3, col: "), zvcore::UTF16String::npos) << zvcore::UTF16to8(next.reports.front());
    }
}

// Bytes already read from a file parse as the file does: the same events, the same reports naming
// the same source, the same refusals.
TEST_F(XMLReaderTest, BytesParseAsTheFileTheyCameFrom)
{
    const char* contents[] = {
        "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:x\" a=\"1\"><?pi data?><c>t&amp;u</c> </r>",
        "<r>\n  <c>text",                                  // a fatal error on line 2
        "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>",       // refused
        "\xEF\xBB\xBF<r>\xC3\xA9</r>",                   // a byte-order mark, then UTF-8
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        const auto path = hvtest::WriteFile(dir / "in.xml", content);
        xmltest::RecordingHandler fromFile, fromBytes;
        app::XMLReader fileReader(fromFile, fromFile), byteReader(fromBytes, fromBytes);
        const bool fileParsed = fileReader.Parse(U16(path));
        EXPECT_EQ(byteReader.ParseBytes(content, U16(path)), fileParsed);
        EXPECT_EQ(byteReader.GetFailure(), fileReader.GetFailure());
        EXPECT_EQ(fromBytes.elements.size(), fromFile.elements.size());
        EXPECT_EQ(fromBytes.endElements, fromFile.endElements);
        EXPECT_EQ(fromBytes.text, fromFile.text);
        EXPECT_EQ(fromBytes.instructions, fromFile.instructions);
        EXPECT_EQ(fromBytes.reports, fromFile.reports);
    }
    app::XMLReader reader(handler, handler);
    EXPECT_FALSE(reader.ParseBytes(std::string(app::XMLReader::kMaxFileBytes + 1, ' '), u"big.xml"));
    EXPECT_EQ(reader.GetFailure(), app::XMLReader::Failure::Refused);
}

// Readers kept for later parses go with the library: a parse after it was unloaded and loaded
// again works with a reader of the new library.
TEST_F(XMLReaderTest, ParsesAgainAfterTheLibraryWentDownAndCameBack)
{
    const auto path = hvtest::WriteFile(dir / "in.xml", "<r><c/></r>");
    for (int round = 0; round < 3; ++round) {
        xmltest::RecordingHandler recorded;
        app::XMLReader reader(recorded, recorded);
        ASSERT_TRUE(reader.Parse(U16(path))) << round;
        EXPECT_EQ(recorded.elements.size(), 2u) << round;
        app::XMLLoader::Unload();
        ASSERT_TRUE(app::XMLLoader::Load());
    }
}

TEST(SAXErrorHandler, ComposesTheReportText)
{
    using Kind = app::SAXErrorHandler::ReportKind;
    struct Case {
        Kind kind;
        const char16_t* pub;
        const char16_t* sys;
        const char16_t* expected;
    } cases[] = {
        {Kind::Error, u"", u"", u"XML ERROR: (line: 3, col: 14) bad\n"},
        {Kind::FatalError, u"", u"", u"XML FATAL ERROR: (line: 3, col: 14) bad\n"},
        {Kind::Warning, u"", u"", u"XML WARNING: (line: 3, col: 14) bad\n"},
        {Kind::Error, u"", u"/f.xml", u"XML ERROR: (line: 3, col: 14) [ /f.xml] bad\n"},
        {Kind::Error, u"pub", u"sys", u"XML ERROR: (line: 3, col: 14) [pub sys] bad\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::SAXErrorHandler::ComposeReport(c.kind, 3, 14, c.pub, c.sys, u"bad"), c.expected);
}
