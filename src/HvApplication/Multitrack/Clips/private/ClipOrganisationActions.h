#pragma once
// The actions that change how clips are organised and shown, not what they play: clip groups and
// their members, the names and hues of clips, groups and tracks. All are playback-safe.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/Clip.h"
#include "hbe/Track.h"
#include "zvcore/UTF16String.h"

namespace app {

using ClipGroupPtr = boost::intrusive_ptr<ClipGroup>;
using ClipGroupManagerPtr = boost::intrusive_ptr<utility::SelectionManager<ClipGroupPtr>>;

/// Redo puts the group in the session's manager, undo takes it out.
class GroupClipsAction : public PlaybackSafeAction {
public:
    GroupClipsAction(const zvcore::UTF16String& name, ClipGroupManagerPtr manager, ClipGroupPtr group);
    ~GroupClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupManagerPtr mManager;
    ClipGroupPtr mGroup;
};

/// Redo takes the group out of the session's manager, undo puts it back.
class UngroupClipsAction : public PlaybackSafeAction {
public:
    UngroupClipsAction(const zvcore::UTF16String& name, ClipGroupManagerPtr manager, ClipGroupPtr group);
    ~UngroupClipsAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupManagerPtr mManager;
    ClipGroupPtr mGroup;
};

class AddClipToGroupAction : public PlaybackSafeAction {
public:
    AddClipToGroupAction(const zvcore::UTF16String& name, ClipGroupPtr group, boost::intrusive_ptr<hbe::Clip> clip);
    ~AddClipToGroupAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupPtr mGroup;
    boost::intrusive_ptr<hbe::Clip> mClip;
};

class RemoveClipFromGroupAction : public PlaybackSafeAction {
public:
    RemoveClipFromGroupAction(const zvcore::UTF16String& name, ClipGroupPtr group,
                              boost::intrusive_ptr<hbe::Clip> clip);
    ~RemoveClipFromGroupAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupPtr mGroup;
    boost::intrusive_ptr<hbe::Clip> mClip;
};

/// The old name is the clip's when the action is built.
class SetClipNameAction : public PlaybackSafeAction {
public:
    SetClipNameAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Clip> clip,
                      const zvcore::UTF16String& newName);
    ~SetClipNameAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::Clip> mClip;
    zvcore::UTF16String mOldName;
    zvcore::UTF16String mNewName;
};

class SetGroupNameAction : public PlaybackSafeAction {
public:
    SetGroupNameAction(const zvcore::UTF16String& name, ClipGroupPtr group, const zvcore::UTF16String& newName);
    ~SetGroupNameAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupPtr mGroup;
    zvcore::UTF16String mOldName;
    zvcore::UTF16String mNewName;
};

class SetTrackNameAction : public PlaybackSafeAction {
public:
    SetTrackNameAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Track> track,
                       const zvcore::UTF16String& newName);
    ~SetTrackNameAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::Track> mTrack;
    zvcore::UTF16String mOldName;
    zvcore::UTF16String mNewName;
};

/// One new hue for every clip; undo gives each clip its own old hue.
class SetClipsHueAction : public PlaybackSafeAction {
public:
    SetClipsHueAction(const zvcore::UTF16String& name, std::vector<boost::intrusive_ptr<hbe::Clip>> clips,
                      double newHue);
    ~SetClipsHueAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    std::vector<boost::intrusive_ptr<hbe::Clip>> mClips;
    std::vector<double> mOldHues;
    double mNewHue;
};

/// Both hues come from the caller: a colour picker may have shown the new one on the group
/// already.
class SetGroupHueAction : public PlaybackSafeAction {
public:
    SetGroupHueAction(const zvcore::UTF16String& name, ClipGroupPtr group, double oldHue, double newHue);
    ~SetGroupHueAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ClipGroupPtr mGroup;
    double mOldHue;
    double mNewHue;
};

class SetTrackHueAction : public PlaybackSafeAction {
public:
    SetTrackHueAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::Track> track, double newHue);
    ~SetTrackHueAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::Track> mTrack;
    double mOldHue;
    double mNewHue;
};

} // namespace app
