#include "Telvo/Obfuscation.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/MixHash.h"

namespace app {

namespace {

using zvcore::UTF16String;

// Mixed in ahead of every value, so that the identifiers are not plain hashes of the values.
constexpr char kStartText[16] = {'p', 'e', 'b', 'b', 'l', 'e', ' ', 'l', 'a', 'n', 't', 'e', 'r', 'n', ' ', 'q'};

using ValueRules = std::map<UTF16String, UTF16String>;         // value -> replacement
using NameRules = std::map<UTF16String, ValueRules>;            // name -> values
using GroupRules = std::map<UTF16String, NameRules>;            // group -> names

struct Registries {
    GroupRules rules;
    std::set<UTF16String> groupPrefixes;
    std::map<UTF16String, std::set<UTF16String>> namePrefixes;
};

// Main thread only, like every look-up: no lock.
Registries& TheRegistries()
{
    static Registries registries;
    return registries;
}

bool BeginsWith(const UTF16String& text, const UTF16String& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The exact entry, else the first prefix in ascending order that begins `key` and has an entry
// (an exact entry is never passed over). An empty key is never matched by a prefix.
template <typename Map>
typename Map::const_iterator FindWithPrefixes(const Map& map, const std::set<UTF16String>* prefixes,
                                              const UTF16String& key)
{
    if (auto it = map.find(key); it != map.end())
        return it;
    if (key.empty() || !prefixes)
        return map.end();
    for (const UTF16String& prefix : *prefixes) {
        if (!BeginsWith(key, prefix))
            continue;
        if (auto it = map.find(prefix); it != map.end())
            return it;
    }
    return map.end();
}

const UTF16String* FindRule(const UTF16String& group, const UTF16String& name, const UTF16String& value)
{
    const Registries& r = TheRegistries();
    const auto names = FindWithPrefixes(r.rules, &r.groupPrefixes, group);
    if (names == r.rules.end())
        return nullptr;
    // The name prefixes are those of the group entry found, which may be a prefix group.
    const auto prefixes = r.namePrefixes.find(names->first);
    const auto values = FindWithPrefixes(names->second,
                                         prefixes == r.namePrefixes.end() ? nullptr : &prefixes->second, name);
    if (values == names->second.end())
        return nullptr;
    const auto rule = values->second.find(value);
    if (rule == values->second.end() || rule->second.empty())
        return nullptr;
    return &rule->second;
}

void PutBigEndian(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

uint64_t LittleEndian(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

// The identifier of the start text followed by the value's UTF-16 code units, little-endian. The
// hash state's two words are read from the digest; its byte count is what was mixed in.
UTF16String HashValue(const UTF16String& value)
{
    zvcore::utility::MixHash hash;
    uint32_t byteCount = sizeof kStartText;
    hash.MixInData(kStartText, sizeof kStartText);
    byteCount += static_cast<uint32_t>(2 * value.size());
    std::string bytes;
    bytes.reserve(2 * value.size());
    for (char16_t unit : value) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    hash.MixInData(bytes.data(), bytes.size());

    const std::array<uint8_t, 32> digest = hash.Digest();
    const uint64_t word64 = LittleEndian(digest.data(), 8);
    const uint32_t word32 = static_cast<uint32_t>(LittleEndian(digest.data() + 8, 4));

    std::array<uint8_t, 16> guid{};
    PutBigEndian(guid.data(), word64 & 0xFFFFFFFFu, 4);   // first field: low 32 bits
    PutBigEndian(guid.data() + 4, word64 >> 48, 2);       // second field: bits 48..63
    PutBigEndian(guid.data() + 6, (word64 >> 32) & 0xFFFF, 2); // third field: bits 32..47
    PutBigEndian(guid.data() + 8, word32, 4);
    PutBigEndian(guid.data() + 12, byteCount, 4);
    return zvcore::utility::Guid(guid).AsString();
}

} // namespace

UTF16String Obfuscate(const UTF16String& group, const UTF16String& name, const UTF16String& value)
{
    if (zvcore::threads::CurrentThreadIsMainThread())
        if (const UTF16String* rule = FindRule(group, name, value))
            return *rule;
    return HashValue(value);
}

bool RegisterCustomObfuscation(const UTF16String& group, const UTF16String& name, const UTF16String& value,
                               const UTF16String& replacement, bool groupIsPrefix, bool nameIsPrefix)
{
    Registries& r = TheRegistries();
    const bool inserted = r.rules[group][name].emplace(value, replacement).second;
    if (groupIsPrefix)
        r.groupPrefixes.insert(group);
    if (nameIsPrefix)
        r.namePrefixes[group].insert(name);
    return inserted;
}

bool RegisterSkipObfuscation(const UTF16String& group, const UTF16String& name, const UTF16String& value,
                             bool groupIsPrefix, bool nameIsPrefix)
{
    return RegisterCustomObfuscation(group, name, value, value, groupIsPrefix, nameIsPrefix);
}

bool RegisterSkipObfuscation(const UTF16String& group, const UTF16String& name,
                             const std::vector<UTF16String>& values, bool groupIsPrefix, bool nameIsPrefix)
{
    bool all = true;
    for (const UTF16String& value : values)
        all = RegisterSkipObfuscation(group, name, value, groupIsPrefix, nameIsPrefix) && all;
    return all;
}

} // namespace app
