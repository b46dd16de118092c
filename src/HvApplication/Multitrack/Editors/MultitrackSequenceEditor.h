#pragma once
// The front end that turns edits of a multitrack sequence into undoable actions: each Create
// member builds a named, typed action (a compound where the edit has several steps, performed in
// the order added) and returns it without running it; posting it on a document's history
// performs it. A null result means there is nothing to do. The editor holds only its sequence, so
// callers make one per edit. Clip sets are maps keyed by the clip pointer, clip lists vectors;
// times are sample positions of the sequence. Main thread.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioClipTrack;
class AudioSourceSequenceClip;
class AudioTrack;
class BusTrack;
class Clip;
class ClipContainer;
class ClipMove;
class MultitrackSequence;
class Track;
class VideoClip;
class VideoClipTrack;
} // namespace hbe
namespace zvundo {
class Action;
}

namespace app {

class ClipGroup;
namespace utility {
template <typename T>
class SelectionManager;
}

class MultitrackSequenceEditor : public zvcore::utility::RefCountedObject {
public:
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
    using ClipMoveList = std::vector<ClipMovePtr>;
    using ClipList = std::vector<ClipPtr>;
    using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
    using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
    /// Audio clips with the clip tracks they go to or come from.
    using ClipTrackMap = std::map<AudioClipPtr, ClipTrackPtr>;
    /// Clips of any kind with the containers (tracks) they come from.
    using ClipContainerMap = std::map<ClipPtr, hbe::ClipContainer*>;
    /// One map per region between split times: each given clip to the piece of it there.
    using Segments = std::vector<std::map<ClipPtr, ClipPtr>>;
    using ActionList = std::vector<ActionPtr>;

    static boost::intrusive_ptr<MultitrackSequenceEditor> Create(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);

    explicit MultitrackSequenceEditor(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);
    ~MultitrackSequenceEditor() override;

    // --- moves, trims and slips. The records are shared with the actions: leave them alone once
    // an action holds them. Fades and crossfade partners come from the records' fade fields.
    /// A playback-safe compound: the move, then each audio clip's fade-in and fade-out actions.
    /// Also for an empty list (it then changes nothing).
    ActionPtr CreateMoveClipsAction(const ClipMoveList& moves);
    /// As the move, as a head or tail trim; the fade actions only `withFades`.
    ActionPtr CreateTrimClipsAction(const ClipMoveList& moves, bool headTrim, bool withFades);
    /// Moves the clip's content under its fixed edges to the new in-point.
    ActionPtr CreateSlipClipAction(const ClipPtr& clip, int64_t contentInPoint);
    /// Fills the record's old and new fades and partners for a head or tail trim to its new times
    /// (an audio clip's only), then drops partners the trim leaves without overlap.
    void UpdateTrimmedFades(const ClipMovePtr& move, bool headTrim);
    /// Clears each record's new crossfade partners that no longer overlap it as a crossfade needs
    /// (judged by a partner's new times when the list moves it too) and empties that fade.
    void UpdateCrossfadedClipsInTrimInfo(ClipMoveList moves);

    // --- adding, removing, clip states and merging
    /// Puts each clip on its track (a plain action: playback holds still around it).
    ActionPtr CreateAddAudioSourceSequenceClipsAction(const ClipTrackMap& clips);
    /// A playback-safe compound: the removal, then fade actions that unlink each clip's crossfade
    /// partners (undo links them again). A track whose only clip goes loses its pre-rendered
    /// file first.
    ActionPtr CreateRemoveAudioSourceSequenceClipsAction(const ClipTrackMap& clips);
    /// Takes clips of any kind off their containers.
    ActionPtr CreateRemoveClipsAction(const ClipContainerMap& clips);
    /// The "Record" step over recording clips still on their tracks; callers build it only for a
    /// map that is not empty.
    ActionPtr CreateRecordAction(const ClipTrackMap& recordedClips);
    /// Undo gives each clip its own earlier state; a clip listed twice counts once.
    ActionPtr CreateLockClipsAction(ClipList clips, bool lock);
    /// Audio clips only. Switching looping off also trims each clip to its source's length from
    /// in-point 0 (a clip whose source length is unknown keeps its times).
    ActionPtr CreateLoopClipsAction(ClipList clips, bool loop);
    /// Audio clips only.
    ActionPtr CreateMuteClipsAction(ClipList clips, bool mute);
    /// One step: the added clips, then `further` in order, then the removal. Null when all three
    /// are empty.
    ActionPtr CreateMergeClipsAction(const ClipTrackMap& add, const ClipTrackMap& remove, const ActionList& further);

    // --- splitting, razoring and lifting
    /// Splits the clip at `time` (strictly inside it): the clip ends there and a copy of it from
    /// there on is added, its content continuing; `gapLength` opens a gap before the right part
    /// (or, with `closeGap`, takes it out of the right part), `shiftRightPart` moves the whole
    /// right part later by it instead. Each piece keeps the clip's fade curves over its own span
    /// (a cut inside a fade leaves the rest of the curve to the piece that holds it), so the
    /// pieces sound as the clip did; a crossfade link goes to the piece that still overlaps the
    /// partner as a crossfade, and ends when none does. The right part (not in the sequence until
    /// the action runs) comes out in `rightPart`; null for a clip that is not an audio source
    /// sequence clip, which is only trimmed.
    ActionPtr CreateSplitClipAction(const ClipPtr& clip, const boost::intrusive_ptr<hbe::Track>& track, int64_t time,
                                    int64_t gapLength, AudioClipPtr& rightPart, bool closeGap, bool shiftRightPart);
    /// Splits every clip at every time (ascending) inside it. `segments` gets one map per region
    /// (times + 1); null and empty segments when nothing was split.
    ActionPtr CreateSplitClipsAction(const ClipList& clips, const std::vector<int64_t>& times, Segments& segments);
    /// The razor: the clips split at one time.
    ActionPtr CreateRazorAction(const ClipList& clips, int64_t time, Segments& segments);
    /// Takes [start, start + length) out of the clip: a head or tail trim, a split around it, or
    /// the removal of a clip it covers (`removed`). What stays keeps its fade curves, as a split. `touched` gets the clips it changes (a split:
    /// the clip, then its right part).
    ActionPtr CreateLiftAction(const ClipPtr& clip, int64_t start, int64_t length, ClipList& touched, bool& removed,
                               bool closeGap);

    // --- copies and unique clips. The caller makes the clips (and a unique clip's own audio).
    /// Places the new clips of the records at once (they are not in the sequence yet), then a
    /// playback-safe compound adds the audio source sequence clips bound for clip tracks with
    /// their fade actions. `unique` names it as a copy to unique clips.
    ActionPtr CreateCopyClipsAction(const ClipMoveList& moves, bool unique);
    /// Adds clips whose audio was made unique; null for none.
    ActionPtr CreateCopyToUniqueClipsAction(const ClipTrackMap& clips);
    /// Swaps the clip for its unique copy in place: the same track, crossfade partners, fades and
    /// group (which may be null). Playback holds still around it.
    ActionPtr CreateConvertToUniqueClipAction(const AudioClipPtr& replaced, const AudioClipPtr& unique,
                                              const boost::intrusive_ptr<ClipGroup>& group);

    // --- tracks. Indexes are real indexes of the audio track group. Inserting a new track keeps
    // its id; a duplicate (insert flag false) gets a new one. Undoing a removal puts the track
    // back with its id. Only moving a track is playback-safe.
    ActionPtr CreateInsertAudioClipTrackAction(const ClipTrackPtr& track, int index);
    /// Appends below the last clip track; undo removes it where the redo put it.
    ActionPtr CreateAppendAudioClipTrackAction(const ClipTrackPtr& track);
    ActionPtr CreateDuplicateAudioClipTrackAction(const ClipTrackPtr& track, int index);
    ActionPtr CreateRemoveAudioClipTrackAction(const ClipTrackPtr& track);
    ActionPtr CreateInsertBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus, int index);
    ActionPtr CreateDuplicateBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus, int index);
    ActionPtr CreateRemoveBusTrackAction(const boost::intrusive_ptr<hbe::BusTrack>& bus);
    ActionPtr CreateMoveAudioTrackAction(const boost::intrusive_ptr<hbe::AudioTrack>& track, int index);
    /// Routes the track to the bus or master with that id.
    ActionPtr CreateAssignAudioTrackOutputAction(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                 int outputTrackID);
    /// The new track of a bounce, inserted as a new clip track.
    ActionPtr CreateBounceToTrackAction(const ClipTrackPtr& track, int index);
    /// The new track of a speech alignment, inserted as a new clip track.
    ActionPtr CreateAlignClipsWithVoxmatchAction(const ClipTrackPtr& track, int index);
    /// The video reference track is video track 0: a new one takes the place of the one there.
    ActionPtr CreateInsertVideoReferenceTrackAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track);
    ActionPtr CreateRemoveVideoReferenceTrackAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track);
    /// One step: the track's insertion as the reference track, then the clip on it.
    ActionPtr CreateAddVideoReferenceClipAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track,
                                                const boost::intrusive_ptr<hbe::VideoClip>& clip);
    ActionPtr CreateRemoveVideoReferenceClipAction(const boost::intrusive_ptr<hbe::VideoClipTrack>& track,
                                                   const boost::intrusive_ptr<hbe::VideoClip>& clip);

    // --- clip groups, names and hues: playback-safe, stored as given (hues are never clamped)
    using ClipGroupManager = utility::SelectionManager<boost::intrusive_ptr<ClipGroup>>;
    /// Puts the group in the session's manager; undo takes it out.
    ActionPtr CreateGroupClipsAction(const boost::intrusive_ptr<ClipGroupManager>& manager,
                                     const boost::intrusive_ptr<ClipGroup>& group);
    /// Takes the group out of the session's manager; undo puts it back.
    ActionPtr CreateUngroupClipsAction(const boost::intrusive_ptr<ClipGroupManager>& manager,
                                       const boost::intrusive_ptr<ClipGroup>& group);
    ActionPtr CreateAddClipToGroupAction(const boost::intrusive_ptr<ClipGroup>& group, const ClipPtr& clip);
    ActionPtr CreateRemoveClipFromGroupAction(const boost::intrusive_ptr<ClipGroup>& group, const ClipPtr& clip);
    ActionPtr CreateSetClipNameAction(const ClipPtr& clip, const zvcore::UTF16String& name);
    ActionPtr CreateSetGroupNameAction(const boost::intrusive_ptr<ClipGroup>& group, const zvcore::UTF16String& name);
    ActionPtr CreateSetTrackNameAction(const boost::intrusive_ptr<hbe::Track>& track, const zvcore::UTF16String& name);
    /// Undo gives each clip its own hue back.
    ActionPtr CreateSetClipsHueAction(ClipList clips, double hue);
    /// Both hues as the caller gives them, whatever the group shows now.
    ActionPtr CreateSetGroupHueAction(const boost::intrusive_ptr<ClipGroup>& group, double oldHue, double newHue);
    ActionPtr CreateSetTrackHueAction(const boost::intrusive_ptr<hbe::Track>& track, double hue);

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
};

} // namespace app
