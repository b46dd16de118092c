#pragma once
// The batch step that replays a whole effects rack: all its effects with their settings, in the
// rack's own layout, applied to each file in place of the file's own rack settings. The settings
// come from a live rack, a favorite's list or the record of the rack last applied to a file; the
// step stores and copies them without reading them.
//
// Main thread.

#include <boost/intrusive_ptr.hpp>

#include "Batch/Actions/BatchAction.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class EffectsRackBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "EffectsRack"

    /// Empty settings, shown as "Effects Rack".
    EffectsRackBatchAction();
    ~EffectsRackBatchAction() override;

    static boost::intrusive_ptr<BatchAction> Create();

    /// The settings become the rack's (its SaveSettings). Nothing happens for a null rack.
    void LoadSettingsFromEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack);
    /// The rack loads the settings (its LoadSettings) and says whether it could; false for a null
    /// rack.
    bool ApplySettingsToEffectsRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const;

    /// A deep copy of the whole list; true, also for an empty one.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    /// A deep copy of the settings into `list`, which is not cleared first.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// The record of the rack last applied to a file; false, keeping the settings, when the store
    /// holds none or an empty one.
    bool LoadSettingsFromPrefs() override;
    /// The settings become the record of the rack last applied to a file.
    void SaveSettingsToPrefs() const override;
    /// Renders the selection (the whole file when nothing is selected) through a copy of the
    /// document's rack loaded with the settings; the document's own rack stays. False for a null
    /// document or one without audio, and with an alert when the rack cannot load the settings.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

private:
    // saved
    zvcore::proplist::PropList rackSettings_;
};

} // namespace app
