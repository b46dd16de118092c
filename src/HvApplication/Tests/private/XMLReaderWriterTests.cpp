/*
 * Writes a small XML document to a temporary file, parses it back and checks that every element,
 * attribute and text returns in the order written. The test object is itself the content and error
 * handler: each event must fit the current reader state and moves it on, so the expected document
 * is spelled out as a chain of states. A handler that meets something unexpected throws, which
 * makes the parse return false and the case fail. The parser library has to be loaded before the
 * writer or reader is used, and the case gives back its own load at the end.
 */
#include "Tests/XMLReaderWriterTests.h"

#include <map>
#include <string>

#include "Preferences/XMLLoader.h"
#include "Preferences/XMLReader.h"
#include "Preferences/XMLWriter.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvunittesting/UnitTesting.h"

// The checks below quote their calls in the failure text as written here.
#define ZV_STR(text) u##text

namespace app {

namespace {

// Six bytes are two full groups of three, so they encode to eight Base64 characters without
// padding. Characters compares the decoded bytes with these values one by one, so both places must
// change together.
const uint8_t kBase64Bytes[] = {255, 200, 150, 125, 100, 0};

// A handler's check: the reason goes to the case's trace before the parse is ended, since the
// reader turns every exception of a parse into a plain false.
#define HV_HANDLER_CHECK(expr)                                                                     \
    do {                                                                                           \
        if (!(expr))                                                                               \
            FailInHandler(mContext, #expr, ZVUT_HERE);                                             \
    } while (false)

// Works with a null context too: the trace is then skipped and only the exception is raised.
[[noreturn]] void FailInHandler(zvunittesting::TestContext* context, const char* text,
                                const zvunittesting::LocationInfo& where)
{
    if (context)
        context->TraceOut() << text << " (" << where.function << ", " << where.file << ":" << where.line << ")\r\n"
                            << std::flush;
    zvunittesting::ThrowTestFailure(text, where);
}

// The case's own Load, matched by one Unload on every way out of the case.
class XMLLoadScope {
public:
    // This assigns rather than compares: the result is remembered and passed on, so a failed load
    // is never matched by an unload.
    bool Adopt(bool loaded) { return loaded_ = loaded; }
    void Unload()
    {
        if (loaded_)
            XMLLoader::Unload();
        // Clearing the flag makes a second call do nothing, so the case can unload early and the
        // destructor can still run.
        loaded_ = false;
    }
    ~XMLLoadScope() { Unload(); }

private:
    bool loaded_ = false;
};

} // namespace

zvunittesting::Test* XMLReaderWriterTests::CreateSuite()
{
    auto* suite = new zvunittesting::TestSuite("XMLReaderWriterTests");
    suite->AddTest(new zvunittesting::TestCase<XMLReaderWriterTests>("SimpleXMLReadWrite",
                                                                     &XMLReaderWriterTests::SimpleXMLReadWrite));
    return suite;
}

void XMLReaderWriterTests::SimpleXMLReadWrite(zvunittesting::TestContext& context)
{
    // The parser stays up when it was up before the case: start-up's own load keeps the
    // settings files working.
    const bool loadedBefore = app::XMLLoader::IsLoaded();
    // Declared ahead of the writer, so when a check throws, the writer is destroyed before the
    // parser is unloaded.
    XMLLoadScope loader;
    if (!loader.Adopt(app::XMLLoader::Load()))
        zvunittesting::ThrowTestFailure("app::XMLLoader::Load()", ZVUT_HERE);

    const zvcore::filesupport::File file(zvcore::filesupport::Dir::TempDir(), u"SimpleXMLReadWriteTest.xml");
    {
        // The inner block ends the writer's life before the file is read back.
        app::XMLWriter writer(file.FullPath());
        ZVUT_CHECK(writer.StartDocument(ZV_STR("RootElement")));
        // The same three attributes go on the root and on every element, which lets StartElement
        // run one attribute check for all of them.
        app::XMLWriter::AttributeMap attrList;
        attrList[u"Attr1"] = u"Attr1Value";
        attrList[u"Attr2"] = u"Attr2Value";
        attrList[u"Attr3"] = u"Attr3Value";
        ZVUT_CHECK(writer.AddAttributesToRootElement(attrList));
        ZVUT_CHECK(writer.StartElement(ZV_STR("Element1"), attrList));
        ZVUT_CHECK(writer.StartElement(ZV_STR("Nested1Element2"), attrList));
        ZVUT_CHECK(writer.AddCharacters(ZV_STR("This is a test of the emergency broadcast system.")));
        // Closes Nested1Element2, and the next call closes Element1, so Element2 becomes a sibling
        // of Element1. The root gets no EndElement of its own; its end tag is left to EndDocument.
        ZVUT_CHECK(writer.EndElement());
        ZVUT_CHECK(writer.EndElement());
        ZVUT_CHECK(writer.StartElement(ZV_STR("Element2"), attrList));
        zvcore::UTF16String encodedValue;
        app::XMLWriter::Base64Encode(kBase64Bytes, sizeof kBase64Bytes, encodedValue);
        ZVUT_CHECK(writer.AddCharacters(encodedValue));
        ZVUT_CHECK(writer.EndElement());
        if (!writer.EndDocument(false, false))
            zvunittesting::ThrowTestFailure("writer.EndDocument()", ZVUT_HERE);
    }

    ReadBack(context, file.FullPath());

    ZVUT_CHECK(app::XMLLoader::IsLoaded());
    // Unloads by hand so that the state afterwards can be checked: the parser must still be up if
    // it was before the case, and down otherwise.
    loader.Unload();
    if (loadedBefore)
        ZVUT_CHECK(app::XMLLoader::IsLoaded());
    else
        ZVUT_CHECK(! app::XMLLoader::IsLoaded());
}

void XMLReaderWriterTests::ReadBack(zvunittesting::TestContext& context, const zvcore::UTF16String& path)
{
    app::XMLReader reader(static_cast<SAXContentHandler&>(*this), static_cast<SAXErrorHandler&>(*this));
    // Set before the parse, because StartDocument accepts no other state.
    mReaderState = kReaderState_Begin;
    mContext = &context;
    const bool parsed = reader.Parse(path);
    // Cleared before the result is looked at, so no pointer to the context stays behind when the
    // failure below throws.
    mContext = nullptr;
    if (!parsed)
        zvunittesting::ThrowTestFailure("reader.Parse(file.FullPath())", ZVUT_HERE);
    // A fatal error the handler accepts ends the parse early and still gives true.
    ZVUT_CHECK(mReaderState == kReaderState_EndedDocument);
}

void XMLReaderWriterTests::StartDocument()
{
    HV_HANDLER_CHECK(mReaderState == kReaderState_Begin);
    mReaderState = kReaderState_StartedDocument;
}

void XMLReaderWriterTests::EndDocument()
{
    HV_HANDLER_CHECK(mReaderState == kReaderState_EndedRootElement);
    mReaderState = kReaderState_EndedDocument;
}

void XMLReaderWriterTests::StartElement(std::u16string_view, std::u16string_view localName, std::u16string_view,
                                        Attributes attributes)
{
    const zvcore::UTF16String inLocalName(localName);
    std::map<zvcore::UTF16String, zvcore::UTF16String> inAtts;
    for (const Attribute& attribute : attributes)
        inAtts[zvcore::UTF16String(attribute.localName)] = zvcore::UTF16String(attribute.value);
    // The state decides which element is due, so a right name in the wrong place fails as well. A
    // start tag in any state not listed, such as one inside Nested1Element2, ends the parse.
    switch (mReaderState) {
    case kReaderState_StartedDocument:
        mReaderState = kReaderState_StartedRootElement;
        HV_HANDLER_CHECK(inLocalName == ZV_STR("RootElement"));
        break;
    case kReaderState_StartedRootElement:
        mReaderState = kReaderState_StartedElement1;
        HV_HANDLER_CHECK(inLocalName == ZV_STR("Element1"));
        break;
    case kReaderState_StartedElement1:
        mReaderState = kReaderState_StartedNested1Element2;
        HV_HANDLER_CHECK(inLocalName == ZV_STR("Nested1Element2"));
        break;
    case kReaderState_EndedElement1:
        mReaderState = kReaderState_StartedElement2;
        HV_HANDLER_CHECK(inLocalName == ZV_STR("Element2"));
        break;
    default:
        HV_HANDLER_CHECK(0);
    }
    // The exact count rules out extra attributes, and the three lookups below rule out missing or
    // altered ones.
    HV_HANDLER_CHECK(inAtts.size() == 3);
    const auto iterEnd = inAtts.end();
    auto iter = inAtts.find(u"Attr1");
    HV_HANDLER_CHECK(iter != iterEnd && iter->second == ZV_STR("Attr1Value"));
    iter = inAtts.find(u"Attr2");
    HV_HANDLER_CHECK(iter != iterEnd && iter->second == ZV_STR("Attr2Value"));
    iter = inAtts.find(u"Attr3");
    HV_HANDLER_CHECK(iter != iterEnd && iter->second == ZV_STR("Attr3Value"));
}

// Ignores the names and goes by state alone: the four end tags arrive as Nested1Element2,
// Element1, Element2 and the root. The two elements with text must have delivered it first,
// otherwise their state is still a started one and the default branch fails.
void XMLReaderWriterTests::EndElement(std::u16string_view, std::u16string_view, std::u16string_view)
{
    switch (mReaderState) {
    case kReaderState_ReadNested1Element2Characters:
        mReaderState = kReaderState_EndedNested1Element2;
        break;
    case kReaderState_EndedNested1Element2:
        mReaderState = kReaderState_EndedElement1;
        break;
    case kReaderState_ReadElement2Characters:
        mReaderState = kReaderState_EndedElement2;
        break;
    case kReaderState_EndedElement2:
        mReaderState = kReaderState_EndedRootElement;
        break;
    default:
        HV_HANDLER_CHECK(0);
    }
}

// Expects the text of an element in a single call, since the first call in a started state is
// compared with the whole text.
void XMLReaderWriterTests::Characters(std::u16string_view text)
{
    const zvcore::UTF16String inChars(text);
    if (mReaderState == kReaderState_StartedNested1Element2) {
        mReaderState = kReaderState_ReadNested1Element2Characters;
        HV_HANDLER_CHECK(inChars == ZV_STR("This is a test of the emergency broadcast system."));
        return;
    }
    if (mReaderState == kReaderState_StartedElement2) {
        uint32_t amountWrittenOrNeeded = 0;
        // With no buffer and a size of 0, the call only reports the space needed: eight characters
        // give 8 / 4 * 3 = 6 bytes. The second call fills the buffer and must report the same
        // count.
        app::XMLReader::Base64Decode(inChars, nullptr, 0, amountWrittenOrNeeded);
        HV_HANDLER_CHECK(amountWrittenOrNeeded == 6);
        uint8_t buffer[6] = {};
        app::XMLReader::Base64Decode(inChars, buffer, sizeof buffer, amountWrittenOrNeeded);
        HV_HANDLER_CHECK(amountWrittenOrNeeded == 6);
        HV_HANDLER_CHECK(buffer[0] == 255);
        HV_HANDLER_CHECK(buffer[1] == 200);
        HV_HANDLER_CHECK(buffer[2] == 150);
        HV_HANDLER_CHECK(buffer[3] == 125);
        HV_HANDLER_CHECK(buffer[4] == 100);
        HV_HANDLER_CHECK(buffer[5] == 0);
        mReaderState = kReaderState_ReadElement2Characters;
        return;
    }
    // Between elements only the writer's layout: blanks and line feeds.
    zvcore::UTF16String inSignificantChars;
    // Only blanks and line feeds are dropped, so a tab or a carriage return counts as content and
    // fails the check below.
    for (char16_t c : inChars)
        if (c != u' ' && c != u'\n')
            inSignificantChars += c;
    HV_HANDLER_CHECK(inSignificantChars.size() == 0);
}

// Accepted in any state and leaves the state as it is.
void XMLReaderWriterTests::ProcessingInstruction(std::u16string_view, std::u16string_view) {}

// The parser's reports go to the case's trace; they decide nothing: the events do.
void XMLReaderWriterTests::TraceReport(ReportKind kind, uint64_t line, uint64_t column,
                                       const zvcore::UTF16String& publicId, const zvcore::UTF16String& systemId,
                                       const zvcore::UTF16String& message)
{
    if (mContext)
        mContext->TraceOut() << zvcore::UTF16to8(ComposeReport(kind, line, column, publicId, systemId, message))
                             << std::flush;
}

void XMLReaderWriterTests::Error(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                                 const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    TraceReport(ReportKind::Error, line, column, publicId, systemId, message);
}

// Returns normally instead of throwing, so the parse result alone does not reveal a document cut
// short. The final state check in ReadBack does.
void XMLReaderWriterTests::FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                                      const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    TraceReport(ReportKind::FatalError, line, column, publicId, systemId, message);
}

void XMLReaderWriterTests::Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                                   const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    TraceReport(ReportKind::Warning, line, column, publicId, systemId, message);
}

} // namespace app
