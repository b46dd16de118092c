#pragma once
// The sequence of a multitrack session: its name, the channel layout and sample rate of its mix,
// the sample type its recordings and mixdowns are written in, the length of its time line, its
// audio track group (clip tracks, buses, the master and the metronome) and its video tracks.
// Every edit of tracks and clips that others listen to goes through here and fires its signal
// once, after the edit is complete. Model object of the main thread: its signals fire there, slots
// in ascending connection group.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/ClipMove.h"
#include "hbe/ModelSignal.h"
#include "hbe/VideoTrackGroup.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

class MultitrackSequence : public AudioSequence {
public:
    using ClipMoveList = std::vector<boost::intrusive_ptr<ClipMove>>;

    // --- signals (main thread, after the change)
    using AudioSourceSequenceClipAddedSignal = ModelSignal<void(boost::intrusive_ptr<AudioSourceSequenceClip>,
                                                                boost::intrusive_ptr<AudioClipTrack>)>;
    using VideoClipAddedSignal =
        ModelSignal<void(boost::intrusive_ptr<VideoClip>, boost::intrusive_ptr<VideoClipTrack>)>;
    using ClipRemovedSignal = ModelSignal<void(boost::intrusive_ptr<Clip>)>;
    /// An audio-source-sequence clip left a clip track: the clip and the track it left, right
    /// after ClipRemovedSignal told the clip alone.
    using AudioSourceSequenceClipRemovedSignal = ModelSignal<void(boost::intrusive_ptr<AudioSourceSequenceClip>,
                                                                  boost::intrusive_ptr<AudioClipTrack>)>;
    /// The records applied by one MoveClips, TrimClips or SlipClips.
    using ClipsMovedSignal = ModelSignal<void(const ClipMoveList&)>;
    using AudioClipTrackAddedSignal = ModelSignal<void(boost::intrusive_ptr<AudioClipTrack>)>;
    using BusTrackAddedSignal = ModelSignal<void(boost::intrusive_ptr<BusTrack>)>;
    using AudioTrackRemovedSignal = ModelSignal<void(boost::intrusive_ptr<AudioTrack>)>;
    /// (track, new output track id or port).
    using AudioOutputAssignedSignal = ModelSignal<void(boost::intrusive_ptr<AudioTrack>, int)>;
    /// (old duration, new duration).
    using DurationChangedSignal = ModelSignal<void(int64_t, int64_t)>;
    /// The clips of the track changed their z-order; fired by whoever changed them.
    using ClipZOrderChangedSignal = ModelSignal<void(boost::intrusive_ptr<Track>)>;
    /// A video clip entered or left a video track: its playback stream is to be made or dropped.
    using VideoPlaybackStreamSignal =
        ModelSignal<void(boost::intrusive_ptr<VideoClip>, boost::intrusive_ptr<VideoClipTrack>)>;

    /// An empty session (a hidden metronome and the master, in the mix's layout), length 0,
    /// 32-bit float. Null for a rate below 1 or an empty layout.
    static boost::intrusive_ptr<MultitrackSequence> Create(const zvcore::UTF16String& name,
                                                           const zvmediatypes::AudioChannelLayout& layout,
                                                           int sampleRate);

    AudioFormat GetAudioFormat() const override { return format_; }
    int GetChannelCount() const override { return format_.GetChannelCount(); }
    int GetSampleRate() const override { return format_.GetSampleRate(); }
    /// The length of the time line, in samples.
    int64_t GetDuration() const override { return duration_; }
    /// A negative length counts as 0. Fires the duration signal when it changes.
    void SetDuration(int64_t duration);
    /// The end of the last clip (audio or video); 0 without clips.
    int64_t GetContentDuration() const;
    /// The end of the last clip that can sound: online, longer than 0, on a clip track that
    /// feeds the master; 0 for none.
    int64_t GetValidContentDuration() const;

    /// Reported as a format change when it differs.
    void SetSampleType(pliox::AudioSampleType type);

    // --- tracks
    /// Never null.
    boost::intrusive_ptr<AudioTrackGroup> GetAudioTrackGroup() const { return audioTracks_; }
    /// Never null.
    boost::intrusive_ptr<VideoTrackGroup> GetVideoTrackGroup() const { return videoTracks_; }
    /// The track holding the clip, when that track is in this sequence; null otherwise. Constant
    /// time.
    boost::intrusive_ptr<Track> TrackForClip(const boost::intrusive_ptr<Clip>& clip) const;
    /// The audio track's visible index; -1 when hidden or not in this sequence.
    int GetVisibleTrackIndex(const boost::intrusive_ptr<Track>& track) const;

    /// Inserts the clip track at the real index (past the end: just above the master). With
    /// `keepID` false the track gets a new id (a duplicate); with it true it keeps its id unless a
    /// track here has it. False, changing nothing, for a null track or one in a group already.
    bool InsertAudioClipTrack(const boost::intrusive_ptr<AudioClipTrack>& track, int index, bool keepID);
    /// Puts the clip track below the last clip track (above the master without one); its real
    /// index, -1 when it could not be added.
    int AppendAudioClipTrack(const boost::intrusive_ptr<AudioClipTrack>& track);
    /// Takes out the clip track at the real index. False for another kind of track there.
    bool RemoveAudioClipTrack(int index);
    /// As InsertAudioClipTrack, for a bus (not a master).
    bool InsertBusTrack(const boost::intrusive_ptr<BusTrack>& bus, int index, bool keepID);
    /// Takes out the clip track or bus at the real index; the master and the metronome stay.
    /// Outputs and sends that fed a removed bus feed the master and nothing.
    bool RemoveAudioTrack(int index);
    /// Moves a track of the group to the real index (clamped).
    bool MoveAudioTrack(const boost::intrusive_ptr<AudioTrack>& track, int index);
    /// Gives every track that shares its id with an earlier track (or has none) a new one. True
    /// when an id changed.
    bool FixDuplicateTrackIDs();
    /// The id the next new audio track gets: above every track's id here and never below what was
    /// set, so ids handed out later do not meet a session's own.
    uint32_t GetNextAudioTrackID() const;
    /// Raises the floor of new ids (a lower value leaves them above the tracks' ids).
    void SetNextAudioTrackID(uint32_t id);

    /// For tests: asked before a clip track, a bus or an audio clip goes in (one of the two
    /// pointers set); true refuses it, as a sequence that cannot take it would.
    using InsertionRefusal = std::function<bool(const Track* track, const Clip* clip)>;
    void SetInsertionRefusalForTesting(InsertionRefusal refusal) { refusal_ = std::move(refusal); }

    bool InsertVideoClipTrack(const boost::intrusive_ptr<VideoClipTrack>& track, size_t index);
    bool RemoveVideoClipTrack(size_t index);

    // --- clips
    /// Puts the clip on the track (of this sequence). `notify` fires the clip-added signal;
    /// `extendDuration` lengthens the time line to the clip's end. False for a clip on a track
    /// already or a track elsewhere.
    bool AddAudioSourceSequenceClip(const boost::intrusive_ptr<AudioSourceSequenceClip>& clip,
                                    const boost::intrusive_ptr<AudioClipTrack>& track, bool notify,
                                    bool extendDuration);
    /// False when the clip is not on that track.
    bool RemoveAudioSourceSequenceClip(const boost::intrusive_ptr<AudioSourceSequenceClip>& clip,
                                       const boost::intrusive_ptr<AudioClipTrack>& track);
    /// Any audio clip off its clip track.
    bool RemoveAudioClip(const boost::intrusive_ptr<Clip>& clip, const boost::intrusive_ptr<AudioClipTrack>& track);
    bool AddVideoClip(const boost::intrusive_ptr<VideoClip>& clip, const boost::intrusive_ptr<VideoClipTrack>& track);
    bool RemoveVideoClip(const boost::intrusive_ptr<VideoClip>& clip, const boost::intrusive_ptr<VideoClipTrack>& track);
    /// The clip on the track shows other media now: its playback stream is dropped and made anew.
    /// False when the clip is not on that track of this sequence.
    bool SetVideoClipUpdated(const boost::intrusive_ptr<VideoClip>& clip, const boost::intrusive_ptr<VideoClipTrack>& track);
    /// Each clip on its container (a track of this sequence), by kind as above. False when one
    /// could not be placed; the others are.
    bool AddClips(const std::map<boost::intrusive_ptr<Clip>, ClipContainer*>& clips);
    bool RemoveClips(const std::map<boost::intrusive_ptr<Clip>, ClipContainer*>& clips);

    /// Each record's clip goes to the record's new track, start and end (its content stays). One
    /// clips-moved signal for all; records whose clip or track is not in this sequence, or whose
    /// track does not take the clip, are skipped and make the result false.
    bool MoveClips(const ClipMoveList& moves);
    /// Each record's clip takes the new start, end and content in-point on its own track.
    bool TrimClips(const ClipMoveList& moves);
    /// Each record's clip takes the new content in-point under its edges.
    bool SlipClips(const ClipMoveList& moves);

    // --- routing
    /// Routes the track's output to the track with that id (a bus or the master), or to nothing
    /// with -1. `notify` fires the output signal; `clearPort` takes the track off its hardware
    /// port, which a track feeding another cannot also feed. False, changing nothing, for a track
    /// elsewhere or a destination that is not a bus here or would make the routing loop.
    bool AssignAudioOutput(const boost::intrusive_ptr<AudioTrack>& track, int outputTrackID, bool notify,
                           bool clearPort);
    /// Routes the track to the hardware output port (-1 none); a port takes the track off the
    /// track it fed.
    bool AssignAudioOutputPort(const boost::intrusive_ptr<AudioTrack>& track, int port, bool notify);
    /// AudioTrackGroup::AssignAudioSend (track, send index, destination id, true, side-chain slot).
    bool AssignAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex, int destinationTrackID,
                         int sideChainSlot);
    /// AudioTrackGroup::RestoreAudioSend.
    bool RestoreAudioSend(const boost::intrusive_ptr<AudioTrack>& track, int sendIndex,
                          const boost::intrusive_ptr<AudioSendComp>& send);
    /// Some clip track monitors its input (not only on its meters).
    bool IsInputMonitoring() const;

    // --- pre-rendered files
    /// The file plays in place of the track's clips; null takes it away. False for a track
    /// elsewhere.
    bool SetPreRenderedFile(const boost::intrusive_ptr<AudioClipTrack>& track,
                            const boost::intrusive_ptr<afs::VirtualAudioFile>& file);
    /// Lets go of every track's pre-rendered file (closing it).
    void ClosePreRenderedFiles();

    // --- copies for renders: deep copies (tracks, clips, racks) keeping track ids, routing,
    // clips' selection marks and what is silent now (IsMuting), cut down to what the render hears
    /// The whole session: with `full`, every track; without, the master (and metronome) alone.
    boost::intrusive_ptr<MultitrackSequence> Clone(bool full) const;
    /// The bus (or master) and every track that feeds it; the bus feeds the master.
    boost::intrusive_ptr<MultitrackSequence> CloneForBusMixdown(const boost::intrusive_ptr<BusTrack>& bus) const;
    /// The clip track alone, feeding the master straight; null for a track not here.
    boost::intrusive_ptr<MultitrackSequence>
    CloneForClipTrackMixdown(const boost::intrusive_ptr<AudioClipTrack>& track) const;
    /// The clip tracks holding the listed clips with only those clips, and the tracks they feed.
    boost::intrusive_ptr<MultitrackSequence>
    CloneForClipsMixdown(const std::vector<boost::intrusive_ptr<Clip>>& clips) const;
    /// As CloneForClipsMixdown with the clip tracks neutral (no rack, no mute or solo, no sends)
    /// feeding the master straight: the clips as they are, for merging into one.
    boost::intrusive_ptr<MultitrackSequence>
    CloneForClipsMerge(const std::vector<boost::intrusive_ptr<Clip>>& clips) const;

    // --- signals
    AudioSourceSequenceClipAddedSignal& GetAudioSourceSequenceClipAddedSignal() { return clipAdded_; }
    VideoClipAddedSignal& GetVideoClipAddedSignal() { return videoClipAdded_; }
    ClipRemovedSignal& GetClipRemovedSignal() { return clipRemoved_; }
    AudioSourceSequenceClipRemovedSignal& GetAudioSourceSequenceClipRemovedSignal() { return sourceClipRemoved_; }
    ClipsMovedSignal& GetClipsMovedSignal() { return clipsMoved_; }
    AudioClipTrackAddedSignal& GetAudioClipTrackAddedSignal() { return clipTrackAdded_; }
    BusTrackAddedSignal& GetBusTrackAddedSignal() { return busAdded_; }
    AudioTrackRemovedSignal& GetAudioTrackRemovedSignal() { return trackRemoved_; }
    AudioOutputAssignedSignal& GetAudioOutputAssignedSignal() { return outputAssigned_; }
    AudioOutputAssignedSignal& GetAudioOutputPortAssignedSignal() { return outputPortAssigned_; }
    DurationChangedSignal& GetDurationChangedSignal() { return durationChanged_; }
    ClipZOrderChangedSignal& GetClipZOrderChangedSignal() { return zOrderChanged_; }
    VideoPlaybackStreamSignal& GetCreateVideoPlaybackStreamSignal() { return createVideoStream_; }
    VideoPlaybackStreamSignal& GetRemoveVideoPlaybackStreamSignal() { return removeVideoStream_; }

private:
    MultitrackSequence(const zvcore::UTF16String& name, const AudioFormat& format);
    ~MultitrackSequence() override;

    enum class CloneKind { Bus, ClipTrack, Clips, Merge, Whole, Empty };
    boost::intrusive_ptr<MultitrackSequence> CloneFor(CloneKind kind, const AudioTrack* target,
                                                      const std::vector<boost::intrusive_ptr<Clip>>& clips) const;
    bool Owns(const Track* track) const;
    bool PlaceClip(const boost::intrusive_ptr<Clip>& clip, ClipContainer* container, bool notify);
    bool TakeClip(const boost::intrusive_ptr<Clip>& clip, ClipContainer* container);
    void AfterTrackRemoved(const boost::intrusive_ptr<AudioTrack>& track);

    bool Refused(const Track* track, const Clip* clip) const { return refusal_ && refusal_(track, clip); }

    AudioFormat format_;
    int64_t duration_ = 0;
    uint32_t nextAudioTrackID_ = 0;
    InsertionRefusal refusal_;
    boost::intrusive_ptr<AudioTrackGroup> audioTracks_;
    boost::intrusive_ptr<VideoTrackGroup> videoTracks_;

    AudioSourceSequenceClipAddedSignal clipAdded_;
    VideoClipAddedSignal videoClipAdded_;
    ClipRemovedSignal clipRemoved_;
    AudioSourceSequenceClipRemovedSignal sourceClipRemoved_;
    ClipsMovedSignal clipsMoved_;
    AudioClipTrackAddedSignal clipTrackAdded_;
    BusTrackAddedSignal busAdded_;
    AudioTrackRemovedSignal trackRemoved_;
    AudioOutputAssignedSignal outputAssigned_;
    AudioOutputAssignedSignal outputPortAssigned_;
    DurationChangedSignal durationChanged_;
    ClipZOrderChangedSignal zOrderChanged_;
    VideoPlaybackStreamSignal createVideoStream_;
    VideoPlaybackStreamSignal removeVideoStream_;
};

} // namespace hbe
