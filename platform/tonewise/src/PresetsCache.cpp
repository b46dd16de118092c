/*
 * Serves two kinds of preset: configuration templates and the user's own presets. Templates are
 * put together afresh for each request from the current mode descriptors and the session handler.
 * User presets come from a JSON file that is read once, on the first request that needs it and
 * under mutex_; the list and the error text then stay as they are. One damaged preset spoils the
 * whole file, so callers never get part of it.
 */
#include "tonewise/PresetsCache.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>

#include "tonewise/ModeDescriptors.h"
#include "tonewise/Tonewise.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/serialization/JSON.h"

namespace tonewise {

namespace json = zvcore::serialization;

namespace {

constexpr size_t kMaxUserPresets = 4096;
constexpr int64_t kMaxParamID = 255;

// FNV-1a over the text, seeded: two seeds give the 16 bytes of a GUID that depends only on it.
uint64_t Fnv1a(const std::string& text, uint64_t seed)
{
    uint64_t hash = seed;
    for (const unsigned char c : text) {
        hash ^= c;
        // The product wraps modulo 2^64, which the hash relies on.
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Each mode becomes one template, with a GUID computed from the mode ID. The name is the display
// name's key, not localized text, and a section without a configuration is left out of the models
// without an error.
std::vector<Preset<ConfigPresetData>> DefaultTemplates()
{
    std::vector<Preset<ConfigPresetData>> out;
    for (const AdjustmentsModeDescriptor& descriptor : ModeDescriptorCache::Get().GetDescriptors()) {
        Preset<ConfigPresetData> preset;
        preset.presetGuid = PresetsCache::GetDefaultConfigGuid(descriptor.GetModeID());
        preset.name = descriptor.GetDisplayNameKey();
        preset.data.modeID = descriptor.GetModeID();
        for (const std::string& model : descriptor.GetSections()) {
            zvcore::proplist::PropList configuration;
            if (descriptor.GetModelConfiguration(model, configuration))
                preset.data.models.emplace(model, std::move(configuration));
        }
        out.push_back(std::move(preset));
    }
    return out;
}

std::vector<Preset<ConfigPresetData>> AllTemplates()
{
    // The defaults go first: FindIn stops at the first match, so a session template with a
    // default's GUID cannot take its place.
    std::vector<Preset<ConfigPresetData>> out = DefaultTemplates();
    // Without a handler, or when it returns false, the defaults alone are the answer.
    if (const boost::intrusive_ptr<SessionHandlerInterface> handler = GetSessionHandler()) {
        std::vector<Preset<ConfigPresetData>> session;
        if (handler->GetConfigurations(session))
            for (Preset<ConfigPresetData>& preset : session)
                out.push_back(std::move(preset));
    }
    return out;
}

// Null covers both an absent value and one of another type, so callers need a single test.
const json::JSONObject* AsObject(const json::JSONValuePtr& value)
{
    return json::JSONIs<json::JSONObject>(value) ? &json::JSONCast<json::JSONObject>(value) : nullptr;
}

const std::string* TextMember(const json::JSONObject& object, const char* name)
{
    const json::JSONValuePtr value = json::GetVariantInObject(object, name);
    return json::JSONIs<std::string>(value) ? &json::JSONCast<std::string>(value) : nullptr;
}

// A JSON number may be held as any of these three types, so whole numbers such as 0 and 1 are
// taken as well as 0.5.
bool ReadNumber(const json::JSONValuePtr& value, double& out)
{
    if (json::JSONIs<double>(value))
        out = json::JSONCast<double>(value);
    else if (json::JSONIs<int64_t>(value))
        out = double(json::JSONCast<int64_t>(value));
    else if (json::JSONIs<uint64_t>(value))
        out = double(json::JSONCast<uint64_t>(value));
    else
        return false;
    return true;
}

// A parameter ID as the file writes it: decimal digits only, no sign, at most kMaxParamID.
bool ReadParamID(const std::string& text, int32_t& out)
{
    // At most three digits keep id below 1000, so the loop cannot overflow. "255" passes, "256"
    // fails the limit below, and "0007" fails here on its length.
    if (text.empty() || text.size() > 3)
        return false;
    int64_t id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        id = id * 10 + (c - '0');
    }
    if (id > kMaxParamID)
        return false;
    out = int32_t(id);
    return true;
}

bool ReadGuid(const json::JSONObject& object, const char* name, zvcore::utility::Guid& out, std::string& error)
{
    const std::string* text = TextMember(object, name);
    zvcore::utility::Guid guid;
    // The nil GUID is refused because FindIn treats it as no preset, so a preset carrying it could
    // not be found.
    if (!text || !zvcore::utility::Guid::StringToGUID(*text, guid) || guid.IsNil()) {
        error = std::string("a preset's \"") + name + "\" is missing or not a GUID";
        return false;
    }
    out = guid;
    return true;
}

bool ReadPreset(const json::JSONValuePtr& value, Preset<UserPresetData>& out, std::string& error)
{
    const json::JSONObject* object = AsObject(value);
    if (!object) {
        error = "a preset is not an object";
        return false;
    }
    // Filled here and moved to out at the end, so a failure halfway leaves out untouched and sets
    // only error.
    Preset<UserPresetData> preset;
    if (!ReadGuid(*object, "guid", preset.presetGuid, error) ||
        !ReadGuid(*object, "template", preset.data.configGuid, error))
        return false;
    const std::string* name = TextMember(*object, "name");
    if (!name) {
        error = "a preset's \"name\" is missing or not text";
        return false;
    }
    preset.name = *name;
    const json::JSONObject* models = AsObject(json::GetVariantInObject(*object, "values"));
    if (!models) {
        error = "a preset's \"values\" is missing or not an object";
        return false;
    }
    for (const auto& [model, params] : *models) {
        const json::JSONObject* entries = AsObject(params);
        if (!entries) {
            error = "the values of model \"" + model + "\" are not an object";
            return false;
        }
        // Creates the model's entry even when its object holds no parameters.
        std::map<int32_t, float>& values = preset.data.values[model];
        for (const auto& [key, number] : *entries) {
            int32_t id = 0;
            double v = 0.0;
            if (!ReadParamID(key, id)) {
                error = "\"" + key + "\" of model \"" + model + "\" is not a parameter ID";
                return false;
            }
            // NaN would slip past both range tests, as its comparisons are false; isfinite stops
            // it.
            if (!ReadNumber(number, v) || !std::isfinite(v) || v < 0.0 || v > 1.0) {
                error = "parameter " + key + " of model \"" + model + "\" is not a value from 0 to 1";
                return false;
            }
            // "7" and "07" name one parameter: a second value for it is damage, not a choice.
            if (!values.emplace(id, float(v)).second) {
                error = "parameter " + key + " of model \"" + model + "\" is given twice";
                return false;
            }
        }
    }
    out = std::move(preset);
    return true;
}

template <typename T>
bool FindIn(const std::vector<Preset<T>>& presets, const zvcore::utility::Guid& guid, Preset<T>& out)
{
    if (guid.IsNil())
        return false;
    for (const Preset<T>& preset : presets)
        if (preset.presetGuid == guid) {
            out = preset;
            return true;
        }
    return false;
}

} // namespace

PresetsCache::PresetsCache() = default;

PresetsCache::PresetsCache(const zvcore::UTF16String& userPresetsFile)
    : userPresetsFile_(userPresetsFile), loaded_(false)
{
}

// The caller must hold mutex_, since this fills the shared list and error text although it is
// const.
void PresetsCache::LoadUserPresets() const
{
    if (loaded_)
        return;
    // Set before reading, so a failed read is not tried again and its error stays for later calls.
    loaded_ = true;
    zvcore::filesupport::RegularFileReader in(zvcore::UTF16to8(userPresetsFile_));
    if (in.GetStatus() == zvcore::filesupport::RegularFileReader::Status::Missing)
        return; // no file: no user presets, and nothing wrong
    if (!in.IsOpen()) {
        userPresetsError_ = "the user presets file could not be read: " + in.Why();
        return;
    }
    std::string bytes;
    if (!in.ReadAll(bytes, json::kMaxJSONLength)) {
        userPresetsError_ = bytes.size() >= json::kMaxJSONLength ? "the user presets file is too large"
                                                                  : "the user presets file could not be read";
        return;
    }
    std::string error;
    // On damage ParseUserPresets leaves userPresets_ empty, so an error never comes with a partial
    // list.
    if (!ParseUserPresets(bytes, userPresets_, error))
        userPresetsError_ = "the user presets file is damaged: " + error;
}

PresetsCache::~PresetsCache() = default;

std::string PresetsCache::GetUserPresetsError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadUserPresets();
    return userPresetsError_;
}

zvcore::utility::Guid PresetsCache::GetDefaultConfigGuid(const std::string& mode)
{
    // The GUID depends on this text alone and is the same in each run. Another prefix or seed
    // would give the default templates new GUIDs, and saved presets whose "template" holds an old
    // one would no longer lead to them.
    const std::string text = "tonewise default template " + mode;
    const uint64_t a = Fnv1a(text, 0xcbf29ce484222325ull), b = Fnv1a(text, 0x84222325cbf29ce4ull);
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        // Shifting takes the low byte first whatever the machine's byte order: a hash ending in
        // 0x1122 gives 0x22, then 0x11.
        bytes[size_t(i)] = uint8_t(a >> (8 * i));
        bytes[size_t(8 + i)] = uint8_t(b >> (8 * i));
    }
    // A name-based identifier (version 5 form, RFC 4122 variant): never the null one.
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x50);
    // Keeps the low six bits and sets the top two to binary 10, so 0xC7 becomes 0x87.
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
    return zvcore::utility::Guid(bytes);
}

bool PresetsCache::ParseUserPresets(std::string_view bytes, std::vector<Preset<UserPresetData>>& out,
                                    std::string& error)
{
    // Cleared at once and filled only after the last preset has passed, so out is empty after any
    // failure.
    out.clear();
    const json::JSONValuePtr root = json::JSONParse(bytes.data(), bytes.size());
    if (!json::JSONIs<json::JSONArray>(root)) {
        // A null root means that the text did not parse; otherwise it is JSON of another type.
        error = root ? "the top level is not an array" : "not JSON";
        return false;
    }
    const json::JSONArray& array = json::JSONCast<json::JSONArray>(root);
    // Checked before any preset is read, to bound the work; exactly 4096 still pass.
    if (array.size() > kMaxUserPresets) {
        error = "more than " + std::to_string(kMaxUserPresets) + " presets";
        return false;
    }
    std::vector<Preset<UserPresetData>> presets;
    std::set<zvcore::utility::Guid> seen;
    for (const json::JSONValuePtr& value : array) {
        Preset<UserPresetData> preset;
        if (!ReadPreset(value, preset, error))
            return false;
        // Lookups go by GUID and return the first match, so a second preset with the same one
        // would be out of reach.
        if (!seen.insert(preset.presetGuid).second) {
            error = "preset " + preset.presetGuid.AsStdString() + " is given twice";
            return false;
        }
        presets.push_back(std::move(preset));
    }
    out = std::move(presets);
    return true;
}

template <>
bool PresetsCache::GetPresets<ConfigPresetData>(std::vector<Preset<ConfigPresetData>>& out) const
{
    // Takes no lock, as the templates are built from scratch and use none of the members that
    // mutex_ guards.
    out = AllTemplates();
    return true;
}

template <>
bool PresetsCache::GetPresets<UserPresetData>(std::vector<Preset<UserPresetData>>& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadUserPresets();
    // The list is handed over in either case. False means that the file could not be used, while a
    // missing file gives an empty list and true.
    out = userPresets_;
    return userPresetsError_.empty();
}

template <>
bool PresetsCache::FindPreset<ConfigPresetData>(const zvcore::utility::Guid& guid,
                                                Preset<ConfigPresetData>& out) const
{
    // The nil test comes first to save building the templates for a GUID that FindIn would refuse
    // anyway.
    return !guid.IsNil() && FindIn(AllTemplates(), guid, out);
}

template <>
bool PresetsCache::FindPreset<UserPresetData>(const zvcore::utility::Guid& guid, Preset<UserPresetData>& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadUserPresets();
    // False may mean an unknown GUID or a file that could not be used; GetUserPresetsError tells
    // them apart.
    return FindIn(userPresets_, guid, out);
}

} // namespace tonewise
