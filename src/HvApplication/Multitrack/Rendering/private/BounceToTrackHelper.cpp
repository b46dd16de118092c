/*
 * Builds reduced clones of a session's sequence for rendering, working on the clone once it is
 * taken. For the listed clips of a bus or clip track, a scoped marker selects them on the source
 * while it is cloned; the marks travel with the clone, and clips without one are then removed from
 * it, followed by tracks left empty. The two clip-based builders instead pass the list to the
 * sequence's own clone call, neutralise the clone's master and, unless merging, route each track
 * straight to it. The master builders reuse the bus builders with the master as the bus.
 */
#include "Multitrack/Rendering/BounceToTrackHelper.h"

#include <set>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"

namespace app {

namespace {

using SequencePtr = BounceToTrackHelper::SequencePtr;
using ClipList = BounceToTrackHelper::ClipList;
using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;

// Orders tracks by index. The pointer comparison breaks ties, so two different tracks reporting
// the same index both stay in the set instead of one being dropped as a duplicate.
struct ByIndex {
    bool operator()(const ClipTrackPtr& a, const ClipTrackPtr& b) const
    {
        if (a->GetIndex() != b->GetIndex())
            return a->GetIndex() < b->GetIndex();
        return a.get() < b.get();
    }
};
using TrackSet = std::set<ClipTrackPtr, ByIndex>;

/// Selection is how a clone tells the listed clips: it copies each clip's mark.
class ClipMarks {
public:
    // Keeps a reference to the caller's list, so that list must outlive this object and stay
    // unchanged until the destructor has walked it. Null entries are skipped.
    explicit ClipMarks(const ClipList& clips) : mClips(clips)
    {
        for (const auto& clip : mClips)
            if (clip)
                clip->Select(true);
    }
    // Runs at the end of the scope even when cloning throws, so the source is not left marked.
    ~ClipMarks()
    {
        for (const auto& clip : mClips)
            if (clip)
                clip->Select(false);
    }
    ClipMarks(const ClipMarks&) = delete;
    ClipMarks& operator=(const ClipMarks&) = delete;

private:
    const ClipList& mClips;
};

// Returns a separate vector that holds a reference to each track, so callers can remove clips or
// tracks from the sequence without disturbing the loop they are in.
std::vector<ClipTrackPtr> ClipTracksOf(const SequencePtr& sequence)
{
    const auto group = sequence->GetAudioTrackGroup();
    return {group->AudioClipTrackBegin(), group->AudioClipTrackEnd()};
}

/// Removes the track's unselected clips; true when it is left empty.
bool KeepSelectedClips(const SequencePtr& sequence, const ClipTrackPtr& track)
{
    for (const auto& clip : track->GetClips())
        if (!clip->IsSelected())
            sequence->RemoveAudioClip(clip, track);
    return track->Empty();
}

/// Lowest index first, each index read when its track goes.
void RemoveTracks(const SequencePtr& sequence, const TrackSet& tracks)
{
    for (const auto& track : tracks)
        sequence->RemoveAudioClipTrack(track->GetIndex());
}

/// The master passes the mix as it comes: no rack, fader, equaliser or mute.
void PrepareMasterForClipMixdown(const SequencePtr& sequence)
{
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    if (!master)
        return;
    if (const auto rack = master->GetAudioHvCompRack())
        rack->ClearRack();
    master->GetFaderComp()->SetBypass(true);
    master->GetEQComp()->SetBypass(true);
    master->GetMuteComp()->SetBypass(true);
    // The copy keeps a master that was silent as silent; this one must pass the mix.
    master->SetMuting(false);
}

void RouteToMaster(const SequencePtr& sequence, const ClipTrackPtr& track)
{
    // A sequence without a master leaves the track's output as it was.
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    if (master)
        sequence->AssignAudioOutput(track, master->GetID(), true, true);
}

} // namespace

BounceToTrackHelper::BounceToTrackHelper(SequencePtr source) : mSequence(std::move(source)) {}
BounceToTrackHelper::BounceToTrackHelper(const BounceToTrackHelper& other)
    : RefCountedObject(other), mSequence(other.mSequence)
{
}
BounceToTrackHelper::~BounceToTrackHelper() = default;

SequencePtr BounceToTrackHelper::CreateBounceBusTrackSequence(const boost::intrusive_ptr<hbe::BusTrack>& bus) const
{
    // The null bus check also serves the master builders, which pass on whatever GetMasterTrack
    // returns; a session without a master ends here.
    if (!mSequence || !bus)
        return nullptr;
    return mSequence->CloneForBusMixdown(bus);
}

SequencePtr BounceToTrackHelper::CreateBounceBusTrackSequenceOfSelectedClips(
    ClipList clips, const boost::intrusive_ptr<hbe::BusTrack>& bus) const
{
    if (!mSequence || !bus)
        return nullptr;
    SequencePtr clone;
    {
        // The inner scope ends the marking as soon as the clone exists. The filtering below reads
        // the clone's own marks, so deselecting the source clips no longer matters.
        const ClipMarks marks(clips);
        clone = mSequence->CloneForBusMixdown(bus);
    }
    if (!clone)
        return nullptr;
    // Emptied tracks are gathered first and removed together after the loop, so that RemoveTracks
    // can take them in index order.
    TrackSet empty;
    for (const auto& track : ClipTracksOf(clone))
        if (KeepSelectedClips(clone, track))
            empty.insert(track);
    RemoveTracks(clone, empty);
    return clone;
}

SequencePtr BounceToTrackHelper::CreateBounceMasterTrackSequence() const
{
    if (!mSequence || !mSequence->GetAudioTrackGroup())
        return nullptr;
    return CreateBounceBusTrackSequence(mSequence->GetAudioTrackGroup()->GetMasterTrack());
}

SequencePtr BounceToTrackHelper::CreateBounceMasterTrackSequenceOfSelectedClips(ClipList clips) const
{
    if (!mSequence || !mSequence->GetAudioTrackGroup())
        return nullptr;
    return CreateBounceBusTrackSequenceOfSelectedClips(std::move(clips),
                                                       mSequence->GetAudioTrackGroup()->GetMasterTrack());
}

SequencePtr BounceToTrackHelper::CreateExportTrackSequence(const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const
{
    if (!mSequence || !track)
        return nullptr;
    return mSequence->CloneForClipTrackMixdown(track);
}

SequencePtr BounceToTrackHelper::CreateExportTrackSequenceOfSelectedClips(
    ClipList clips, const boost::intrusive_ptr<hbe::AudioClipTrack>& track) const
{
    if (!mSequence || !track)
        return nullptr;
    SequencePtr clone;
    {
        const ClipMarks marks(clips);
        clone = mSequence->CloneForClipTrackMixdown(track);
    }
    if (!clone)
        return nullptr;
    // The given track belongs to the source, so its counterpart in the clone is looked up by ID.
    // The cast also gives null if that ID belongs to something other than a clip track.
    const ClipTrackPtr copy =
        boost::dynamic_pointer_cast<hbe::AudioClipTrack>(clone->GetAudioTrackGroup()->GetAudioTrackFromID(track->GetID()));
    if (!copy)
        return nullptr;
    if (KeepSelectedClips(clone, copy))
        clone->RemoveAudioClipTrack(copy->GetIndex());
    return clone;
}

SequencePtr BounceToTrackHelper::CreateSelectedClipsInTimeRangeSequence(ClipList clips, int64_t start,
                                                                        int64_t end) const
{
    if (!mSequence)
        return nullptr;
    // There is no ClipMarks here: the clips must already be selected when this is called, or the
    // IsSelected test below removes them from the clone.
    const SequencePtr clone = mSequence->CloneForClipsMixdown(clips);
    if (!clone)
        return nullptr;
    PrepareMasterForClipMixdown(clone);
    TrackSet empty;
    TrackSet muting;
    for (const auto& track : ClipTracksOf(clone)) {
        // With a range of 100 to 200, a clip ending at exactly 100 or starting at exactly 200
        // stays, while one ending at 99 or starting at 201 goes. Clips that stay are not trimmed
        // to the range.
        for (const auto& clip : track->GetClips())
            if (!(clip->GetEndTime() >= start && clip->GetStartTime() <= end && clip->IsSelected()))
                clone->RemoveAudioClip(clip, track);
        if (track->Empty())
            empty.insert(track);
        // The mute state has to be read before RouteToMaster, since the new routing may change it;
        // it is put back after the loop.
        if (track->IsMuting())
            muting.insert(track);
        RouteToMaster(clone, track);
    }
    RemoveTracks(clone, empty);
    // A track silent when the copy was made stays silent whatever routing it has now.
    for (const auto& track : muting)
        track->SetMuting(true);
    return clone;
}

SequencePtr BounceToTrackHelper::CreateSelectedClipsSequence(ClipList clips, bool merge) const
{
    if (!mSequence)
        return nullptr;
    const SequencePtr clone = merge ? mSequence->CloneForClipsMerge(clips) : mSequence->CloneForClipsMixdown(clips);
    if (!clone)
        return nullptr;
    PrepareMasterForClipMixdown(clone);
    // A merge keeps the routing its clone came with; otherwise each track bypasses any bus between
    // it and the master.
    if (!merge)
        for (const auto& track : ClipTracksOf(clone))
            RouteToMaster(clone, track);
    return clone;
}

} // namespace app
