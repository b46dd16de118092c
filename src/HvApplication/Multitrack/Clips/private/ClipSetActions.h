#pragma once
// The leaf actions that add and remove clips and switch their lock, loop and mute states.

#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"

namespace app {

using ClipTrackMap = MultitrackSequenceEditor::ClipTrackMap;

/// Each clip on its track, in map order.
void AddClipsPass(hbe::MultitrackSequence& sequence, const ClipTrackMap& clips);
/// Each clip off its track; a track whose only clip goes (counted before any goes) first loses its
/// pre-rendered file.
void RemoveClipsPass(hbe::MultitrackSequence& sequence, const ClipTrackMap& clips);

/// Plain: playback holds still around it.
class AddAudioSourceSequenceClipsAction : public zvundo::Action {
public:
    AddAudioSourceSequenceClipsAction(const zvcore::UTF16String& name,
                                      boost::intrusive_ptr<hbe::MultitrackSequence> sequence, const ClipTrackMap& clips,
                                      bool copy);
    ~AddAudioSourceSequenceClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    ClipTrackMap mClips;
    // The session's length before the clips came (adding them may lengthen it).
    int64_t mOldDuration = 0;
};

class RemoveAudioSourceSequenceClipsAction : public PlaybackSafeAction {
public:
    RemoveAudioSourceSequenceClipsAction(const zvcore::UTF16String& name,
                                         boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                                         const ClipTrackMap& clips);
    ~RemoveAudioSourceSequenceClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    ClipTrackMap mClips;
};

/// What a finished recording leaves in the history: the recording clips, already on their tracks,
/// are taken over. The first redo takes them off and puts them back disarmed, as finished clips;
/// undo takes them off, later redos put them back. Plain: playback holds still around it.
class RecordAction : public zvundo::Action {
public:
    RecordAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                 const ClipTrackMap& recordedClips);
    ~RecordAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    ClipTrackMap mRecordedClips;
    bool mFirstRedoDone = false;
};

/// Clips of any kind off their containers; plain.
class RemoveClipsAction : public zvundo::Action {
public:
    RemoveClipsAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                      const MultitrackSequenceEditor::ClipContainerMap& clips);
    ~RemoveClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    MultitrackSequenceEditor::ClipContainerMap mClips;
    // The containers are tracks: held here so that a container outlives the action's use of it.
    std::vector<boost::intrusive_ptr<hbe::Track>> mTracks;
};

/// A switch of every clip of a set to one new state; undo gives each its own old state, read
/// when built (a clip listed twice keeps its first entry).
template <typename ClipType>
class ClipStateAction : public PlaybackSafeAction {
public:
    using Map = std::map<boost::intrusive_ptr<ClipType>, bool>;
    using Setter = void (*)(ClipType&, bool);

    ClipStateAction(const zvcore::UTF16String& name, Map oldStates, bool newState, Setter setter)
        : PlaybackSafeAction(true, false, name), mOldStates(std::move(oldStates)), mNewState(newState), mSetter(setter)
    {
    }

protected:
    void RedoSelf() override
    {
        for (const auto& [clip, state] : mOldStates)
            mSetter(*clip, mNewState);
    }
    void UndoSelf() override
    {
        for (const auto& [clip, state] : mOldStates)
            mSetter(*clip, state);
    }

private:
    Map mOldStates;
    bool mNewState;
    Setter mSetter;
};

class LockClipsAction : public ClipStateAction<hbe::Clip> {
public:
    LockClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips, bool lock);
    ~LockClipsAction() override;
};

class LoopClipsAction : public ClipStateAction<hbe::AudioClip> {
public:
    LoopClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips, bool loop);
    ~LoopClipsAction() override;
};

class MuteClipsAction : public ClipStateAction<hbe::AudioClip> {
public:
    MuteClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips, bool mute);
    ~MuteClipsAction() override;
};

} // namespace app
