#include <string>
#include <vector>

#include "zvaudiofilterhost/PresetData.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace zvaudiofilterhost {

namespace {

// A key is a preset name only when it converts to UTF-16 and back unchanged; other keys could not
// be found again by the name the view would report.
bool KeyToName(const std::string& key, zvcore::UTF16String& name)
{
    name = zvcore::UTF8to16(key);
    return zvcore::UTF16to8(name) == key;
}

} // namespace

void PresetData::SetDataFromExistingPreset(const PresetData& other)
{
    if (other.data_ != data_)
        *data_ = *other.data_;
}

namespace {

const char kVersionKey[] = "PresetVersion";
const char kTypeKey[] = "PresetType";
const char kParametersKey[] = "PresetParameters";
const char kCustomDataKey[] = "PresetCustomData";

} // namespace

void PresetData::Clear() { data_->Clear(); }

bool PresetData::IsEmpty() const
{
    std::vector<std::string> names;
    data_->GetPropertyNames(names);
    return names.empty();
}

float PresetData::GetVersion() const
{
    float version = 0.0f;
    return data_->GetValue(kVersionKey, version) ? version : 0.0f;
}

void PresetData::SetVersion(float version) { data_->SetValue(kVersionKey, version); }

int32_t PresetData::GetPresetType() const
{
    int32_t type = -1;
    return data_->GetValue(kTypeKey, type) ? type : -1;
}

void PresetData::SetPresetType(int32_t type) { data_->SetValue(kTypeKey, type); }

std::vector<float> PresetData::GetParameters() const
{
    std::vector<float> parameters;
    if (!data_->GetValue(kParametersKey, parameters))
        parameters.clear();
    return parameters;
}

void PresetData::SetParameters(const std::vector<float>& parameters) { data_->SetValue(kParametersKey, parameters); }

zvcore::proplist::PropList* PresetData::GetCustomDataSection()
{
    if (zvcore::proplist::PropList* section = data_->GetSubList(kCustomDataKey))
        return section;
    return data_->NewSubList(kCustomDataKey);
}

const zvcore::proplist::PropList* PresetData::GetCustomDataSection() const { return data_->GetSubList(kCustomDataKey); }
void PresetData::SetChunkData(const std::uint8_t* data, std::size_t size)
{
    const zvcore::proplist::PropList::Bytes bytes(data, data + size);
    // A chunk this host wrote is the text form of an effect's settings: those become the preset's.
    zvcore::proplist::PropList settings;
    if (size != 0 &&
        zvcore::proplist::utils::ReadPropList(std::string_view(reinterpret_cast<const char*>(data), size), settings))
        *data_ = settings;
    data_->SetValue(kChunkKey, bytes);
}

std::vector<std::uint8_t> PresetData::GetChunkData() const
{
    zvcore::proplist::PropList::Bytes bytes;
    data_->GetValue(kChunkKey, bytes);
    return bytes;
}

bool PresetData::HasChunkData() const { return data_->HasProperty(kChunkKey); }

void PresetList::GetPresetNames(std::set<zvcore::UTF16String>& names) const
{
    names.clear();
    std::vector<std::string> keys;
    presets_->GetPropertyNames(keys);
    for (const std::string& key : keys) {
        zvcore::UTF16String name;
        if (presets_->GetSubList(key) && KeyToName(key, name))
            names.insert(std::move(name));
    }
}

bool PresetList::HasPreset(const zvcore::UTF16String& name) const
{
    return !name.empty() && presets_->GetSubList(zvcore::UTF16to8(name)) != nullptr;
}

boost::intrusive_ptr<PresetData> PresetList::GetPreset(const zvcore::UTF16String& name) const
{
    if (name.empty())
        return nullptr;
    zvcore::proplist::PropList* data = presets_->GetSubList(zvcore::UTF16to8(name));
    return data ? new PresetData(*data) : nullptr;
}

boost::intrusive_ptr<PresetData> PresetList::AppendPreset(const zvcore::UTF16String& name)
{
    if (name.empty())
        return nullptr;
    const std::string key = zvcore::UTF16to8(name);
    // Any entry under the name, preset or not, is kept as it is.
    if (presets_->HasProperty(key))
        return nullptr;
    return new PresetData(*presets_->NewSubList(key));
}

bool PresetList::RemovePreset(const zvcore::UTF16String& name)
{
    if (!HasPreset(name))
        return false;
    return presets_->RemoveValue(zvcore::UTF16to8(name));
}

void FormatFactoryPresetList(const PresetList& list, zvcore::UTF16OutputStream& out)
{
    std::set<zvcore::UTF16String> names;
    list.GetPresetNames(names);
    zvcore::proplist::PropList formatted;
    for (const zvcore::UTF16String& name : names)
        *formatted.NewSubList(zvcore::UTF16to8(name)) = list.GetPreset(name)->GetData();

    std::string text;
    zvcore::proplist::utils::WritePropList(formatted, text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out << line << zvcore::endl;
        start = end + 1;
    }
}

} // namespace zvaudiofilterhost
