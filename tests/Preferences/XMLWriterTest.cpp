/*
 * Drives app::XMLWriter from StartDocument through elements, attributes and text to EndDocument,
 * then judges the file on disk, either byte by byte or by parsing it back with app::XMLReader into
 * a recording handler. A writer builds its document in memory, and the target appears when
 * EndDocument succeeds; the failure tests rest on that split. Misuse shows in two ways: calls
 * without a started document return false, while names or structure that the DOM rejects throw
 * std::runtime_error. The last part checks the Base64 pair, whose decoder is called once for the
 * length and again for the bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "Preferences/XMLReader.h"
#include "Preferences/XMLWriter.h"
#include "TempFolders.h"
#include "XMLTestSupport.h"
#include "zvcore/debug/Trace.h"

using xmltest::U16;

namespace {

class XMLWriterTest : public ::testing::Test {
protected:
    xmltest::LoadedLibrary library;
    hvtest::TempDir dir;
};

} // namespace

TEST_F(XMLWriterTest, WritesTheLibrarysPrettyPrintedUTF8WithoutDeclaration)
{
    const auto path = dir / "out.xml";
    app::XMLWriter writer(U16(path));
    ASSERT_TRUE(writer.StartDocument(u"Section"));
    ASSERT_TRUE(writer.AddAttributesToRootElement({{u"version", u"3"}, {u"label", u"Root"}}));
    ASSERT_TRUE(writer.StartElement(u"Section", {{u"label", u"Pr\u00e9fs"}}));
    ASSERT_TRUE(writer.StartElement(u"KeyVal", {{u"Type", u"string"}, {u"Key", u"k"}}));
    ASSERT_TRUE(writer.AddCharacters(u"a&b"));
    ASSERT_TRUE(writer.EndElement());
    ASSERT_TRUE(writer.EndElement());
    // Closes the root: StartDocument opened one level and the two StartElement calls two more, so
    // three EndElement calls balance them.
    ASSERT_TRUE(writer.EndElement());
    ASSERT_TRUE(writer.EndDocument(false, false));
    // Attributes come out ordered by name, not as given: version was passed before label and Type
    // before Key, yet label and Key are written first. The literal is split after \xa9 because a
    // hex escape takes every hex digit that follows, and the f of "fs" would become part of it.
    EXPECT_EQ(hvtest::ReadFile(path),
              "\n"
              "<Section label=\"Root\" version=\"3\">\n"
              "\n"
              "  <Section label=\"Pr\xc3\xa9" "fs\">\n"
              "    <KeyVal Key=\"k\" Type=\"string\">a&amp;b</KeyVal>\n"
              "  </Section>\n"
              "\n"
              "</Section>");
}

// Layout files are written with both; each flag acts on its own and the file still reads.
TEST_F(XMLWriterTest, ByteOrderMarkAndDeclarationFollowTheirFlags)
{
    struct Case {
        bool mark, declaration;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark ? "mark" : "no mark") + (c.declaration ? ", declaration" : ""));
        // Every case writes to the same path, so the checks also depend on EndDocument replacing
        // the previous case's file.
        const auto path = dir / "flags.xml";
        app::XMLWriter writer(U16(path));
        ASSERT_TRUE(writer.StartDocument(u"cdlx"));
        ASSERT_TRUE(writer.StartElement(u"disc", {{u"name", u"caf\u00e9"}}));
        // Neither disc nor the root has been closed here; EndDocument accepts a document with open
        // elements.
        ASSERT_TRUE(writer.EndDocument(c.mark, c.declaration));
        std::string text = hvtest::ReadFile(path);
        // rfind with position 0 can match at the very start and nowhere else, which makes it a
        // prefix test.
        const bool marked = text.rfind("\xEF\xBB\xBF", 0) == 0;
        EXPECT_EQ(marked, c.mark);
        // The mark takes three bytes. Removing it puts a declaration at offset 0, where the prefix
        // test below expects it in all four cases.
        if (marked)
            text.erase(0, 3);
        EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos); // one mark at most
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0) == 0, c.declaration) << text;
        EXPECT_NE(text.find("<disc name=\"caf\xc3\xa9\"/>"), std::string::npos) << text;

        xmltest::RecordingHandler handler;
        app::XMLReader reader(handler, handler);
        ASSERT_TRUE(reader.Parse(U16(path)));
        EXPECT_EQ(handler.fatalErrors, 0);
        // Index 0 is the root cdlx and index 1 is disc.
        ASSERT_EQ(handler.elements.size(), 2u);
        EXPECT_EQ(handler.elements[1].attributes.at(u"name"), u"caf\u00e9");
    }
}

TEST_F(XMLWriterTest, MarkupCharactersRoundTripThroughTheReader)
{
    // Holds both kinds of quote, so an attribute value cannot avoid escaping by a choice of
    // delimiter, and the sequence ]]>, which XML forbids unescaped in character data.
    const zvcore::UTF16String text = u"\"&<>'? and ]]> too";
    const auto path = dir / "markup.xml";
    app::XMLWriter writer(U16(path));
    ASSERT_TRUE(writer.StartDocument(u"r"));
    ASSERT_TRUE(writer.StartElement(u"e", {{u"a", text}}));
    ASSERT_TRUE(writer.AddCharacters(text));
    ASSERT_TRUE(writer.EndDocument(false, false));

    xmltest::RecordingHandler handler;
    app::XMLReader reader(handler, handler);
    ASSERT_TRUE(reader.Parse(U16(path)));
    EXPECT_EQ(handler.fatalErrors, 0);
    ASSERT_EQ(handler.elements.size(), 2u);
    EXPECT_EQ(handler.elements[1].attributes.at(u"a"), text);
    // Searches instead of comparing the whole, which leaves room for other text in the document,
    // such as whitespace from pretty printing.
    EXPECT_NE(handler.text.find(text), zvcore::UTF16String::npos);
}

TEST_F(XMLWriterTest, SecondRootElementThrowsDOMException)
{
    app::XMLWriter writer(U16(dir / "x.xml"));
    ASSERT_TRUE(writer.StartDocument(u"r"));
    ASSERT_TRUE(writer.EndElement());
    EXPECT_TRUE(writer.EndElement()); // past the root nothing moves
    // Written out instead of EXPECT_THROW because the message is checked too. FAIL returns from
    // the test and throws nothing the catch could take.
    try {
        writer.StartElement(u"second", {});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DOMException");
    }
}

TEST_F(XMLWriterTest, RejectedNameThrowsDOMException)
{
    app::XMLWriter writer(U16(dir / "x.xml"));
    ASSERT_TRUE(writer.StartDocument(u"r"));
    EXPECT_THROW(writer.StartElement(u"no spaces", {}), std::runtime_error);
    // The element name is valid here, so the exception must come from the attribute name, which
    // starts with a digit.
    EXPECT_THROW(writer.StartElement(u"ok", {{u"1bad", u"v"}}), std::runtime_error);
}

TEST_F(XMLWriterTest, NothingWorksBeforeAStartedDocument)
{
    const auto path = dir / "none.xml";
    app::XMLWriter writer(U16(path));
    EXPECT_FALSE(writer.AddAttributesToRootElement({{u"a", u"b"}}));
    EXPECT_FALSE(writer.StartElement(u"e", {}));
    EXPECT_FALSE(writer.AddCharacters(u"t"));
    EXPECT_FALSE(writer.EndElement());
    EXPECT_FALSE(writer.EndDocument(false, false));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(XMLWriterTest, StartDocumentFailsWhileTheLibraryIsUnloaded)
{
    app::XMLLoader::Unload();
    app::XMLWriter writer(U16(dir / "x.xml"));
    EXPECT_FALSE(writer.StartDocument(u"r"));
    EXPECT_FALSE(writer.EndDocument(false, false));
    // Balances the Unload above. The checks in between are EXPECT, which carry on after a failure,
    // so this line is reached in that case too.
    app::XMLLoader::Load();
}

TEST_F(XMLWriterTest, UncreatableTargetFailsTracesAndKeepsTheDocument)
{
    struct Lines : zvcore::debug::TraceHandler {
        std::vector<std::string> lines;
        void HandleTrace(const std::string& line) override { lines.push_back(line); }
    } handler;
    zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(&handler);
    zvcore::debug::EnableTraceChannel("app::XMLWriter");

    // Named but not yet created, which is what makes the first EndDocument fail.
    const auto folder = dir / "later";
    app::XMLWriter writer(U16(folder / "x.xml"));
    ASSERT_TRUE(writer.StartDocument(u"r"));
    EXPECT_FALSE(writer.EndDocument(false, false));
    zvcore::debug::DisableTraceChannel("app::XMLWriter");
    // The handler lives on this stack frame and must not stay installed once the test returns; the
    // ASSERT on the next line may already do that.
    zvcore::debug::InstallMasterTraceHandler(previous);
    ASSERT_EQ(handler.lines.size(), 1u);
    EXPECT_NE(handler.lines[0].find("<app::XMLWriter> <1> "), std::string::npos) << handler.lines[0];
    EXPECT_NE(handler.lines[0].find((folder / "x.xml").string()), std::string::npos) << handler.lines[0];
    std::filesystem::create_directory(folder);
    // The folder is the one thing that changed since the failed call, so success here means the
    // writer still held its document and can be asked again.
    EXPECT_TRUE(writer.EndDocument(false, false));
    EXPECT_NE(hvtest::ReadFile(folder / "x.xml").find("<r/>"), std::string::npos);
}

TEST_F(XMLWriterTest, ReplacesAnExistingFileWithoutLeavingATemporary)
{
    // Far longer than the new document, so an overwrite that did not shorten the file would leave
    // a tail of x. The new text holds no x itself, since the declaration with its "xml" is
    // switched off.
    const auto path = hvtest::WriteFile(dir / "old.xml", std::string(5000, 'x'));
    app::XMLWriter writer(U16(path));
    ASSERT_TRUE(writer.StartDocument(u"r"));
    ASSERT_TRUE(writer.EndDocument(false, false));
    EXPECT_EQ(hvtest::ReadFile(path).find('x'), std::string::npos);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(XMLWriterTest, DestroyedBeforeEndDocumentWritesNothing)
{
    const auto path = dir / "never.xml";
    {
        app::XMLWriter writer(U16(path));
        ASSERT_TRUE(writer.StartDocument(u"r"));
        ASSERT_TRUE(writer.StartElement(u"e", {}));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(XMLBase64, TwoCallPatternRestoresTheBytes)
{
    // The byte values wrap modulo 256: index 37 gives 259, stored as 3. As 7 is odd, the first 256
    // entries take every byte value once.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    zvcore::UTF16String text = u"unchanged";
    // Null data with a nonzero length leaves the output as it was, unlike a length of zero, which
    // empties it (see the next test).
    app::XMLWriter::Base64Encode(nullptr, 3, text);
    EXPECT_EQ(text, u"unchanged");
    app::XMLWriter::Base64Encode(data.data(), static_cast<uint32_t>(data.size()), text);
    EXPECT_NE(text.find(u'\n'), zvcore::UTF16String::npos); // the encoder breaks long lines

    uint32_t length = 0;
    // Without a buffer the call reports the size needed, here 300, and the second call fills a
    // buffer of that size.
    app::XMLReader::Base64Decode(text, nullptr, 0, length);
    ASSERT_EQ(length, data.size());
    std::vector<uint8_t> out(length);
    app::XMLReader::Base64Decode(text, out.data(), length, length);
    EXPECT_EQ(out, data);

    std::vector<uint8_t> small(10, 0xAB);
    // Ten bytes cannot hold 300: the reported length is 0 and the 0xAB fill shows that no part of
    // the result was written.
    app::XMLReader::Base64Decode(text, small.data(), static_cast<uint32_t>(small.size()), length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(10, 0xAB));
}

TEST(XMLBase64, EmptyAndInvalidText)
{
    zvcore::UTF16String text = u"x";
    const uint8_t byte = 1;
    app::XMLWriter::Base64Encode(&byte, 0, text);
    EXPECT_EQ(text, u"");

    // The second text is one padding sign short of a group of four. The third has four characters,
    // a proper group length, but none from the Base64 alphabet.
    struct Case {
        const char16_t* text;
    } cases[] = {{u"not base64!"}, {u"QQ="}, {u"\u00e9\u00e9\u00e9\u00e9"}};
    for (const auto& c : cases) {
        // Starts at 99 so that a decoder which leaves the length alone on failure is told apart
        // from one that sets it to 0.
        uint32_t length = 99;
        app::XMLReader::Base64Decode(c.text, nullptr, 0, length);
        EXPECT_EQ(length, 0u) << zvcore::UTF16to8(c.text);
        uint8_t buffer[16] = {};
        length = 99;
        app::XMLReader::Base64Decode(c.text, buffer, sizeof buffer, length);
        EXPECT_EQ(length, 0u);
    }
}

TEST_F(XMLWriterTest, CharactersXMLCannotHoldBecomeReplacementCharacters)
{
    const char16_t lone = 0xD800;
    // One U+FFFD stands for each character refused, so the length is kept. The NUL case passes its
    // length of 3 explicitly, as the constructor would otherwise stop at the NUL; the valid
    // surrogate pair in the last case stays whole.
    struct Case {
        zvcore::UTF16String written, read;
    } cases[] = {
        {u"a\u0001b", u"a\uFFFDb"},
        {zvcore::UTF16String(u"x") + lone + u"y", u"x\uFFFDy"},
        {zvcore::UTF16String(u"n\0l", 3), u"n\uFFFDl"},
        {u"\uFFFE\uFFFF", u"\uFFFD\uFFFD"},
        {u"tab\tline\ncr\r\U0001F600", u"tab\tline\ncr\r\U0001F600"}, // allowed ones stay
    };
    for (const auto& c : cases) {
        const auto path = dir / "odd.xml";
        {
            app::XMLWriter writer(U16(path));
            ASSERT_TRUE(writer.StartDocument(u"r"));
            ASSERT_TRUE(writer.StartElement(u"e", {{u"a", c.written}}));
            ASSERT_TRUE(writer.AddCharacters(c.written));
            ASSERT_TRUE(writer.EndDocument(false, false)) << zvcore::UTF16to8(c.written);
        }
        xmltest::RecordingHandler handler;
        app::XMLReader reader(handler, handler);
        ASSERT_TRUE(reader.Parse(U16(path)));
        EXPECT_EQ(handler.fatalErrors, 0);
        ASSERT_EQ(handler.elements.size(), 2u);
        // A parser turns a raw tab or line break in an attribute into a space, and a raw carriage
        // return in text into a line feed. The last case reads back unchanged only if the writer
        // emits these as character references.
        EXPECT_EQ(handler.elements[1].attributes.at(u"a"), c.read);
        EXPECT_NE(handler.text.find(c.read), zvcore::UTF16String::npos) << zvcore::UTF16to8(c.read);
    }
}
