/*
 * Keeps the tracks of one sequence in order and applies the routing and solo rules between them.
 * Routing is a graph: a track names its output and the targets of its sends by ID, and
 * Destinations turns those IDs into edges. IsUpStream walks the edges, and both the loop check in
 * CanRoute and the solo logic rest on it. The lists of clip tracks and buses are a cache over the
 * track order: Insert, Remove and Move mark it stale, and the next query rebuilds it.
 */
#include "hbe/AudioTrackGroup.h"

#include <algorithm>

namespace hbe {

AudioTrackGroup::AudioTrackGroup(MultitrackSequence* sequence, const AudioFormat& format)
    : AudioTrackGroup(sequence, new MasterTrack(format, u"Master"), new MetronomeTrack(format, u"Metronome"))
{
    master_->outputPort_ = 1;
    // The delegated constructor has already put both tracks into the group, so the master's ID is
    // read only after its insertion.
    metronome_->outputTrack_ = master_->GetID();
}

// Either track may be null; the group then simply has none of that kind, and Insert finds no
// master to use as a default output.
AudioTrackGroup::AudioTrackGroup(MultitrackSequence* sequence, const boost::intrusive_ptr<MasterTrack>& master,
                                 const boost::intrusive_ptr<MetronomeTrack>& metronome)
    : TrackGroup(sequence), master_(master), metronome_(metronome)
{
    if (metronome_)
        InsertTrack(metronome_, 0, false);
    if (master_)
        InsertTrack(master_, -1, false);
    // Marking both as placed keeps Insert from treating them as new tracks that need a default
    // output.
    for (const auto& track : {boost::intrusive_ptr<AudioTrack>(metronome_), boost::intrusive_ptr<AudioTrack>(master_)})
        if (track)
            track->placed_ = true;
}

AudioTrackGroup::~AudioTrackGroup() = default;

// Const because queries trigger it; it changes only the cached lists. Tracks that are neither clip
// tracks nor non-master buses land in neither list.
void AudioTrackGroup::UpdateKindLists() const
{
    if (!kindListsDirty_)
        return;
    clipTracks_.clear();
    buses_.clear();
    for (auto it = TrackBegin(); it != TrackEnd(); ++it) {
        if (auto* clipTrack = dynamic_cast<AudioClipTrack*>(it->get()))
            clipTracks_.emplace_back(clipTrack);
        else if (auto* bus = dynamic_cast<BusTrack*>(it->get()); bus && !dynamic_cast<MasterTrack*>(bus))
            buses_.emplace_back(bus);
    }
    kindListsDirty_ = false;
}

AudioTrackGroup::ConstAudioClipTrackIterator AudioTrackGroup::AudioClipTrackBegin() const
{
    // Begin and End both refresh, but the second call finds the flag clear and leaves the vector
    // alone, so the two iterators belong to the same list. An edit followed by another query
    // rebuilds the list and invalidates iterators taken earlier.
    UpdateKindLists();
    return clipTracks_.begin();
}

AudioTrackGroup::ConstAudioClipTrackIterator AudioTrackGroup::AudioClipTrackEnd() const
{
    UpdateKindLists();
    return clipTracks_.end();
}

int AudioTrackGroup::GetNumAudioClipTracks() const
{
    UpdateKindLists();
    return int(clipTracks_.size());
}

AudioTrackGroup::ConstBusTrackIterator AudioTrackGroup::BusTrackBegin() const
{
    UpdateKindLists();
    return buses_.begin();
}

AudioTrackGroup::ConstBusTrackIterator AudioTrackGroup::BusTrackEnd() const
{
    UpdateKindLists();
    return buses_.end();
}

int AudioTrackGroup::GetNumBusTracks() const
{
    UpdateKindLists();
    return int(buses_.size());
}

boost::intrusive_ptr<AudioTrack> AudioTrackGroup::GetAudioTrackAtIndex(int index) const
{
    return boost::dynamic_pointer_cast<AudioTrack>(GetTrackAtIndex(index));
}

boost::intrusive_ptr<AudioTrack> AudioTrackGroup::GetAudioTrackFromID(int32_t id) const
{
    return boost::dynamic_pointer_cast<AudioTrack>(GetTrackFromID(id));
}

// Adds a track and, on its first placement only, routes it to the master if it has no output of
// its own. A track that was removed and comes back keeps the routing it had, even if that is none.
bool AudioTrackGroup::Insert(const boost::intrusive_ptr<AudioTrack>& track, int index, bool newID,
                             uint32_t lowestNewID)
{
    // Compared as unsigned first, so a large value cannot turn negative in the cast. 0 becomes 1,
    // since IDs of 0 or below mean no track in the routing code, and 3000000000 becomes INT32_MAX.
    const int32_t lowest = lowestNewID > uint32_t(INT32_MAX) ? INT32_MAX : std::max<int32_t>(1, int32_t(lowestNewID));
    if (!InsertTrack(track, index, newID, lowest))
        return false;
    if (!track->placed_ && track != master_ && track->outputTrack_ < 0 && track->outputPort_ < 0 && master_ &&
        Contains(master_.get()))
        track->outputTrack_ = master_->GetID();
    track->placed_ = true;
    kindListsDirty_ = true;
    return true;
}

bool AudioTrackGroup::Remove(const boost::intrusive_ptr<AudioTrack>& track)
{
    // RemoveTrack stands last so that a refused track is never touched: the master and the
    // metronome stay in the group for its whole life.
    if (!track || track == master_ || track == metronome_ || !RemoveTrack(track))
        return false;
    kindListsDirty_ = true;
    return true;
}

bool AudioTrackGroup::Move(const boost::intrusive_ptr<AudioTrack>& track, int index)
{
    if (!MoveTrack(track, index))
        return false;
    // The cached lists follow the track order, so a move makes them stale even though their
    // members are the same.
    kindListsDirty_ = true;
    return true;
}

// Collects the tracks that this one feeds directly, each once, even if the output and several
// sends lead to the same place. Bypassed sends and IDs that no longer resolve to a track add
// nothing. The pointers are borrowed from the group.
void AudioTrackGroup::Destinations(const AudioTrack& track, std::vector<AudioTrack*>& out) const
{
    out.clear();
    if (track.outputTrack_ > 0)
        if (auto destination = GetAudioTrackFromID(track.outputTrack_))
            out.push_back(destination.get());
    for (const auto& send : track.sends_) {
        if (!send || send->GetBypass() || send->destination_ <= 0)
            continue;
        if (auto destination = GetAudioTrackFromID(send->destination_))
            if (std::find(out.begin(), out.end(), destination.get()) == out.end())
                out.push_back(destination.get());
    }
}

// Tells whether audio from the first track reaches the second over one or more hops. With a clip
// track feeding a bus and the bus feeding the master, the clip track is upstream of the master:
// the walk takes the clip track, queues the bus, then meets the master among the bus's
// destinations. A track is not upstream of itself.
bool AudioTrackGroup::IsUpStream(const boost::intrusive_ptr<AudioTrack>& track,
                                 const boost::intrusive_ptr<AudioTrack>& downstream) const
{
    if (!track || !downstream || !Contains(track.get()) || !Contains(downstream.get()) || track == downstream)
        return false;
    // Routing cannot loop, but a walk that keeps its visited set stays bounded whatever it meets.
    std::vector<const AudioTrack*> visited{track.get()};
    std::vector<const AudioTrack*> pending{track.get()};
    std::vector<AudioTrack*> next;
    while (!pending.empty()) {
        const AudioTrack* current = pending.back();
        pending.pop_back();
        Destinations(*current, next);
        for (AudioTrack* destination : next) {
            if (destination == downstream.get())
                return true;
            if (std::find(visited.begin(), visited.end(), destination) == visited.end()) {
                visited.push_back(destination);
                pending.push_back(destination);
            }
        }
    }
    return false;
}

bool AudioTrackGroup::HasSoloedTrack() const
{
    // The cast is unchecked, so every track in this group has to be an AudioTrack;
    // IsSilencedBySolo and SetTrackSolo rely on the same rule.
    for (auto it = TrackBegin(); it != TrackEnd(); ++it)
        if (static_cast<const AudioTrack*>(it->get())->solo_)
            return true;
    return false;
}

// A track stays audible while it lies on a path with some soloed track, in either direction. If a
// bus is soloed, the clip tracks feeding it and the master behind it are still heard, while a clip
// track that goes straight to the master is silenced.
bool AudioTrackGroup::IsSilencedBySolo(const AudioTrack& track) const
{
    if (!Contains(&track) || !HasSoloedTrack() || track.solo_ || track.soloSafe_)
        return false;
    // IsUpStream takes counted pointers, hence the cast. The Contains check above means the group
    // already holds the track, so dropping this temporary cannot delete it.
    boost::intrusive_ptr<AudioTrack> self(const_cast<AudioTrack*>(&track));
    for (auto it = TrackBegin(); it != TrackEnd(); ++it) {
        boost::intrusive_ptr<AudioTrack> other = boost::static_pointer_cast<AudioTrack>(*it);
        if (!other->solo_ || other == self)
            continue;
        if (IsUpStream(self, other) || IsUpStream(other, self))
            return false;
    }
    return true;
}

// Changes all flags first and notifies afterwards, so a listener that looks at other tracks sees
// the finished state.
void AudioTrackGroup::SetTrackSolo(const boost::intrusive_ptr<AudioTrack>& track, bool solo, bool exclusive,
                                   bool withUpstream, bool notify)
{
    if (!track || !Contains(track.get()))
        return;
    std::vector<boost::intrusive_ptr<AudioTrack>> changed;
    // Only a real change is recorded, so setting a flag to the value it already has causes no
    // notification.
    auto set = [&](const boost::intrusive_ptr<AudioTrack>& t, bool state) {
        if (t->solo_ != state) {
            t->solo_ = state;
            changed.push_back(t);
        }
    };
    // The others are cleared before the upstream step below, which may then solo some of them
    // again.
    if (exclusive)
        for (auto it = TrackBegin(); it != TrackEnd(); ++it)
            if (*it != track)
                set(boost::static_pointer_cast<AudioTrack>(*it), false);
    set(track, solo);
    if (withUpstream)
        for (auto it = TrackBegin(); it != TrackEnd(); ++it) {
            auto other = boost::static_pointer_cast<AudioTrack>(*it);
            if (other != track && IsUpStream(other, track))
                set(other, solo);
        }
    if (notify)
        for (const auto& t : changed)
            t->NotifySolo();
}

// A new edge from track to destination closes a loop exactly when destination already reaches
// track, so the walk starts at the destination. Only buses can receive audio.
bool AudioTrackGroup::CanRoute(const AudioTrack& track, const AudioTrack& destination) const
{
    if (!Contains(&track) || !Contains(&destination) || &track == &destination)
        return false;
    if (!dynamic_cast<const BusTrack*>(&destination))
        return false;
    boost::intrusive_ptr<AudioTrack> from(const_cast<AudioTrack*>(&destination));
    boost::intrusive_ptr<AudioTrack> to(const_cast<AudioTrack*>(&track));
    return !IsUpStream(from, to);
}

// Points a send slot at a destination, or empties it when the ID is 0 or below, which counts as
// success. When a destination is refused, the slot keeps the send it had.
bool AudioTrackGroup::AssignAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                                      int32_t destinationID, bool /*notify*/, int32_t sideChainSlot)
{
    if (!track || !Contains(track.get()) || sendIndex < 0 || sendIndex >= AudioTrack::kMaxSends)
        return false;
    // A reference into the track's own slot: resetting it changes the routing that Destinations
    // sees at once.
    boost::intrusive_ptr<AudioSendComp>& send = track->sends_[size_t(sendIndex)];
    if (destinationID <= 0) {
        send.reset();
        return true;
    }
    boost::intrusive_ptr<AudioTrack> destination = GetAudioTrackFromID(destinationID);
    if (!destination)
        return false;
    // The old send must not count when checking for a loop through the new destination.
    boost::intrusive_ptr<AudioSendComp> old = send;
    send.reset();
    if (!CanRoute(*track, *destination)) {
        send = old;
        return false;
    }
    // An existing send is reused and only retargeted, so its other settings survive a change of
    // destination.
    send = old ? old : AudioSendComp::Create(track->GetAudioFormat());
    send->owner_ = track.get();
    send->destination_ = destinationID;
    send->sideChainSlot_ = sideChainSlot < 0 ? -1 : sideChainSlot;
    return true;
}

// Puts back a send object as it is, with the destination it carries. That destination must still
// be in the group and must not close a loop; otherwise the slot is left as it was.
bool AudioTrackGroup::RestoreAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                                       const boost::intrusive_ptr<AudioSendComp>& send)
{
    if (!send || !track || !Contains(track.get()) || sendIndex < 0 || sendIndex >= AudioTrack::kMaxSends)
        return false;
    boost::intrusive_ptr<AudioTrack> destination = GetAudioTrackFromID(send->destination_);
    if (!destination)
        return false;
    boost::intrusive_ptr<AudioSendComp>& slot = track->sends_[size_t(sendIndex)];
    boost::intrusive_ptr<AudioSendComp> old = slot;
    slot.reset();
    if (!CanRoute(*track, *destination)) {
        slot = old;
        return false;
    }
    slot = send;
    // The send may have belonged to another track before, so its owner is set anew.
    send->owner_ = track.get();
    return true;
}

} // namespace hbe
