#pragma once
// The batch step that applies one audio effect with fixed settings to a waveform document. The
// effect is named by its identifier in the effects host and its settings are a property list in
// the host's preset layout. The settings come from a live effect, a favorite's list, the effect's
// last-used settings, or the host's own calls. It is also the base of the noise-print and
// generator steps, which add data to the prepared effect before it is applied.

#include <boost/intrusive_ptr.hpp>

#include "Batch/Actions/BatchAction.h"
#include "zvcore/proplist/PropList.h"
#include "zvmediatypes/ChannelMap.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace app {

class AudioComponentAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "AudioComponent"

    explicit AudioComponentAction(const zvcore::UTF16String& id = kID);
    ~AudioComponentAction() override;

    static boost::intrusive_ptr<BatchAction> Create();

    const zvcore::UTF16String& GetComponentID() const { return componentID_; }
    /// Also recomputes the display string.
    void SetComponentID(const zvcore::UTF16String& id);
    /// `out` becomes a deep copy of the settings.
    void GetComponentSettings(zvcore::proplist::PropList& out) const;
    /// The settings become a deep copy of `settings`; they count as not converted.
    void SetComponentSettings(const zvcore::proplist::PropList& settings);
    /// A copy of each given map, a default map for a null one; the maps count as custom only when
    /// both are given.
    void SetChannelMaps(const zvmediatypes::ChannelMap* first, const zvmediatypes::ChannelMap* second);
    const zvmediatypes::ChannelMap& GetChannelMap(int direction) const { return channelMaps_[direction == 0 ? 0 : 1]; }
    bool HasCustomChannelMaps() const { return customChannelMaps_; }
    /// Whether the settings were already rewritten once for the effect that replaced the stored one.
    bool IsConverted() const { return converted_; }

    /// "ID" (UTF-16) and the "Settings" sub-list; false, keeping the old settings, when either is
    /// missing (an "ID" read stays).
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// The effect's last-used settings from the preset store; false without an identifier or
    /// stored settings.
    bool LoadSettingsFromPrefs() override;
    /// Makes the settings the effect's last-used ones, under the custom preset name.
    void SaveSettingsToPrefs() const override;
    /// Fits the effect's channels to the document (an alert when they cannot be fitted), selects
    /// the whole file when nothing is selected (not for a generator), prepares the effect, converts
    /// the settings once for a replacing effect and starts the undoable application.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
    /// Takes the effect's identifier, current settings and channel maps.
    virtual void InitializeFromAudioComponent(const zvaudiofilterhost::AudioFilter& filter);

protected:
    /// Gives the prepared effect extra data from the document before it is applied; false stops
    /// the application. Nothing here.
    virtual bool LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                        boost::intrusive_ptr<WaveDocument> document);
    /// The display string from the component identifier.
    virtual void InitializeDisplayString();

private:
    // saved
    zvcore::UTF16String componentID_;
    zvcore::proplist::PropList settings_;
    // not saved
    zvmediatypes::ChannelMap channelMaps_[2];
    bool customChannelMaps_ = false;
    bool converted_ = false;
};

/// The identifier the effects host knows `id` by today: the replacing effect's, or `id` itself.
zvcore::UTF16String GetMappedComponentID(const zvcore::UTF16String& id);

} // namespace app
