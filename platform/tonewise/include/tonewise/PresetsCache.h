#pragma once
// The panel's presets in one place. Master templates: each mode's default configuration (in the
// order of the modes in use), then the configuration presets the session keeps (asked of the
// installed session handler on every read, so they follow the active session). User presets:
// read once from a file of the common-files folder (JSON, see ParseUserPresets); none when there is
// no such file. The master templates are read on the main thread (the session handler is a
// main-thread object); the user presets on any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tonewise/Preset.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace tonewise {

class PresetsCache {
public:
    /// No user presets.
    PresetsCache();
    /// The user presets of the file, read when first asked for (a start-up that never opens the
    /// panel reads nothing); none when it does not exist. A file that cannot be read or parsed (or
    /// is no regular file) gives none too, and GetPresets<UserPresetData> answers false
    /// (GetUserPresetsError says why).
    explicit PresetsCache(const zvcore::UTF16String& userPresetsFile);
    ~PresetsCache();
    PresetsCache(const PresetsCache&) = delete;
    PresetsCache& operator=(const PresetsCache&) = delete;

    /// The preset with that GUID; false, leaving `out` alone, for the null GUID or none having it.
    /// Defined for ConfigPresetData and UserPresetData.
    template <typename T>
    bool FindPreset(const zvcore::utility::Guid& guid, Preset<T>& out) const;
    /// Every preset of the kind, in the cache's order, replacing `out`'s contents. False when they
    /// could not be read (a damaged user presets file): `out` is then empty.
    template <typename T>
    bool GetPresets(std::vector<Preset<T>>& out) const;

    /// Empty when the user presets were read (or there is no file).
    std::string GetUserPresetsError() const;

    /// The default master template of a mode: the mode's own configurations, under a GUID that
    /// depends only on the mode identifier, named by the mode's display-name key.
    static zvcore::utility::Guid GetDefaultConfigGuid(const std::string& mode);

    /// The user presets of a file's bytes:
    ///   [ { "guid": text, "name": text, "template": text (a master template's GUID),
    ///       "values": { <model name>: { <parameter ID>: number, ... }, ... } }, ... ]
    /// Values are normalised (0 to 1). False, `out` empty and `error` saying why, for anything else:
    /// text that is not JSON, a member missing or of another kind, a GUID that does not read (the
    /// null one included), a parameter ID that is not a whole number from 0 to 255, a value that is
    /// not finite or outside 0 to 1, more than 4096 presets, a preset GUID given twice.
    static bool ParseUserPresets(std::string_view bytes, std::vector<Preset<UserPresetData>>& out, std::string& error);

private:
    /// Reads the user presets file once; the caller holds mutex_.
    void LoadUserPresets() const;

    mutable std::mutex mutex_;
    zvcore::UTF16String userPresetsFile_;
    mutable bool loaded_ = true;
    mutable std::vector<Preset<UserPresetData>> userPresets_;
    mutable std::string userPresetsError_;
};

template <>
bool PresetsCache::FindPreset<ConfigPresetData>(const zvcore::utility::Guid& guid,
                                                Preset<ConfigPresetData>& out) const;
template <>
bool PresetsCache::FindPreset<UserPresetData>(const zvcore::utility::Guid& guid, Preset<UserPresetData>& out) const;
template <>
bool PresetsCache::GetPresets<ConfigPresetData>(std::vector<Preset<ConfigPresetData>>& out) const;
template <>
bool PresetsCache::GetPresets<UserPresetData>(std::vector<Preset<UserPresetData>>& out) const;

} // namespace tonewise
