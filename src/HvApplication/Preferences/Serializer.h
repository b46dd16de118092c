#pragma once
// Owner of one settings tree: addresses its sections by dotted paths ("Root.Prefs.AudioDevice";
// empty components are dropped), reads a settings file through the SAX reader and writes it through
// the XML writer, and checks the file's schema version.
//
// The file: a root element Section ("label" = the top section's name, "version" = the schema
// version) holding nested Section elements ("label") and KeyVal elements ("Key", "Type", the value
// text as content). Each tree is guarded by a reader/writer lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "Preferences/SAXContentHandler.h"
#include "Preferences/SAXErrorHandler.h"
#include "Preferences/Section.h"
#include "zvcore/UTF16String.h"

namespace app {

enum E_SerializerError {
    kSerializerNoError = 0,
    /// The key exists with another type name: nothing stored (set), stored type returned (get).
    kSerializerTypeMismatch = 1,
    /// Empty path, a component naming no section, or a path naming the root container.
    kSerializerSectionNotFound = 2,
    kSerializerEmptyKey = 3,
    kSerializerSectionNotCreated = 4,
    kSerializerKeyNotFound = 5,
};

class Serializer : private SAXContentHandler, private SAXErrorHandler {
public:
    using KeyValueMap = std::map<zvcore::UTF16String, std::pair<zvcore::UTF16String, zvcore::UTF16String>>;

    /// The deepest section path SetValue creates: its entries, inside the root element and the
    /// sections above them, are as deep as a file the reader accepts may nest.
    static constexpr size_t kMaxPathDepth = 1022;

    /// Why the last ReadFile returned false.
    enum class ReadFailure {
        None,
        FileMissing,
        FileUnreadable, ///< a folder, FIFO or device, or a file that cannot be opened or read
        Damaged,        ///< malformed, truncated, refused by the reader, or without a version
        OtherVersion,   ///< a whole file of another schema version
    };

    explicit Serializer(uint32_t schemaVersion);
    ~Serializer() override;
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    uint32_t GetSchemaVersion() const { return schemaVersion_; }

    /// Reads the file into the tree, after any sections already there (callers that load a file
    /// call RemoveAllSections first). True when the file was read whole and its top section
    /// carries this schema version. `fileVersion` gets the file's version (0 when it has none or
    /// could not be read); on a version mismatch the tree is emptied. A missing, truncated or
    /// malformed file gives false and leaves none of its content in the tree.
    bool ReadFile(const zvcore::UTF16String& path, uint32_t& fileVersion);
    ReadFailure GetReadFailure() const;
    /// The reason in a few words, for messages (the first fatal error with its line and column,
    /// "it has a document type declaration, ...", "it is a folder"); empty after a success.
    std::string GetReadFailureText() const;
    /// Writes the top section's subtree. False for an empty path, an empty tree or a failed write.
    bool WriteFile(const zvcore::UTF16String& path);
    /// Why the last WriteFile wrote nothing, in a few words; empty after a success.
    std::string GetWriteFailureText() const;

    /// On a type mismatch delivers the stored value and replaces `type` with the stored type name.
    E_SerializerError GetValue(const zvcore::UTF16String& path, const zvcore::UTF16String& key,
                               zvcore::UTF16String& value, zvcore::UTF16String& type);
    /// Creates missing sections of the path; an empty value is stored as an empty entry. A path of
    /// more than kMaxPathDepth sections could never be written: kSerializerSectionNotCreated, and
    /// nothing is created.
    E_SerializerError SetValue(const zvcore::UTF16String& path, const zvcore::UTF16String& key,
                               const zvcore::UTF16String& value, const zvcore::UTF16String& type);
    E_SerializerError GetSections(const zvcore::UTF16String& path,
                                  std::vector<zvcore::UTF16String>& names);
    E_SerializerError GetKeyValueMap(const zvcore::UTF16String& path, KeyValueMap& entries);
    /// The number of keys of the section (its child sections not counted), without copying them.
    E_SerializerError GetKeyCount(const zvcore::UTF16String& path, size_t& count);
    /// An absent key is no error.
    E_SerializerError RemoveKey(const zvcore::UTF16String& path, const zvcore::UTF16String& key);
    /// Empties the section, keeping it.
    E_SerializerError RemoveAllContentsOfSection(const zvcore::UTF16String& path);
    /// Destroys the section, its subtree and every sibling after it.
    E_SerializerError RemoveSectionAndChildrenAndNextSiblings(const zvcore::UTF16String& path);
    void RemoveAllSections();
    /// Copies the other's whole tree over this one. Takes no lock: neither serializer may be
    /// changing meanwhile.
    void ImportRootSection(const Serializer& other);

    /// Bring the XML library up and down for callers outside the start-up sequence.
    static bool InitSerializerResources();
    static void DestroySerializerResources();

protected:
    void ResetReading();

private:
    // SAXContentHandler
    void StartDocument() override;
    void EndDocument() override;
    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      Attributes attributes) override;
    void EndElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName) override;
    void Characters(std::u16string_view text) override;
    void ProcessingInstruction(std::u16string_view target, std::u16string_view data) override;
    // SAXErrorHandler
    void Error(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
               const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;
    void FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                    const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;
    void Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                 const zvcore::UTF16String& systemId, const zvcore::UTF16String& message) override;

    /// The section a non-empty path names (the root container for a path of only full stops), or null.
    Section* Resolve(const zvcore::UTF16String& path);
    bool Write(const zvcore::UTF16String& path, std::string& failure) const;
    /// The same, creating missing sections; null only for an empty path.
    Section* ResolveOrCreate(const zvcore::UTF16String& path);

    // saved
    uint32_t schemaVersion_;
    Section root_;
    // transient: reading state
    int32_t elementDepth_ = -1;
    int32_t skipDepth_ = -1;
    bool skippedElementMadeSection_ = false;
    bool fatalErrorSeen_ = false;
    std::string firstFatalError_;
    ReadFailure readFailure_ = ReadFailure::None;
    std::string readFailureText_;
    // transient: what the last write met (writes hold the tree lock shared, so this has its own)
    std::string writeFailureText_;
    mutable std::mutex outcomeMutex_;
    Section* current_ = &root_;
    zvcore::UTF16String currentKey_;
    zvcore::UTF16String currentType_;
    zvcore::UTF16String currentValue_;
    mutable std::shared_mutex lock_;
};

} // namespace app
