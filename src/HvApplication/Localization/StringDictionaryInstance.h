#pragma once
// The module's one string dictionary, which GetLocString reads. Every dictionary file loaded adds
// to it; only ResetStringDictionary empties it.
//
// Look-ups take the module's localisation lock; so do loads and resets here, so that a look-up on
// another thread never meets a dictionary half loaded.

#include <cstdint>
#include <memory>

#include "zvcore/UTF16String.h"

namespace app {

class VernilDictionaryHolder;

class StringDictionaryInstance {
public:
    StringDictionaryInstance();
    /// Closes the kept file streams, then destroys the dictionary.
    ~StringDictionaryInstance();
    StringDictionaryInstance(const StringDictionaryInstance&) = delete;
    StringDictionaryInstance& operator=(const StringDictionaryInstance&) = delete;

    /// The text for a key: the dictionary's own text; else, when the key's default text needs no
    /// escape processing ("#" or "{"), that text as it is; else what the dictionary makes of the
    /// key (default dictionary, processed default text). False when that is empty.
    bool TryGetLocalizedString(const char* key, zvcore::UTF16String& text) const;
    /// TryGetLocalizedString, else the whole key.
    zvcore::UTF16String GetLocalizedString(const char* key) const;
    /// The text of entry `number`; empty when there is none.
    zvcore::UTF16String GetLocalizedStringByNumber(uint32_t number) const;

    /// The dictionary itself. Use it under no other thread's look-up.
    VernilDictionaryHolder& Dictionary();

private:
    friend bool LoadLocalizedDictionary(const zvcore::UTF16String& path);
    friend void ResetStringDictionary(StringDictionaryInstance& holder);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The module's holder, made on first use.
StringDictionaryInstance& GetStringDictionaryInstance();

/// Adds the dictionary file (either form) at `path` to the module's dictionary. True when the file
/// opened and this load succeeded; an earlier failed load does not make later ones report failure.
bool LoadLocalizedDictionary(const zvcore::UTF16String& path);

/// Replaces the holder's dictionary by a new empty one and closes every kept file stream.
void ResetStringDictionary(StringDictionaryInstance& holder);

} // namespace app
