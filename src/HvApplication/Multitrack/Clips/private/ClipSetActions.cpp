/*
 * Puts sets of clips on their tracks, takes them off again, and switches their lock, loop and mute
 * states, all as undoable steps. Adding, removing and recording audio clips share two passes over
 * a map of clips to tracks, and differ in which pass serves as redo and what they do around it.
 * Clips of other kinds go through the sequence's own calls with a map of containers. The state
 * actions read the old states when built and leave redo and undo to their common template base.
 */
#include "Multitrack/Clips/private/ClipSetActions.h"

#include <utility>

#include "Undo/HistoryActionTypes.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace app {

void AddClipsPass(hbe::MultitrackSequence& sequence, const ClipTrackMap& clips)
{
    for (const auto& [clip, track] : clips)
        sequence.AddAudioSourceSequenceClip(clip, track, true, true);
}

void RemoveClipsPass(hbe::MultitrackSequence& sequence, const ClipTrackMap& clips)
{
    // This check needs its own loop ahead of the removals. Inside the removing loop, a track with
    // two clips in the map would count 2 for the first and 1 for the second, so the result would
    // depend on the progress of the removal.
    for (const auto& [clip, track] : clips)
        if (track && track->Count() == 1)
            sequence.SetPreRenderedFile(track, nullptr);
    for (const auto& [clip, track] : clips)
        sequence.RemoveAudioSourceSequenceClip(clip, track);
}

// ---- AddAudioSourceSequenceClipsAction

AddAudioSourceSequenceClipsAction::AddAudioSourceSequenceClipsAction(
    const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
    const ClipTrackMap& clips, bool copy)
    : zvundo::Action(true, false, name), mSequence(std::move(sequence)), mClips(clips)
{
    SetActionType(copy ? kHistoryActionType_CopyClips : kHistoryActionType_AddAudioClips);
}

AddAudioSourceSequenceClipsAction::~AddAudioSourceSequenceClipsAction() = default;

void AddAudioSourceSequenceClipsAction::RedoSelf()
{
    // Read again on each redo and before the clips go in, so undo returns to the length the
    // session had just before the latest redo.
    mOldDuration = mSequence->GetDuration();
    AddClipsPass(*mSequence, mClips);
}

void AddAudioSourceSequenceClipsAction::UndoSelf()
{
    // The clips come off first, so the session is not shortened while they still lie in the part
    // being cut away.
    RemoveClipsPass(*mSequence, mClips);
    // The session had grown to hold the clips.
    mSequence->SetDuration(mOldDuration);
}

// ---- RemoveAudioSourceSequenceClipsAction

RemoveAudioSourceSequenceClipsAction::RemoveAudioSourceSequenceClipsAction(
    const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
    const ClipTrackMap& clips)
    : PlaybackSafeAction(true, false, name), mSequence(std::move(sequence)), mClips(clips)
{
    SetActionType(kHistoryActionType_RemoveAudioClips);
}

RemoveAudioSourceSequenceClipsAction::~RemoveAudioSourceSequenceClipsAction() = default;

// The same two passes the other way round; the session's length is neither stored nor set here.
void RemoveAudioSourceSequenceClipsAction::RedoSelf() { RemoveClipsPass(*mSequence, mClips); }

void RemoveAudioSourceSequenceClipsAction::UndoSelf() { AddClipsPass(*mSequence, mClips); }

// ---- RecordAction

RecordAction::RecordAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                           const ClipTrackMap& recordedClips)
    : zvundo::Action(true, false, name), mSequence(std::move(sequence)), mRecordedClips(recordedClips)
{
    SetActionType(kHistoryActionType_Record);
}

RecordAction::~RecordAction() = default;

void RecordAction::RedoSelf()
{
    // Runs once. Later redos start from an undo that has already taken the clips off, so there is
    // nothing to remove or disarm.
    if (!mRecordedClips.empty() && !mFirstRedoDone) {
        // The recording left the clips on their tracks as recording clips.
        RemoveClipsPass(*mSequence, mRecordedClips);
        // Disarmed while off their tracks, so that the pass below adds them as finished clips.
        for (const auto& [clip, track] : mRecordedClips)
            if (clip)
                clip->ArmForRecord(false);
        mFirstRedoDone = true;
    }
    AddClipsPass(*mSequence, mRecordedClips);
}

// Leaves the clips disarmed, which is why a later redo can simply add them.
void RecordAction::UndoSelf() { RemoveClipsPass(*mSequence, mRecordedClips); }

// ---- RemoveClipsAction

RemoveClipsAction::RemoveClipsAction(const zvcore::UTF16String& name,
                                     boost::intrusive_ptr<hbe::MultitrackSequence> sequence,
                                     const MultitrackSequenceEditor::ClipContainerMap& clips)
    : zvundo::Action(true, false, name), mSequence(std::move(sequence)), mClips(clips)
{
    SetActionType(kHistoryActionType_RemoveClips);
    // Null containers, and containers without a track, are passed over. Two clips on one track
    // store that track twice, which only adds a second reference.
    for (const auto& [clip, container] : mClips)
        if (hbe::Track* track = container ? container->GetContainerTrack() : nullptr)
            mTracks.emplace_back(track);
}

RemoveClipsAction::~RemoveClipsAction() = default;

void RemoveClipsAction::RedoSelf() { mSequence->RemoveClips(mClips); }

// Hands back the same map, so each clip returns to the container it was listed with.
void RemoveClipsAction::UndoSelf() { mSequence->AddClips(mClips); }

// ---- clip states

namespace {

// Reads the current state of each clip that is a ClipType. The map it returns also decides which
// clips the action will touch.
template <typename ClipType, typename Getter>
std::map<boost::intrusive_ptr<ClipType>, bool> OldStates(const MultitrackSequenceEditor::ClipList& clips, Getter get)
{
    std::map<boost::intrusive_ptr<ClipType>, bool> states;
    // The cast gives null for a null clip and for one of another kind, so both drop out here. The
    // base class relies on this when it dereferences its keys unchecked.
    for (const auto& clip : clips)
        if (auto* typed = dynamic_cast<ClipType*>(clip.get()))
            states.emplace(typed, get(*typed));
    return states;
}

} // namespace

// Works on clips of any kind, while loop and mute keep only the audio clips of the list. The
// setter lambda must stay without captures, since the base stores it as a plain function pointer.
LockClipsAction::LockClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips,
                                 bool lock)
    : ClipStateAction(name, OldStates<hbe::Clip>(clips, [](const hbe::Clip& c) { return c.IsLockedInTime(); }), lock,
                      [](hbe::Clip& c, bool on) { c.SetLockedInTime(on); })
{
    SetActionType(kHistoryActionType_LockInTime);
}

LockClipsAction::~LockClipsAction() = default;

LoopClipsAction::LoopClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips,
                                 bool loop)
    : ClipStateAction(name, OldStates<hbe::AudioClip>(clips, [](const hbe::AudioClip& c) { return c.IsLooped(); }),
                      loop, [](hbe::AudioClip& c, bool on) { c.SetLooped(on); })
{
    SetActionType(kHistoryActionType_LoopClips);
}

LoopClipsAction::~LoopClipsAction() = default;

// With clips A muted and B not, redo with mute set to true mutes both, and undo leaves A muted and
// B unmuted.
MuteClipsAction::MuteClipsAction(const zvcore::UTF16String& name, const MultitrackSequenceEditor::ClipList& clips,
                                 bool mute)
    : ClipStateAction(name, OldStates<hbe::AudioClip>(clips, [](const hbe::AudioClip& c) { return c.IsMuted(); }),
                      mute, [](hbe::AudioClip& c, bool on) { c.SetMuted(on); })
{
    SetActionType(kHistoryActionType_MuteClips);
}

MuteClipsAction::~MuteClipsAction() = default;

} // namespace app
