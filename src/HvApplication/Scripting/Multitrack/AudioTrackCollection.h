#pragma once
// The script class "AudioTrackCollection": the audio tracks of one kind of an open session, as
// scripts see them: its clip tracks (type 1), its buses (2), its master (3) or all of them (10000:
// clip tracks, then buses, the master last). The metronome belongs to no collection. Any other
// type counts and finds nothing.
//
// The collection keeps only the session's unique identifier and its type, and reads the session's
// tracks again on every call, so it follows tracks added, removed and renamed at any time. Each
// track it hands out is the track's cached "AudioTrack" object (GetCreateCachedAudioTrack), so one
// track is one object through every collection, by index and by name. Adding and removing are
// steps of the session's undo history.
//
// Threads: `length` and `remove` run whole on the main thread (their access word); index access,
// name lookup and adding run on the scripting thread and take their model steps (the _UIThread
// members) to the main thread; the bounds check of index access and the start of adding read on
// the scripting thread while the main thread is parked.

#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class MultitrackDocument;
}

namespace hbe {
class AudioTrack;
class AudioTrackGroup;
}

namespace hsc::dom {

class AudioTrackProxyCollection : public HvScriptObject {
public:
    AudioTrackProxyCollection();
    AudioTrackProxyCollection(const AudioTrackProxyCollection& other);
    ~AudioTrackProxyCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the collection to the session and the type (AudioTrackProxy::TrackType); neither is
    /// checked. Called once, right after the collection is made.
    void Initialize(zvcore::utility::Guid documentID, int trackType);

    /// The number of tracks; 0 when no open session has the identifier.
    int GetLength() const;
    /// The cached "AudioTrack" object of the track at the index; null outside 0 to length-1.
    zvscripting::ScriptObjectPtr GetByIndex(int index) const;
    /// The cached object of the first track (clip tracks before buses) whose name is exactly
    /// `name`; in a collection holding the master, "master" in any ASCII case is the master.
    zvscripting::ScriptObjectPtr GetByName(const zvcore::UTF16String& name) const;
    /// AddTrackType with the collection's own type.
    zvscripting::ScriptObjectPtr AddTrack(const zvscripting::ScriptObjectPtr& layout);
    /// Adds a clip track (type 1) or a bus (2) with the layout at the session's insertion
    /// position, one undo step; 10000 stands for the collection's own type. Its cached object, or
    /// null, adding nothing, for a layout that is no "AudioChannelLayout" or that no new track may
    /// have, or any other type. The type-3 script error when no open session has the identifier.
    zvscripting::ScriptObjectPtr AddTrackType(const zvscripting::ScriptObjectPtr& layout, int trackType);
    /// Posts the removal of the clip track or bus behind the "AudioTrack" object, whatever the
    /// collection's type; false for anything else (the master, a gone track, whose proxy is
    /// invalidated, a track of another session). The type-3 script error as above.
    bool Remove(const zvscripting::ScriptObjectPtr& track);

    /// The same session identifier and type (a mixed collection equals a plain one of 10000).
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    int GetTrackType() const { return trackType_; }

protected:
    /// For a derived class: its script class name.
    explicit AudioTrackProxyCollection(const char* className);

    /// The items of this class and of the mixed one, declared for T's definition: `add` takes a
    /// second parameter, the track type, in the mixed variant.
    template <class T>
    static void DefineTrackCollectionItems(bool withTrackType);

    // The model steps, on the main thread.
    boost::intrusive_ptr<hbe::AudioTrack> GetByIndex_UIThread(int index) const;
    /// The track's ID; -1 for none.
    int GetByName_UIThread(const zvcore::UTF16String& name) const;
    boost::intrusive_ptr<hbe::AudioTrack> AddTrackType_UIThread(const boost::intrusive_ptr<app::MultitrackDocument>& document,
                                                                const zvmediatypes::AudioChannelLayout& channels,
                                                                int trackType) const;

private:
    /// The number of the group's tracks this collection holds.
    int CountIn(const hbe::AudioTrackGroup& group) const;
    /// The track's cached object, or null for no track.
    zvscripting::ScriptObjectPtr CachedTrack(int trackID) const;

    int trackType_ = 0;
    zvcore::utility::Guid documentID_;
};

} // namespace hsc::dom
