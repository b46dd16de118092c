#pragma once
// The base of a script object that stands for the panel over a set of clips: their mix type, the
// master templates and the current one of a mix type, the user presets of the current template,
// and section objects. Every member reaches the clips, their model and the section objects only
// through the three operations the derived class implements; the model is built anew for each
// use. Writes run without an undo step.
//
// T, the derived class, also provides
//     static bool CallBoolOnMainThread(const boost::function<bool()>& step);  // runs it there, waits
// Members run on whichever thread the script binding calls them on.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "tonewise/Actions.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/Preset.h"
#include "tonewise/PresetsCache.h"
#include "tonewise/TonewiseConstants.h"
#include "tonewise/TonewiseModel.h"
#include "zvcore/UTF16String.h"
#include "zvcore/config/Localizer.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptObject.h"

namespace tonewise::scripting {

/// The mix type scripts read for clips of the unknown mode, and write to clear it.
inline const std::string kMixTypeNotSet = "not_set";

template <class T>
class TonewiseModelObject : public zvscripting::ScriptObject {
public:
    using Records = std::vector<zvscripting::AnonObjectPtr>;

    /// Records the clips of the objects (audio clip objects) after those recorded before.
    virtual bool SetClips(const std::vector<zvscripting::ScriptObjectPtr>& audioClips) = 0;
    /// A new model of the recorded clips that still exist; null when the library makes none.
    virtual TonewiseModelPtr GetModel() = 0;
    /// A new section object of the clips under the mix type.
    virtual zvscripting::ScriptObjectPtr CreateSection(const std::string& sectionID, const std::string& mixType) = 0;

    /// The clips' mix type, kMixTypeNotSet for the unknown mode. Type 16 without a model, 9 when
    /// the clips' modes cannot be read as one (they differ).
    std::string GetMixType()
    {
        const TonewiseModelPtr model = RequireModel();
        std::string mode;
        if (modelutils::GetAdjustmentsMode(model->GetMixTypeClipModels(), mode) != 0)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return mode == kAdjustmentsModeUnknown ? kMixTypeNotSet : mode;
    }

    /// Gives every clip the mix type and its template's values (kMixTypeNotSet clears it); type 9
    /// when the library makes no action for it or the action does not run.
    bool SetMixType(std::string mixType)
    {
        const TonewiseModelPtr model = RequireModel();
        const std::string mode = mixType == kMixTypeNotSet ? kAdjustmentsModeUnknown : mixType;
        Execute(CreateSetMixTypeWithDefaultPresetAction(model, mode, kActionName));
        return true;
    }

    /// The clips' user preset as text; empty without a model or when the clips differ.
    std::string GetUserPresetGuid()
    {
        const TonewiseModelPtr model = GetModel();
        zvcore::utility::Guid guid;
        if (!model || modelutils::GetUserPresetGuid(model->GetMixTypeClipModels(), guid) != 0)
            return {};
        return guid.AsStdString();
    }

    /// Applies the user preset with that GUID to every clip, whichever template or mix type it
    /// belongs to. Type 9 for text that gives no GUID (or the null one), a GUID no user preset
    /// has, no configuration, or an application that did not run; the mix type's read fails first
    /// as GetMixType does.
    bool SetUserPresetGuid(std::string text)
    {
        const TonewiseModelPtr model = GetModel();
        zvcore::utility::Guid guid;
        zvcore::utility::Guid::StringToGUID(text, guid);
        ConfigurationManager* const manager = ConfigurationManager::Get();
        GetMixType();
        if (!manager || !model || guid.IsNil())
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        Preset<UserPresetData> preset;
        const std::shared_ptr<PresetsCache> cache = manager->GetPresetsCache();
        if (!cache || !cache->template FindPreset<UserPresetData>(guid, preset))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        Execute(CreateSetUserPresetAction(model, preset, kActionName));
        return true;
    }

    /// The user presets of the current master template of the clips' mix type ("name", "guid");
    /// none without a configuration or for a mix type not in use. Type 9 when the user presets
    /// cannot be read (after listing what could).
    Records GetAvailableUserPresets()
    {
        Records records;
        ConfigurationManager* const manager = ConfigurationManager::Get();
        if (!manager)
            return records;
        const std::string mixType = GetMixType();
        if (!ModeDescriptorCache::Get().IsValidMode(mixType))
            return records;
        const zvcore::utility::Guid current = manager->GetCurrentConfigGuidForMode(mixType);
        const std::shared_ptr<PresetsCache> cache = manager->GetPresetsCache();
        std::vector<Preset<UserPresetData>> presets;
        const bool read = cache && cache->template GetPresets<UserPresetData>(presets);
        for (const Preset<UserPresetData>& preset : presets)
            if (preset.data.configGuid == current)
                records.push_back(Record(preset, nullptr));
        if (!read)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return records;
    }

    /// Every master template of every mix type ("mixtype", "name", "guid"); type 9 without a
    /// configuration or when they cannot be read.
    Records GetAvailableMasterTemplateGuids()
    {
        ConfigurationManager* const manager = ConfigurationManager::Get();
        const std::shared_ptr<PresetsCache> cache = manager ? manager->GetPresetsCache() : nullptr;
        if (!cache)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        std::vector<Preset<ConfigPresetData>> presets;
        const bool read = cache->template GetPresets<ConfigPresetData>(presets);
        Records records;
        for (const Preset<ConfigPresetData>& preset : presets)
            records.push_back(Record(preset, &preset.data.modeID));
        if (!read)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return records;
    }

    /// The current master template of the mix type as text; empty without a configuration.
    std::string GetCurrentMasterTemplateGuid(std::string mixType)
    {
        ConfigurationManager* const manager = ConfigurationManager::Get();
        return manager ? manager->GetCurrentConfigGuidForMode(mixType).AsStdString() : std::string();
    }

    /// Makes the master template with that GUID current for the mix type, on the main thread; a
    /// GUID no template of the mix type has makes its first template current (and says a template
    /// went missing, unless the GUID is the null one). False without a configuration or for a mix
    /// type not in use.
    bool SetMasterTemplate(std::string mixType, std::string masterTemplateGuid)
    {
        ConfigurationManager* const manager = ConfigurationManager::Get();
        if (!manager)
            return false;
        zvcore::utility::Guid guid;
        zvcore::utility::Guid::StringToGUID(masterTemplateGuid, guid);
        // The handler reads the master templates, which the session handler gives on the main thread.
        return T::CallBoolOnMainThread([manager, mixType, guid] {
            const std::shared_ptr<ConfigurationManager::ConfigPresetHandler> handler =
                manager->GetConfigPresetHandler(mixType);
            if (!handler)
                return false;
            handler->SelectPreset(guid);
            return true;
        });
    }

    /// A new section object of the clips under their mix type; type 9 for clips without one.
    zvscripting::ScriptObjectPtr GetSection(std::string sectionID)
    {
        const std::string mixType = GetMixType();
        if (mixType == kMixTypeNotSet || mixType == kAdjustmentsModeUnknown)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return CreateSection(sectionID, mixType);
    }

protected:
    explicit TonewiseModelObject(const char* className) : zvscripting::ScriptObject(className) {}

private:
    /// The history name of the panel's script writes.
    static constexpr const char16_t* kActionName = u"SCRIPTING";

    TonewiseModelPtr RequireModel()
    {
        TonewiseModelPtr model = GetModel();
        if (!model)
            throw zvscripting::ScriptException(zvscripting::kScriptException_MainThreadFailure);
        return model;
    }

    static void Execute(const boost::intrusive_ptr<zvundo::Action>& action)
    {
        if (!action || !ExecuteTonewiseActionWithoutUndo(action, false))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
    }

    /// A preset's record: its mix type first when given, its localised name, its GUID.
    template <class Data>
    static zvscripting::AnonObjectPtr Record(const Preset<Data>& preset, const std::string* mixType)
    {
        zvscripting::AnonObjectPtr record(new zvscripting::AnonObject());
        zvcore::proplist::PropList& fields = record->GetPropList();
        if (mixType)
            fields.SetValue("mixtype", *mixType);
        fields.SetValue("name", zvcore::UTF16to8(zvcore::config::Localizer::Get()->GetLocalizedString(preset.name.c_str())));
        fields.SetValue("guid", preset.presetGuid.AsStdString());
        return record;
    }
};

} // namespace tonewise::scripting
