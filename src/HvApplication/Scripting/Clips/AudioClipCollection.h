#pragma once
// The script class "AudioClipCollection": the audio clips of one clip track of a session, in start
// order. Scripts count them, take one by position (its cached "AudioClip" object), move a clip of
// another track here or insert a document as a new clip ("add"), and remove a clip from the
// session ("remove"); each change is one undoable entry. The collection keeps the session's unique
// identifier and the track's ID only and finds the track again on every call. The track's
// "AudioTrack" object makes one. The class is also the base of the selection collection
// (AudioClipSelectionCollection.h), which overrides the members behind the items.
//
// Threads: "length" and "remove" run whole on the main thread (their access word); ".index" and
// "add" send their model halves to the main thread and take the clip's cached object on the
// scripting thread afterwards, while the main thread is parked.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace hbe {
class AudioClipTrack;
class Clip;
} // namespace hbe

namespace hsc::dom {

class AudioClipProxyCollection : public HvScriptObject {
public:
    using Routing = zvcore::utility::SmallBlockAllocator::vector<int>;

    AudioClipProxyCollection();
    AudioClipProxyCollection(const AudioClipProxyCollection& other);
    ~AudioClipProxyCollection() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Keeps the identifiers; looks nothing up.
    virtual void Initialize(zvcore::utility::Guid documentID, int trackID);

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    int GetTrackID() const { return trackID_; }

    /// The number of clips; the invalid-object error when the track is gone.
    virtual int GetLength() const;
    /// The cached "AudioClip" object of the clip at the position; type 2 outside the clips.
    virtual zvscripting::ScriptObjectPtr GetByIndex(int index);
    /// An "AudioClip" object of another track: that clip moved here at time 0. A document object:
    /// the document (or, with a routing, those of its channels in that order) inserted here at time
    /// 0. The new or moved clip's cached object; empty when nothing was done.
    virtual zvscripting::ScriptObjectPtr AddWithSrcChannelMap(const zvscripting::ScriptObjectPtr& audioClip,
                                                              const Routing& sourceChannelRouting);
    /// Empty, changing nothing (the selection's "add" overrides it).
    virtual zvscripting::ScriptObjectPtr Add(const zvscripting::ScriptObjectPtr& audioClip);
    /// Takes a clip of this track out of the session: false for another track's clip or a clip
    /// still there afterwards (one armed for recording); true for one already gone.
    virtual bool Remove(const zvscripting::ScriptObjectPtr& audioClip);

    /// A clip collection of either class with the same identifiers.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

protected:
    explicit AudioClipProxyCollection(const char* className);

    /// Declares the four items shared by both classes on T's definition; `selection` gives the
    /// selection's "add" (one parameter, Add) and help texts.
    template <class T>
    static void DefineCollectionItems(bool selection);

    /// Main thread: the clip at the position.
    virtual boost::intrusive_ptr<hbe::Clip> GetByIndex_UIThread(int index) const;
    /// Main thread: the moved or inserted clip; null for none.
    boost::intrusive_ptr<hbe::Clip> Add_UIThread(const zvscripting::ScriptObjectPtr& audioClip,
                                                 const Routing& sourceChannelRouting);
    /// The clip's cached "AudioClip" object under this collection's document and `trackID`.
    zvscripting::ScriptObjectPtr CachedClip(const boost::intrusive_ptr<hbe::Clip>& clip, int trackID) const;
    /// This collection's track; null when it is gone.
    boost::intrusive_ptr<hbe::AudioClipTrack> GetTrack() const;

private:
    zvcore::utility::Guid documentID_;
    int trackID_ = -1;
    boost::signals2::scoped_connection connection_;
};

} // namespace hsc::dom
