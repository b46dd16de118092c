// The group, name and hue actions of clips, clip groups and tracks.

#include "Multitrack/Clips/private/ClipOrganisationActions.h"

#include "Undo/HistoryActionTypes.h"

namespace app {

// ---- groups in the session

GroupClipsAction::GroupClipsAction(const zvcore::UTF16String& name, ClipGroupManagerPtr manager, ClipGroupPtr group)
    : PlaybackSafeAction(true, false, name), mManager(std::move(manager)), mGroup(std::move(group))
{
    SetActionType(kHistoryActionType_GroupClips);
}

GroupClipsAction::~GroupClipsAction() = default;

// Without a manager both directions do nothing.
void GroupClipsAction::RedoSelf()
{
    if (mManager)
        mManager->SelectItem(mGroup, false);
}

// A toggle takes the group out only while it is in, so this relies on the redo being the last
// change made to that group in the manager.
void GroupClipsAction::UndoSelf()
{
    if (mManager)
        mManager->ToggleItem(mGroup);
}

UngroupClipsAction::UngroupClipsAction(const zvcore::UTF16String& name, ClipGroupManagerPtr manager,
                                       ClipGroupPtr group)
    : PlaybackSafeAction(true, false, name), mManager(std::move(manager)), mGroup(std::move(group))
{
    SetActionType(kHistoryActionType_UngroupClips);
}

UngroupClipsAction::~UngroupClipsAction() = default;

// The mirror of grouping: here it is the redo that toggles, so the group must be in the manager
// when the action runs.
void UngroupClipsAction::RedoSelf()
{
    if (mManager)
        mManager->ToggleItem(mGroup);
}

// Uses the same call as the redo of a grouping, so the group comes back the way it first went in.
void UngroupClipsAction::UndoSelf()
{
    if (mManager)
        mManager->SelectItem(mGroup, false);
}

// ---- members of a group

AddClipToGroupAction::AddClipToGroupAction(const zvcore::UTF16String& name, ClipGroupPtr group,
                                           boost::intrusive_ptr<hbe::Clip> clip)
    : PlaybackSafeAction(true, false, name), mGroup(std::move(group)), mClip(std::move(clip))
{
    SetActionType(kHistoryActionType_AddClipToGroup);
}

AddClipToGroupAction::~AddClipToGroupAction() = default;

// Only the group is checked; the clip is handed on as it was given. The action holds counted
// pointers to both, so they stay alive while it sits in the history.
void AddClipToGroupAction::RedoSelf()
{
    if (mGroup)
        mGroup->AddClip(mClip);
}

void AddClipToGroupAction::UndoSelf()
{
    if (mGroup)
        mGroup->RemoveClip(mClip);
}

RemoveClipFromGroupAction::RemoveClipFromGroupAction(const zvcore::UTF16String& name, ClipGroupPtr group,
                                                     boost::intrusive_ptr<hbe::Clip> clip)
    : PlaybackSafeAction(true, false, name), mGroup(std::move(group)), mClip(std::move(clip))
{
    SetActionType(kHistoryActionType_RemoveClipFromGroup);
}

RemoveClipFromGroupAction::~RemoveClipFromGroupAction() = default;

// The same two calls as adding a clip, with redo and undo exchanged.
void RemoveClipFromGroupAction::RedoSelf()
{
    if (mGroup)
        mGroup->RemoveClip(mClip);
}

void RemoveClipFromGroupAction::UndoSelf()
{
    if (mGroup)
        mGroup->AddClip(mClip);
}

// ---- names

SetClipNameAction::SetClipNameAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Clip> clip,
                                     const zvcore::UTF16String& newName)
    : PlaybackSafeAction(true, false, name), mClip(std::move(clip)), mOldName(mClip ? mClip->GetName() : zvcore::UTF16String()), mNewName(newName)
{
    // The initialiser reads the old name through mClip because the clip parameter has been moved
    // from by then. This works only while mClip is declared before mOldName in the class, since
    // members are initialised in declaration order.
    SetActionType(kHistoryActionType_SetClipName);
}

SetClipNameAction::~SetClipNameAction() = default;

void SetClipNameAction::RedoSelf()
{
    if (mClip)
        mClip->SetName(mNewName);
}

void SetClipNameAction::UndoSelf()
{
    if (mClip)
        mClip->SetName(mOldName);
}

// Build this before the group is renamed: the old name is read here, not at the first redo. It is
// read through mGroup, which must therefore stay declared before mOldName.
SetGroupNameAction::SetGroupNameAction(const zvcore::UTF16String& name, ClipGroupPtr group,
                                       const zvcore::UTF16String& newName)
    : PlaybackSafeAction(true, false, name), mGroup(std::move(group)), mOldName(mGroup ? mGroup->GetName() : zvcore::UTF16String()), mNewName(newName)
{
    SetActionType(kHistoryActionType_SetGroupName);
}

SetGroupNameAction::~SetGroupNameAction() = default;

void SetGroupNameAction::RedoSelf()
{
    if (mGroup)
        mGroup->SetName(mNewName);
}

// Restores the name read at construction, whatever the group has been called in between.
void SetGroupNameAction::UndoSelf()
{
    if (mGroup)
        mGroup->SetName(mOldName);
}

// Follows the same pattern as clip and group names: mTrack is set first, then asked for its
// current name. A null track gives an empty old name, which is never used because redo and undo
// both skip a null track.
SetTrackNameAction::SetTrackNameAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Track> track,
                                       const zvcore::UTF16String& newName)
    : PlaybackSafeAction(true, false, name), mTrack(std::move(track)), mOldName(mTrack ? mTrack->GetName() : zvcore::UTF16String()), mNewName(newName)
{
    SetActionType(kHistoryActionType_SetTrackName);
}

SetTrackNameAction::~SetTrackNameAction() = default;

void SetTrackNameAction::RedoSelf()
{
    if (mTrack)
        mTrack->SetName(mNewName);
}

void SetTrackNameAction::UndoSelf()
{
    if (mTrack)
        mTrack->SetName(mOldName);
}

// ---- hues, stored as given

SetClipsHueAction::SetClipsHueAction(const zvcore::UTF16String& name,
                                     std::vector<boost::intrusive_ptr<hbe::Clip>> clips, double newHue)
    : PlaybackSafeAction(true, false, name), mClips(std::move(clips)), mNewHue(newHue)
{
    // Old hues are kept by position, so a null clip still needs an entry. Clips {A, null, B} with
    // hues 0.2 and 0.7 give {0.2, 0.0, 0.7}; leaving out the middle value would hand B the wrong
    // hue on undo.
    mOldHues.reserve(mClips.size());
    for (const auto& clip : mClips)
        mOldHues.push_back(clip ? clip->GetHue() : 0.0);
    SetActionType(kHistoryActionType_SetClipHue);
}

SetClipsHueAction::~SetClipsHueAction() = default;

void SetClipsHueAction::RedoSelf()
{
    for (const auto& clip : mClips)
        if (clip)
            clip->SetHue(mNewHue);
}

// Both lists have the same length and order, so one index serves both. A clip listed twice gets
// the same old hue twice, as all hues were read before any was changed.
void SetClipsHueAction::UndoSelf()
{
    for (size_t i = 0; i < mClips.size(); ++i)
        if (mClips[i])
            mClips[i]->SetHue(mOldHues[i]);
}

// Takes the old hue from the caller instead of asking the group, which may already show the new
// one. The second flag given to the base is true here and false in the other actions of this file.
SetGroupHueAction::SetGroupHueAction(const zvcore::UTF16String& name, ClipGroupPtr group, double oldHue,
                                     double newHue)
    : PlaybackSafeAction(true, true, name), mGroup(std::move(group)), mOldHue(oldHue), mNewHue(newHue)
{
    SetActionType(kHistoryActionType_SetGroupHue);
}

SetGroupHueAction::~SetGroupHueAction() = default;

void SetGroupHueAction::RedoSelf()
{
    if (mGroup)
        mGroup->SetHue(mNewHue);
}

void SetGroupHueAction::UndoSelf()
{
    if (mGroup)
        mGroup->SetHue(mOldHue);
}

// Unlike the group's action, this one reads the old hue from the track itself, so it must be built
// before the new hue is shown there.
SetTrackHueAction::SetTrackHueAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Track> track,
                                     double newHue)
    : PlaybackSafeAction(true, false, name), mTrack(std::move(track)), mOldHue(mTrack ? mTrack->GetHue() : 0.0), mNewHue(newHue)
{
    SetActionType(kHistoryActionType_SetTrackHue);
}

SetTrackHueAction::~SetTrackHueAction() = default;

void SetTrackHueAction::RedoSelf()
{
    if (mTrack)
        mTrack->SetHue(mNewHue);
}

// The 0.0 stored for a null track never reaches a track, because of this check.
void SetTrackHueAction::UndoSelf()
{
    if (mTrack)
        mTrack->SetHue(mOldHue);
}

} // namespace app
