#pragma once
// The script class "AudioClipSelectionCollection": the selected audio clips of a session (track ID
// -1) or of one of its clip tracks, in the order of the session's selection. Scripts count them,
// take one by position, select ("add") and deselect ("remove") a clip, and deselect them all
// ("clear"); selection changes are not undoable. Video clips are left out: the collection holds
// audio clips only. The session object makes the whole-session one, each "AudioTrack" object its
// track's.
//
// Threads: as the clip collection of a track (AudioClipCollection.h); "clear" runs on the main
// thread.

#include <vector>

#include "Scripting/Clips/AudioClipCollection.h"

namespace hsc::dom {

class AudioClipSelectionCollection : public AudioClipProxyCollection {
public:
    AudioClipSelectionCollection();
    AudioClipSelectionCollection(const AudioClipSelectionCollection& other);
    ~AudioClipSelectionCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The whole selection of the session.
    void Initialize(zvcore::utility::Guid documentID);
    /// The selected clips of the track (-1: the whole selection).
    void Initialize(zvcore::utility::Guid documentID, int trackID) override;

    /// The selected audio clips of the session (track -1) or of that track, in selection order.
    /// False, `clips` empty, when the session has no selection manager (it is not open); true
    /// and empty for a track that is gone.
    static bool GetSelectedClips(std::vector<boost::intrusive_ptr<hbe::Clip>>& clips,
                                 const zvcore::utility::Guid& documentID, int trackID);

    /// The invalid-object error when the session is not open.
    int GetLength() const override;
    /// Type 2 outside the selected clips.
    zvscripting::ScriptObjectPtr GetByIndex(int index) override;
    /// Selects the clip (appended, or kept in its place when selected): the argument itself; empty
    /// for an object that is not an audio clip of this session (and, for a track's collection, of
    /// that track).
    zvscripting::ScriptObjectPtr Add(const zvscripting::ScriptObjectPtr& audioClip) override;
    /// Deselects the clip: true on the whole-session collection, also for a clip not selected;
    /// false on a track's for a clip it does not hold.
    bool Remove(const zvscripting::ScriptObjectPtr& audioClip) override;
    /// Deselects the collection's clips; false when the session is not open.
    bool RemoveAll();

protected:
    boost::intrusive_ptr<hbe::Clip> GetByIndex_UIThread(int index) const override;
    zvscripting::ScriptObjectPtr Add_UIThread(const zvscripting::ScriptObjectPtr& audioClip);
    /// Binds an "AudioClip" object to this collection's document and the clip.
    void OnInitializeAudioClipProxy(int trackID, const zvcore::utility::Guid& clipID,
                                    zvscripting::ScriptObjectPtr& object) const;
};

} // namespace hsc::dom
