/*
 * Stands in for the application's side of the library, so tests can set up state, make writes fail
 * and look at results through public fields. Writes to a section model are checked, stored and
 * then signalled; the clip model mostly stores what it is given and hands it back. Listeners
 * attach through the signal each double owns.
 */
#pragma once
// Test doubles of the models the application implements: a section model holding its normalised
// values in memory, and a clip model holding its mode.

#include <map>
#include <string>
#include <vector>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/TonewiseConstants.h"

namespace tonewisetest {

// Parameter IDs are positions in the values vector, so the valid IDs run from 0 to the size less
// one. A test that sets a value directly in the vector bypasses the write count and the signal.
class MemorySectionModel : public tonewise::SectionModelInterface {
public:
    explicit MemorySectionModel(int params = 3, float initial = 0.0f) : values(size_t(params), initial) {}

    int GetNumParams() const override { return int(values.size()); }
    tonewise::ParamDefinition GetParamDefinition(int id) const override
    {
        // Negative IDs are caught here as well, before the cast to size_t could turn -1 into a
        // huge index.
        if (id < 0 || id >= GetNumParams())
            return {};
        return tonewise::ParamDefinition(id, 0.0f, 0.0f, 1.0f, 0, "p", "P", "P");
    }
    bool GetSectionDefinition(tonewise::SectionDefinition&) const override { return false; }
    int SetParamNormalized(int id, float normalized) override
    {
        if (id < 0 || id >= GetNumParams())
            return tonewise::kResult_ParamNotRecognized;
        // Lets a test choose the refusal. The ID check comes first, so an unknown ID is reported
        // as such even then, and a refused write leaves value, count and signal untouched.
        if (writeResult != tonewise::kResult_NoError)
            return writeResult;
        values[size_t(id)] = normalized;
        ++writes;
        // Sent after the value is stored, so a listener that reads the model back sees the new
        // value.
        changed(id, normalized);
        return tonewise::kResult_NoError;
    }
    int SetParamsNormalized(const std::map<int, float>& v) override
    {
        // Goes through the IDs in ascending order, as the map sorts them, and stops at the first
        // nonzero result. Values written before that stay: with {0, 1, 9} on three parameters, 0
        // and 1 are kept and 9 is refused.
        for (const auto& [id, value] : v)
            if (const int r = SetParamNormalized(id, value))
                return r;
        return tonewise::kResult_NoError;
    }
    int GetParamNormalized(int id, float& normalized) const override
    {
        if (id < 0 || id >= GetNumParams())
            return tonewise::kResult_ParamNotRecognized;
        normalized = values[size_t(id)];
        return tonewise::kResult_NoError;
    }
    // Physical and normalised values are the same here, 0.25 giving 0.25 both ways, and the ID is
    // not checked.
    bool ToPhysical(int, float normalized, float& physical) const override
    {
        physical = normalized;
        return true;
    }
    bool ToNormalized(int, float physical, float& normalized) const override
    {
        normalized = physical;
        return true;
    }
    std::string GetName() const override { return "model_test"; }
    boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) override
    {
        return changed.connect(slot);
    }
    void SetActive(bool a) override { active = a; }
    bool IsActive() const override { return active; }
    std::string GetAdjustmentsMode() const override { return "mode_dialogue"; }
    void SuspendSignaling() override { suspended = true; }
    void ResumeSignaling(bool) override { suspended = false; }

    std::vector<float> values;
    // The result that SetParamNormalized gives for known IDs; anything but kResult_NoError makes
    // it refuse.
    int writeResult = tonewise::kResult_NoError;
    // Counts successful writes only, which lets a test tell a member that was skipped from one
    // that was written with the same value.
    int writes = 0;
    bool active = false;
    bool suspended = false;
    ModelChangedSignal changed;
};

/// A clip model storing its mode, and the type the library's descriptors give that mode.
class MemoryClipModel : public tonewise::MixTypeClipModelInterface {
public:
    int GetClipType(tonewise::ClipType& t) const override
    {
        t = type;
        return tonewise::kResult_NoError;
    }
    int SetAdjustmentsMode(const std::string& m) override
    {
        // The mode is stored before the lookup, so it stays set even when no descriptor gives a
        // type for it and the call answers kResult_ValueNotRetrievable.
        mode = m;
        if (!tonewise::ModeDescriptorCache::Get().GetClipTypeFromAdjustmentsMode(m, type))
            return tonewise::kResult_ValueNotRetrievable;
        return tonewise::kResult_NoError;
    }
    int GetAdjustmentsMode(std::string& m) const override
    {
        m = mode;
        return tonewise::kResult_NoError;
    }
    int SetUserPresetGuid(const zvcore::utility::Guid& g) override
    {
        guid = g;
        return tonewise::kResult_NoError;
    }
    int GetUserPresetGuid(zvcore::utility::Guid& g) const override
    {
        g = guid;
        return tonewise::kResult_NoError;
    }
    bool IsValid() const override { return true; }
    bool IsEditable() const override { return true; }
    std::string GetName() const override { return "clip"; }
    boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) override
    {
        return changed.connect(slot);
    }
    void SetActive(bool a) override { active = a; }
    bool IsActive() const override { return active; }

    std::string mode = tonewise::kAdjustmentsModeUnknown;
    tonewise::ClipType type = tonewise::kClipType_NotSet;
    // Starts as nil, which the tests read as a clip without a user preset.
    zvcore::utility::Guid guid;
    bool active = false;
    ModelChangedSignal changed;
};

} // namespace tonewisetest
