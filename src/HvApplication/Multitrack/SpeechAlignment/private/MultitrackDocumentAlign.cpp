// Speech alignment of clips: gathering the audio of both clips (rendering a clip's real-time
// stretch first where it changes the audio), the render handlers, the analysis with the file it
// writes, and its completion, which opens the aligned audio as a document and can put it on a new
// track. Every slot goes through the session's guard: a closed session is never reached.

#include "Multitrack/Document/MultitrackDocument.h"

#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/SpeechAlignment/AlignClipsAudioData.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequenceInterface.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/VoxmatchAnalyzeOperation.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"

namespace app {

namespace {

using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

/// Whether the clip's own audio is not what it plays: a real-time stretch that changes it, or a
/// rendered stretch whose render is not in yet.
bool NeedsRender(const hbe::AudioSourceSequenceClip& clip)
{
    if (!clip.GetStretchParameters().IsAudioAffected())
        return false;
    return clip.IsRealtimeStretchEnabled() || (clip.IsRenderedStretchEnabled() && !clip.GetActiveAudioSourceSequence());
}

/// The sequence a clip plays and where its content lies there. A rendered stretch holds the
/// stretched source from 0, so the clip's in-point indexes it as it indexes the source.
void TakeClipAudio(const hbe::AudioSourceSequenceClip& clip, SequencePtr& sequence, int64_t& inPoint, int64_t& duration)
{
    sequence = clip.GetPlaybackAudioSourceSequence();
    inPoint = clip.GetContentInPoint();
    duration = clip.GetDuration();
}

/// The render's audio, from 0, in a new sequence named and formatted like the clip's source.
SequencePtr TakeRenderedAudio(const hbe::AsyncOperationPtr& operation, const hbe::AudioSourceSequenceClip& clip,
                              int64_t& length)
{
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(operation.get());
    if (!render || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed ||
        render->GetFinalLength() == 0)
        return nullptr;
    hbe::AudioSelection audio;
    render->GetAudioData(audio);
    if (audio.empty())
        return nullptr;
    hbe::SetStartOffsetOfSelection(audio, 0);
    SequencePtr source = clip.GetProxyAudioSourceSequence();
    if (!source)
        source = clip.GetTrueAudioSourceSequence();
    const SequencePtr sequence = hbe::AudioSourceSequence::CreateEmpty(
        source ? source->GetName() : clip.GetName(), source ? source->GetAudioFormat() : clip.GetSourceAudioFormat());
    if (!sequence || !sequence->AddAudio(audio, false))
        return nullptr;
    length = render->GetFinalLength();
    return sequence;
}

} // namespace

void MultitrackDocument::AlignClipsWithVoxmatch(const AudioClipPtr& sourceClip, int32_t option1,
                                                const AudioClipPtr& targetClip, int32_t option2, int32_t option3,
                                                bool flag1, bool flag2)
{
    if (!sourceClip || !targetClip)
        return;
    if (sourceClip->DoesStretchCoverWholeSource() || targetClip->DoesStretchCoverWholeSource())
        return;
    const AlignClipsUserData user{sourceClip, option1, targetClip, option2, option3, flag1, flag2};
    // A clip that is rendered leaves its half empty until its own handler fills it: the source's
    // handler must not start the analysis on the target's un-rendered audio.
    const AlignClipsAudioDataPtr audio(new AlignClipsAudioData);
    AsyncOperationPtr sourceRender, targetRender;
    if (NeedsRender(*sourceClip)) {
        sourceRender = CreateStretchRenderOperationForClip(sourceClip, 0);
        if (!sourceRender)
            return;
    } else {
        TakeClipAudio(*sourceClip, audio->sourceSequence, audio->sourceInPoint, audio->sourceDuration);
    }
    if (NeedsRender(*targetClip)) {
        targetRender = CreateStretchRenderOperationForClip(targetClip, 0);
        if (!targetRender)
            return;
    } else {
        TakeClipAudio(*targetClip, audio->targetSequence, audio->targetInPoint, audio->targetDuration);
    }

    if (!sourceRender && !targetRender) {
        if (const AsyncOperationPtr analysis = CreateVoxmatchOperation(*audio, user))
            StartAsyncOperation(analysis, AsyncCompletion(), 50);
        return;
    }
    std::vector<AsyncOperationPtr> operations;
    if (sourceRender)
        operations.push_back(sourceRender);
    if (targetRender)
        operations.push_back(targetRender);
    operations.push_back(nullptr);
    const MultiOperationPtr job(new hbe::MultiAsyncOperation(
        GetLocString("$$$/hbe/VoxmatchRenderOperation/Progress=Aligning Speech..."),
        GetLocString("$$$/hbe/VoxmatchRenderOperation/Description=Automatic Speech Alignment"), operations));
    job->UseOwnDescription(true);
    // The renders' slots hold the job; every child's finished signal fires (the group cancels
    // those it will not run), and the slots go after it, so nothing is kept past the job's end.
    if (sourceRender)
        sourceRender->ConnectToProcessingFinishedSignal(
            GuardedByDocument([this, audio, user, job](AsyncOperationPtr ended) {
                OnSourceClipRenderDoneForVoxmatch(std::move(ended), audio, user, job);
            }),
            50);
    if (targetRender)
        targetRender->ConnectToProcessingFinishedSignal(
            GuardedByDocument([this, audio, user, job](AsyncOperationPtr ended) {
                OnTargetClipRenderDoneForVoxmatch(std::move(ended), audio, user, job);
            }),
            50);
    StartAsyncOperation(job, AsyncCompletion(), 50);
}

void MultitrackDocument::OnSourceClipRenderDoneForVoxmatch(AsyncOperationPtr operation, AlignClipsAudioDataPtr audio,
                                                           AlignClipsUserData user, MultiOperationPtr job)
{
    if (!operation || !audio || !job || !user.sourceClip)
        return;
    int64_t length = 0;
    const SequencePtr sequence = TakeRenderedAudio(operation, *user.sourceClip, length);
    if (!sequence)
        return;
    audio->sourceSequence = sequence;
    audio->sourceInPoint = 0;
    audio->sourceDuration = length;
    // With the target still to render, its own handler goes on.
    if (!audio->targetSequence)
        return;
    const int slot = job->GetIndexOfFirstNullOperation();
    if (slot < 0)
        return;
    if (const AsyncOperationPtr analysis = CreateVoxmatchOperation(*audio, user))
        job->ReplaceSpecificOperation(size_t(slot), analysis);
}

void MultitrackDocument::OnTargetClipRenderDoneForVoxmatch(AsyncOperationPtr operation, AlignClipsAudioDataPtr audio,
                                                           AlignClipsUserData user, MultiOperationPtr job)
{
    if (!operation || !audio || !job || !user.targetClip)
        return;
    int64_t length = 0;
    const SequencePtr sequence = TakeRenderedAudio(operation, *user.targetClip, length);
    if (!sequence)
        return;
    audio->targetSequence = sequence;
    audio->targetInPoint = 0;
    audio->targetDuration = length;
    const int slot = job->GetIndexOfFirstNullOperation();
    if (slot < 0)
        return;
    // A failed source render left its half empty: then no analysis is made.
    if (const AsyncOperationPtr analysis = CreateVoxmatchOperation(*audio, user))
        job->ReplaceSpecificOperation(size_t(slot), analysis);
}

MultitrackDocument::AsyncOperationPtr MultitrackDocument::CreateVoxmatchOperation(const AlignClipsAudioData& audio,
                                                                                  AlignClipsUserData user)
{
    if (!audio.sourceSequence || !audio.targetSequence)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequenceInterface> source(
        new hbe::AudioSourceSequenceInterface(audio.sourceSequence, audio.sourceInPoint));
    const boost::intrusive_ptr<hbe::AudioSourceSequenceInterface> target(
        new hbe::AudioSourceSequenceInterface(audio.targetSequence, audio.targetInPoint));
    const hbe::AudioFormat format = audio.targetSequence->GetAudioFormat();
    zvcore::UTF16String why;
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file =
        hbe::afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout(), &why);
    if (!file) {
        CreateAlert(why, kAlertType_Error, false);
        return nullptr;
    }
    std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks =
        hbe::pk::CreatePeakChannels(format.GetChannelCount(), audio.targetSequence->GetBestPeakBlockSize());
    const boost::intrusive_ptr<hbe::BasicOAudioInterface> destination(new hbe::TypicalAudioDestination(file, peaks, 0));
    const AsyncOperationPtr operation(new hbe::VoxmatchAnalyzeOperation(
        source, target, destination, audio.sourceDuration, audio.targetDuration, user.option1, user.option2,
        user.option3, user.flag1));
    operation->SetProgressDescription(GetLocString("$$$/hbe/VoxmatchRenderOperation/Progress=Aligning Speech..."));
    operation->ConnectToProcessingFinishedSignal(
        GuardedByDocument([this, file, peaks = std::move(peaks), user](AsyncOperationPtr ended) {
            OnVoxmatchOperationComplete(this, std::move(ended), file, peaks, user.sourceClip, user.targetClip,
                                        user.flag2);
        }),
        50);
    return operation;
}

void MultitrackDocument::OnVoxmatchOperationComplete(boost::intrusive_ptr<MultitrackDocument> session,
                                                     AsyncOperationPtr operation,
                                                     boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file,
                                                     std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks,
                                                     AudioClipPtr sourceClip, AudioClipPtr targetClip, bool flag2)
{
    // A failed, cancelled or empty analysis makes nothing; the file goes with its last reference.
    if (!session || !operation || !file || !sourceClip || !targetClip ||
        operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return;
    const int64_t count = file->GetSampleCount();
    if (count < 1)
        return;
    const hbe::AudioFormat format = file->GetFormat();
    hbe::AudioSelection audio = hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(
        hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, count, 0, file), peaks, format.GetSampleRate());
    hbe::ApplyChannelLayoutToSelection(audio, format.GetChannelLayout());

    DocumentManager& manager = DocumentManager::Get();
    const zvcore::UTF16String name = manager.GetUniqueDocName(
        targetClip->GetName() + GetLocString("$$$/app/MultitrackDocument/AlignedSuffix=_Aligned"));
    const WaveDocumentPtr document(dynamic_cast<WaveDocument*>(WaveDocument::CreateNew(name, format, true).get()));
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> aligned = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    // Without a document holding the audio, nothing is opened and nothing goes into the session.
    if (!aligned || audio.empty() || !aligned->AddAudio(audio, false))
        return;
    document->FlushForCrashRecovery();
    document->SendDirtyStateChangedSignal();
    manager.AddDocuments({document});
    if (flag2)
        session->AddAlignedTrack(aligned, format, name, sourceClip->GetStartTime(), count);
}

void MultitrackDocument::AddAlignedTrack(const boost::intrusive_ptr<hbe::AudioSourceSequence>& aligned,
                                         const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                         int64_t start, int64_t count)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!sequence || !undoer)
        return;
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
        hbe::AudioSourceSequenceClip::CreateClip(start, start + count, 0, format, aligned);
    if (!clip)
        return;
    clip->SetName(name);
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = hbe::AudioClipTrack::Create(format, name);
    track->AddClip(clip);
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor(new MultitrackSequenceEditor(sequence));
    const ActionPtr action = editor->CreateAlignClipsWithVoxmatchAction(track, GetIndexToInsertNewTrackAfter() + 1);
    if (!action)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (undoer->PostAction(action))
        action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

} // namespace app
