/*
 * Edits an arrangement of audio and video tracks and tells listeners about the changes through
 * signals. The tracks sit in two groups that point back to the sequence, and a clip is traced to
 * its sequence through its container, that container's track and the track's group. An edit
 * typically checks the thread and the ownership first, then changes the group or track, and
 * signals last; a refusal comes back as false. Video streams follow the video clips: they are
 * requested once a clip is in place and dropped while it is still there. Batch edits go on past a
 * record that fails and report the failure at the end.
 */
#include "hbe/MultitrackSequence.h"

#include <algorithm>
#include <set>

#include "hbe/AudioHvCompRack.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

// Audio clips live on audio clip tracks, video clips on video tracks.
bool KindFits(const Clip& clip, const Track* track)
{
    // A null track makes the cast yield null, so it fits no clip. A clip that is neither audio nor
    // video fits nowhere.
    if (dynamic_cast<const AudioClip*>(&clip))
        return dynamic_cast<const AudioClipTrack*>(track) != nullptr;
    if (dynamic_cast<const VideoClip*>(&clip))
        return dynamic_cast<const VideoClipTrack*>(track) != nullptr;
    return false;
}

// Borrowed pointer, valid while the track lives; null for a null track or one that holds no clips.
ClipContainer* ContainerOf(const boost::intrusive_ptr<Track>& track) { return dynamic_cast<ClipContainer*>(track.get()); }

} // namespace

boost::intrusive_ptr<MultitrackSequence> MultitrackSequence::Create(const zvcore::UTF16String& name,
                                                                    const zvmediatypes::AudioChannelLayout& layout,
                                                                    int sampleRate)
{
    // Callers must check for null: a rate below 1 or an empty channel layout gives no sequence.
    if (sampleRate < 1 || layout.empty())
        return nullptr;
    return new MultitrackSequence(name, AudioFormat::CreateAudioFormat(layout, sampleRate));
}

MultitrackSequence::MultitrackSequence(const zvcore::UTF16String& name, const AudioFormat& format)
    : format_(format), audioTracks_(new AudioTrackGroup(this, format)), videoTracks_(new VideoTrackGroup(this))
{
    SetName(name);
}

MultitrackSequence::~MultitrackSequence() = default;

void MultitrackSequence::SetDuration(int64_t duration)
{
    // A negative duration counts as zero, so going from 0 to -5 changes nothing and sends no
    // signal.
    duration = std::max<int64_t>(duration, 0);
    if (duration == duration_)
        return;
    const int64_t old = duration_;
    // Stored before the signal, so a listener that asks the sequence already gets the new
    // duration; the old one is passed along.
    duration_ = duration;
    durationChanged_(old, duration_);
}

int64_t MultitrackSequence::GetContentDuration() const
{
    // Starts at zero, which is also the answer for a sequence without content. The latest end on
    // any audio clip track or video track wins, whatever duration_ says.
    int64_t end = 0;
    for (auto it = audioTracks_->AudioClipTrackBegin(); it != audioTracks_->AudioClipTrackEnd(); ++it)
        end = std::max(end, (*it)->GetContentEnd());
    for (size_t i = 0; i < videoTracks_->GetNumTracks(); ++i)
        end = std::max(end, videoTracks_->GetVideoClipTrack(i)->GetContentEnd());
    return end;
}

int64_t MultitrackSequence::GetValidContentDuration() const
{
    int64_t end = 0;
    // Counts only what can be heard: video is left out, and so is an audio track whose signal does
    // not reach the master.
    boost::intrusive_ptr<AudioTrack> master = audioTracks_->GetMasterTrack();
    for (auto it = audioTracks_->AudioClipTrackBegin(); it != audioTracks_->AudioClipTrackEnd(); ++it) {
        if (!audioTracks_->IsUpStream(*it, master))
            continue;
        // Clips are looked at one by one because offline and zero-length ones must not count. With
        // an online clip ending at 500 and an offline one ending at 900, the result is 500.
        for (auto clip = (*it)->ClipBegin(); clip != (*it)->ClipEnd(); ++clip)
            if ((*clip)->GetDuration() > 0 && !(*clip)->IsOffline())
                end = std::max(end, (*clip)->GetEndTime());
    }
    return end;
}

void MultitrackSequence::SetSampleType(pliox::AudioSampleType type)
{
    if (type == format_.GetSampleType())
        return;
    // Copied before the change, because listeners are given both the old and the new format.
    const AudioFormat previous = format_;
    format_.SetSampleType(type);
    NotifyFormatChanged(previous, format_);
}

bool MultitrackSequence::Owns(const Track* track) const
{
    if (!track)
        return false;
    // Ownership is decided by the group the track is in now, so a track that is in no group, or in
    // another sequence's, is not owned.
    const TrackGroup* group = track->GetTrackGroup();
    return group && (group == audioTracks_.get() || group == videoTracks_.get());
}

boost::intrusive_ptr<Track> MultitrackSequence::TrackForClip(const boost::intrusive_ptr<Clip>& clip) const
{
    // Each step may end in null: no clip, a clip in no container, or a container without a track.
    // A clip that lies in another sequence also gives null, which is how the batch edits turn it
    // away.
    ClipContainer* container = clip ? clip->GetContainer() : nullptr;
    Track* track = container ? container->GetContainerTrack() : nullptr;
    return Owns(track) ? boost::intrusive_ptr<Track>(track) : nullptr;
}

int MultitrackSequence::GetVisibleTrackIndex(const boost::intrusive_ptr<Track>& track) const
{
    // A video track, or a track of another sequence, has no visible index here and gives -1.
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return -1;
    return audioTracks_->RealIndexToVisibleIndex(track->GetIndex());
}

// --- tracks

bool MultitrackSequence::InsertAudioClipTrack(const boost::intrusive_ptr<AudioClipTrack>& track, int index, bool keepID)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // The master is the last track, so its index is the furthest place a new track may take. With
    // the master at 3, both -1 and 9 become 3, and the master moves on to 4.
    const int masterIndex = audioTracks_->GetMasterTrack()->GetIndex();
    if (index < 0 || index > masterIndex)
        index = masterIndex;
    // The insertion comes last in the chain, so a refused track leaves the group untouched. The
    // group is told whether to give a new ID, which is the reverse of keepID.
    if (!track || Refused(track.get(), nullptr) || !audioTracks_->Insert(track, index, !keepID, nextAudioTrackID_))
        return false;
    clipTrackAdded_(track);
    return true;
}

int MultitrackSequence::AppendAudioClipTrack(const boost::intrusive_ptr<AudioClipTrack>& track)
{
    int index = audioTracks_->GetMasterTrack()->GetIndex();
    // The new track goes right after the last clip track, ahead of buses that follow it. The count
    // is checked first because stepping back from the end needs at least one element. Without clip
    // tracks the place before the master is used.
    if (audioTracks_->GetNumAudioClipTracks() > 0)
        index = (*(audioTracks_->AudioClipTrackEnd() - 1))->GetIndex() + 1;
    if (!InsertAudioClipTrack(track, index, true))
        return -1;
    return track->GetIndex();
}

bool MultitrackSequence::RemoveAudioClipTrack(int index)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // The cast turns away a bus at this index. The local pointer also keeps the track alive after
    // the group lets go of it, since the clean-up and the signal still need it.
    auto track = boost::dynamic_pointer_cast<AudioClipTrack>(audioTracks_->GetTrackAtIndex(index));
    if (!track || !audioTracks_->Remove(track))
        return false;
    AfterTrackRemoved(track);
    return true;
}

bool MultitrackSequence::InsertBusTrack(const boost::intrusive_ptr<BusTrack>& bus, int index, bool keepID)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // A master track is a kind of bus and would pass as one, so it is refused by its own type.
    if (!bus || dynamic_cast<MasterTrack*>(bus.get()))
        return false;
    const int masterIndex = audioTracks_->GetMasterTrack()->GetIndex();
    if (index < 0 || index > masterIndex)
        index = masterIndex;
    if (Refused(bus.get(), nullptr) || !audioTracks_->Insert(bus, index, !keepID, nextAudioTrackID_))
        return false;
    busAdded_(bus);
    return true;
}

bool MultitrackSequence::RemoveAudioTrack(int index)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // Takes a bus as well as a clip track, which is why the routing clean-up that follows matters
    // most here.
    boost::intrusive_ptr<AudioTrack> track = audioTracks_->GetAudioTrackAtIndex(index);
    if (!track || !audioTracks_->Remove(track))
        return false;
    AfterTrackRemoved(track);
    return true;
}

void MultitrackSequence::AfterTrackRemoved(const boost::intrusive_ptr<AudioTrack>& track)
{
    // What fed a removed bus goes to the master; its sends feed nothing.
    const int32_t id = track->GetID();
    const int32_t master = audioTracks_->GetMasterTrack()->GetID();
    // Runs after the removal, so the loop meets only the tracks that remain.
    for (auto it = audioTracks_->TrackBegin(); it != audioTracks_->TrackEnd(); ++it) {
        auto* other = static_cast<AudioTrack*>(it->get());
        // If bus 12 is removed, a track that fed 12 now feeds the master's ID. The master itself
        // gets -1, or it would feed itself.
        if (other->outputTrack_ == id)
            other->outputTrack_ = other == audioTracks_->GetMasterTrack().get() ? -1 : master;
        // The slot is emptied, not erased, so the sends after it keep their indices.
        for (auto& send : other->sends_)
            if (send && send->GetDestinationTrackID() == id)
                send.reset();
    }
    // Sent once the routing is repaired, so a listener finds no output or send that still names
    // the removed track.
    trackRemoved_(track);
}

bool MultitrackSequence::MoveAudioTrack(const boost::intrusive_ptr<AudioTrack>& track, int index)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return false;
    // The master stays last.
    const int last = audioTracks_->GetNumTracks() - 1;
    // With five tracks last is 4: the master is put at 4 whatever was asked, and another track
    // asked to go to 10 ends at 3. A track that is not the master means there are at least two, so
    // the upper bound of the clamp does not fall below zero.
    if (track == audioTracks_->GetMasterTrack())
        index = last;
    else
        index = std::clamp(index, 0, last - 1);
    return audioTracks_->Move(track, index);
}

bool MultitrackSequence::FixDuplicateTrackIDs() { return audioTracks_->FixIDs(); }

uint32_t MultitrackSequence::GetNextAudioTrackID() const
{
    // The counter may lag behind the IDs in use: with a counter of 5 and a highest ID of 12 the
    // answer is 13. The sum is made in 64 bits so that the largest 32-bit signed ID can still be
    // raised by one.
    return std::max<uint32_t>(nextAudioTrackID_, uint32_t(int64_t(audioTracks_->GetHighestID()) + 1));
}

// Stored as given; GetNextAudioTrackID makes up for a value at or below an ID in use.
void MultitrackSequence::SetNextAudioTrackID(uint32_t id) { nextAudioTrackID_ = id; }

bool MultitrackSequence::InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!videoTracks_->InsertVideoClipTrack(track, index))
        return false;
    // Clips that were on the track beforehand did not come through AddVideoClip, so their streams
    // are requested here, after the track is in the group.
    for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
        if (auto video = boost::dynamic_pointer_cast<VideoClip>(*it))
            createVideoStream_(video, track);
    return true;
}

bool MultitrackSequence::RemoveVideoClipTrack(size_t index)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    boost::intrusive_ptr<VideoClipTrack> track = videoTracks_->GetVideoClipTrack(index);
    if (!track)
        return false;
    // The streams go first, while the track is still in its group and still holds its clips.
    for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
        if (auto video = boost::dynamic_pointer_cast<VideoClip>(*it))
            removeVideoStream_(video, track);
    return videoTracks_->RemoveVideoClipTrack(track);
}

// --- clips

bool MultitrackSequence::AddAudioSourceSequenceClip(const boost::intrusive_ptr<AudioSourceSequenceClip>& clip,
                                                    const boost::intrusive_ptr<AudioClipTrack>& track, bool notify,
                                                    bool extendDuration)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // AddClip is the last test because it is the one that changes the track; a failure before it
    // has nothing to undo.
    if (!clip || !Owns(track.get()) || Refused(nullptr, clip.get()) || !track->AddClip(clip))
        return false;
    // Only ever lengthens the sequence: with a duration of 1000, a clip that ends at 1500 makes it
    // 1500, and one that ends at 800 leaves it. This comes before clipAdded_, so its listeners see
    // the new length. The duration signal does not depend on notify.
    if (extendDuration && clip->GetEndTime() > duration_)
        SetDuration(clip->GetEndTime());
    if (notify)
        clipAdded_(clip, track);
    return true;
}

bool MultitrackSequence::RemoveAudioSourceSequenceClip(const boost::intrusive_ptr<AudioSourceSequenceClip>& clip,
                                                       const boost::intrusive_ptr<AudioClipTrack>& track)
{
    return RemoveAudioClip(clip, track);
}

bool MultitrackSequence::RemoveAudioClip(const boost::intrusive_ptr<Clip>& clip,
                                         const boost::intrusive_ptr<AudioClipTrack>& track)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!clip || !Owns(track.get()) || !track->RemoveClip(clip))
        return false;
    // Sent for any kind of clip on an audio track. A source clip is announced a second time, along
    // with the track it left, which the clip can no longer tell.
    clipRemoved_(clip);
    if (auto source = boost::dynamic_pointer_cast<AudioSourceSequenceClip>(clip))
        sourceClipRemoved_(source, track);
    return true;
}

bool MultitrackSequence::AddVideoClip(const boost::intrusive_ptr<VideoClip>& clip,
                                      const boost::intrusive_ptr<VideoClipTrack>& track)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!clip || !Owns(track.get()) || !track->AddClip(clip))
        return false;
    // Listeners learn of the clip before its stream is asked for.
    videoClipAdded_(clip, track);
    createVideoStream_(clip, track);
    return true;
}

bool MultitrackSequence::RemoveVideoClip(const boost::intrusive_ptr<VideoClip>& clip,
                                         const boost::intrusive_ptr<VideoClipTrack>& track)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    // Only looks the clip up. The removal itself waits until the stream is gone, so that the
    // stream is dropped while the clip is still on its track.
    if (!clip || !Owns(track.get()) || !track->FindClip(clip))
        return false;
    removeVideoStream_(clip, track);
    track->RemoveClip(clip);
    clipRemoved_(clip);
    return true;
}

bool MultitrackSequence::SetVideoClipUpdated(const boost::intrusive_ptr<VideoClip>& clip,
                                             const boost::intrusive_ptr<VideoClipTrack>& track)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!clip || !Owns(track.get()) || !track->FindClip(clip))
        return false;
    // The stream is dropped and requested again so that it is rebuilt from the clip's current
    // state. The clip stays on its track, and no added or removed signal is sent.
    removeVideoStream_(clip, track);
    createVideoStream_(clip, track);
    return true;
}

bool MultitrackSequence::AddClips(const std::map<boost::intrusive_ptr<Clip>, ClipContainer*>& clips)
{
    bool all = true;
    for (const auto& [clip, container] : clips) {
        // A null container leads to a null track, which the branches below refuse.
        Track* track = container ? container->GetContainerTrack() : nullptr;
        bool done = false;
        // The duration is not extended for clips added in a batch; a caller that wants it longer
        // calls SetDuration.
        if (auto audio = boost::dynamic_pointer_cast<AudioSourceSequenceClip>(clip))
            done = AddAudioSourceSequenceClip(audio, dynamic_cast<AudioClipTrack*>(track), true, false);
        else if (auto video = boost::dynamic_pointer_cast<VideoClip>(clip))
            done = AddVideoClip(video, dynamic_cast<VideoClipTrack*>(track));
        else if (clip && Owns(track) && KindFits(*clip, track) && container->AddClip(clip))
            done = true;
        // The clip has been handled by now, so an earlier failure does not keep later clips from
        // being added. Clips that went in stay in, and an empty map gives true.
        all = all && done;
    }
    return all;
}

bool MultitrackSequence::RemoveClips(const std::map<boost::intrusive_ptr<Clip>, ClipContainer*>& clips)
{
    bool all = true;
    for (const auto& [clip, container] : clips) {
        // The track comes from the container the caller names, not from the clip, so a clip listed
        // with the wrong container is not removed and the result is false.
        Track* track = container ? container->GetContainerTrack() : nullptr;
        bool done = false;
        if (auto video = boost::dynamic_pointer_cast<VideoClip>(clip))
            done = RemoveVideoClip(video, dynamic_cast<VideoClipTrack*>(track));
        else if (auto* clipTrack = dynamic_cast<AudioClipTrack*>(track))
            done = RemoveAudioClip(clip, clipTrack);
        all = all && done;
    }
    return all;
}

namespace {
// Move sets the times and may change the track, Trim sets the times on the same track, and Slip
// changes only where in its content the clip begins.
enum class Edit { Move, Trim, Slip };
}

// Applies the records one by one and collects those that took effect in applied, without telling
// listeners of the batch; the callers do that. False means at least one record was skipped.
static bool ApplyMoves(MultitrackSequence& sequence, const MultitrackSequence::ClipMoveList& moves, Edit edit,
                       MultitrackSequence::ClipMoveList& applied)
{
    bool all = true;
    for (const auto& move : moves) {
        Clip* clip = move ? move->clip.get() : nullptr;
        boost::intrusive_ptr<Track> from = clip ? sequence.TrackForClip(move->clip) : nullptr;
        // Covers a null record, a record without a clip and a clip that is not in this sequence.
        if (!from) {
            all = false;
            continue;
        }
        boost::intrusive_ptr<Track> to = from;
        if (edit == Edit::Move && move->newTrack) {
            to = move->newTrack;
            // Checked before the clip leaves its track, so a target in another sequence or of the
            // wrong kind leaves the clip where it was.
            if (to->GetSequence() != &sequence || !KindFits(*clip, to.get())) {
                all = false;
                continue;
            }
        }
        // Removing, retiming and adding are several steps, and the clip's own change signal is
        // held back until they are done.
        clip->SuspendClipChangedSignal(true);
        // The clip leaves the old container before its times change and enters the new one after,
        // so neither holds it with times meant for the other.
        if (to != from) {
            ContainerOf(from)->RemoveClip(move->clip);
        }
        switch (edit) {
        case Edit::Move:
        case Edit::Trim:
            clip->SetTimes(move->newStartTime, move->newEndTime, move->newContentInPoint);
            break;
        case Edit::Slip:
            // A clip from 100 to 200 that begins at 30 in its content and is slipped to 50 still
            // lies from 100 to 200, but plays from 20 further in.
            clip->SetContentInPoint(move->newContentInPoint);
            break;
        }
        if (to != from)
            ContainerOf(to)->AddClip(move->clip);
        clip->SuspendClipChangedSignal(false);
        applied.push_back(move);
    }
    return all;
}

bool MultitrackSequence::MoveClips(const ClipMoveList& moves)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    ClipMoveList applied;
    applied.reserve(moves.size());
    // With three records of which one is null, two clips move, clipsMoved_ is sent once with those
    // two, and the result is false.
    const bool all = ApplyMoves(*this, moves, Edit::Move, applied);
    // Listeners hear of the clips once every record is in place.
    for (const auto& move : applied)
        move->clip->Refresh();
    if (!applied.empty())
        clipsMoved_(applied);
    return all;
}

bool MultitrackSequence::TrimClips(const ClipMoveList& moves)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    ClipMoveList applied;
    applied.reserve(moves.size());
    // A new track in a record is ignored here; only the times and the content start are used.
    const bool all = ApplyMoves(*this, moves, Edit::Trim, applied);
    for (const auto& move : applied)
        move->clip->Refresh();
    if (!applied.empty())
        clipsMoved_(applied);
    return all;
}

bool MultitrackSequence::SlipClips(const ClipMoveList& moves)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    ClipMoveList applied;
    applied.reserve(moves.size());
    // The start and end times in the records are ignored, so the clips keep their place and
    // length.
    const bool all = ApplyMoves(*this, moves, Edit::Slip, applied);
    for (const auto& move : applied)
        move->clip->Refresh();
    if (!applied.empty())
        clipsMoved_(applied);
    return all;
}

// --- routing

bool MultitrackSequence::AssignAudioOutput(const boost::intrusive_ptr<AudioTrack>& track, int outputTrackID,
                                           bool notify, bool clearPort)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return false;
    // Zero and negative IDs mean no destination track and are stored as -1. The output port is
    // left alone in this case, even with clearPort.
    if (outputTrackID <= 0) {
        track->outputTrack_ = -1;
    } else {
        boost::intrusive_ptr<AudioTrack> destination = audioTracks_->GetAudioTrackFromID(outputTrackID);
        // An unknown ID or a route the group does not allow is refused before anything is stored,
        // so the old output stays.
        if (!destination || !audioTracks_->CanRoute(*track, *destination))
            return false;
        track->outputTrack_ = outputTrackID;
        if (clearPort)
            track->outputPort_ = -1;
    }
    if (notify)
        outputAssigned_(track, outputTrackID);
    return true;
}

bool MultitrackSequence::AssignAudioOutputPort(const boost::intrusive_ptr<AudioTrack>& track, int port, bool notify)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return false;
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return false;
    // -1 stands for no port, and anything lower becomes -1 too: -5 is stored as -1, while 3 stays
    // 3. The signal carries the stored value, not the argument.
    track->outputPort_ = port < -1 ? -1 : port;
    if (notify)
        outputPortAssigned_(track, track->outputPort_);
    return true;
}

bool MultitrackSequence::AssignAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                                         int destinationTrackID, int sideChainSlot)
{
    return audioTracks_->AssignAudioSend(track, sendIndex, destinationTrackID, true, sideChainSlot);
}

bool MultitrackSequence::RestoreAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                                          const boost::intrusive_ptr<AudioSendComp>& send)
{
    return audioTracks_->RestoreAudioSend(track, sendIndex, send);
}

bool MultitrackSequence::IsInputMonitoring() const
{
    // Stops at the first clip track that monitors its input; without clip tracks the answer is
    // false.
    for (auto it = audioTracks_->AudioClipTrackBegin(); it != audioTracks_->AudioClipTrackEnd(); ++it)
        if ((*it)->IsInputMonitoring())
            return true;
    return false;
}

bool MultitrackSequence::SetPreRenderedFile(const boost::intrusive_ptr<AudioClipTrack>& track,
                                            const boost::intrusive_ptr<afs::VirtualAudioFile>& file)
{
    if (!track || track->GetTrackGroup() != audioTracks_.get())
        return false;
    // A null file is accepted and takes the current one off the track, as ClosePreRenderedFiles
    // does for the clip tracks together.
    track->SetPreRenderedFile(file);
    return true;
}

void MultitrackSequence::ClosePreRenderedFiles()
{
    // Each track gives up its reference; a file that is also held elsewhere lives on until that
    // holder lets go.
    for (auto it = audioTracks_->AudioClipTrackBegin(); it != audioTracks_->AudioClipTrackEnd(); ++it)
        (*it)->SetPreRenderedFile(nullptr);
}

} // namespace hbe
