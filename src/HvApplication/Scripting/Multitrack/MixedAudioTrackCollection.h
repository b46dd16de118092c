#pragma once
// The script class "MixedAudioTrackCollection": every audio track of a session as one collection
// of type 10000 (clip tracks, then buses, the master last), which the session's object hands out
// as `audioTracks`, with its parts: the collections of its clip tracks and of its buses, and its
// master track. The three are made once by Initialize, belong to this collection (copies share
// them) and are not cached: the master object here is another object than the cached one that
// index access gives for the master.

#include <boost/intrusive_ptr.hpp>

#include "Scripting/Multitrack/AudioTrackCollection.h"

namespace hsc::dom {

class AudioTrackProxy;

class MixedAudioTrackProxyCollection : public AudioTrackProxyCollection {
public:
    MixedAudioTrackProxyCollection();
    MixedAudioTrackProxyCollection(const MixedAudioTrackProxyCollection& other);
    ~MixedAudioTrackProxyCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the collection (type 10000) and makes its two sub-collections and, when the
    /// identifier names an open session, its master object.
    void Initialize(zvcore::utility::Guid documentID);

private:
    zvscripting::ScriptObjectPtr GetAudioClipTrackCollection() const;
    zvscripting::ScriptObjectPtr GetAudioBusTrackCollection() const;
    /// Null when Initialize found no session.
    zvscripting::ScriptObjectPtr GetAudioMasterTrack() const;

    boost::intrusive_ptr<AudioTrackProxyCollection> clipTracks_;
    boost::intrusive_ptr<AudioTrackProxyCollection> busTracks_;
    boost::intrusive_ptr<AudioTrackProxy> masterTrack_;
};

} // namespace hsc::dom
