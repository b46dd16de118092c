#pragma once
// One string dictionary: an entry table (chains in 1021 buckets, as the file forms list them, and a
// key index over them) or, in array mode, a shared array store; lookups by key and by number fall
// back to the process-wide default dictionary.
// A dictionary has no lock: callers serialise access.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/FastArray.h"
#include "Localization/Dictionary/private/HashItem.h"
#include "Localization/Dictionary/private/KeyHash.h"
#include "Localization/Dictionary/private/KeyIndex.h"

namespace dorvix_private {

class BinaryInput;
class DictionaryReader;

class DictionaryImpl {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    static constexpr uint8_t kEntryTableMode = 0;
    static constexpr uint8_t kArrayMode = 2;
    static constexpr uint8_t kArrayStoreVersion = 7;
    /// The magic that begins the binary form.
    static constexpr std::string_view kBinaryMagic = "Vernils Binary Format";

    explicit DictionaryImpl(bool arrayMode = false);
    /// Clears the default dictionary when it is this one.
    ~DictionaryImpl();
    DictionaryImpl(const DictionaryImpl&) = delete;
    DictionaryImpl& operator=(const DictionaryImpl&) = delete;

    /// A new entry-table dictionary that then takes over `source`'s array store (Assign).
    static std::unique_ptr<DictionaryImpl> CreateCopy(const DictionaryImpl& source);
    /// From an array-mode source: its locale name (copied), a reference to its array store, its
    /// mode and store version. An entry-table source changes nothing.
    void Assign(const DictionaryImpl& source);

    // Loading: every load adds to what is there; a failure clears the loaded flag for good.
    /// Either form from a stream at its start; a null stream fails. Multibyte text that does not
    /// convert throws HSErrException.
    void LoadFromStream(std::istream* stream);
    /// Either form from memory; keys and values are copied.
    void LoadFromMemory(const uint8_t* data, size_t length);
    /// Stores one text line (the last line of a key wins); a bad "$" prefix clears the loaded flag.
    void ParseLine(std::u16string_view line);
    bool IsLoaded() const { return loaded_; }
    void ClearLoaded()
    {
        loaded_ = false;
        ++failures_;
    }
    /// How many times a load has failed; a load succeeded when it leaves this count unchanged
    /// (the loaded flag alone cannot tell, as it is never set again).
    uint32_t FailureCount() const { return failures_; }

    uint8_t Mode() const { return mode_; }
    bool IsArrayMode() const { return mode_ == kArrayMode; }
    uint8_t StoreVersion() const { return storeVersion_; }
    /// For good: from then on text lines and lookups use the array store only.
    void SwitchToArrayMode();

    // Look-ups. Keys are "[$$$]key[=default]" in UTF-8.
    bool Contains(const char* key) const;
    /// Contains and this dictionary's own text in one look-up; points into the store (valid until
    /// it changes).
    bool LookUpOwnText(const char* key, std::u16string_view& text) const;
    /// Own text, else the default dictionary's, else the default text (escapes processed), else
    /// empty. With no selector (or one whose value is 0) the default text is read as UTF-8.
    StringImpl GetString(const char* key, EncodingSelector encoding) const;
    StringImpl GetStringByNumber(uint32_t number) const;
    /// As GetString without the default text; points into the store (valid until it changes).
    bool GetStringPointer(const char* key, const char16_t*& text, uint32_t& length) const;
    bool GetStringPointerByNumber(uint32_t number, const char16_t*& text, uint32_t& length) const;
    /// Array mode only; empty otherwise.
    StringImpl GetSecondaryTextByNumber(uint32_t number) const;
    StringImpl GetSecondaryTextByKey(const char* key) const;

    /// The locale name; null when there is none.
    const char* LocaleName() const { return localeName_.get(); }
    StringImpl GetLocaleName() const;
    /// Array mode and a non-empty name only.
    bool SetLocaleName(const char* name);
    /// Replaces the name whatever the mode (the binary loader's header).
    void ReplaceLocaleName(std::string_view name);

    // The array store (array mode).
    /// Returns the entry number; kNotFound outside array mode or for an empty key or bad prefix.
    uint32_t AddEntry(const char* key, const char16_t* value, uint32_t valueLength,
                      const char16_t* secondaryText = nullptr, uint32_t secondaryLength = 0);
    uint32_t RemoveEntry(const char* key);
    bool NextEntry();
    /// A copy of the current entry's key (empty at the end).
    std::string GetCurrentKey() const;
    /// Copies the key and a terminator; a short buffer gives false, or 'BUFF' when asked.
    bool CopyCurrentKey(char* buffer, uint32_t size, bool throwIfShort) const;

    // Writing the text form (UTF-16 little-endian whatever the selector).
    /// The byte-order mark FF FE, then one line per entry. Returns the bytes written.
    size_t SaveText(std::ostream& out) const;
    /// The entry lines alone.
    size_t WriteTextLines(std::ostream& out) const;

    // Writing either form. Binary files store key and value lengths in 16 bits: a dictionary with
    // a key or text longer than 65,535 bytes writes nothing, sets the stream's failbit and gives 0.
    // Binary values are always UTF-16 (the version 2 reader reads nothing else); an encoding
    // selector only sets the header's value-encoding flag.
    static constexpr int kFormBinary = 0;
    static constexpr int kFormText = 1;
    static constexpr int kFormTextLines = 2;
    static constexpr int kFormBinaryWithoutKeys = 3;
    /// `byteOrder` 0 writes big-endian binary, anything else little-endian. `baseIndex` is the
    /// array store's chunk base as written (the entry table always writes 0). Form 1 writes only
    /// the byte-order mark for the array store. Returns the bytes written.
    size_t SaveBinaryOrText(std::ostream& out, int form, EncodingSelector encoding, int byteOrder,
                            uint32_t baseIndex) const;
    /// Binary (little-endian, with keys) or text with every entry.
    size_t Save(std::ostream& out, bool binary, EncodingSelector encoding) const;
    /// The entry table as a bare version 1.5 body (no header); values in the multibyte form of
    /// `encoding` when one is given. Returns the bytes of the entries plus 4.
    size_t WriteVersion15Body(std::ostream& out, EncodingSelector encoding) const;

    FastArray& Array() { return *array_; }
    const FastArray& Array() const { return *array_; }
    /// An entry-table bucket's chain, stored tail first: its head is the last element.
    const std::vector<std::unique_ptr<DictionaryEntry>>& BucketChain(uint32_t bucket) const
    {
        return table_[bucket].chain;
    }
    /// Hangs `entries` (in their order) before the bucket's chain.
    void PrependToBucket(uint32_t bucket, std::vector<std::unique_ptr<DictionaryEntry>> entries);

    static DictionaryImpl* GetDefaultDictionary();
    static void SetDefaultDictionary(DictionaryImpl* dictionary);

private:
    /// Parses every non-empty line the reader gives.
    void LoadTextLines(DictionaryReader& reader);
    // The binary form.
    void LoadBinaryFromStream(std::istream& stream);
    void LoadBinaryFromMemory(const uint8_t* data, size_t length);
    void LoadBinary(BinaryInput& input);
    bool LoadVersion2(BinaryInput& input);
    bool LoadVersion10(BinaryInput& input, bool multibyte);
    bool LoadVersion15(BinaryInput& input, bool multibyte);
    size_t WriteBinary(std::ostream& out, int form, EncodingSelector encoding, int byteOrder, uint32_t baseIndex) const;

    /// The entry a search of the key's bucket chain meets first (from its head), through the index.
    const DictionaryEntry* FindEntry(std::string_view key) const;
    /// The key's index slot, which holds that entry; null when there is none.
    uint64_t* FindEntrySlot(std::string_view key, uint64_t hash);
    /// Takes a chain's new head into the index: it is now the one found for its key.
    void IndexNewHead(uint32_t bucket, const DictionaryEntry* entry);
    /// This dictionary's own text for a parsed key, by its mode. An entry-table text also gives
    /// its string, so that callers can share the run instead of copying it.
    bool FindOwnText(std::string_view key, std::u16string_view& text, const StringImpl** string = nullptr) const;
    /// Own text, else the default dictionary's.
    bool FindText(std::string_view key, std::u16string_view& text, const StringImpl** string = nullptr) const;
    void AddLine(std::string_view key, StringImpl value);

    // The entry table: per bucket its chain, tail first, so that a new head is appended.
    struct Bucket {
        std::vector<std::unique_ptr<DictionaryEntry>> chain;
    };
    std::array<Bucket, kBucketCount> table_;
    // Each key's entry that a search of its chain meets first; entries chained under another
    // bucket than their key's are never met, and not indexed. A handle is the entry's address.
    KeyIndex index_;
    bool loaded_ = true;
    uint32_t failures_ = 0;
    boost::intrusive_ptr<FastArray> array_;
    uint8_t mode_ = kEntryTableMode;
    uint8_t storeVersion_ = 0;
    std::unique_ptr<char[]> localeName_;
};

} // namespace dorvix_private
