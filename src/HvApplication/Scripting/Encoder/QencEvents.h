#pragma once
// The events that answer a script's requests of the encoder objects, each raised on the object
// that asked:
//     "QencFormatsEvent"                       the formats a "QencServer" was told
//     "QencPresetsEvent"                       a "QencFormat"'s user, match-source and system presets
//     "QencAudioChannelConfigurationEvent"     a "QencPreset"'s channel configuration, as text
//     "QencExporterSettingsSummaryEvent"       a "QencPreset"'s settings summary
//     "QencAddMultitrackDocumentToQueueEvent"  how handing a session to the encoder's queue ended
// Each class has a success and an error type (three parts: the class, the operation, the
// outcome) published as constants; an error event carries whatever the answer delivered. Every
// property is read-only: the raising object's set-up function fills the event once, on the
// scripting thread before delivery, and nothing changes it afterwards.

#include <string>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

using ScriptObjectList = std::vector<zvscripting::ScriptObjectPtr>;

class QencPresetsEvent : public zvscripting::ScriptEventObject {
public:
    QencPresetsEvent();
    QencPresetsEvent(const QencPresetsEvent& other);
    ~QencPresetsEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_QencFormatRequestPresetsSuccess;
    static const std::string kEventType_QencFormatRequestPresetsError;

    /// Each a copy of its list of "QencPreset" objects.
    ScriptObjectList GetUserPresets() const { return userPresets_; }
    ScriptObjectList GetMatchSourcePresets() const { return matchSourcePresets_; }
    ScriptObjectList GetSystemPresets() const { return systemPresets_; }
    void SetUserPresets(const ScriptObjectList& presets);
    void SetMatchSourcePresets(const ScriptObjectList& presets);
    void SetSystemPresets(const ScriptObjectList& presets);

private:
    ScriptObjectList userPresets_;
    ScriptObjectList matchSourcePresets_;
    ScriptObjectList systemPresets_;
};

class QencFormatsEvent : public zvscripting::ScriptEventObject {
public:
    QencFormatsEvent();
    QencFormatsEvent(const QencFormatsEvent& other);
    ~QencFormatsEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_QencServerRequestFormatsSuccess;
    static const std::string kEventType_QencServerRequestFormatsError;

    /// A copy of the list of "QencFormat" objects.
    ScriptObjectList GetFormats() const { return formats_; }
    void SetFormats(const ScriptObjectList& formats);

private:
    ScriptObjectList formats_;
};

class QencAudioChannelConfigurationEvent : public zvscripting::ScriptEventObject {
public:
    QencAudioChannelConfigurationEvent();
    QencAudioChannelConfigurationEvent(const QencAudioChannelConfigurationEvent& other);
    ~QencAudioChannelConfigurationEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_QencPresetRequestAudioChannelConfigurationSuccess;
    static const std::string kEventType_QencPresetRequestAudioChannelConfigurationError;

    /// The stored configuration's text (zvmediatypes::AudioChannelConfigurationDescription),
    /// made on every read.
    zvcore::UTF16String GetAudioChannelConfiguration() const;
    void SetAudioChannelConfiguration(const zvmediatypes::AudioChannelConfiguration& configuration);

private:
    zvmediatypes::AudioChannelConfiguration configuration_;
};

class QencExporterSettingsSummaryEvent : public zvscripting::ScriptEventObject {
public:
    QencExporterSettingsSummaryEvent();
    QencExporterSettingsSummaryEvent(const QencExporterSettingsSummaryEvent& other);
    ~QencExporterSettingsSummaryEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_QencPresetRequestExporterSettingsSummarySuccess;
    static const std::string kEventType_QencPresetRequestExporterSettingsSummaryError;

    zvcore::UTF16String GetExporterSettingsSummary() const { return summary_; }
    void SetExporterSettingsSummary(const zvcore::UTF16String& summary);

private:
    zvcore::UTF16String summary_;
};

/// Script class "QencAddMultitrackDocumentToQueueEvent"; its types begin with the class name
/// without the prefix ("AddMultitrackDocumentToQueueEvent.").
class AddMultitrackDocumentToQueueEvent : public zvscripting::ScriptEventObject {
public:
    AddMultitrackDocumentToQueueEvent();
    AddMultitrackDocumentToQueueEvent(const AddMultitrackDocumentToQueueEvent& other);
    ~AddMultitrackDocumentToQueueEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    static const std::string kEventType_QencServerAddMultitrackDocumentToQueueSuccess;
    static const std::string kEventType_QencServerAddMultitrackDocumentToQueueError;

    const zvcore::UTF16String& GetMessage() const { return message_; }
    void SetMessage(const zvcore::UTF16String& message);

private:
    zvcore::UTF16String message_;
};

} // namespace hsc::dom
