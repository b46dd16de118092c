// Merging clips: the selected clips are mixed into one file of the merged-files folder as a
// session job, and the completion replaces them by one clip of that file as one undo entry.
// While the render runs the session is changed outside the history (muted clips heard, a narrow
// track and master widened, the pan law fixed); the completion, or a merge that never starts,
// puts that back. The completion works on the clips captured when the merge started, not on the
// selection of the moment, which may have changed meanwhile.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Document/FileNameUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/Rendering/BounceToTrackHelper.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/FileUtils.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvundo/Action.h"

namespace app {

namespace {

/// The clips sorted by start time; equal starts keep their selection order.
MultitrackDocument::ClipList SortedByStart(MultitrackDocument::ClipList clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const auto& a, const auto& b) { return a->GetStartTime() < b->GetStartTime(); });
    return clips;
}

void DeleteRenderedFile(hbe::BounceToTrackOperation& operation)
{
    const auto file = operation.GetRenderedFile();
    const zvcore::UTF16String path = file ? file->GetVirtualFilename() : zvcore::UTF16String();
    operation.ReleaseFile();
    if (!path.empty() && zvcore::filesupport::File(path).Exists())
        hbe::fileutils::DeleteAFile(path);
}

} // namespace

MultitrackDocument::BouncePtr MultitrackDocument::MergeClips()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const ClipList clips = SortedByStart(mClipSelectionManager->GetSelection());
    const auto first = clips.empty() ? nullptr : boost::dynamic_pointer_cast<hbe::AudioClip>(clips.front());
    // Nothing selected, or nothing audio first: nothing to merge and nothing changed.
    if (!mAsset || !sequence || !first)
        return nullptr;

    mMergeInfo = MergeInfo();
    for (const ClipPtr& clip : clips) {
        const auto audio = boost::dynamic_pointer_cast<hbe::AudioClip>(clip);
        const bool muted = audio && audio->IsMuted();
        mMergeInfo.clips.emplace_back(clip, muted);
        if (muted)
            audio->SetMuted(false);
    }

    const hbe::AudioFormat format = first->GetAudioFormat();
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    mMergeInfo.track = boost::dynamic_pointer_cast<hbe::AudioTrack>(sequence->TrackForClip(first));
    if (master)
        mMergeFormat = master->GetAudioFormat();
    if (mMergeInfo.track)
        mMergeSourceFormat = mMergeInfo.track->GetAudioFormat();
    const int channels = format.GetChannelCount();
    if (channels == 6 || channels == 2) {
        if (master && channels > master->GetAudioFormat().GetChannelCount()) {
            master->SetAudioFormat(format);
            mMergeMasterWidened = true;
        }
        if (mMergeInfo.track && channels > mMergeInfo.track->GetAudioFormat().GetChannelCount()) {
            mMergeInfo.track->SetAudioFormat(format);
            mMergeTrackWidened = true;
        }
    }

    StopPlayerForOfflineRender();
    // The merge always mixes with the logarithmic law at -3 dB; the pan mode goes back afterwards.
    mMergePanModeToRestore = mStereoPanModeLogarithmic;
    SetMixingOptions(true, -3.0);

    const auto abandon = [this] {
        RestoreAfterMerge();
        return nullptr;
    };
    const boost::intrusive_ptr<hbe::MultitrackSequence> copy =
        BounceToTrackHelper(sequence).CreateSelectedClipsSequence(clips, true);
    if (!copy)
        return abandon();
    int64_t start = 0;
    int64_t end = 0;
    GetSequenceClipExtent(copy, start, end);
    try {
        if (!mMergedFilesDir.Exists())
            mMergedFilesDir.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return abandon();
    }
    zvcore::filesupport::File file;
    const zvcore::UTF16String name =
        first->GetName() + u"_" + GetLocString("$$$/app/MultitrackDocument/Merge=merged");
    if (!CreateUniqueFile(mMergedFilesDir, name, u".wav", file, true))
        return abandon();

    const BouncePtr operation(new hbe::BounceToTrackOperation(
        GetLocString("$$$/app/MultitrackDocument/MergeClipsProgress=Merge Clips..."),
        GetLocString("$$$/app/MultitrackDocument/MergeClipsDescription=Merge Clips"), copy, start, end, mBitDepth, file,
        false, format));
    StartAsyncOperation(operation, [this](AsyncOperationPtr finished) { OnMergeClipsOperationComplete(finished); }, 50);
    return operation;
}

void MultitrackDocument::OnMergeClipsOperationComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // The captured clips are muted again whatever the outcome: undoing the replacement, or a merge
    // that failed, gives them back as they were.
    for (const auto& [clip, muted] : mMergeInfo.clips)
        if (muted)
            if (const auto audio = boost::dynamic_pointer_cast<hbe::AudioClip>(clip))
                audio->SetMuted(true);
    const auto merge = boost::dynamic_pointer_cast<hbe::BounceToTrackOperation>(operation);
    if (merge && merge->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        DeleteRenderedFile(*merge);
    else if (merge)
        ReplaceMergedClips(*merge);
    RestoreAfterMerge();
}

void MultitrackDocument::ReplaceMergedClips(hbe::BounceToTrackOperation& operation)
{
    const auto file = operation.GetRenderedFile();
    operation.ReleaseFile();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!file || !sequence)
        return;
    const boost::intrusive_ptr<WaveDocument> document =
        SessionServices::OpenWaveDocument(new AssetSpecifier(file->GetVirtualFilename()), true);
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const auto audio = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!audio)
        return;

    // Only the merged clips still in the session are replaced; the first of them names the result.
    MultitrackSequenceEditor::ClipTrackMap remove;
    ClipList survivors;
    bool allMuted = true;
    bool locked = false;
    for (const auto& [clip, muted] : mMergeInfo.clips) {
        allMuted = allMuted && muted;
        const auto audioClip = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip);
        const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(sequence->TrackForClip(clip));
        if (!audioClip || !track)
            continue;
        survivors.push_back(clip);
        remove[audioClip] = track;
        locked = locked || clip->IsLockedInTime();
    }
    if (survivors.empty())
        return;
    const auto target = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(sequence->TrackForClip(survivors.front()));
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> merged = hbe::AudioSourceSequenceClip::CreateClip(
        operation.GetClipStartTime(), operation.GetClipEndTime(), 0, audio->GetAudioFormat(), audio);
    merged->SetLockedInTime(locked);
    merged->SetName(survivors.front()->GetName());
    if (allMuted)
        merged->SetMuted(true);

    std::vector<ActionPtr> groupActions;
    std::vector<GroupPtr> dissolved;
    GatherRemoveClipsFromGroupsActions(survivors, groupActions, dissolved);
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor(new MultitrackSequenceEditor(sequence));
    const ActionPtr action = editor->CreateMergeClipsAction({{merged, target}}, remove, groupActions);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!action || !undoer)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (!undoer->PostAction(action))
        return;
    mClipSelectionManager->SelectItem(merged, true);
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    mNotifyChangedOnClipChange = true;
}

void MultitrackDocument::RestoreAfterMerge()
{
    SetMixingOptions(mMergePanModeToRestore, mPanPower);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const auto master = sequence ? sequence->GetAudioTrackGroup()->GetMasterTrack() : nullptr;
    if (mMergeMasterWidened && master)
        master->SetAudioFormat(mMergeFormat);
    if (mMergeTrackWidened && mMergeInfo.track)
        mMergeInfo.track->SetAudioFormat(mMergeSourceFormat);
    ResetMultitrackRenderer();
}

} // namespace app
