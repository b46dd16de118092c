#pragma once
// The effect presets the application offers the library, and the migration of presets that chose
// a named preset of a control.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace tonewise::presetutils {

/// Implemented by the application.
class PresetManager : public zvcore::utility::RefCountedObject {
public:
    PresetManager() = default;
    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;
    ~PresetManager() override = default;

    /// The presets of an effect; null for an unknown or empty id.
    virtual boost::intrusive_ptr<zvaudiofilterhost::PresetList> GetPresetsForID(const zvcore::UTF16String& effectID) = 0;
};

/// Replaces the provider the library asks (null to drop it).
void RegisterPresetManager(boost::intrusive_ptr<PresetManager> manager);
boost::intrusive_ptr<PresetManager> GetPresetManager();

/// An older preset names one preset of a control (text under `presetsKey` in `preset`); the
/// configuration lists the control's presets (a text array under `presetsKey`). Sets
/// values[controlIndex] to the normalised position of the named preset in that list. False,
/// changing nothing, when either entry is missing or of another type, the list is empty, the name
/// is not in it, or `values` has no entry `controlIndex`.
bool MigratePresetControlBasedPreset(const zvcore::proplist::PropList& preset,
                                     const zvcore::proplist::PropList& configuration, const std::string& presetsKey,
                                     int controlIndex, std::vector<float>& values);

} // namespace tonewise::presetutils
