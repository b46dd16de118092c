/*
 * Exports a multitrack document's clip tracks, buses or master as audio files with a session
 * description, and can open the result in the target application afterwards. The setters have to
 * be called before BeginExport, which switches the peak file preference off, reduces the caller's
 * record to its master track, hands the tracks to a TrackExporter and starts it. The end of the
 * chain leads through OnMixdownComplete to AllDoneWithExport, which restores the preference and
 * launches the application if asked. exporting_ ties these steps together: it is true while the
 * preference is switched off.
 */
#include "Export/ExportToCinevoHelper.h"

#include <algorithm>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Export/TrackExporter.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/TrackRecords.h"
#include "hbe/CinevoEditOriginal.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {
// The read and both writes of the preference name the same settings file, so the saved value goes
// back to where it came from.
constexpr ApplicationSettings::SettingsFileSpecifier kSettingsFile = ApplicationSettings::ApplicationSettingsFile;

// Gives 0 when there is no document or no sequence, so callers need no null check of their own.
int32_t DocumentRate(const boost::intrusive_ptr<MultitrackDocument>& document)
{
    const auto sequence = document ? document->GetMultitrackSequence() : nullptr;
    return sequence ? int32_t(sequence->GetAudioFormat().GetSampleRate()) : 0;
}
} // namespace

ExportToCinevoHelper::ExportToCinevoHelper(const boost::intrusive_ptr<MultitrackDocument>& document)
    : document_(document), sampleRate_(DocumentRate(document))
{
}

// exporting_ and launchError_ are left out: the duty to restore the preference stays with the
// helper that switched it off. The new object also starts its own reference count instead of
// taking over the other's.
ExportToCinevoHelper::ExportToCinevoHelper(const ExportToCinevoHelper& other)
    : RefCountedObject(), document_(other.document_), exportType_(other.exportType_), sampleRate_(other.sampleRate_),
      openInCinevo_(other.openInCinevo_), sessionExport_(other.sessionExport_), layouts_(other.layouts_),
      savedPeakFilePreference_(other.savedPeakFilePreference_), launchPath_(other.launchPath_)
{
}

ExportToCinevoHelper::~ExportToCinevoHelper()
{
    // Going away mid-export must not leave peak files switched off for good.
    RestorePeakFilePreference();
}

void ExportToCinevoHelper::SetExportSettings(ExportType type) { exportType_ = type; }

void ExportToCinevoHelper::SetMasterExportSettings(bool mono, bool stereo, bool surround)
{
    // Clearing first makes a second call replace the choice instead of adding to it. The entries
    // are channel counts: mono and surround without stereo give {1, 6}, and BeginExport adds the
    // master once per entry.
    layouts_.clear();
    if (mono)
        layouts_.push_back(1);
    if (stereo)
        layouts_.push_back(2);
    if (surround)
        layouts_.push_back(6);
}

void ExportToCinevoHelper::SetSampleRate(int32_t rate) { sampleRate_ = rate; }
void ExportToCinevoHelper::SetOpenInCinevo(bool open) { openInCinevo_ = open; }
void ExportToCinevoHelper::SetMultitrackExportOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    sessionExport_ = operation;
}

void ExportToCinevoHelper::RestorePeakFilePreference()
{
    // Lets the destructor and AllDoneWithExport both call this: once the value is back, a further
    // call does nothing and cannot overwrite a later change of the preference.
    if (!exporting_)
        return;
    exporting_ = false;
    ApplicationSettings::Get().SetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, savedPeakFilePreference_,
                                        this, kSettingsFile);
}

void ExportToCinevoHelper::BeginExport(const boost::intrusive_ptr<session::SessionInfo>& record,
                                       const zvcore::UTF16String& folderPath, const zvcore::UTF16String& launchPath)
{
    // A second call during an export would read the switched-off value and save it as the user's
    // own, so it returns before touching anything.
    if (!record || exporting_)
        return;
    launchPath_ = launchPath;
    ApplicationSettings& settings = ApplicationSettings::Get();
    savedPeakFilePreference_ = true;
    settings.GetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, savedPeakFilePreference_, kSettingsFile);
    // Set once the old value is held, because RestorePeakFilePreference does nothing without it.
    // From here on, each early return has to restore the preference first.
    exporting_ = true;
    settings.SetValue(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, false, this, kSettingsFile);

    const zvcore::filesupport::Dir folder(folderPath);
    try {
        if (!folder.Exists())
            folder.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        RestorePeakFilePreference();
        return;
    }
    record->files.clear();
    record->videoTracks.clear();
    // The master stays: the written tracks are routed to it, so that the description plays.
    record->audioTracks.erase(std::remove_if(record->audioTracks.begin(), record->audioTracks.end(),
                                             [](const auto& track) {
                                                 // Empty entries are dropped along with the other
                                                 // track types, and the test for them must come first
                                                 // because the type is read through the pointer.
                                                 return !track || track->trackType != session::kTrackType_Master;
                                             }),
                              record->audioTracks.end());
    record->name = folder.GetName();
    record->sampleRate = uint32_t(sampleRate_);
    const int32_t documentRate = DocumentRate(document_);
    record->duration = document_ ? document_->GetContentDuration() : 0;
    // The duration is counted in samples, so it has to follow the export rate: ten seconds are
    // 480000 samples at 48000 Hz but 441000 at 44100 Hz.
    if (documentRate != sampleRate_)
        record->duration = hbe::UpdateValueFromSampleRateChange(record->duration, documentRate, sampleRate_);

    int kind = 0;
    switch (exportType_) {
    case kExportType_ClipTracks:
        kind = 1;
        break;
    case kExportType_Buses:
        kind = 2;
        break;
    case kExportType_Master:
        kind = 3;
        break;
    default:
        RestorePeakFilePreference();
        return;
    }
    if (!sessionExport_) {
        RestorePeakFilePreference();
        return;
    }
    const zvcore::UTF16String progress =
        GetLocString("$$$/hvi/MultitrackDocument/ExportToCinevoProgress=Generating audio files for Cinevo export...");
    TrackExporter exporter(document_, true, progress,
                           GetLocString("$$$/hvi/MultitrackDocument/ExportToCinevoDescription=Create Cinevo compatible session"));
    exporter.SetSessionExportOperation(sessionExport_, record.get());
    // Clip tracks and buses are added in one call without a format. The master is added once per
    // layout, with its own format and a name suffix that keeps, say, the mono and the stereo file
    // apart.
    if (kind != 3) {
        exporter.AddTracksOfKind(kind, nullptr, sampleRate_, folder, &progress, &progress, nullptr);
    } else {
        for (const int32_t channels : layouts_) {
            const zvcore::UTF16String suffix =
                channels == 1   ? GetLocString("$$$/hvi/MultitrackDocument/ExportToCinevoMono=_Mono")
                : channels == 2 ? GetLocString("$$$/hvi/MultitrackDocument/ExportToCinevoStereo=_Stereo")
                : channels == 6 ? GetLocString("$$$/hvi/MultitrackDocument/ExportToCinevo51=_51")
                                : zvcore::UTF16String();
            hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, sampleRate_);
            format.SetSampleType(pliox::AudioSampleType(40));
            exporter.AddTracksOfKind(3, &format, sampleRate_, folder, nullptr, nullptr, suffix.empty() ? nullptr : &suffix);
        }
    }
    // Keeps the helper alive for the callback even if the caller drops its pointer. The helper
    // must already be owned by an intrusive_ptr, or releasing this one would destroy it.
    const boost::intrusive_ptr<ExportToCinevoHelper> self(this);
    if (!exporter.Start([self](boost::intrusive_ptr<hbe::AsyncOperation> operation) { OnMixdownComplete(operation, self); },
                        70))
        AllDoneWithExport(true);
}

void ExportToCinevoHelper::OnMixdownComplete(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                             const boost::intrusive_ptr<ExportToCinevoHelper>& helper)
{
    // A missing operation counts as a failure, and so does any status other than Completed.
    if (helper)
        helper->AllDoneWithExport(operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed);
}

void ExportToCinevoHelper::AllDoneWithExport(bool success)
{
    // Comes before the early return and the launch, so the preference is back whatever the
    // outcome.
    RestorePeakFilePreference();
    launchError_.clear();
    if (!openInCinevo_ || !success)
        return;
    // A launch that fails in one of these three ways ends as text in launchError_ and is not
    // thrown on into the operation's callback.
    try {
        hbe::CinevoEditOriginal launcher(u"/L", hbe::CinevoEditOriginal::kCreatorCode);
        launcher.LaunchApplication(launchPath_);
    } catch (const hbe::CreatorAtom::launch_failed_exception& e) {
        launchError_ = e.what();
    } catch (const hbe::CreatorAtom::app_not_installed_exception& e) {
        launchError_ = e.what();
    } catch (const hbe::CreatorAtom::invalid_creator_atom_exception& e) {
        launchError_ = e.what();
    }
}

} // namespace app
