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
