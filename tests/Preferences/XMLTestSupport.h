/*
 * Gives XML tests a scoped library load, a handler that records parse events, and a path
 * conversion. One recorder can serve as both content and error handler; a parse fills its public
 * members and the test then inspects them. Nothing resets a recorder, so counts, text and reports
 * add up over several parses, and a test that compares parses needs a fresh one for each.
 */
#pragma once
// Handlers that record what an XML parse delivered, for the reader and writer tests.

#include <map>
#include <string>
#include <vector>

#include "Preferences/SAXContentHandler.h"
#include "Preferences/SAXErrorHandler.h"
#include "Preferences/XMLLoader.h"

namespace xmltest {

/// Loads the XML library for the life of a test.
struct LoadedLibrary {
    LoadedLibrary() { app::XMLLoader::Load(); }
    ~LoadedLibrary() { app::XMLLoader::Unload(); }
};

class RecordingHandler : public app::SAXContentHandler, public app::SAXErrorHandler {
public:
    /// Attributes by local name, the later of two with one name counting.
    using AttributeMap = std::map<zvcore::UTF16String, zvcore::UTF16String>;
    struct Element {
        zvcore::UTF16String uri, localName, qName;
        AttributeMap attributes;
    };

    int starts = 0, ends = 0;
    std::vector<Element> elements;
    std::vector<zvcore::UTF16String> endElements;
    // Character data of the whole document run together, so checks do not depend on how the parser
    // splits it into calls.
    zvcore::UTF16String text;
    std::vector<std::pair<zvcore::UTF16String, zvcore::UTF16String>> instructions;
    // Errors, fatal errors and warnings in one list, in order of arrival.
    std::vector<zvcore::UTF16String> reports;
    int fatalErrors = 0;
    // Position of the latest fatal error; 0 until there is one.
    uint64_t fatalLine = 0, fatalColumn = 0;
    // Set before parsing to make the first element throw.
    bool throwOnElement = false;

protected:
    void StartDocument() override { ++starts; }
    void EndDocument() override { ++ends; }
    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      Attributes attributes) override
    {
        // Thrown before anything is stored, so the failing element leaves no record.
        if (throwOnElement)
            throw std::runtime_error("handler gives up");
        // Names and values are copied into owned strings, so the record does not rely on the views
        // staying valid after the call.
        AttributeMap map;
        // Assigning through the index lets a later duplicate win: a:x="first" then b:x="second"
        // leaves x as "second", where insert would keep "first".
        for (const Attribute& attribute : attributes)
            map[zvcore::UTF16String(attribute.localName)] = attribute.value;
        elements.push_back({zvcore::UTF16String(uri), zvcore::UTF16String(localName), zvcore::UTF16String(qName),
                            std::move(map)});
    }
    void EndElement(std::u16string_view, std::u16string_view localName, std::u16string_view) override
    {
        // Recorded on closing, so an inner element comes before the one around it.
        endElements.emplace_back(localName);
    }
    void Characters(std::u16string_view chars) override { text += chars; }
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        instructions.emplace_back(target, data);
    }
    void Error(uint64_t line, uint64_t column, const zvcore::UTF16String& pub,
               const zvcore::UTF16String& sys, const zvcore::UTF16String& message) override
    {
        reports.push_back(ComposeReport(ReportKind::Error, line, column, pub, sys, message));
    }
    void FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& pub,
                    const zvcore::UTF16String& sys, const zvcore::UTF16String& message) override
    {
        ++fatalErrors;
        fatalLine = line;
        fatalColumn = column;
        reports.push_back(ComposeReport(ReportKind::FatalError, line, column, pub, sys, message));
    }
    void Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& pub,
                 const zvcore::UTF16String& sys, const zvcore::UTF16String& message) override
    {
        reports.push_back(ComposeReport(ReportKind::Warning, line, column, pub, sys, message));
    }
};

inline zvcore::UTF16String U16(const std::filesystem::path& path)
{
    // The path's bytes are taken as UTF-8.
    return zvcore::UTF8to16(path.string());
}

} // namespace xmltest
