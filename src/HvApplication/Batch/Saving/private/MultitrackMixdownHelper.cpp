/*
 * Mixes the chosen masters and tracks of a multitrack session down to one file each, strictly one
 * after the other. BeginExport starts a job with an empty slot per item; StartNextOperation takes
 * an item off the lists and fills a slot with a two-part step, mixdown then save.
 * OnDocumentCreated supplies the save once the mixed document exists, and OnDocumentSaved starts
 * the next item. The callbacks hold a counted pointer to the helper, which keeps it alive between
 * them. An error is left in message_, clears exportOperation_ and ends the chain.
 */
#include "Batch/Saving/MultitrackMixdownHelper.h"

#include <algorithm>

#include "Batch/Saving/BatchSaveHelper.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/FileNameUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioTrack.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

using zvcore::UTF16String;
using zvcore::filesupport::File;

/// One planned file: its save, its title, the step (mixdown, then save) and
/// the channel conversion of a master.
struct MultitrackMixdownHelper::ExportMixdownHelper : zvcore::utility::RefCountedObject {
    /// The save's settings and its own names (the planned names are the helper's).
    BatchSaveHelper save;
    // Title of the planned file without folder or extension; the save builds its own path from it
    // and the settings.
    UTF16String title;
    // Slot 0 is the mixdown, slot 1 the save, which is null until OnDocumentCreated fills it.
    boost::intrusive_ptr<hbe::MultiAsyncOperation> step;
    // Null for a track, which is saved without a channel change of its own.
    boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversion;
};

namespace {

// What sets one master type apart: channel count, the level for the conversion, and the localized
// texts for file name and description.
struct MasterKind {
    int channels;
    double level;
    const char* suffix;
    const char* description;
};

// Uses the enum value as the index, so the rows must stay in the order of MasterExportType.
// Returns null for a value outside the table; callers check for that. The table is static, so the
// pointer stays valid.
const MasterKind* KindOf(MultitrackMixdownHelper::MasterExportType type)
{
    static const MasterKind kKinds[] = {
        {1, 50.0, "$$$/app/MultitrackMixdownHelper/Mono=Mono", "$$$/app/MultitrackMixdownHelper/MasterMono=Master (mono)"},
        {2, 100.0, "$$$/app/MultitrackMixdownHelper/Stereo=Stereo",
         "$$$/app/MultitrackMixdownHelper/MasterStereo=Master (stereo)"},
        {6, 100.0, "$$$/app/MultitrackMixdownHelper/SixChannel=SixChannel",
         "$$$/app/MultitrackMixdownHelper/Master51=Master (5.1)"},
    };
    const int index = int(type);
    return index >= 0 && index < int(std::size(kKinds)) ? &kKinds[index] : nullptr;
}

// Gives null for any other style, which GetExportDescription shows as an empty first line.
const char* StyleText(ExportMixdownStyle style)
{
    switch (style) {
    case kExportMixdownStyle_EntireSession:
        return "$$$/app/MultitrackMixdownHelper/EntireSession=Entire Session";
    case kExportMixdownStyle_TimeSelection:
        return "$$$/app/MultitrackMixdownHelper/TimeSelection=Time Selection";
    case kExportMixdownStyle_SelectedClips:
        return "$$$/app/MultitrackMixdownHelper/SelectedClips=Selected Clips";
    default:
        return nullptr;
    }
}

constexpr char16_t kLineEnding[] = u"\n";

// Gives 0 when there is no document or no sequence.
int32_t SessionRate(const boost::intrusive_ptr<MultitrackDocument>& document)
{
    const auto sequence = document ? document->GetMultitrackSequence() : nullptr;
    return sequence ? int32_t(sequence->GetAudioFormat().GetSampleRate()) : 0;
}

} // namespace

MultitrackMixdownHelper::MultitrackMixdownHelper(const boost::intrusive_ptr<MultitrackDocument>& document)
    : document_(document)
{
    settings_.LoadPrefs(kSection_RootPrefsDialogsExportMixdown);
    ApplicationSettings::Get().GetValue(kSection_RootPrefsData, kPref_Data_EmbedEditOriginalInMixdown,
                                        includeEditOriginal_, ApplicationSettings::ApplicationSettingsFile);
}

MultitrackMixdownHelper::MultitrackMixdownHelper(const MultitrackMixdownHelper& other)
    : RefCountedObject(), document_(other.document_), settings_(other.settings_),
      exportOperation_(other.exportOperation_), tracks_(other.tracks_), masters_(other.masters_),
      includeEditOriginal_(other.includeEditOriginal_), style_(other.style_),
      singleFileExport_(other.singleFileExport_), message_(other.message_)
{
}

MultitrackMixdownHelper::~MultitrackMixdownHelper() = default;

// The masters are a set, so adding the same type twice still exports it once.
void MultitrackMixdownHelper::AddExportMaster(MasterExportType type) { masters_.insert(type); }

void MultitrackMixdownHelper::AddExportTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    // Keeping null out here lets the loops over tracks_ use each track without a check.
    if (track)
        tracks_.insert(track);
}

void MultitrackMixdownHelper::ResetExportList()
{
    masters_.clear();
    tracks_.clear();
}

// True for exactly one item, such as one master and no tracks. It must be worked out while the
// lists are complete: StartNextOperation removes items, and the last of three would otherwise look
// like a single export and lose its suffix.
void MultitrackMixdownHelper::UpdateSingleFileExportStatus()
{
    singleFileExport_ = masters_.size() + tracks_.size() == 1;
}

// Plans the file for one item. A single export keeps the name of `base`; otherwise `part` is
// appended, so "Song.wav" with "Stereo" gives "Song_Stereo.wav", and an empty part leaves
// "Song.wav". An empty File means no usable name could be made.
File MultitrackMixdownHelper::MakeExportFile(const File& base, UTF16String part)
{
    File file = base;
    if (!singleFileExport_) {
        // A track's name comes from the session file: it may not name another folder.
        ReplaceIllegalCharacters(part);
        const UTF16String name = base.GetTitle() + (part.empty() ? UTF16String() : u"_" + part) + base.GetExtension(true);
        try {
            file = File(base.Parent(), name, false);
        } catch (const zvcore::filesupport::file_exception&) {
            return File();
        }
        // A second guard after the character replacement: a name that still leads to another
        // folder is refused.
        if (file.Parent().FullPath() != base.Parent().FullPath())
            return File();
    }
    // Runs for single exports too. The names already handed out since the last Reset are kept in
    // uniqueFiles_, so two tracks that share a name do not end up with one file.
    uniqueFiles_.GetUnique(file, false);
    return file;
}

File MultitrackMixdownHelper::GetExportFileForMaster(const File& base, MasterExportType type)
{
    const MasterKind* kind = KindOf(type);
    // A type without a table row gets an empty part and so the plain base name.
    return MakeExportFile(base, kind ? GetLocString(kind->suffix) : UTF16String());
}

File MultitrackMixdownHelper::GetExportFileForTrack(const File& base, const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    return MakeExportFile(base, track ? track->GetName() : UTF16String());
}

// Lists the planned files without exporting. Masters come before tracks, the order in which
// StartNextOperation takes them, because the order decides which of two equal names is changed.
// The call resets uniqueFiles_ and singleFileExport_, which a running export uses as well.
std::vector<File> MultitrackMixdownHelper::GetExportFiles(const File& base)
{
    uniqueFiles_.Reset();
    UpdateSingleFileExportStatus();
    std::vector<File> files;
    for (const MasterExportType type : masters_)
        files.push_back(GetExportFileForMaster(base, type));
    for (const auto& track : tracks_)
        files.push_back(GetExportFileForTrack(base, track));
    return files;
}

// Builds the text line by line: the style, then the items separated by commas, then the link
// option if it is on. For example "Entire Session", "Master (stereo), Vox". The first line break
// is added even when the style has no text.
UTF16String MultitrackMixdownHelper::GetExportDescription() const
{
    UTF16String text;
    if (const char* style = StyleText(style_))
        text = GetLocString(style);
    text += kLineEnding;
    UTF16String items;
    auto add = [&items](const UTF16String& item) { items += (items.empty() ? u"" : u", ") + item; };
    for (const MasterExportType type : masters_)
        if (const MasterKind* kind = KindOf(type))
            add(GetLocString(kind->description));
    for (const auto& track : tracks_)
        add(track->GetName());
    text += items;
    if (includeEditOriginal_)
        text += UTF16String(kLineEnding) +
                GetLocString("$$$/app/MultitrackMixdownHelper/EmbedEditOriginal=Embed Edit Original link data");
    return text;
}

// Lists each distinct format once, as AudioFormatSimpleCompare tells them apart: two tracks of
// equal format give one entry. Masters use a default format with their own channel count at the
// session's sample rate.
std::vector<hbe::AudioFormat> MultitrackMixdownHelper::GetExportAudioFormats() const
{
    std::set<hbe::AudioFormat, hbe::AudioFormatSimpleCompare> formats;
    const int32_t rate = SessionRate(document_);
    for (const MasterExportType type : masters_)
        if (const MasterKind* kind = KindOf(type))
            formats.insert(hbe::AudioFormat::CreateDefaultAudioFormat(kind->channels, rate));
    for (const auto& track : tracks_)
        formats.insert(track->GetAudioFormat());
    return std::vector<hbe::AudioFormat>(formats.begin(), formats.end());
}

// Does nothing without a document or while an export is running, which a non-null exportOperation_
// marks. The lists are used up as the export goes on, so they have to be filled again for another
// run.
void MultitrackMixdownHelper::BeginExport(const File& base, const FileWrittenCallback& callback)
{
    if (!document_ || exportOperation_)
        return;
    uniqueFiles_.Reset();
    message_.clear();
    settings_.SavePrefs(kSection_RootPrefsDialogsExportMixdown);
    // Counted before any item is taken: two masters and three tracks give a job with five null
    // slots, one per file.
    const size_t planned = masters_.size() + tracks_.size();
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> job(new hbe::MultiAsyncOperation(
        GetLocString("$$$/hvi/MultitrackDocument/ExportMixdownProgress=Exporting Multitrack Mixdown..."),
        GetLocString("$$$/hvi/MultitrackDocument/ExportMixdownDescription=Export Multitrack Mixdown"),
        std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>(planned)));
    job->UseOwnDescription(true);
    exportOperation_ = job.get();
    // Captured by the callbacks, so the helper lives on even if its owner lets go of it during the
    // export.
    const Ptr self(this);
    // The job is not ours: once it has ended nothing may reach it through the helper.
    job->ConnectToProcessingFinishedSignal([self](boost::intrusive_ptr<hbe::AsyncOperation>) { self->exportOperation_ = nullptr; },
                                           0);
    UpdateSingleFileExportStatus();
    // The first step goes into its slot before the job is started. If it fails, exportOperation_
    // is already null here, which is why the local `job` is passed on below.
    StartNextOperation(self, base, callback);
    document_->StartMultitrackAsyncOperation(job);
}

// Takes one item, plans its file and puts its step into the job's next free slot. It is called by
// BeginExport for the first item and through `next` for the others.
void MultitrackMixdownHelper::StartNextOperation(const Ptr& helper, const File& base, const FileWrittenCallback& callback)
{
    if (!helper)
        return;
    MultitrackMixdownHelper& h = *helper;
    // All items are taken, so the helper lets go of the job and the chain ends.
    if (h.masters_.empty() && h.tracks_.empty()) {
        h.exportOperation_ = nullptr;
        return;
    }
    const StepPtr step(new ExportMixdownHelper);
    step->save.SetBatchSaveSettings(h.settings_);
    File file;
    boost::intrusive_ptr<hbe::AudioTrack> track;
    bool master = false;
    MasterExportType type = kMasterExportType_Mono;
    if (!h.masters_.empty()) {
        master = true;
        type = *h.masters_.begin();
        // Removed before the mixdown is made, so the next call moves on to another item. `type` is
        // a copy and outlives the erased element.
        h.masters_.erase(h.masters_.begin());
        if (const MasterKind* kind = KindOf(type)) {
            // Each master changes a clone, so its channel count does not leak into settings_ or
            // the next master. A stereo master asks for 2 channels at 100, a mono one for 1
            // channel at 50.
            const boost::intrusive_ptr<BatchAction> copy = h.settings_.GetConversionSettings().Clone();
            step->conversion = boost::dynamic_pointer_cast<ConvertSampleTypeBatchAction>(copy);
            if (step->conversion)
                step->conversion->SetChannelSettings(true, uint32_t(kind->channels), kind->level, kind->level);
        }
        file = h.GetExportFileForMaster(base, type);
    } else {
        // The local pointer keeps the track alive after it leaves the set.
        track = *h.tracks_.begin();
        h.tracks_.erase(h.tracks_.begin());
        file = h.GetExportFileForTrack(base, track);
    }
    // Returning without calling `next` stops the whole export; the remaining items stay in the
    // lists.
    if (file.IsEmpty()) {
        h.message_ = GetLocString("$$$/app/MultitrackMixdownHelper/NoFileName=No file name can be made for the export.");
        h.exportOperation_ = nullptr;
        return;
    }
    step->title = file.GetTitle();

    const boost::function<void()> next = [helper, base, callback] { StartNextOperation(helper, base, callback); };
    // Holds the step by pointer, because the save helper and the conversion in it are needed only
    // once the mixdown has produced its document.
    const MultitrackDocument::MixdownCallback onCreated = [helper, step, next](boost::intrusive_ptr<WaveDocument> document) {
        OnDocumentCreated(helper, step, document, next);
    };
    const bool metadata = h.settings_.GetIncludeMetadata();
    const MultitrackDocument::MixdownPtr mixdown =
        master ? h.document_->CreateMixdownMasterOperation(onCreated, metadata, h.includeEditOriginal_, h.style_)
               : h.document_->CreateMixdownTrackOperation(track, onCreated, metadata, h.includeEditOriginal_, h.style_);
    if (!mixdown) {
        h.message_ = GetLocString("$$$/app/MultitrackMixdownHelper/NothingToMix=There is nothing to mix down in this range.");
        h.exportOperation_ = nullptr;
        return;
    }
    // The save cannot be made yet, as it needs the mixed document, so its slot is held open with
    // null.
    step->step = new hbe::MultiAsyncOperation(u"", u"",
                                              std::vector<boost::intrusive_ptr<hbe::AsyncOperation>>{mixdown, nullptr});
    // Connected to this step and not to the job, so it is called for each file. The values are
    // copied, since `file` is gone by the time the step ends.
    if (callback) {
        const UTF16String path = file.FullPath();
        const zvcore::utility::Guid filter = h.settings_.GetPluginFilterID().handlerID;
        step->step->ConnectToProcessingFinishedSignal(
            [callback, path, filter](boost::intrusive_ptr<hbe::AsyncOperation> done) {
                callback(done, path, filter, kWaveDocumentID);
            },
            50);
    }
    // The pointer is null if the job has ended in the meantime; the step is then not run.
    // Otherwise the first file takes slot 0, the next slot 1, and so on. Without a free slot the
    // helper drops the job.
    if (h.exportOperation_) {
        const int slot = h.exportOperation_->GetIndexOfFirstNullOperation();
        if (slot < 0 || !h.exportOperation_->ReplaceSpecificOperation(size_t(slot), step->step))
            h.exportOperation_ = nullptr;
    }
}

// Runs when the mixdown has its document: makes the save from the step's settings, title and
// conversion, and puts it behind the mixdown. Nothing happens if one of the pointers is null.
void MultitrackMixdownHelper::OnDocumentCreated(const Ptr& helper, const StepPtr& step,
                                                const boost::intrusive_ptr<WaveDocument>& document,
                                                const boost::function<void()>& next)
{
    if (!helper || !step || !step->step || !document)
        return;
    UTF16String error;
    File target;
    const boost::intrusive_ptr<hbe::AsyncOperation> save =
        step->save.CreateExportOperation(document, error, target, step->title, step->conversion);
    if (!save) {
        // Without a save, OnDocumentSaved will not run, so its cleanup is done here: keep the
        // message, let go of the job and release the document.
        helper->message_ = error;
        helper->exportOperation_ = nullptr;
        document->SetDocumentReadyForClose();
        return;
    }
    // Read now and captured by value, so the callback need not hold the step.
    const bool closeWhenDone = step->save.GetBatchSaveSettings().GetCloseDocumentsWhenDone();
    // Connected before the save enters the step, so its end cannot be missed.
    save->ConnectToProcessingFinishedSignal(
        [helper, document, next, closeWhenDone](boost::intrusive_ptr<hbe::AsyncOperation> save) {
            OnDocumentSaved(helper, save, document, next, closeWhenDone);
        },
        50);
    // Slot 1 is the null that StartNextOperation left open.
    step->step->ReplaceSpecificOperation(1, save);
}

// Decides what follows a save. Only a completed one goes on to the next item; a failed or
// cancelled one ends the export and leaves the remaining items in the lists.
void MultitrackMixdownHelper::OnDocumentSaved(const Ptr& helper, const boost::intrusive_ptr<hbe::AsyncOperation>& save,
                                              const boost::intrusive_ptr<WaveDocument>& document,
                                              const boost::function<void()>& next, bool closeWhenDone)
{
    if (!document)
        return;
    if (save && save->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        if (closeWhenDone) {
            next();
            document->SetDocumentReadyForClose();
        } else {
            // The document stays open for the user, so it is handed to the document manager
            // instead of being marked for closing.
            DocumentManager::Get().AddDocuments({document});
            next();
        }
        return;
    }
    if (helper) {
        // Takes the text from the save's own error; without a save the message is empty.
        helper->message_ = save ? save->GetOperationError().GetErrorText() : UTF16String();
        helper->exportOperation_ = nullptr;
    }
    // Applies whatever closeWhenDone says: a document whose save did not complete is not kept
    // open.
    document->SetDocumentReadyForClose();
}

} // namespace app
