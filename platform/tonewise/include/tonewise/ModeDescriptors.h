#pragma once
// The panel's modes: one per kind of clip, each with its mix type, the sections it shows and a
// configuration per section model.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tonewise/ClipType.h"
#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"

namespace tonewise {

/// The model names of the sections.
extern const char* const kModelClarity;
extern const char* const kModelDuration;
extern const char* const kModelLoudness;
extern const char* const kModelPan;
extern const char* const kModelRestoration;
extern const char* const kModelSoundEffects;
extern const char* const kModelStereoWidth;
extern const char* const kModelVolume;

class AdjustmentsModeDescriptor {
public:
    AdjustmentsModeDescriptor(std::string modeID, ClipType clipType, std::string displayNameKey,
                              std::vector<std::string> sections,
                              std::map<std::string, zvcore::proplist::PropList> configurations);

    const std::string& GetModeID() const { return modeID_; }
    ClipType GetClipType() const { return clipType_; }
    /// Localisation key with its default text.
    const std::string& GetDisplayNameKey() const { return displayNameKey_; }
    /// The model names of the sections the mode shows, in panel order.
    const std::vector<std::string>& GetSections() const { return sections_; }
    /// False, leaving `out` alone, for a model the mode has no configuration of.
    bool GetModelConfiguration(const std::string& model, zvcore::proplist::PropList& out) const;

private:
    std::string modeID_;
    ClipType clipType_;
    std::string displayNameKey_;
    std::vector<std::string> sections_;
    std::map<std::string, zvcore::proplist::PropList> configurations_;
};

using AdjustmentsModeDescriptors = std::vector<AdjustmentsModeDescriptor>;

/// The library's own modes: dialogue, music, background music, sound effects, ambience and other.
AdjustmentsModeDescriptors GetDefaultAdjustmentsModeDescriptors();

/// The modes in use: the defaults until Initialize is given others. Main thread. The defaults are
/// built the first time they are read, so a start that sets its own never builds them.
class ModeDescriptorCache {
public:
    static ModeDescriptorCache& Get();

    const AdjustmentsModeDescriptors& GetDescriptors() const;
    /// Null for an unknown mode (kAdjustmentsModeUnknown has no descriptor).
    const AdjustmentsModeDescriptor* FindDescriptor(const std::string& mode) const;
    /// The identifiers of the modes, in byte order.
    std::set<std::string> GetAdjustmentsModes() const;
    /// True for a mode with a descriptor (so not kAdjustmentsModeUnknown).
    bool IsValidMode(const std::string& mode) const;
    /// The mode's display name through the installed localizer; empty for an unknown mode.
    zvcore::UTF16String GetAdjustmentsModeDisplayNameFromModeId(const std::string& mode) const;
    /// The mix type of a mode; kAdjustmentsModeUnknown is type 0. False, leaving `type` alone, for a
    /// mode the library does not know.
    bool GetClipTypeFromAdjustmentsMode(const std::string& mode, ClipType& type) const;
    void SetDescriptors(AdjustmentsModeDescriptors descriptors);
    /// Uses the list as it is, shared with whoever else holds it (the configuration manager); null
    /// is no modes.
    void SetDescriptors(std::shared_ptr<const AdjustmentsModeDescriptors> descriptors);
    /// Back to the library's own modes.
    void UseDefaultDescriptors();

private:
    ModeDescriptorCache();
    std::shared_ptr<const AdjustmentsModeDescriptors> descriptors_;
};

} // namespace tonewise
