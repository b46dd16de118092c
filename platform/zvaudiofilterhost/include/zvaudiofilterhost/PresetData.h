#pragma once
// One preset's data: a view over a property list that the caller owns. Changes through the view
// change that list. The view is valid while the list is (until its key is replaced or removed, or
// the owning list is cleared).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvaudiofilterhost {

class PresetData : public zvcore::utility::RefCountedObject {
public:
    explicit PresetData(zvcore::proplist::PropList& data) : data_(&data) {}

    zvcore::proplist::PropList& GetData() { return *data_; }
    const zvcore::proplist::PropList& GetData() const { return *data_; }

    /// Makes this preset's data a copy of `other`'s.
    void SetDataFromExistingPreset(const PresetData& other);

    // The standard form of a preset, kept in the viewed list so that it reaches the preset
    // store's file: a version, a preset type, a list of float parameters and a section of custom
    // data. A filter's own settings may sit beside them under keys of its own.

    /// Removes everything the list holds.
    void Clear();
    /// True when the list holds nothing at all.
    bool IsEmpty() const;
    /// 0 when none is set.
    float GetVersion() const;
    void SetVersion(float version);
    /// -1 when none is set.
    int32_t GetPresetType() const;
    void SetPresetType(int32_t type);
    /// Empty when none are set.
    std::vector<float> GetParameters() const;
    void SetParameters(const std::vector<float>& parameters);
    /// The custom-data section, made on first use; null only when it cannot be made.
    zvcore::proplist::PropList* GetCustomDataSection();
    /// Null when the preset has none.
    const zvcore::proplist::PropList* GetCustomDataSection() const;
    /// The effect's own settings block, kept byte for byte beside the named values (a session's
    /// chunk). Empty when none was set.
    void SetChunkData(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t> GetChunkData() const;
    bool HasChunkData() const;
    static constexpr const char* kChunkKey = "ChunkData";

private:
    zvcore::proplist::PropList* data_;
};

} // namespace zvaudiofilterhost
