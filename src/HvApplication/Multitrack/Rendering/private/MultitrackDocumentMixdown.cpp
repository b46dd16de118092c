// Mixdowns of a session into new waveform documents: the whole session, its time selection or
// its selected clips, each as a session job, and the one completion that makes the document (also
// for the per-file mixdowns of an export). The player is stopped only once a mixdown starts.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Rendering/BounceToTrackHelper.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/XmpMetadata.h"
#include "zvundo/Action.h"

namespace app {

namespace {

// Renders a session, its time selection or its selected clips to a new waveform document. The
// public entry points differ only in the style they pass to StartMixdownToNewFile, which builds a
// separate sequence, works out the range and starts the operation. Preferences and format are read
// at that moment and travel by value to the completion, so changes made during the render do not
// affect it. The completion copies the audio and, where wanted, the metadata into a new document,
// then hands it to a callback or opens it as the active document.
bool DataPreference(const zvcore::UTF16String& key)
{
    // Starts as true, which is therefore the answer whenever the read leaves the value untouched.
    bool value = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

} // namespace

// While a recording helper exists its bit depth decides. Otherwise the session's own depth is used
// if it is 16 bit, 24 bit or 32 bit float, and anything else is mixed as 32 bit float.
pliox::AudioSampleType MultitrackDocument::GetMixdownSampleType() const
{
    if (mRecordingHelper)
        return mRecordingHelper->GetBitDepth();
    switch (mBitDepth) {
    case pliox::kAudioSampleType_16Bit:
    case pliox::kAudioSampleType_24Bit:
    case pliox::kAudioSampleType_32BitFloat:
        return mBitDepth;
    default:
        return pliox::kAudioSampleType_32BitFloat;
    }
}

MultitrackDocument::MixdownPtr MultitrackDocument::MixdownAllToNewFile(const std::string& destination)
{
    return StartMixdownToNewFile(kExportMixdownStyle_EntireSession, destination);
}

MultitrackDocument::MixdownPtr MultitrackDocument::MixdownSelectionToNewFile(const std::string& destination)
{
    return StartMixdownToNewFile(kExportMixdownStyle_TimeSelection, destination);
}

MultitrackDocument::MixdownPtr MultitrackDocument::MixdownSelectedClipsToNewFile(const std::string& destination)
{
    return StartMixdownToNewFile(kExportMixdownStyle_SelectedClips, destination);
}

// Returns the started operation, or null when there is nothing to mix. Those checks come before
// the player is stopped, so a refused mixdown leaves playback alone.
MultitrackDocument::MixdownPtr MultitrackDocument::StartMixdownToNewFile(ExportMixdownStyle style,
                                                                         const std::string& destination)
{
    if (!mAsset)
        return nullptr;
    const BounceToTrackHelper helper(GetMultitrackSequence());
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    int64_t start = 0;
    int64_t length = 0;
    if (style == kExportMixdownStyle_SelectedClips) {
        sequence = helper.CreateBounceMasterTrackSequenceOfSelectedClips(mClipSelectionManager->GetSelection());
        int64_t end = 0;
        GetSequenceClipExtent(sequence, start, end);
        // Selected clips are mixed from the start of the earliest to the end of the latest: an
        // extent of 1000 to 5000 gives a start of 1000 and a length of 4000.
        length = end - start;
        if (!sequence || length <= 0)
            return nullptr;
    } else {
        sequence = helper.CreateBounceMasterTrackSequence();
        if (!sequence)
            return nullptr;
        if (style == kExportMixdownStyle_EntireSession) {
            // The whole session is mixed from 0, so the duration of its content is also the
            // length.
            length = sequence->GetValidContentDuration();
            if (length == 0)
                return nullptr;
        } else {
            // An empty selection still mixes: an operation of no length.
            start = GetSelectionLeft();
            length = GetSelectionLength();
        }
    }
    StopPlayerForOfflineRender();
    const MixdownPtr operation(new hbe::MultitrackMixdownOperation(
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileProgress=Mixdown to New File..."),
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileDescription=Mixdown to New File"), sequence, start,
        length, style != kExportMixdownStyle_TimeSelection));
    if (!destination.empty())
        operation->SetDestinationFile(destination);
    const bool includeMetadata = DataPreference(kPref_Data_IncludeMetadataInMixdown);
    const bool embedEditOriginal = DataPreference(kPref_Data_EmbedEditOriginalInMixdown);
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    // Only the sample type is replaced; rate and channels stay those of the session's asset.
    format.SetSampleType(GetMixdownSampleType());
    StartAsyncOperation(
        operation,
        [=, this](AsyncOperationPtr finished) {
            // The empty callback tells the completion to open the new document itself.
            OnMixdownToNewFileProcessComplete(finished, style, start, length, includeMetadata, embedEditOriginal, {},
                                              format);
        },
        50);
    return operation;
}

// Returns false and leaves the caller's format untouched when the session has no sequence, track
// group or master track.
bool MultitrackDocument::GetMasterTrackAudioFormat(hbe::AudioFormat& format) const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const auto group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    const auto master = group ? group->GetMasterTrack() : nullptr;
    if (!master)
        return false;
    format = master->GetAudioFormat();
    return true;
}

// The start and length must be those the operation was started with, since the markers are cropped
// to them. With a callback, the document goes to it instead of being opened.
void MultitrackDocument::OnMixdownToNewFileProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                           ExportMixdownStyle style, int64_t start, int64_t length,
                                                           bool includeMetadata, bool embedEditOriginal,
                                                           const MixdownCallback& onCreated,
                                                           const hbe::AudioFormat& format)
{
    if (!mAsset || !operation)
        return;
    // A cancelled or failed mixdown makes no document and uses up no number; only the renderer is
    // reset.
    if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        ResetMultitrackRenderer();
        return;
    }
    // The number is taken before the counter moves on: with the counter at 3 and a session called
    // Song, the default text gives "Song Mixdown 3" and the next one gets 4.
    const uint32_t number = uint32_t(mNextMixdownNumber++);
    const zvcore::UTF16String name = zvcore::utility::ReplaceInString(
        GetLocString("$$$/Application/Multitrack/Mixdown=@0 Mixdown @1"), mAsset->GetDisplayName(false),
        zvcore::AsciiToUTF16(std::to_string(number)));
    const WaveDocumentPtr document(dynamic_cast<WaveDocument*>(WaveDocument::CreateNew(name, format, true).get()));
    if (document)
        document->UpdateStatusFromAsyncOperation(operation);
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const auto mixdown = boost::dynamic_pointer_cast<hbe::MultitrackMixdownOperation>(operation);
    if (asset && mixdown) {
        hbe::AudioSelection audio;
        mixdown->GetAudioData(audio);
        // The audio goes to the beginning of the new document, even when the mixed range began
        // later in the session.
        hbe::SetStartOffsetOfSelection(audio, 0);
        asset->GetAudioSourceSequence(false)->AddAudio(audio, false);

        const boost::intrusive_ptr<Metadata> source = mAsset->GetMetadata();
        // Works on a clone, because the creation date, time offset and marker crop below must not
        // reach the session's own metadata.
        boost::intrusive_ptr<Metadata> metadata = includeMetadata && source ? source->Clone() : nullptr;
        const int32_t rate = format.GetSampleRate();
        if (metadata) {
            if (const auto xmp = metadata->GetXmpMetadata()) {
                xmp->SetBwfCreationDate();
                xmp->SetBwfTimeOffset(GetSMPTEStart());
            }
            // A mixdown of the entire session starts at 0, so its markers already fit and need no
            // crop.
            if (style == kExportMixdownStyle_TimeSelection || style == kExportMixdownStyle_SelectedClips) {
                // Outside any history: the new document starts with its markers in the mixed range.
                const boost::intrusive_ptr<MetadataEditor> editor(new MetadataEditor(metadata));
                if (const auto crop = editor->CreateCropAction(start, length, GetDuration(), GetAudioSampleRate()))
                    crop->Redo();
            }
            // Comes after the crop, so that the XMP is written from the markers that remain.
            metadata->UpdateXMPFromMarkers(rate);
        }
        const boost::intrusive_ptr<AssetSpecifier> specifier = mAsset->GetAssetSpecifier();
        // The link back to the session needs a path to point to, so a session without one gets
        // none.
        if (embedEditOriginal && specifier && !specifier->GetPath().empty()) {
            // The two preferences are independent: with metadata left out, an empty set is made
            // just to carry the session's path.
            if (!metadata) {
                metadata = new Metadata;
                metadata->Initialize({}, true);
            }
            if (const auto xmp = metadata->GetXmpMetadata()) {
                xmp->SetOriginationApp();
                xmp->EmbedProjectPath(specifier->GetPath());
            }
        }
        if (metadata)
            asset->SetMetadata(metadata);
        document->SetMetadataDirty();
        document->FlushForCrashRecovery();
    }
    // Applies to any document that was created, including one that received no audio above.
    if (document)
        document->SetDocumentExplicitlyDirty();
    ResetMultitrackRenderer();
    // The callback takes over entirely: it gets null when no document could be made, and the
    // document is neither added to the manager nor activated here.
    if (onCreated) {
        onCreated(document);
        return;
    }
    if (document) {
        // The document has to be known to the manager before it is made the active one.
        DocumentManager::Get().AddDocuments({document});
        DocumentManager::Get().SetActiveDocument(document);
    }
}

} // namespace app
