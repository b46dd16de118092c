#pragma once
// The named presets of one effect: a view over a property list that the caller owns, one sub-list
// per preset under the preset's name (UTF-8). Entries that are not sub-lists, or whose names are
// not UTF-8, are no presets: the view leaves them alone. The view is valid while the list is.

#include <set>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/UTF16String.h"

namespace zvaudiofilterhost {

class PresetList : public zvcore::utility::RefCountedObject {
public:
    explicit PresetList(zvcore::proplist::PropList& presets) : presets_(&presets) {}

    /// Replaces `names` with the names of the presets.
    void GetPresetNames(std::set<zvcore::UTF16String>& names) const;
    bool HasPreset(const zvcore::UTF16String& name) const;
    /// The preset of that name; null when there is none.
    boost::intrusive_ptr<PresetData> GetPreset(const zvcore::UTF16String& name) const;
    /// A new, empty preset under `name`; null when the name is empty or already taken, so that an
    /// existing preset is never replaced.
    boost::intrusive_ptr<PresetData> AppendPreset(const zvcore::UTF16String& name);
    /// True when there was such a preset.
    bool RemovePreset(const zvcore::UTF16String& name);

    zvcore::proplist::PropList& GetPropList() { return *presets_; }
    const zvcore::proplist::PropList& GetPropList() const { return *presets_; }

private:
    zvcore::proplist::PropList* presets_;
};

/// Writes the presets as the property-list text that built-in effects carry as factory presets
/// (one sub-list per preset, in ascending name order), one line at a time.
void FormatFactoryPresetList(const PresetList& list, zvcore::UTF16OutputStream& out);

} // namespace zvaudiofilterhost
