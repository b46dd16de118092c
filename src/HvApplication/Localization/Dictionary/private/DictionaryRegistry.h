#pragma once
// Process-wide dictionaries by number, owned until process exit; one of them may be the default
// dictionary that look-ups fall back to. The list is not locked: set it up from one thread.

#include <cstdint>
#include <iosfwd>

#include "Localization/Dictionary/StringImpl.h"

namespace dorvix_private {

class DictionaryImpl;

class DictionaryRegistry {
public:
    /// The dictionary of that number, made empty (entry-table mode) on first request.
    static DictionaryImpl& GetOrCreate(uint32_t number);
    /// Loads a dictionary file into the dictionary of that number; false when the load failed.
    static bool LoadIntoRegistry(std::istream& stream, uint32_t number);
    /// The dictionary of that number becomes the default dictionary.
    static void SetDefaultDictionary(uint32_t number);
    static StringImpl GetStringByKey(uint32_t number, const char* key, EncodingSelector encoding);
    static StringImpl GetStringByNumber(uint32_t number, uint32_t entryNumber);
};

} // namespace dorvix_private
