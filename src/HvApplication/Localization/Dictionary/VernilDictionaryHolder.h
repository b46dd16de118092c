#pragma once
// Handle that owns one string dictionary: the entry point of the localisation code.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "Localization/Dictionary/VernilStringHolder.h"

namespace dorvix_private {
class DictionaryImpl;
}

namespace app {

class VernilDictionaryHolder {
public:
    /// A new empty dictionary with its loaded flag set; with `arrayMode` it starts in array mode.
    static std::unique_ptr<VernilDictionaryHolder> Create(bool arrayMode = false);
    /// A new dictionary that shares the array store of `other` (an entry-table dictionary's copy
    /// is empty).
    static std::unique_ptr<VernilDictionaryHolder> CreateCopy(const VernilDictionaryHolder& other);

    VernilDictionaryHolder(const VernilDictionaryHolder&) = delete;
    VernilDictionaryHolder& operator=(const VernilDictionaryHolder&) = delete;
    /// Destroys the dictionary (and clears the default dictionary when it was this one).
    ~VernilDictionaryHolder();

    /// Takes over the array store, mode and locale name of `other` (nothing from an entry table).
    void Assign(const VernilDictionaryHolder& other);

    /// Adds a dictionary file of either form from a stream at its start; see IsLoaded.
    void LoadFromStream(std::istream& stream);
    /// The same, telling whether this load succeeded. Multibyte text that does not convert fails
    /// the load here instead of throwing; entries read before the failure stay.
    bool TryLoadFromStream(std::istream& stream);
    /// False once any load has failed (it is never set again).
    bool IsLoaded() const;

    /// Whether this dictionary (not the default one) holds the key.
    bool Contains(const char* key) const;
    /// Contains, and when it holds the key its own text, in one look-up (the text is valid until
    /// the dictionary next changes).
    bool GetOwnStringPointer(const char* key, const char16_t*& text, uint32_t& length) const;
    /// The text for a key "[$$$]key[=default]": this dictionary's, else the default
    /// dictionary's, else the default text after escape processing, else empty.
    VernilStringHolder GetString(const char* key, const uint32_t* encoding = nullptr) const;
    VernilStringHolder GetStringByNumber(uint32_t number) const;
    VernilStringHolder GetLocaleName() const;
    VernilStringHolder GetSecondaryTextByNumber(uint32_t number) const;
    VernilStringHolder GetSecondaryTextByKey(const char* key) const;
    /// Points at the stored text without copying (valid until the dictionary next changes).
    bool GetStringPointerByNumber(uint32_t number, const char16_t*& text, uint32_t& length) const;
    /// As GetString, without the default text.
    bool GetStringPointer(const char* key, const char16_t*& text, uint32_t& length) const;

    /// The dictionary object, for the operations that have no wrapper here.
    dorvix_private::DictionaryImpl& Dictionary() { return *impl_; }
    const dorvix_private::DictionaryImpl& Dictionary() const { return *impl_; }

private:
    explicit VernilDictionaryHolder(std::unique_ptr<dorvix_private::DictionaryImpl> impl);
    std::unique_ptr<dorvix_private::DictionaryImpl> impl_;
};

} // namespace app
