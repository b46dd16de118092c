// What a session listens to (its sequence, its asset, its selections, the transport and the
// multitrack preferences), the handlers of the document shell, the notifications it sends and its
// activation.

#include "Multitrack/Document/MultitrackDocument.h"

#include <utility>

#include "Asset/AssetSignals.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Document/ClipContentChangeDistributor.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "Preferences/SettingsSignals.h"
#include "Racks/EffectsRackContextSignals.h"
#include "Transport/Transport.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/ClipMove.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PanLaw.h"
#include "hbe/PropertyList.h"
#include "hbe/StretchParameters.h"
#include "hvc/components/MusicRetarget.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

/// Where bar 1 starts for the metronome, in milliseconds; 0 for a session without a rate.
double MetronomeOffsetMilliseconds(int64_t smpteStart, int sampleRate)
{
    // Converted to double before the division, so part of a second is kept: a start of 66150
    // samples at 44100 gives 1500 ms.
    return sampleRate > 0 ? double(smpteStart) / double(sampleRate) * 1000.0 : 0.0;
}

} // namespace

// --- connections

void MultitrackDocument::InitConnections()
{
    // The slots hold the document by bare pointer, so no connection made here may outlive it; each
    // is kept in a member so that it can be cut.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // A session without a sequence skips this block and the two later ones, yet still listens to
    // its selections, the effects rack, the transport and the preferences.
    if (sequence) {
        // One connection to the group for all of its tracks: the clip tracks and buses, and the
        // master's mute and solo; the metronome's switches are its own.
        hbe::AudioTrackGroup* group = sequence->GetAudioTrackGroup().get();
        // Lets a track through unless it is null or the metronome; the master passes only when the
        // caller asks for it. The group is a bare pointer here: a counted one, held by slots of
        // the group's own signals, would keep the group alive as long as they are connected.
        const auto heard = [group](const hbe::Track* track, bool master) {
            return track && track != group->GetMetronomeTrack().get() &&
                   (master || track != group->GetMasterTrack().get());
        };
        mTrackNameConnection = group->GetTrackNameChangedSignal().connect(
            [this, heard](hbe::Track* track, const zvcore::UTF16String& name) {
                // A new name on the master is ignored, while its mute and solo below are not.
                if (heard(track, false))
                    OnTrackNameChanged(track, name);
            });
        // The new state and the track serve only the filter; the handler is told just that some
        // mute changed.
        mTrackMuteConnection = group->GetTrackMuteStateChangedSignal().connect([this, heard](bool, hbe::AudioTrack* track) {
            if (heard(track, true))
                OnTrackMuteStateChanged();
        });
        mTrackSoloConnection =
            group->GetTrackSoloStateChangedSignal().connect([this, heard](bool solo, hbe::AudioTrack* track) {
                if (heard(track, true))
                    OnTrackSoloStateChanged(solo, track);
            });
        // Needs no filter, since the signal carries clip tracks only.
        mTrackRecordArmConnection = group->GetTrackRecordArmedStateChangedSignal().connect(
            [this](bool armed, hbe::AudioClipTrack* track) { OnRecordArmedStateChanged(armed, track); });
        mClipAddedConnection = sequence->GetAudioSourceSequenceClipAddedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip, boost::intrusive_ptr<hbe::AudioClipTrack> track) {
                OnAudioSourceSequenceClipAdded(std::move(clip), std::move(track));
            });
        mVideoClipAddedConnection = sequence->GetVideoClipAddedSignal().connect(
            [this](boost::intrusive_ptr<hbe::VideoClip> clip, boost::intrusive_ptr<hbe::VideoClipTrack> track) {
                OnVideoClipAdded(std::move(clip), std::move(track));
            });
        mClipRemovedConnection =
            sequence->GetClipRemovedSignal().connect([this](ClipPtr clip) { OnClipRemoved(std::move(clip)); });
        mClipsMovedConnection = sequence->GetClipsMovedSignal().connect(
            [this](const hbe::MultitrackSequence::ClipMoveList& moves) { OnClipsMoved(moves); });
        // A new output and a new output port lead to the same handler, which learns neither the
        // track nor the index.
        mOutputAssignedConnection = sequence->GetAudioOutputAssignedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AudioTrack>, int) { OnTrackOutputChanged(); });
        mOutputPortAssignedConnection = sequence->GetAudioOutputPortAssignedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AudioTrack>, int) { OnTrackOutputChanged(); });
        mCreateVideoStreamConnection = sequence->GetCreateVideoPlaybackStreamSignal().connect(
            [this](boost::intrusive_ptr<hbe::VideoClip> clip, boost::intrusive_ptr<hbe::VideoClipTrack> track) {
                OnCreateVideoPlaybackStream(std::move(clip), std::move(track));
            });
        mRemoveVideoStreamConnection = sequence->GetRemoveVideoPlaybackStreamSignal().connect(
            [this](boost::intrusive_ptr<hbe::VideoClip> clip, boost::intrusive_ptr<hbe::VideoClipTrack> track) {
                OnRemoveVideoPlaybackStream(std::move(clip), std::move(track));
            });
    }
    if (mAsset) {
        mJobStartedConnection = mAsset->GetProcessingStartedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AsyncOperation> operation, bool own) {
                OnJobProcessingStarted(std::move(operation), own);
            });
        mJobFinishedConnection = mAsset->GetProcessingFinishedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AsyncOperation> operation, bool own) {
                OnJobProcessingFinished(std::move(operation), own);
            });
    }
    // Both selection managers must exist before this runs: they are used without a check, unlike
    // the sequence and the asset.
    mTrackSelectionConnection = mTrackSelectionManager->mSelectionChangedSignal.connect(
        [this](const std::vector<TrackPtr>& changed) { OnTrackSelectionChanged(changed); });
    // The list of clips is dropped because the handler only refreshes the rack context, and only
    // while this session is active.
    mClipSelectionConnection =
        mClipSelectionManager->mSelectionChangedSignal.connect([this](const ClipList&) { OnClipSelectionChanged(); });
    if (sequence) {
        mClipTrackAddedConnection = sequence->GetAudioClipTrackAddedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AudioClipTrack> track) { OnAudioTrackAdded(std::move(track)); });
        mBusTrackAddedConnection = sequence->GetBusTrackAddedSignal().connect(
            [this](boost::intrusive_ptr<hbe::BusTrack> bus) { OnAudioTrackAdded(std::move(bus)); });
        mTrackRemovedConnection = sequence->GetAudioTrackRemovedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AudioTrack> track) { OnAudioTrackRemoved(std::move(track)); });
    }
    // The context is shared by the sessions, so this slot can also run when another session's
    // activation sets its mode.
    mEffectsRackModeConnection =
        EffectsRackContext::GetInstance().GetMultitrackModeChangedSignal().connect([this] { OnEffectsRackModeChanged(); });
    Transport& transport = Transport::Get();
    mPunchInConnection = transport.ConnectRecordPunchIn(
        [this](long long position, long long length) { OnRecordPunchIn(position, length); });
    mPunchOutConnection = transport.ConnectRecordPunchOut([this](long long position) { OnRecordPunchOut(position); });
    mTransportStartedConnection = transport.ConnectTransportPreStarted([this] { OnTransportStarted(); });
    mTransportStoppedConnection = transport.ConnectTransportStopped([this] { OnTransportStopped(); });
    if (sequence) {
        mDurationConnection = sequence->GetDurationChangedSignal().connect(
            [this](int64_t oldDuration, int64_t newDuration) { OnDurationChanged(oldDuration, newDuration); });
    }
    // The signal may be null; later changes to the preferences then go unheard, but the call below
    // still applies the present ones.
    if (SectionChangedSignal* settings = ApplicationSettings::Get().GetSectionChangedSignal(
            kSection_RootPrefsMultitrack, ApplicationSettings::ApplicationSettingsFile))
        mSettingsConnection = settings->connect([this](void*) { OnMultitrackSettingsChanged(); });
    // Called once by hand, because the signal reports only changes made after it was connected.
    OnMultitrackSettingsChanged();
}

// --- the shell's handlers

void MultitrackDocument::OnClipChanged(ClipPtr clip)
{
    // Changes to a clip that is not selected leave the rack context as it is.
    if (mClipSelectionManager->IsSelected(clip))
        UpdateEffectsRackContext();
    // The rack, render and content steps are for audio clips; another kind of clip gets only the
    // document notice at the end.
    if (const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> audio =
            boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip)) {
        // A rack it has takes the clip's new name; none is made for a clip that has none.
        if (audio->GetAudioHvCompRack())
            GetEffectsRackForClip(audio);
        // True when the clip now plays beyond either end of its stretched render, or of the one
        // being made. Here the clip is only marked; a moved clip goes through
        // NotifyClipStretchChanged instead.
        if (IsClipStretchRenderStale(audio, mClipOperations))
            audio->SetActiveAudioSourceSequenceDirty(true);
        if (audio->IsProxyAudioSourceSequenceDirty()) {
            // The remixed audio is rebuilt from the kept results. Marked clean before the render
            // starts: the changes it makes, and those until it is installed, start no other.
            audio->SetProxyAudioSourceSequenceDirty(false);
            // The results are read before the analysis data is reset below. The property list is
            // dereferenced unchecked, so an audio clip must have one.
            const auto results =
                hbe::ClipMusicRetargetParameters::GetMusicRetargetResults(*audio->GetPropertyList());
            // Without kept results no render starts, though the mark stays cleared and the
            // analysis data is still reset.
            if (results && !results->Empty()) {
                audio->SetAlert(2);
                MusicRetargetUtils::StartClipRetarget(this, audio, results, true, true);
            }
            MusicRetargetUtils::ResetClip(audio, MusicRetargetUtils::kReset_AnalysisData);
        }
        ClipContentChangeDistributor::PostClipContentChanged(clip, this);
    }
    // A one-time request: the first clip change after it was set sends the notice, whatever the
    // kind of clip, and later changes send none until it is set again.
    if (mNotifyChangedOnClipChange) {
        // Cleared first: a slot that changes a clip again must not announce it twice.
        mNotifyChangedOnClipChange = false;
        SendOutMultitrackDocumentChangedSignal();
    }
}

// Takes any kind of clip and only passes the news on: racks, renders and the document notice are
// left to OnClipChanged.
void MultitrackDocument::OnClipAudioDataChanged(ClipPtr clip)
{
    if (clip)
        ClipContentChangeDistributor::PostClipContentChanged(clip, this);
}

// Lets go of what the document keeps under the clip. The clip is taken by value, so it stays alive
// while the map entries that may hold the last other references are erased.
void MultitrackDocument::OnClipRemoved(ClipPtr clip)
{
    if (!clip)
        return;
    if (dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get())) {
        mPendingStretchRenders.erase(clip);
        // A clip can have a render waiting and a job running at once, so both maps are looked at.
        if (const auto running = mClipOperations.find(clip); running != mClipOperations.end()) {
            // Forgotten before the cancellation, which may report back into the document.
            const boost::intrusive_ptr<hbe::AsyncOperation> operation = running->second;
            mClipOperations.erase(running);
            // An entry may hold no operation. The local copy keeps a real one alive here, after
            // the map has given up its reference.
            if (operation)
                hbe::AsyncQueueManager::Cancel(operation);
        }
    }
    // Done for every kind of clip.
    if (const auto entry = mClipDocuments.find(clip); entry != mClipDocuments.end()) {
        // Copied out because erasing the entry ends its reference, and the document is still
        // needed for the count.
        const DocumentPtr source = entry->second;
        mClipDocuments.erase(entry);
        // Counted after the erasure, so this clip no longer weighs in. With two clips on one
        // source, removing the first leaves a count of 1 and the document stays; removing the
        // second gives 0 and it is released.
        if (source && mClipDocuments.ClipCount(source) == 0)
            RemoveReferencedDocument(source);
    }
    // Reached even when no map knew the clip, so no change slot is left behind for a removed clip.
    mClipChangedConnections.Disconnect(clip);
}

// The notice goes out once for each moved audio clip, not once for the move: two audio clips and a
// video clip moved together send two.
void MultitrackDocument::OnClipsMoved(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves)
{
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> audio =
            move ? boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(move->clip) : nullptr;
        // Skips an empty entry, a move without a clip and clips that are not audio.
        if (!audio)
            continue;
        if (IsClipStretchRenderStale(audio, mClipOperations))
            NotifyClipStretchChanged(audio);
        SendOutMultitrackDocumentChangedSignal();
    }
}

void MultitrackDocument::OnClipSelectionChanged()
{
    // A session in the background must not take over the shared context; Activate refreshes it
    // when the session comes to the front.
    if (IsActive())
        UpdateEffectsRackContext();
}

// Keeps the time selection inside the session when it gets shorter. With a new duration of 250, a
// selection from 100 to 300 becomes 100 to 250, and one from 400 to 450 collapses to an empty one
// at 250.
void MultitrackDocument::OnDurationChanged(int64_t, int64_t newDuration)
{
    const int64_t length = GetSelectionLength();
    // An empty selection is left where it is, even beyond the new end.
    if (length <= 0)
        return;
    const int64_t left = GetSelectionLeft();
    // A selection that ends exactly at the new end still fits.
    if (left + length <= newDuration)
        return;
    if (left > newDuration)
        SetTimeSelection(newDuration, 0, kCTISync_Always, true);
    else
        SetTimeSelection(left, newDuration - left, kCTISync_Always, true);
}

// Both ranges are in samples of the clip's source at ratio 1, the units stretch renders are made
// in: what the clip plays is brought there from its own ratio.
bool MultitrackDocument::IsClipStretchRenderStale(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                                  const std::map<ClipPtr, boost::intrusive_ptr<hbe::AsyncOperation>>& operations)
{
    // Only a clip that plays a rendered stretch can be stale; one whose stretch leaves the audio
    // alone needs no render.
    if (!clip || !clip->IsRenderedStretchEnabled() || !clip->GetStretchParameters().IsAudioAffected())
        return false;
    const double ratio = clip->GetStretchRatio();
    const int64_t inPoint = clip->GetContentInPoint();
    // The in point and the duration are both on the clip's stretched time line, so they are added
    // before the end is converted.
    const int64_t neededStart = hbe::UpdateValueFromStretchRatioChange(inPoint, ratio, 1.0);
    const int64_t neededEnd = hbe::UpdateValueFromStretchRatioChange(inPoint + clip->GetDuration(), ratio, 1.0);
    // The installed render's range is kept on the clip's stretched time line.
    int64_t coveredStart = hbe::UpdateValueFromStretchRatioChange(clip->GetStretchedAudioSourceSequenceStartTime(), ratio, 1.0);
    int64_t coveredEnd = hbe::UpdateValueFromStretchRatioChange(clip->GetStretchedAudioSourceSequenceEndTime(), ratio, 1.0);
    // A running render counts in place of the installed one. Otherwise every change made while it
    // runs would look stale again, although its result will cover the clip.
    if (const auto running = operations.find(clip); running != operations.end()) {
        // The map can hold other kinds of job, or an empty pointer; those leave the installed
        // range in force.
        if (const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(running->second.get())) {
            // Taken without conversion, as the operation's range is already at ratio 1.
            coveredStart = render->GetStart();
            coveredEnd = render->GetStart() + render->GetLength();
        }
    }
    // A render may be longer than needed: for 500 to 2500, one of 400 to 3000 is fresh, while one
    // of 600 to 3000 is stale because its start is missing. Equal ends count as covered.
    return neededStart < coveredStart || neededEnd > coveredEnd;
}

// --- notifications

void MultitrackDocument::NotifyTimeInfoChanged()
{
    // Comes first so that the base's notice goes out even when there is no metronome to update.
    Document::NotifyTimeInfoChanged();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::MetronomeTrack> metronome =
        sequence ? sequence->GetAudioTrackGroup()->GetMetronomeTrack() : nullptr;
    const boost::intrusive_ptr<hbe::MetronomeComp> component = metronome ? metronome->GetMetronomeComp() : nullptr;
    TimecodeFormat format{};
    // Only the beat information is used below; the format and frame rates are there because the
    // call fills them too.
    int framesPerSecond = 0, customFramesPerSecond = 0;
    BeatInfo beats;
    if (!component || !GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beats))
        return;
    hbe::MetronomePatternData pattern = component->GetMetronomePatternData();
    // A pattern with the right number of beats is kept. Going from four beats in a bar to three
    // finds 4 entries against 3 and takes a default pattern, to which the old one is handed.
    if (int64_t(pattern.beats.size()) != beats.beatsPerBar)
        pattern = hbe::MetronomeUtils::GetDefaultPatternForTempo(beats.beatsPerBar, beats.noteLength, pattern);
    // Set after the possible replacement, so a kept pattern and a new one both carry the session's
    // present values.
    pattern.beatsPerBar = beats.beatsPerBar;
    pattern.beatValue = beats.noteLength;
    pattern.tempo = beats.tempo;
    pattern.startOffsetMilliseconds = MetronomeOffsetMilliseconds(GetSMPTEStart(), GetAudioSampleRate());
    component->SetMetronomePatternData(pattern);
}

// The pan law is global to the audio engine rather than held by a session, which is why Activate
// calls this as well.
void MultitrackDocument::NotifyMixingOptionChanged()
{
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // Playback is stopped before the pan law changes. The player is asked to stop only if it is
    // playing, and is restarted below only if that stop succeeded; the new law is set in any case.
    const bool restart = player && player->IsPlaying() && player->StopForRestart(true);
    hbe::SetPanMode(mStereoPanModeLogarithmic ? hbe::kPanModeLogarithmic : hbe::kPanModeLinear);
    hbe::SetPanPower(mPanPower);
    if (restart)
        player->Restart();
}

// --- activation

void MultitrackDocument::Activate()
{
    // Starts as false because the outcome of the read is not checked.
    bool processBypassed = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_ProcessBypassedEffectsDuringPlayback,
                                              processBypassed, ApplicationSettings::ApplicationSettingsFile);
    PrefUtils::UpdateForProcessBypassedEffectsDuringPlayback(processBypassed);
    Document::Activate();
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // Only ever switches monitoring on: a player that already monitors is left alone, even if this
    // session does not ask for it.
    if (player && sequence && !player->IsInputMonitoring() && sequence->IsInputMonitoring())
        player->SetInputMonitoring(true);
    // The session's own mode goes to the context first: the mode travels with the session.
    EffectsRackContext::GetInstance().SetMultitrackMode(mEffectsRackMode);
    // Must follow the mode set above, so the context is filled for this session's mode and not for
    // the one left by another.
    UpdateEffectsRackContext();
    UpdateStretchClipRenders();
    NotifyMixingOptionChanged();
}

} // namespace app
