/*
 * Gathers the choices for saving or exporting an asset and keeps them as two sets of file
 * settings: the base, describing what is exported, and the destination, describing the file to
 * write. The constructor fills the base and picks a first handler through SetFilterID. Setters
 * that affect the format change a copy and pass it to ApplyDestinationSettings, which asks the
 * audio writer about it and keeps the answer in writerInfo. The validity, summary and size getters
 * read that answer. Without an asset there are no settings, and the methods do nothing or return
 * empty values.
 */
#include "Export/ExportController.h"

#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Document/Document.h"
#include "Export/private/ExportControllerSteps.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/SessionHost.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxFileWrapper.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace exportsteps {

namespace {

const zvcore::UTF16String kSection_SaveAsPluginSettings = u"Root.Prefs.Dialogs.SaveAs.PluginSettings";
const zvcore::UTF16String kSection_SaveAsExportPluginSettings = u"Root.Prefs.Dialogs.SaveAs.ExportPluginSettings";

// Saving and exporting remember their plug-in settings in separate sections, so a choice made for
// one does not change the other.
const zvcore::UTF16String& RememberedSection(bool exporting)
{
    return exporting ? kSection_SaveAsExportPluginSettings : kSection_SaveAsPluginSettings;
}

// The file type is part of the key, so a handler that writes several file types keeps separate
// settings for each.
zvcore::UTF16String RememberedKey(const hbe::PlioxHandlerID& handler)
{
    return handler.handlerID.AsString() + handler.fileTypeID;
}

} // namespace

hbe::PlioxHandlerID NativeHandler(int nativePlugin)
{
    return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(nativePlugin));
}

bool IsNative(const hbe::PlioxHandlerID& handler, int nativePlugin)
{
    return handler.handlerID == hbe::PlioxHost::GetNativeHandlerID(nativePlugin);
}

// Gives the settings the format to be written and a matching sample count. rangeLength counts
// samples at the base rate, so it is scaled when a conversion has changed the source rate: 1001
// samples at 48000 become 500 at 24000, the fraction being cut off. A missing base, or a base rate
// of 0, leaves the count unscaled.
void ApplySourceFormatToSettings(const ExportController::Settings& s, hbe::PlioxAudioFileSettings& settings)
{
    settings.SetAudioFormat(s.sourceAudioFormat);
    int64_t count = s.rangeLength;
    const int baseRate = s.baseFileSettings ? s.baseFileSettings->GetAudioFormat().GetSampleRate() : 0;
    const int sourceRate = s.sourceAudioFormat.GetSampleRate();
    if (baseRate != 0 && sourceRate != baseRate)
        count = int64_t(double(s.rangeLength) * (double(sourceRate) / double(baseRate)));
    settings.SetSampleCount(count);
}

// Rebuilds the metadata list and its size estimate from nothing. When metadata is absent, excluded
// or not carried by the handler, the settings get an empty list and the estimate is 0, so nothing
// from an earlier handler lingers. Call it after the handler is set, since the handler decides
// what is carried.
void UpdateMetadataForSettings(ExportController::Settings& s, hbe::PlioxAudioFileSettings& settings)
{
    s.metadataSizeEstimate = 0;
    hbe::MetadataResourceList resources;
    if (s.metadata) {
        const hbe::PlioxHandlerID& handler = settings.GetHandlerID();
        // Chunks the system does not read itself go only where they came from, or into the two
        // formats that keep any chunk.
        const bool carriesUnknown = (s.baseFileSettings && handler == s.baseFileSettings->GetHandlerID()) ||
                                    IsNative(handler, hbe::PlioxHost::kNativePlugin_Wave) ||
                                    IsNative(handler, hbe::PlioxHost::kNativePlugin_Aiff);
        if (s.includeMetadata && carriesUnknown) {
            s.metadata->GetUnknownMetadata(resources);
            s.metadataSizeEstimate = s.metadata->GetEstimatedSize();
        }
    }
    settings.SetMetadata(resources);
}

// Makes a copy of the settings the destination and has the writer judge it, trying the writer's
// nearest supported form if it is refused. Returns whether the result is valid. The destination is
// replaced even when the answer is false, so callers that ignore the result still leave writerInfo
// for IsValid to report.
bool ApplyDestinationSettings(ExportController::Settings& s,
                              const boost::intrusive_ptr<hbe::PlioxAudioFileSettings>& settings, bool afterDialog)
{
    if (!settings)
        return false;
    // The copy keeps the caller's object separate from the stored destination.
    s.destinationFileSettings = new hbe::PlioxAudioFileSettings(*settings);
    if (s.waveAsset)
        s.filterID = s.destinationFileSettings->GetHandlerID();
    // Without a writer nobody can judge the settings, so the last known validity is returned.
    if (!s.audioWriter)
        return s.writerInfo.valid;
    if (!s.audioWriter->GetExtendedExportSettingsInfo(*s.destinationFileSettings, s.writerInfo))
        return false;
    if (!s.writerInfo.valid) {
        boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fixed;
        // The fix mode tells the writer whether the user has just confirmed these settings in its
        // dialog or they came from code.
        if (!s.audioWriter->IsSupportedFormat(*s.destinationFileSettings,
                                              afterDialog ? hbe::PlioxAudioWriter::kFixMode_AfterDialog
                                                          : hbe::PlioxAudioWriter::kFixMode_Nearest,
                                              fixed) ||
            !fixed)
            return false;
        s.destinationFileSettings = fixed;
        // The first answer described the refused settings, so the writer is asked again about the
        // corrected ones; otherwise summary, size and validity would belong to settings no longer
        // in use.
        s.audioWriter->GetExtendedExportSettingsInfo(*s.destinationFileSettings, s.writerInfo);
    }
    return s.writerInfo.valid;
}

// The output string is written only when a value is found, so on false the caller's text is
// unchanged.
bool LookUpRememberedPrivateSettings(const hbe::PlioxHandlerID& handler, bool exporting,
                                     zvcore::UTF16String& serialized)
{
    zvcore::UTF16String value;
    if (!ApplicationSettings::Get().GetValue(RememberedSection(exporting), RememberedKey(handler), value,
                                             ApplicationSettings::ApplicationSettingsFile))
        return false;
    serialized = value;
    return true;
}

void RememberPrivateSettings(const hbe::PlioxHandlerID& handler, bool exporting, const zvcore::UTF16String& serialized)
{
    ApplicationSettings::Get().SetValue(RememberedSection(exporting), RememberedKey(handler), serialized, nullptr,
                                        ApplicationSettings::ApplicationSettingsFile);
}

} // namespace exportsteps

using namespace exportsteps;

namespace {

// A depth of 32 means float here. Depths outside the list, such as 20, give Unknown, which
// SetFileConversionSettings takes as keeping the source's sample type.
pliox::AudioSampleType SampleTypeOfDepth(int32_t bits)
{
    switch (bits) {
    case 8: return pliox::kAudioSampleType_8Bit;
    case 16: return pliox::kAudioSampleType_16Bit;
    case 24: return pliox::kAudioSampleType_24Bit;
    case 32: return pliox::kAudioSampleType_32BitFloat;
    default: return pliox::kAudioSampleType_Unknown;
    }
}

} // namespace

ExportController::ExportController(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Asset> asset,
                                   bool isSaveAs)
{
    // settings_ stays null without an asset, which is why the other methods test it first.
    if (!asset)
        return;
    settings_ = std::make_unique<Settings>();
    Settings& s = *settings_;
    s.document = std::move(document);
    s.asset = asset;
    // The two casts decide the path taken below; an asset that is neither kind leaves both
    // pointers null and gets no base settings.
    s.waveAsset = dynamic_cast<WaveAsset*>(asset.get());
    s.multitrackAsset = dynamic_cast<MultitrackAsset*>(asset.get());
    s.isSaveAs = isSaveAs;
    if (s.waveAsset) {
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = s.waveAsset->GetAudioSourceSequence(false);
        s.rangeLength = sequence ? sequence->GetDuration() : 0;
        hbe::AudioFormat format;
        s.waveAsset->GetAudioFormat(format);
        const boost::intrusive_ptr<WaveAssetOriginalInfo> original = s.waveAsset->GetOriginalInfo();
        const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> read = original ? original->GetSettings() : nullptr;
        // The settings the file was read with are copied, so the changes below do not reach the
        // asset's original info. An asset without them gets a nil handler, which the next check
        // turns into WAVE.
        s.baseFileSettings = read ? new hbe::PlioxAudioFileSettings(*read)
                                  : new hbe::PlioxAudioFileSettings(format, s.rangeLength, hbe::PlioxHandlerID());
        const hbe::PlioxHandlerID readWith = s.baseFileSettings->GetHandlerID();
        if (readWith.handlerID.IsNil() || !hbe::PlioxHost::Instance().CanExport(readWith)) {
            // A refusal is recorded only when there was a real handler to refuse; a nil one just
            // means the audio has no format of its own yet.
            if (!readWith.handlerID.IsNil())
                s.ownFormatRefusal = hbe::PlioxHost::Instance().GetExportRefusal(readWith);
            // The private settings were the reading handler's: the WAVE writer starts from its own.
            s.baseFileSettings->SetHandlerID(NativeHandler(hbe::PlioxHost::kNativePlugin_Wave));
            s.baseFileSettings->SetPrivateSettings(
                hbe::PlioxPrivateSettings(NativeHandler(hbe::PlioxHost::kNativePlugin_Wave)));
        }
        // The read settings describe the file as it was opened, so the asset's current format
        // replaces theirs. Both formats must be set before SetFilterID, which builds the
        // destination from them.
        s.baseFileSettings->SetAudioFormat(format);
        s.sourceAudioFormat = format;
        SetFilterID(s.baseFileSettings->GetHandlerID());
    } else {
        if (s.multitrackAsset) {
            hbe::AudioFormat format;
            s.multitrackAsset->GetAudioFormat(format);
            s.baseFileSettings = new hbe::PlioxAudioFileSettings(format, 0, hbe::PlioxHandlerID());
            s.sourceAudioFormat = format;
        }
        SetFilterID(hbe::PlioxHandlerID(SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native)));
    }
    // After the handler: the destination made here carries no metadata yet.
    s.metadata = asset->GetMetadata();
}

ExportController::~ExportController() = default;

// Chooses the handler that writes the file and rebuilds the destination from the base, so earlier
// changes to the destination's private settings are not carried over. For a wave asset, false
// means the handler gave no writer, and the previous writer and destination stay. True does not
// promise valid settings; IsValid tells that.
bool ExportController::SetFilterID(const hbe::PlioxHandlerID& handlerID)
{
    if (!settings_)
        return false;
    Settings& s = *settings_;
    if (!s.waveAsset) {
        // Assets other than wave have no writer here: the destination is a plain copy of the base,
        // and the handler is only noted in filterID.
        if (s.baseFileSettings)
            ApplyDestinationSettings(s, new hbe::PlioxAudioFileSettings(*s.baseFileSettings), false);
        s.filterID = handlerID;
        return true;
    }
    hbe::PlioxFileWrapper wrapper;
    if (!hbe::PlioxHost::Instance().NewFile(handlerID, wrapper))
        return false;
    const boost::intrusive_ptr<hbe::PlioxAudioWriter> writer = wrapper.GetAudioWriter();
    if (!writer)
        return false;
    s.audioWriter = writer;
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(new hbe::PlioxAudioFileSettings(*s.baseFileSettings));
    // Taken before the handler may change below, so the writer can still see the private settings
    // the source file had.
    hbe::PlioxPrivateSettings original(settings->GetHandlerID());
    original.SetSerialized(settings->GetPrivateSettings().GetSerialized());
    settings->SetOriginalMediaPrivateSettings(original);
    // Keeping the file's own handler in a normal save leaves its private settings and
    // formatOptionsChanged alone, which lets IsOnlyMetadataAffected answer true. A copy goes
    // through this branch even with the same handler, so SetIsSavingACopy must come before this
    // call to have an effect on it.
    if (handlerID != settings->GetHandlerID() || s.savingACopy) {
        s.formatOptionsChanged = true;
        settings->SetHandlerID(handlerID);
        hbe::PlioxPrivateSettings fresh(handlerID);
        zvcore::UTF16String remembered;
        if (LookUpRememberedPrivateSettings(handlerID, s.savingACopy, remembered)) {
            // Settings text is outside input: what the writer cannot read leaves its defaults.
            if (!fresh.SetSerialized(remembered))
                fresh = hbe::PlioxPrivateSettings(handlerID);
        } else {
            // With nothing remembered, the writer's defaults may not suit this audio, so it is
            // asked for the nearest supported settings and only their private part is taken. The
            // new handler's settings must be in place before asking.
            settings->SetPrivateSettings(fresh);
            boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fixed;
            if (writer->IsSupportedFormat(*settings, hbe::PlioxAudioWriter::kFixMode_Nearest, fixed) && fixed)
                fresh = fixed->GetPrivateSettings();
        }
        settings->SetPrivateSettings(fresh);
    }
    // Format and metadata go in before ApplyDestinationSettings, because the writer judges the
    // settings as a whole and its size and validity answers depend on what they hold.
    ApplySourceFormatToSettings(s, *settings);
    UpdateMetadataForSettings(s, *settings);
    ApplyDestinationSettings(s, settings, false);
    return true;
}

hbe::PlioxHandlerID ExportController::GetFilterID() const
{
    if (!settings_)
        return {};
    // For a wave asset the destination is the authority on the handler, since the writer may have
    // replaced the settings; filterID serves the other assets.
    if (settings_->waveAsset)
        return settings_->destinationFileSettings ? settings_->destinationFileSettings->GetHandlerID()
                                                  : hbe::PlioxHandlerID();
    return settings_->filterID;
}

bool ExportController::DisplayFormatOptionsDialog(void* parentWindow, bool flag)
{
    if (!settings_ || !settings_->audioWriter || !settings_->destinationFileSettings)
        return false;
    Settings& s = *settings_;
    // The dialog works on a copy, so cancelling it leaves the destination as it was.
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> shown(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    ApplySourceFormatToSettings(s, *shown);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> accepted;
    bool stillUnchanged = true;
    const bool ok = s.audioWriter->RunExportSettingsDialog(parentWindow, flag, *shown, accepted, stillUnchanged);
    // Confirming without a change must not mark the format as changed, or a save that only needs
    // new metadata would be compared in full. The return value still tells the caller that the
    // dialog was accepted.
    if (ok && !stillUnchanged && accepted) {
        s.formatOptionsChanged = true;
        s.dialogPrivateSettings = accepted->GetPrivateSettings();
        ApplyDestinationSettings(s, accepted, true);
    }
    return ok;
}

bool ExportController::AreFormatOptionsAvailable() const
{
    return settings_ && settings_->writerInfo.formatOptionsAvailable;
}

bool ExportController::IsLossyFormat() const { return settings_ && settings_->writerInfo.lossy; }

zvcore::UTF16String ExportController::GetFormatSummary() const
{
    return settings_ ? settings_->writerInfo.formatSummary : zvcore::UTF16String();
}

// Returns true only when the writer names at least one extension. Without settings the caller's
// vector is left untouched; otherwise it is overwritten, possibly with an empty list.
bool ExportController::GetRestrictedExtensions(std::vector<zvcore::UTF16String>& extensions) const
{
    if (!settings_)
        return false;
    extensions = settings_->writerInfo.restrictedExtensions;
    return !extensions.empty();
}

zvcore::UTF16String ExportController::GetPluginSerializedPrivateSettings() const
{
    if (!settings_ || !settings_->waveAsset || !settings_->destinationFileSettings)
        return {};
    return settings_->destinationFileSettings->GetPrivateSettings().GetSerialized();
}

// Replaces the destination's private settings with serialized text for its current handler, so the
// handler must be chosen first. Text the handler cannot read gives that handler's defaults instead
// of an error.
void ExportController::SetPluginSerializedPrivateSettings(const zvcore::UTF16String& serialized, bool afterDialog)
{
    if (!settings_ || !settings_->destinationFileSettings)
        return;
    Settings& s = *settings_;
    s.formatOptionsChanged = true;
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    hbe::PlioxPrivateSettings own(settings->GetHandlerID());
    if (!own.SetSerialized(serialized))
        own = hbe::PlioxPrivateSettings(settings->GetHandlerID());
    settings->SetPrivateSettings(own);
    ApplySourceFormatToSettings(s, *settings);
    UpdateMetadataForSettings(s, *settings);
    ApplyDestinationSettings(s, settings, afterDialog);
}

const hbe::AudioFormat& ExportController::GetDestinationAudioFormat() const
{
    static const hbe::AudioFormat none;
    if (!settings_ || !settings_->destinationFileSettings)
        return none;
    // The settings hand their format out by value: keep one the reference can stay on.
    destinationFormat_ = settings_->destinationFileSettings->GetAudioFormat();
    return destinationFormat_;
}

const hbe::AudioFormat& ExportController::GetSourceAudioFormat() const
{
    static const hbe::AudioFormat none;
    return settings_ ? settings_->sourceAudioFormat : none;
}

void ExportController::SetFileConversionSettings(const hbe::ConvertSampleTypeParameters& parameters)
{
    if (!settings_)
        return;
    // The conversion changes sourceAudioFormat but not the base format. That difference is what
    // lets ApplySourceFormatToSettings scale the sample count to the new rate.
    Settings& s = *settings_;
    s.formatOptionsChanged = true;
    s.fileConversionSettings = parameters;
    s.doingFileConversion = true;
    // A rate of 0, an empty layout or a depth of 0 keep the source's.
    if (parameters.targetSampleRate > 0)
        s.sourceAudioFormat.SetSampleRate(parameters.targetSampleRate);
    if (!parameters.targetChannelLayout.empty())
        s.sourceAudioFormat.SetChannelLayout(parameters.targetChannelLayout);
    if (const pliox::AudioSampleType type = SampleTypeOfDepth(parameters.targetBitDepth);
        type != pliox::kAudioSampleType_Unknown)
        s.sourceAudioFormat.SetSampleType(type);
    if (!s.destinationFileSettings)
        return;
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    ApplySourceFormatToSettings(s, *settings);
    ApplyDestinationSettings(s, settings, false);
}

const hbe::ConvertSampleTypeParameters& ExportController::GetFileConversionSettings() const
{
    static const hbe::ConvertSampleTypeParameters none;
    return settings_ ? settings_->fileConversionSettings : none;
}

bool ExportController::IsDoingFileConversion() const { return settings_ && settings_->doingFileConversion; }

// Limits the export to the given channels and rebuilds the format around them, in the map's order.
// Even an empty map marks the export as a selection, which rules out a metadata-only save.
void ExportController::SetChannelsToExport(const ChannelMap& channels)
{
    if (!settings_ || !settings_->baseFileSettings)
        return;
    Settings& s = *settings_;
    s.exportingSelection = true;
    s.channelsToExport = channels;
    // No channels named: every channel is written, in the file's own format.
    if (channels.empty())
        return;
    zvmediatypes::AudioChannelLayout layout;
    for (const auto& [index, channel] : channels)
        layout.push_back(channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown);
    hbe::AudioFormat format =
        hbe::AudioFormat::CreateAudioFormat(layout, s.baseFileSettings->GetAudioFormat().GetSampleRate());
    // The new format was made from layout and rate alone, so the sample type is taken from the
    // audio itself.
    if (s.waveAsset)
        if (const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = s.waveAsset->GetAudioSourceSequence(false))
            format.SetSampleType(sequence->GetAudioFormat().GetSampleType());
    s.sourceAudioFormat = format;
    if (s.baseFileSettings->GetAudioFormat() != format)
        s.formatOptionsChanged = true;
    // The base follows the selected channels too, since SetFilterID starts from it and
    // IsOnlyMetadataAffected compares against it.
    s.baseFileSettings->SetAudioFormat(s.sourceAudioFormat);
    // When the destination still uses the base's handler, SetFilterID can rebuild it. With another
    // handler that call would switch the user's choice back, so the destination is updated in
    // place below.
    const bool otherHandler =
        s.destinationFileSettings && s.destinationFileSettings->GetHandlerID() != s.baseFileSettings->GetHandlerID();
    if (!s.waveAsset || !otherHandler) {
        SetFilterID(s.baseFileSettings->GetHandlerID());
        return;
    }
    // A handler chosen before the channels stays, with its private settings.
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    ApplySourceFormatToSettings(s, *settings);
    UpdateMetadataForSettings(s, *settings);
    ApplyDestinationSettings(s, settings, false);
}

// Start and length count samples at the base rate. The destination is not rebuilt here: the new
// length reaches it with the next call that applies the source format, such as SetFilterID.
void ExportController::SetSelectionToExport(int64_t start, int64_t length, bool passRangeToOperation)
{
    if (!settings_)
        return;
    Settings& s = *settings_;
    s.formatOptionsChanged = true;
    s.rangeStart = start;
    s.rangeLength = length;
    s.passRangeToOperation = passRangeToOperation;
    s.exportingSelection = true;
    if (s.baseFileSettings)
        s.baseFileSettings->SetSampleCount(length);
}

void ExportController::SetMetadataInclusion(bool include)
{
    if (!settings_)
        return;
    Settings& s = *settings_;
    s.includeMetadata = include;
    if (!s.waveAsset || !s.destinationFileSettings)
        return;
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(*s.destinationFileSettings));
    UpdateMetadataForSettings(s, *settings);
    ApplyDestinationSettings(s, settings, false);
}

bool ExportController::GetMetadataInclusion() const { return settings_ && settings_->includeMetadata; }

void ExportController::SetExecuteWithoutUndo(bool withoutUndo)
{
    if (settings_)
        settings_->executeWithoutUndo = withoutUndo;
}

bool ExportController::GetExecuteWithoutUndo() const { return settings_ && settings_->executeWithoutUndo; }

void ExportController::SetForceMetadataOnly(bool metadataOnly)
{
    if (settings_)
        settings_->forceMetadataOnly = metadataOnly;
}

bool ExportController::GetForceMetadataOnly() const { return settings_ && settings_->forceMetadataOnly; }

void ExportController::SetIsSavingACopy(bool copy)
{
    if (settings_)
        settings_->savingACopy = copy;
}

bool ExportController::GetIsSavingACopy() const { return settings_ && settings_->savingACopy; }

// Joins the writer's error text and its warnings into one message, parted by two spaces: an error
// E with a warning W gives "E  Warning: W". The message can be filled even when the result is
// true, because warnings do not make settings invalid.
bool ExportController::IsValid(zvcore::UTF16String& message) const
{
    if (!settings_) {
        message.clear();
        return false;
    }
    const hbe::PlioxPlugin::ExtendedExportSettingsInfo& info = settings_->writerInfo;
    message = info.errorInfo.GetErrorText();
    for (size_t i = 0; i < info.errorInfo.GetWarningCount(); ++i) {
        const zvcore::UTF16String warning = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/export/ExportController/WarningTemplate=Warning: @0"),
            info.errorInfo.GetWarningText(i));
        if (!message.empty())
            message += u"  ";
        message += warning;
    }
    return info.valid;
}

// Tells whether the existing file could be kept and only its metadata replaced. That needs
// unchanged audio, the whole range, metadata included, a file still on disk at the asset's path
// and the same handler as the base.
bool ExportController::IsOnlyMetadataAffected() const
{
    if (!settings_)
        return false;
    const Settings& s = *settings_;
    if (!s.document || s.document->IsDirty(Document::kDirtyState_Audio) || s.exportingSelection || !s.includeMetadata)
        return false;
    const boost::intrusive_ptr<AssetSpecifier> specifier = s.asset->GetAssetSpecifier();
    if (!specifier || specifier->GetPath().empty() || !zvcore::filesupport::File(specifier->GetPath()).Exists())
        return false;
    if (!s.destinationFileSettings || !s.baseFileSettings ||
        s.destinationFileSettings->GetHandlerID() != s.baseFileSettings->GetHandlerID())
        return false;
    // The flag only says that an option was touched. When it is set, the values decide, so an
    // option changed and then put back still counts as unchanged.
    if (!s.formatOptionsChanged)
        return true;
    const hbe::PlioxAudioFileSettings& destination = *s.destinationFileSettings;
    const hbe::PlioxAudioFileSettings& base = *s.baseFileSettings;
    return destination.GetAudioFormat() == base.GetAudioFormat() &&
           destination.GetSampleCount() == base.GetSampleCount() &&
           destination.GetPrivateSettings() == base.GetPrivateSettings();
}

uint64_t ExportController::GetEstimatedExportFileSize() const
{
    if (!settings_)
        return 0;
    // The metadata estimate is 0 when none is carried, which leaves the writer's figure alone.
    return uint64_t(settings_->metadataSizeEstimate + settings_->writerInfo.estimatedSize);
}

// One signal serves all controllers, so a listener connects once and hears of exports from any of
// them. It is created on the first call.
ExportController::ExportStartedSignal& ExportController::GetExportStartedSignal()
{
    static ExportStartedSignal signal;
    return signal;
}

ExportController::ExportFinishedSignal& ExportController::GetExportFinishedSignal()
{
    static ExportFinishedSignal signal;
    return signal;
}

const ExportController::Settings* ExportController::GetSettings() const { return settings_.get(); }

// Writes the document's metadata into the file it already has, at the same path and with the
// handler named by the asset's specifier. Returns false when there is no document, asset or path;
// failure text from the export itself is dropped, so the caller learns only success or failure.
bool ExportMetadataOnly(boost::intrusive_ptr<Document> document)
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier || specifier->GetPath().empty())
        return false;
    const boost::intrusive_ptr<ExportController> controller(new ExportController(document, asset, false));
    // The options must be in place before PerformExport, which is given only the target file and a
    // string for the message.
    controller->SetMetadataInclusion(true);
    controller->SetFilterID(specifier->GetPlioxHandlerID());
    controller->SetExecuteWithoutUndo(true);
    controller->SetForceMetadataOnly(true);
    zvcore::UTF16String ignored;
    return controller->PerformExport(zvcore::filesupport::File(specifier->GetPath()), ignored);
}

} // namespace app
