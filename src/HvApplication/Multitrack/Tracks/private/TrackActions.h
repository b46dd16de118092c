/*
 * Each class pairs a RedoSelf with an UndoSelf and carries between the two whatever the reversal
 * needs: counted references to the sequence and to the track or clip, plus slots or IDs where
 * order or routing matters. The references keep a removed object alive for as long as the action
 * exists, so it is still there to put back. Slots are plain numbers that mean something only while
 * the track list is as it was when they were taken, so undo and redo have to run in strict history
 * order.
 */
#pragma once
// The actions that change the track list of a sequence. All but the track move are plain actions:
// playback holds still around them.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"

namespace app {

using SequencePtr = boost::intrusive_ptr<hbe::MultitrackSequence>;

class InsertAudioClipTrackAction : public zvundo::Action {
public:
    /// `keepID` false: the track gets a new id (a duplicate).
    InsertAudioClipTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioClipTrack> track,
                               SequencePtr sequence, int index, bool keepID);
    ~InsertAudioClipTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioClipTrack> mTrack;
    SequencePtr mSequence;
    int mIndex;
    // Held past construction so that a redo can make the same choice of ID that the caller made.
    bool mKeepID;
};

// Takes no slot from the caller: the place is known only once a redo has run. Until then `mIndex`
// is -1, which is no slot, so undo depends on a redo before it.
class AppendAudioClipTrackAction : public zvundo::Action {
public:
    AppendAudioClipTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioClipTrack> track,
                               SequencePtr sequence);
    ~AppendAudioClipTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioClipTrack> mTrack;
    SequencePtr mSequence;
    // Where the latest redo put the track.
    int mIndex = -1;
};

class RemoveAudioClipTrackAction : public zvundo::Action {
public:
    RemoveAudioClipTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioClipTrack> track,
                               SequencePtr sequence);
    ~RemoveAudioClipTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioClipTrack> mTrack;
    SequencePtr mSequence;
    // Neither passed in nor given a default here, so it has to be set from the sequence while the
    // track is still in it.
    int mIndex;
};

class InsertBusTrackAction : public zvundo::Action {
public:
    InsertBusTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::BusTrack> bus, SequencePtr sequence,
                         int index, bool keepID);
    ~InsertBusTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::BusTrack> mBus;
    SequencePtr mSequence;
    int mIndex;
    bool mKeepID;
};

// Needs more state than the removal of a clip track, because other tracks route into a bus.
// Putting back the bus alone would leave its former inputs on the master. Outputs and sends are
// kept apart since a send also has a slot to return to.
class RemoveBusTrackAction : public zvundo::Action {
public:
    RemoveBusTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::BusTrack> bus, SequencePtr sequence);
    ~RemoveBusTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    /// A send the removal took away, in its slot.
    struct DroppedSend {
        boost::intrusive_ptr<hbe::AudioTrack> track;
        int index;
        boost::intrusive_ptr<hbe::AudioSendComp> send;
    };

    boost::intrusive_ptr<hbe::BusTrack> mBus;
    SequencePtr mSequence;
    int mIndex;
    // What fed the bus when it went (the removal sends those outputs to the master and drops the
    // sends), so that undo routes them to it again.
    std::vector<boost::intrusive_ptr<hbe::AudioTrack>> mFeeders;
    // One entry per send and not per track, so a track can appear more than once, with a different
    // index each time.
    std::vector<DroppedSend> mSends;
};

class MoveAudioTrackAction : public PlaybackSafeAction {
public:
    MoveAudioTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioTrack> track,
                         SequencePtr sequence, int newIndex);
    ~MoveAudioTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioTrack> mTrack;
    SequencePtr mSequence;
    // Not a constructor parameter: it has to be read before the move, as the sequence no longer
    // shows the former slot afterwards.
    int mOldIndex;
    int mNewIndex;
};

// Names the outputs by track ID and holds no reference to them, so the action does not keep an
// output track alive. The ID has to name the right track again whenever undo or redo runs.
class AssignAudioTrackOutputAction : public zvundo::Action {
public:
    AssignAudioTrackOutputAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioTrack> track,
                                 int outputTrackID, SequencePtr sequence);
    ~AssignAudioTrackOutputAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioTrack> mTrack;
    int mNewOutputID;
    int mOldOutputID;
    SequencePtr mSequence;
};

// Has no index parameter, as the place is video track 0. The track to bring back is noted at
// construction and not at redo, so build the action against the sequence as it stands just before
// the first redo.
class InsertVideoReferenceTrackAction : public zvundo::Action {
public:
    InsertVideoReferenceTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                    SequencePtr sequence);
    ~InsertVideoReferenceTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::VideoClipTrack> mTrack;
    // Video track 0 when built; null for none.
    boost::intrusive_ptr<hbe::VideoClipTrack> mReplaced;
    SequencePtr mSequence;
};

class RemoveVideoReferenceTrackAction : public zvundo::Action {
public:
    RemoveVideoReferenceTrackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::VideoClipTrack> track,
                                    SequencePtr sequence);
    ~RemoveVideoReferenceTrackAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::VideoClipTrack> mTrack;
    SequencePtr mSequence;
};

/// Adds (or, `add` false, removes) a video clip on a video track.
class VideoClipAction : public zvundo::Action {
public:
    VideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                    boost::intrusive_ptr<hbe::VideoClipTrack> track, boost::intrusive_ptr<hbe::VideoClip> clip,
                    bool add);
    ~VideoClipAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    // Takes the direction as a parameter so that redo and undo can share it with opposite values:
    // for a removal (`mAdd` false), redo needs false and undo needs true.
    void Apply(bool add);

    SequencePtr mSequence;
    boost::intrusive_ptr<hbe::VideoClipTrack> mTrack;
    boost::intrusive_ptr<hbe::VideoClip> mClip;
    bool mAdd;
};

// Adds no state and no overrides; it only spares the caller the `add` flag, and redo and undo stay
// those of the base.
class AddVideoClipAction : public VideoClipAction {
public:
    AddVideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                       boost::intrusive_ptr<hbe::VideoClipTrack> track, boost::intrusive_ptr<hbe::VideoClip> clip);
    ~AddVideoClipAction() override;
};

class RemoveVideoClipAction : public VideoClipAction {
public:
    RemoveVideoClipAction(const zvcore::UTF16String& name, SequencePtr sequence,
                          boost::intrusive_ptr<hbe::VideoClipTrack> track, boost::intrusive_ptr<hbe::VideoClip> clip);
    ~RemoveVideoClipAction() override;
};

} // namespace app
