/*
 * Holds the choices for a batch save (naming, folder, export format, sample type conversion, what
 * happens afterwards) and keeps them in the application settings under a section name chosen by
 * the caller. LoadPrefs and SavePrefs mirror each other key by key, so a new field needs a line in
 * both and one in operator=. The last location goes to a different settings file than the rest,
 * and the conversion is kept as a preset. Two shared instances serve the whole process; other
 * owners make their own and load it once.
 */
#include "Batch/Saving/BatchSaveSettings.h"

#include <algorithm>
#include <string>

#include "Batch/Saving/private/BatchPaths.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PresetManager.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app {

namespace {

using Settings = ApplicationSettings;
constexpr auto kPrefsFile = ApplicationSettings::ApplicationSettingsFile;
// Holds only the folder of the last batch; everything else that is stored by key goes to
// kPrefsFile.
constexpr auto kLocationFile = ApplicationSettings::NonExportableSettingsFile;

const zvcore::UTF16String kKeyUseTemplate = u"UseFilenameTemplate";
const zvcore::UTF16String kKeyTemplate = u"FilenameTemplate";
const zvcore::UTF16String kKeyPrefix = u"BatchProcessPrefix";
const zvcore::UTF16String kKeyPostfix = u"BatchProcessSuffix";
const zvcore::UTF16String kKeyLocation = u"LastBatchLocation";
const zvcore::UTF16String kKeyUseSourceFolder = u"BatchProcessUseSourceFolder";
const zvcore::UTF16String kKeyOverwrite = u"BatchProcessOverwriteFiles";
const zvcore::UTF16String kKeyPluginID = u"ExportPluginID";
const zvcore::UTF16String kKeyFileFormatID = u"ExportFileFormatID";
const zvcore::UTF16String kKeyMapCount = u"PluginSettingsMapCount";
const zvcore::UTF16String kKeyMapType = u"PluginSettingsType";
const zvcore::UTF16String kKeyMapFormat = u"PluginSettingsFormat";
const zvcore::UTF16String kConversionPresetID = u"BatchProcessCst";
const zvcore::UTF16String kKeyClearWhenDone = u"BatchProcessClearWhenDone";
const zvcore::UTF16String kKeyCloseFiles = u"BatchProcessCloseFiles";
const zvcore::UTF16String kKeyIncludeMetadata = u"IncludeSourceMetadataOnBatch";
const zvcore::UTF16String kKeySaveACopy = u"SaveACopy";

// Builds the key of one map entry: u"PluginSettingsType" with 3 gives u"PluginSettingsType3".
zvcore::UTF16String Numbered(const zvcore::UTF16String& key, size_t n) { return key + zvcore::UTF8to16(std::to_string(n)); }

// Reads into a temporary first, so a key that is absent leaves the field at the value it already
// had, normally its default.
template <class T>
void Read(const zvcore::UTF16String& section, const zvcore::UTF16String& key, T& field)
{
    T value{};
    if (Settings::Get().GetValue(section, key, value, kPrefsFile))
        field = value;
}

// Makes an independent copy and never returns null: if the clone is not of the expected type, a
// default conversion takes its place.
boost::intrusive_ptr<ConvertSampleTypeBatchAction> CloneOf(const ConvertSampleTypeBatchAction& action)
{
    const boost::intrusive_ptr<BatchAction> clone = action.Clone();
    boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion =
        boost::dynamic_pointer_cast<ConvertSampleTypeBatchAction>(clone);
    return conversion ? conversion : new ConvertSampleTypeBatchAction;
}

} // namespace

BatchSaveSettings::BatchSaveSettings() : conversionSettings_(new ConvertSampleTypeBatchAction) {}

// Delegates to the default constructor so that every member is set up before the assignment runs.
BatchSaveSettings::BatchSaveSettings(const BatchSaveSettings& other) : BatchSaveSettings() { *this = other; }

// Copies all fields, but clones the conversion, which is held by pointer; sharing it would let a
// change through one object show up in the other.
BatchSaveSettings& BatchSaveSettings::operator=(const BatchSaveSettings& other)
{
    if (this == &other)
        return *this;
    // A copy of loaded settings counts as loaded, so LoadPrefs on it returns at once and keeps the
    // copied values.
    prefsLoaded_ = other.prefsLoaded_;
    useFilenameTemplate_ = other.useFilenameTemplate_;
    filenameTemplate_ = other.filenameTemplate_;
    filenamePrefix_ = other.filenamePrefix_;
    filenamePostfix_ = other.filenamePostfix_;
    location_ = other.location_;
    useSameFolderAsSourceFile_ = other.useSameFolderAsSourceFile_;
    overwriteExistingFiles_ = other.overwriteExistingFiles_;
    pluginFilterID_ = other.pluginFilterID_;
    pluginSettingsMap_ = other.pluginSettingsMap_;
    conversionSettings_ = CloneOf(other.GetConversionSettings());
    clearDocumentsWhenDone_ = other.clearDocumentsWhenDone_;
    closeDocumentsWhenDone_ = other.closeDocumentsWhenDone_;
    includeMetadata_ = other.includeMetadata_;
    isSavingACopy_ = other.isSavingACopy_;
    return *this;
}

BatchSaveSettings::~BatchSaveSettings() = default;

// Returns the one instance used for batch exports, created on the first call. It is a reference,
// so changes made by one caller are seen by the next.
BatchSaveSettings& BatchSaveSettings::GetSettingsForBatchExport()
{
    static BatchSaveSettings settings;
    return settings;
}

// Separate from the batch export instance, so that the choices made for one task do not alter the
// other.
BatchSaveSettings& BatchSaveSettings::GetSettingsForSaveCopiesOfAssociatedFiles()
{
    static BatchSaveSettings settings;
    return settings;
}

// Creates a default conversion on demand, so the result always refers to an object. Don't hold on
// to the reference: SetConversionSettings, LoadPrefs and assignment each replace the object behind
// it.
const ConvertSampleTypeBatchAction& BatchSaveSettings::GetConversionSettings() const
{
    if (!conversionSettings_)
        conversionSettings_ = new ConvertSampleTypeBatchAction;
    return *conversionSettings_;
}

void BatchSaveSettings::SetFileNameOptions(const zvcore::UTF16String& prefix, const zvcore::UTF16String& postfix)
{
    filenamePrefix_ = prefix;
    filenamePostfix_ = postfix;
}

// Trims the ends only: " /My Mixes " becomes "/My Mixes". LoadPrefs goes through here too, so a
// stored location gets the same treatment.
void BatchSaveSettings::SetLocation(const zvcore::UTF16String& location) { location_ = batchpaths::TrimBlanks(location); }

void BatchSaveSettings::SetLocationOptions(bool useSameFolderAsSourceFile, bool overwriteExistingFiles)
{
    useSameFolderAsSourceFile_ = useSameFolderAsSourceFile;
    overwriteExistingFiles_ = overwriteExistingFiles;
}

void BatchSaveSettings::SetPluginSettingsMap(const PluginSettingsMap& map)
{
    if (&map != &pluginSettingsMap_)
        pluginSettingsMap_ = map;
}

// The clone is complete before the old object is released, so passing this object's own
// GetConversionSettings() works.
void BatchSaveSettings::SetConversionSettings(const ConvertSampleTypeBatchAction& conversion)
{
    conversionSettings_ = CloneOf(conversion);
}

// Does its work once per object. A later call returns at once, even with another section, so edits
// made since the first load are not overwritten.
void BatchSaveSettings::LoadPrefs(const zvcore::UTF16String& section)
{
    if (prefsLoaded_)
        return;
    Settings& settings = Settings::Get();
    Read(section, kKeyUseTemplate, useFilenameTemplate_);
    Read(section, kKeyTemplate, filenameTemplate_);
    Read(section, kKeyPrefix, filenamePrefix_);
    Read(section, kKeyPostfix, filenamePostfix_);
    SetLocation(GetLastBatchLocation(section));
    Read(section, kKeyUseSourceFolder, useSameFolderAsSourceFile_);
    Read(section, kKeyOverwrite, overwriteExistingFiles_);

    // The stored exporter is accepted only if the host still offers that pair of plugin and file
    // type for output; a plugin may have been removed since the settings were saved.
    std::vector<hbe::PlioxHandlerID> exporters;
    GetPlioxFilterIDs(exporters, false);
    zvcore::UTF16String pluginText, fileFormat;
    bool found = false;
    if (settings.GetValue(section, kKeyPluginID, pluginText, kPrefsFile) &&
        settings.GetValue(section, kKeyFileFormatID, fileFormat, kPrefsFile)) {
        zvcore::utility::Guid id;
        if (zvcore::utility::Guid::StringToGUID(zvcore::UTF16to8(pluginText), id)) {
            const hbe::PlioxHandlerID wanted(id, fileFormat);
            if (const auto it = std::find(exporters.begin(), exporters.end(), wanted); it != exporters.end()) {
                pluginFilterID_ = *it;
                found = true;
            }
        }
    }
    // Covers a missing key, an unreadable ID and an exporter that is gone: all of them end at the
    // built-in wave handler.
    if (!found)
        pluginFilterID_ = hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));

    // Stays 0 when the key is absent. A stored -3 also gives no entries, and a stored 500 in a
    // section of 40 keys gives at most 40 rounds.
    int stored = 0;
    settings.GetValue(section, kKeyMapCount, stored, kPrefsFile);
    // A damaged count cannot send the walk past the keys the section really holds.
    const size_t count = std::min<size_t>(stored > 0 ? size_t(stored) : 0, settings.GetKeyCount(section, kPrefsFile));
    // Numbering starts at 1, as in SavePrefs. An entry that cannot be read is skipped alone and
    // the ones after it are still tried.
    for (size_t n = 1; n <= count; ++n) {
        zvcore::UTF16String type, text;
        if (!settings.GetValue(section, Numbered(kKeyMapType, n), type, kPrefsFile) ||
            !settings.GetValue(section, Numbered(kKeyMapFormat, n), text, kPrefsFile))
            continue;
        zvcore::proplist::PropList list;
        hbe::AudioFormat format;
        if (!zvcore::proplist::utils::ReadPropList(zvcore::UTF16to8(type), list) || !format.SerializeIn(list))
            continue;
        // If two entries hold formats the map treats as equal, the later one wins.
        pluginSettingsMap_[format] = text;
    }

    if (const auto preset = PresetManager::Get().GetLastSettingsForID(kConversionPresetID + section);
        preset && !preset->IsEmpty()) {
        // Loads into a new object, so nothing from the earlier conversion is left in values the
        // preset may not contain.
        conversionSettings_ = new ConvertSampleTypeBatchAction;
        conversionSettings_->LoadSettingsFromPreset(*preset);
    }
    Read(section, kKeyClearWhenDone, clearDocumentsWhenDone_);
    Read(section, kKeyCloseFiles, closeDocumentsWhenDone_);
    Read(section, kKeyIncludeMetadata, includeMetadata_);
    Read(section, kKeySaveACopy, isSavingACopy_);
    // Set last, once each field has been read.
    prefsLoaded_ = true;
}

void BatchSaveSettings::SavePrefs(const zvcore::UTF16String& section)
{
    Settings& settings = Settings::Get();
    // Has to live until the end of the function so that it spans all the writes below.
    const ApplicationSettingsSignalSuspender suspender(section, true, this, kPrefsFile);
    settings.SetValue(section, kKeyUseTemplate, useFilenameTemplate_, this, kPrefsFile);
    settings.SetValue(section, kKeyTemplate, filenameTemplate_, this, kPrefsFile);
    settings.SetValue(section, kKeyPrefix, filenamePrefix_, this, kPrefsFile);
    settings.SetValue(section, kKeyPostfix, filenamePostfix_, this, kPrefsFile);
    SetLastBatchLocation(section, location_, this);
    settings.SetValue(section, kKeyUseSourceFolder, useSameFolderAsSourceFile_, this, kPrefsFile);
    settings.SetValue(section, kKeyOverwrite, overwriteExistingFiles_, this, kPrefsFile);
    settings.SetValue(section, kKeyPluginID, zvcore::UTF16String(pluginFilterID_.handlerID.AsString()), this, kPrefsFile);
    settings.SetValue(section, kKeyFileFormatID, pluginFilterID_.fileTypeID, this, kPrefsFile);
    // The count is what limits the next load. If five entries were saved before and three now, the
    // keys numbered 4 and 5 are not removed here, but LoadPrefs stops after 3.
    settings.SetValue(section, kKeyMapCount, int(pluginSettingsMap_.size()), this, kPrefsFile);
    size_t n = 0;
    for (const auto& [format, text] : pluginSettingsMap_) {
        ++n;
        zvcore::proplist::PropList list;
        // A format cannot be stored directly, so it is written as a property list in text form;
        // LoadPrefs parses it back with ReadPropList and SerializeIn.
        format.SerializeOut(list);
        std::string serialized;
        zvcore::proplist::utils::WritePropList(list, serialized);
        settings.SetValue(section, Numbered(kKeyMapType, n), zvcore::UTF8to16(serialized), this, kPrefsFile);
        settings.SetValue(section, Numbered(kKeyMapFormat, n), text, this, kPrefsFile);
    }
    // Without a conversion object, the preset stored earlier is left as it is.
    if (conversionSettings_)
        if (const auto preset = PresetManager::Get().GetLastSettingsForID(kConversionPresetID + section))
            conversionSettings_->SaveSettingsAsPreset(*preset);
    settings.SetValue(section, kKeyClearWhenDone, clearDocumentsWhenDone_, this, kPrefsFile);
    settings.SetValue(section, kKeyCloseFiles, closeDocumentsWhenDone_, this, kPrefsFile);
    settings.SetValue(section, kKeyIncludeMetadata, includeMetadata_, this, kPrefsFile);
    settings.SetValue(section, kKeySaveACopy, isSavingACopy_, this, kPrefsFile);
}

// Returns the stored folder for the section, or the user's documents folder when none was ever
// stored. A stored empty string counts as a value and is returned.
zvcore::UTF16String BatchSaveSettings::GetLastBatchLocation(const zvcore::UTF16String& section)
{
    zvcore::UTF16String location;
    if (Settings::Get().GetValue(section, kKeyLocation, location, kLocationFile))
        return location;
    return zvcore::filesupport::Dir::UserDocsDir().FullPath();
}

void BatchSaveSettings::SetLastBatchLocation(const zvcore::UTF16String& section, const zvcore::UTF16String& location,
                                             void* sender)
{
    Settings::Get().SetValue(section, kKeyLocation, location, sender, kLocationFile);
}

// Replaces the contents of `ids` with one entry per pair of plugin and file type, in the host's
// order: a plugin with three output types adds three entries with the same handler ID.
void BatchSaveSettings::GetPlioxFilterIDs(std::vector<hbe::PlioxHandlerID>& ids, bool inputs)
{
    ids.clear();
    std::vector<hbe::PlioxInfo> plugins;
    hbe::PlioxHost::Instance().GetPlugInInfo(plugins);
    for (const hbe::PlioxInfo& plugin : plugins)
        for (const hbe::PlioxFileTypeInfo& type : inputs ? plugin.Inputs : plugin.Outputs)
            ids.emplace_back(plugin.ID, type.FormatID);
}

void BatchSaveSettings::SetDoneActionSettings(bool clear, bool close)
{
    clearDocumentsWhenDone_ = clear;
    closeDocumentsWhenDone_ = close;
}

} // namespace app
