#include "DictionaryFuzzChecks.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"

using dorvix_private::DictionaryImpl;
using dorvix_private::FastArrayChunk;

namespace fuzzcheck {

namespace {

// Every key the dictionary holds, from either store.
std::vector<std::string> Keys(const DictionaryImpl& d)
{
    std::vector<std::string> keys;
    if (d.IsArrayMode()) {
        for (const FastArrayChunk& chunk : d.Array().Chunks())
            for (uint32_t i = 0; i < chunk.entryCount; ++i)
                if (chunk.keysPresent && chunk.IsLive(i))
                    keys.emplace_back(chunk.Key(i));
    } else {
        for (uint32_t b = 0; b < dorvix_private::kBucketCount; ++b)
            for (const auto& entry : d.BucketChain(b))
                keys.emplace_back(entry->Key());
    }
    return keys;
}

std::u16string Text(const DictionaryImpl& d, const std::string& key)
{
    // "$$$" keeps a key that itself begins with "$" from being read as a prefix.
    return std::u16string(d.GetString(("$$$" + key).c_str(), nullptr).View());
}

} // namespace

void CheckSurvivesBinaryForm(const DictionaryImpl& d)
{
    const std::vector<std::string> keys = Keys(d);
    const uint32_t entries = d.IsArrayMode() ? d.Array().EntryCount() : 0;
    for (uint32_t n = 0; n < entries && n < 4096; ++n)
        d.GetSecondaryTextByNumber(n);

    // The text writer runs for its own failures only: escapes make its form no exact copy.
    std::ostringstream text;
    d.SaveBinaryOrText(text, DictionaryImpl::kFormTextLines, nullptr, 1, 0);
    for (int byteOrder : {0, 1}) {
        std::ostringstream binary;
        if (d.SaveBinaryOrText(binary, DictionaryImpl::kFormBinary, nullptr, byteOrder, 0) == 0)
            return;  // too long for the binary form
        const std::string bytes = binary.str();
        DictionaryImpl copy;
        copy.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!copy.IsLoaded())
            std::abort();
        for (const std::string& key : keys)
            if (key.find('=') == std::string::npos && Text(copy, key) != Text(d, key))
                std::abort();
        for (uint32_t n = 0; n < entries && n < 4096; ++n)
            if (copy.GetStringByNumber(n).View() != d.GetStringByNumber(n).View())
                std::abort();
    }
}

void LoadAndCheck(const uint8_t* data, size_t size)
{
    for (bool stream : {false, true}) {
        DictionaryImpl d;
        try {
            if (stream) {
                std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
                d.LoadFromStream(&in);
            } else {
                d.LoadFromMemory(data, size);
            }
        } catch (const HSErrException&) {
            // Multibyte text that does not convert: the entries before it stay.
        }
        CheckSurvivesBinaryForm(d);
    }
}

} // namespace fuzzcheck
