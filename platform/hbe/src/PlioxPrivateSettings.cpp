#include "hbe/PlioxPrivateSettings.h"

#include <limits>

namespace hbe {

namespace {

struct KeyRange {
    const char* key;
    int64_t low;
    int64_t high;
};

// What each handler knows; the ranges are what the handler can use.
const KeyRange* FindKey(const PlioxHandlerID& handler, const std::string& key)
{
    static const KeyRange kContainerKeys[] = {{"AudioStream", 0, 1023}};
    const bool container = handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_MF) ||
                           handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_ImportBridge);
    if (!container)
        return nullptr;
    for (const KeyRange& k : kContainerKeys)
        if (key == k.key)
            return &k;
    return nullptr;
}

bool ParseNumber(const std::string& text, int64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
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

zvcore::UTF16String PlioxPrivateSettings::GetSerialized() const
{
    std::string text;
    for (const auto& [key, value] : values_)
        text += (text.empty() ? "" : "\n") + key + "=" + std::to_string(value);
    return zvcore::UTF8to16(text);
}

bool PlioxPrivateSettings::SetSerialized(const zvcore::UTF16String& text)
{
    values_.clear();
    const std::string s = zvcore::UTF16to8(text);
    if (zvcore::UTF8to16(s) != text)
        return false;
    std::map<std::string, int64_t> read;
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
    if (!known || value < known->low || value > known->high)
        return false;
    values_[key] = value;
    return true;
}

} // namespace hbe
