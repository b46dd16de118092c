#pragma once
// The audio tracks of a multitrack sequence in order: the metronome (hidden while it is off) at
// the top, the clip tracks and buses as the session lays them out, the master last. Track ids are
// unique here; outputs and sends name their receiving track by id. Routing never loops: a track
// cannot feed a track that feeds it.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioClipTrack.h"
#include "hbe/BusTrack.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/Track.h"

namespace hbe {

class AudioTrackGroup : public TrackGroup {
public:
    using AudioClipTrackList = std::vector<boost::intrusive_ptr<AudioClipTrack>>;
    using ConstAudioClipTrackIterator = AudioClipTrackList::const_iterator;
    using BusTrackList = std::vector<boost::intrusive_ptr<BusTrack>>;
    using ConstBusTrackIterator = BusTrackList::const_iterator;

    /// Never null in a sequence's group.
    boost::intrusive_ptr<MasterTrack> GetMasterTrack() const { return master_; }
    boost::intrusive_ptr<MetronomeTrack> GetMetronomeTrack() const { return metronome_; }

    /// The clip tracks in group order.
    ConstAudioClipTrackIterator AudioClipTrackBegin() const;
    ConstAudioClipTrackIterator AudioClipTrackEnd() const;
    int GetNumAudioClipTracks() const;
    /// The buses in group order; the master, a bus as well, is not among them.
    ConstBusTrackIterator BusTrackBegin() const;
    ConstBusTrackIterator BusTrackEnd() const;
    int GetNumBusTracks() const;

    /// Null outside the group (every track here is an audio track).
    boost::intrusive_ptr<AudioTrack> GetAudioTrackAtIndex(int index) const;
    boost::intrusive_ptr<AudioTrack> GetAudioTrackFromID(int32_t id) const;

    /// Whether `track`'s audio reaches `downstream` through outputs and unbypassed sends. A track
    /// is not upstream of itself.
    bool IsUpStream(const boost::intrusive_ptr<AudioTrack>& track,
                    const boost::intrusive_ptr<AudioTrack>& downstream) const;
    /// Whether any track of the group is soloed.
    bool HasSoloedTrack() const;
    /// Solos or unsolos the track. `exclusive` takes the solo from every other track first;
    /// `withUpstream` gives the same state to every track that feeds it; `notify` fires the solo
    /// signals of the tracks that change.
    void SetTrackSolo(const boost::intrusive_ptr<AudioTrack>& track, bool solo, bool exclusive,
                      bool withUpstream, bool notify = true);
    /// The solo rule of AudioTrack::IsMuting for a track of this group.
    bool IsSilencedBySolo(const AudioTrack& track) const;
    /// After tracks were soloed one by one (a session being built): the group's solo state
    /// follows. The rule above is evaluated when asked, so nothing is held to bring up to date.
    void UpdateForSoloStates() {}

    /// Points the track's send `sendIndex` at the track with `destinationID` (a bus or the
    /// master), feeding the side chain of the destination's rack slot `sideChainSlot` (-1 none);
    /// a destination id of 0 or below takes the send away. False, changing nothing, for an
    /// index outside the sends, a track not here, a destination that is not a bus of the group,
    /// or one that would make the routing loop. `notify` is kept for callers; sends fire nothing.
    bool AssignAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex, int32_t destinationID,
                         bool notify, int32_t sideChainSlot);
    /// Puts a send taken away earlier (with its level, pan, pre-fader tap, destination and
    /// side-chain slot) back into its slot, as undoing the removal of its destination does. False,
    /// changing nothing, as AssignAudioSend for its destination and slot, or for a null send.
    bool RestoreAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                          const boost::intrusive_ptr<AudioSendComp>& send);

    /// Whether the track may feed `destination`: a bus or the master of this group, not the
    /// track itself, and not already feeding the track.
    bool CanRoute(const AudioTrack& track, const AudioTrack& destination) const;

    /// The mute, solo and record-arm signals of every track here, fired before the track's own:
    /// one connection hears them all (as GetTrackNameChangedSignal).
    AudioTrack::MuteStateChangedSignal& GetTrackMuteStateChangedSignal() { return trackMuteChanged_.Get(); }
    AudioTrack::SoloStateChangedSignal& GetTrackSoloStateChangedSignal() { return trackSoloChanged_.Get(); }
    AudioClipTrack::RecordArmedStateChangedSignal& GetTrackRecordArmedStateChangedSignal()
    {
        return trackArmChanged_.Get();
    }

    ~AudioTrackGroup() override;

private:
    friend class AudioClipTrack;
    friend class AudioTrack;
    friend class MultitrackSequence;

    AudioTrackGroup(MultitrackSequence* sequence, const AudioFormat& format);
    // A group taking its master and metronome from elsewhere (clones).
    AudioTrackGroup(MultitrackSequence* sequence, const boost::intrusive_ptr<MasterTrack>& master,
                    const boost::intrusive_ptr<MetronomeTrack>& metronome);

    bool Insert(const boost::intrusive_ptr<AudioTrack>& track, int index, bool newID, uint32_t lowestNewID = 0);
    bool Remove(const boost::intrusive_ptr<AudioTrack>& track);
    bool Move(const boost::intrusive_ptr<AudioTrack>& track, int index);
    bool FixIDs() { return FixDuplicateIDs(); }
    // The tracks `track` feeds directly (its output and unbypassed sends).
    void Destinations(const AudioTrack& track, std::vector<AudioTrack*>& out) const;
    void ClipTracksChanged() { kindListsDirty_ = true; }
    // The lists of clip tracks and buses, made again after the tracks changed.
    void UpdateKindLists() const;

    boost::intrusive_ptr<MasterTrack> master_;
    boost::intrusive_ptr<MetronomeTrack> metronome_;
    mutable bool kindListsDirty_ = true;
    mutable AudioClipTrackList clipTracks_;
    mutable BusTrackList buses_;
    LazyModelSignal<void(bool, AudioTrack*)> trackMuteChanged_;
    LazyModelSignal<void(bool, AudioTrack*)> trackSoloChanged_;
    LazyModelSignal<void(bool, AudioClipTrack*)> trackArmChanged_;
};

} // namespace hbe
