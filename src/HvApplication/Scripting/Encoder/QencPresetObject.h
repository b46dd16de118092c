#pragma once
// The script class "QencPreset": one preset of the encoder, as a "QencPresetsEvent" gives it. It
// shows the preset's name and asks the encoder for the preset's channel configuration and its
// settings summary; each answer comes later as a "QencAudioChannelConfigurationEvent" or a
// "QencExporterSettingsSummaryEvent" raised on the preset object itself (an answer for an object
// the script has let go is dropped). A script passes the object to a "QencServer" to choose the
// preset of a session it queues. Made by the factory without a preset and given one once, right
// after, by the format object that fills the event; without one its name is empty and its requests
// answer false and bring no event. Members run on the scripting thread, answers on the link's.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "Scripting/Encoder/AnsweringScriptObject.h"
#include "hmc/qencsupport/Preset.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class QencPresetObject : public AnsweringScriptObject {
public:
    QencPresetObject();
    ~QencPresetObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Shows `preset` from now on.
    void Initialize(const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset);
    /// A new reference to the preset shown; null without one.
    boost::intrusive_ptr<hmc::qencsupport::Preset> GetPreset() const { return preset_; }

private:
    using ChannelConfigurationFunction = boost::function<void(bool, const zvmediatypes::AudioChannelConfiguration&)>;
    using SettingsSummaryFunction = boost::function<void(bool, const zvcore::UTF16String&)>;

    zvcore::UTF16String GetName() const;
    /// Each true when the request went to the encoder; false, with no event to follow, without a
    /// preset.
    bool RequestAudioChannelConfiguration();
    bool RequestExporterSettingsSummary();

    void GetAudioChannelConfigurationCallback(bool success, const zvmediatypes::AudioChannelConfiguration& configuration);
    void GetExporterSettingsSummaryCallback(bool success, const zvcore::UTF16String& summary);
    static void OnSetupAudioChannelConfigurationEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                                      const zvmediatypes::AudioChannelConfiguration& configuration);
    static void OnSetupExporterSettingsSummaryEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                                    const zvcore::UTF16String& summary);

    boost::shared_ptr<ChannelConfigurationFunction> channelConfigurationCallback_;
    boost::shared_ptr<SettingsSummaryFunction> settingsSummaryCallback_;
    boost::intrusive_ptr<hmc::qencsupport::Preset> preset_;
};

} // namespace hsc::dom
