/*
 * Keeps one handler's whole-number settings and turns them into text and back. FindKey is the
 * gate: both text parsers and SetValue look keys up there and refuse an unknown key or a value
 * outside its range. Text has two forms, "Key:0:Value;" entries and "Key=Value" lines, and
 * SetSerialized tells them apart by the closing ';' and the absence of '='. Parsing fills a local
 * map that replaces values_ after the last entry has passed, so half-read text is never kept.
 */
#include "hbe/PlioxPrivateSettings.h"

#include <limits>

namespace hbe {

namespace {

// Both bounds are inclusive: with {"BitRate", 16, 512} the values 16 and 512 are accepted, 15 and
// 513 refused.
struct KeyRange {
    const char* key;
    int64_t low;
    int64_t high;
    bool writer; // a writer's setting, kept in the writers' form
};

bool Is(const PlioxHandlerID& handler, int native) { return handler.handlerID == PlioxHost::GetNativeHandlerID(native); }

// What each handler knows; the ranges are what the handler can use.
const KeyRange* FindKey(const PlioxHandlerID& handler, const std::string& key)
{
    // Static, because the pointer returned below points into these tables and is used after the
    // call has ended.
    static const KeyRange kContainerKeys[] = {{"AudioStream", 0, 1023, false}};
    static const KeyRange kM4aKeys[] = {{"AudioStream", 0, 1023, false}, {"BitRate", 16, 512, true}};
    static const KeyRange kWaveKeys[] = {{"LargeFileSupport", 0, 1, true}};
    static const KeyRange kMp3Keys[] = {{"BitRate", 8, 320, true}, {"Quality", 0, 100, true}};
    static const KeyRange kLsfKeys[] = {{"Quality", 0, 100, true}};
    std::pair<const KeyRange*, size_t> keys{nullptr, 0};
    if (Is(handler, PlioxHost::kNativePlugin_MF))
        keys = {kM4aKeys, std::size(kM4aKeys)};
    else if (Is(handler, PlioxHost::kNativePlugin_ImportBridge))
        keys = {kContainerKeys, std::size(kContainerKeys)};
    else if (Is(handler, PlioxHost::kNativePlugin_Wave))
        keys = {kWaveKeys, std::size(kWaveKeys)};
    else if (Is(handler, PlioxHost::kNativePlugin_Mp3))
        keys = {kMp3Keys, std::size(kMp3Keys)};
    else if (Is(handler, PlioxHost::kNativePlugin_LSF))
        keys = {kLsfKeys, std::size(kLsfKeys)};
    // A handler that matched no branch leaves the count at zero, so the null pointer is not read
    // and the key counts as unknown.
    for (size_t i = 0; i < keys.second; ++i)
        if (key == keys.first[i].key)
            return &keys.first[i];
    return nullptr;
}

// The writers' form: "Key:0:Value;" per setting (0: a whole number), nothing between them.
bool ReadWriterForm(const PlioxHandlerID& handler, const std::string& s, std::map<std::string, int64_t>& read);

bool ParseNumber(const std::string& text, int64_t& value)
{
    // Eighteen characters, sign included, give at most 999999999999999999, below the int64_t limit
    // of about 9.22e18, so the multiplication further down cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    // "-12" starts at index 1, builds 12 and is negated at the end. A lone "-" is refused.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -v : v;
    return true;
}

} // namespace

namespace {

bool ReadWriterForm(const PlioxHandlerID& handler, const std::string& s, std::map<std::string, int64_t>& read)
{
    size_t begin = 0;
    while (begin < s.size()) {
        const size_t end = s.find(';', begin);
        if (end == std::string::npos)
            return false;
        const std::string entry = s.substr(begin, end - begin);
        begin = end + 1;
        const size_t first = entry.find(':');
        // In "BitRate:0:128" the first colon is at 7, so the key is "BitRate" and the number
        // starts at 7 + 3 = 10.
        if (first == std::string::npos || first == 0 || entry.compare(first, 3, ":0:") != 0)
            return false;
        const std::string key = entry.substr(0, first);
        const KeyRange* known = FindKey(handler, key);
        int64_t value = 0;
        // A key given twice fails the whole text instead of letting the later value win.
        if (!known || !known->writer || !ParseNumber(entry.substr(first + 3), value) || value < known->low ||
            value > known->high || read.count(key))
            return false;
        read[key] = value;
    }
    return true;
}

} // namespace

zvcore::UTF16String PlioxPrivateSettings::GetSerialized() const
{
    // Writers' settings alone take the writers' form; any reader's setting, the lines.
    bool writers = !values_.empty();
    // One setting that is not a writer's moves the whole text to lines: BitRate 128 alone gives
    // "BitRate:0:128;", but with AudioStream 2 beside it the result is "AudioStream=2", a newline
    // and "BitRate=128".
    for (const auto& entry : values_) {
        const KeyRange* known = FindKey(handler_, entry.first);
        writers = writers && known && known->writer;
    }
    std::string text;
    for (const auto& [key, value] : values_)
        text += writers ? key + ":0:" + std::to_string(value) + ";"
                        : (text.empty() ? "" : "\n") + key + "=" + std::to_string(value);
    return zvcore::UTF8to16(text);
}

bool PlioxPrivateSettings::SetSerialized(const zvcore::UTF16String& text)
{
    // Cleared before any check, so refused text leaves the settings empty, not as they were.
    values_.clear();
    const std::string s = zvcore::UTF16to8(text);
    // Text that does not survive the trip to UTF-8 and back is refused, since the parsers would
    // see something other than what was given.
    if (zvcore::UTF8to16(s) != text)
        return false;
    std::map<std::string, int64_t> read;
    if (!s.empty() && s.back() == ';' && s.find('=') == std::string::npos) {
        if (!ReadWriterForm(handler_, s, read))
            return false;
        values_ = std::move(read);
        return true;
    }
    // Empty text skips the loop and succeeds with no settings. One newline at the very end is
    // accepted, but an empty line before another line has no '=' and fails.
    size_t begin = 0;
    while (begin < s.size()) {
        size_t end = s.find('\n', begin);
        if (end == std::string::npos)
            end = s.size();
        const std::string line = s.substr(begin, end - begin);
        begin = end + 1;
        const size_t eq = line.find('=');
        int64_t value = 0;
        if (eq == std::string::npos || eq == 0)
            return false;
        const std::string key = line.substr(0, eq);
        const KeyRange* known = FindKey(handler_, key);
        if (!known || !ParseNumber(line.substr(eq + 1), value) || value < known->low || value > known->high ||
            read.count(key))
            return false;
        read[key] = value;
    }
    values_ = std::move(read);
    return true;
}

bool PlioxPrivateSettings::GetValue(const std::string& key, int64_t& value) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    value = it->second;
    return true;
}

bool PlioxPrivateSettings::SetValue(const std::string& key, int64_t value)
{
    const KeyRange* known = FindKey(handler_, key);
    // A refused value leaves the stored one untouched.
    if (!known || value < known->low || value > known->high)
        return false;
    values_[key] = value;
    return true;
}

} // namespace hbe
