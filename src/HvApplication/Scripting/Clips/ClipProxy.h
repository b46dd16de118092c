#pragma once
// The script class "Clip", the base of the clip classes for scripts ("AudioClip", "VideoClip"): a
// proxy that keeps the identity of one clip of a session, its document's unique identifier, the ID
// of the track that holds it and the clip's own Guid (hbe::Clip::GetUID), and finds the clip again
// on each use through GetClipSharedPtr, which each clip kind resolves its own way (this class
// resolves none). The track ID follows the clip: the proxy hears the session's clip moves, and the
// script object caches tell it too.
//
// Every clip kind declares the "Clip" items first in its own definition (DefineClipItems).
//
// Threads: made and initialised on the scripting thread while the main thread is parked; the
// items with a main-thread access word (the times, the lock, the selection) run whole on the main
// thread, the others on the scripting thread, "link" sending its work to the main thread. The
// clips-moved connection is made and dropped under that one-thread-at-a-time rule (the model's
// signals take no lock); the track ID is atomic, since the caches write it on the main thread,
// and shared with the companion objects of a clip kind, which follow the clip to another track.

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

namespace app {
class Document;
class MultitrackDocument;
} // namespace app

namespace hbe {
class Clip;
class ClipMove;
} // namespace hbe

namespace hsc::dom {

class ClipProxy : public HvScriptObject {
public:
    ClipProxy();
    ClipProxy(const ClipProxy& other);
    ~ClipProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Binds the proxy to the clip and, for an open session with a sequence, listens to its clip
    /// moves; called once, right after it is made. A document that is not an open session binds
    /// the identifiers only (its lookups raise type 3 later).
    virtual void Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID);

    /// The live clip; empty for a clip that is gone, or, with `throwIfGone`, the invalid-object
    /// error. This class resolves no clip: always empty, without raising.
    virtual boost::intrusive_ptr<hbe::Clip> GetClipSharedPtr(bool throwIfGone);

    /// The same document, track ID and clip identifier; no clip is looked up.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    const zvcore::utility::Guid& GetDocumentUID() const { return documentID_; }
    const zvcore::utility::Guid& GetClipID() const { return clipID_; }
    /// The same (the name the session object's callers use).
    const zvcore::utility::Guid& GetClipUID() const { return clipID_; }
    /// The ID of the track holding the clip, as last told; -1 when a move named none.
    int GetTrackID() const { return trackID_->load(); }
    /// Replaces the track ID; nothing else.
    void UpdateTrackID(int trackID) { trackID_->store(trackID); }
    /// The cell holding the track ID, for the companion objects that follow the clip with it.
    using TrackIDCell = std::shared_ptr<const std::atomic<int>>;
    TrackIDCell GetTrackIDCell() const { return trackID_; }

    /// The session's clips moved: a move of this clip sets the track ID to that of its new track,
    /// else its previous destination, else its old track (-1 for none); the last move of the clip
    /// in the list decides.
    void OnClipMoved(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves);

    /// On the main thread: links the clip to `document` as the session's relink does, after its
    /// check. A refused check, or a clip with no source document, answers false with nothing
    /// changed; a link the session then refuses puts the clip back online with its old source.
    static bool RelinkClip(const boost::intrusive_ptr<hbe::Clip>& clip, const boost::intrusive_ptr<app::Document>& document,
                           const boost::intrusive_ptr<app::MultitrackDocument>& session);

protected:
    explicit ClipProxy(const char* className);

    /// Declares the "Clip" items on T's definition, in their order. A kind whose start is
    /// writable passes its setter (bool (T::*)(double)) to make "startTime" read-write.
    template <class T, class StartSetter = std::nullptr_t>
    static void DefineClipItems(zvscripting::definition::Items<T>& items, StartSetter startSetter = nullptr);

    /// The session of the document identifier, or the back end's error of type 3.
    boost::intrusive_ptr<app::MultitrackDocument> GetSession() const;
    /// GetClipSharedPtr(true), raising the invalid-object error for no clip as well (a proxy of
    /// this class itself resolves none without raising).
    boost::intrusive_ptr<hbe::Clip> RequireClip();

    // Members behind the items.
    zvscripting::ScriptObjectPtr GetAncestor();
    /// False, raising nothing, for a clip that is gone.
    bool Exists();
    double GetStartTime();
    double GetEndTime();
    bool IsLockedInTime();
    /// Sets the lock on the clip (no history entry) and marks the session changed.
    bool SetLockedInTime(bool locked);
    /// Exact sample counts of the source, as the times are.
    double GetContentInPoint();
    double GetContentOutPoint();
    double GetHue();
    zvcore::UTF16String GetName();
    bool IsBusy();
    bool IsOffline();
    bool IsSelected();
    bool SetSelected(bool selected, bool deselectOthers);
    /// A new "Asset" object on every read, whose getter finds the clip's source asset afresh.
    zvscripting::ScriptObjectPtr GetAsset();
    zvcore::UTF16String GetUID();
    /// The cached script object of the clip's source document; empty for none.
    zvscripting::ScriptObjectPtr GetDocument();
    /// Relinks the clip to the document object's document (RelinkClip); false for an object that
    /// is not a document.
    bool SetDocument(const zvscripting::ScriptObjectPtr& document);

private:
    zvcore::utility::Guid documentID_;
    zvcore::utility::Guid clipID_;
    std::shared_ptr<std::atomic<int>> trackID_ = std::make_shared<std::atomic<int>>(-1);
    boost::signals2::scoped_connection clipsMoved_;
};

template <class T, class StartSetter>
void ClipProxy::DefineClipItems(zvscripting::definition::Items<T>& items, StartSetter startSetter)
{
    using namespace zvscripting;
    using Text = zvcore::UTF16String;
    const unsigned int change = kAccess_MainThreadChange;
    const unsigned int changeExcluded = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int script = kAccess_ScriptingThread;
    const unsigned int scriptExcluded = kAccess_ScriptingThread | kItem_Excluded;
    const char* startHelp = "The start time of the clip measured in samples at the multitrack document's sample rate.";

    items.Ancestor(&ClipProxy::GetAncestor);
    items.Property("exists", &ClipProxy::Exists, scriptExcluded, "true if the clip exists.");
    if constexpr (std::is_null_pointer_v<StartSetter>)
        items.Property("startTime", &ClipProxy::GetStartTime, change, startHelp);
    else
        items.Property("startTime", PropertyType<double>(), ParameterType<double>(""), &ClipProxy::GetStartTime,
                       startSetter, change, startHelp);
    items.Property("lockedInTime", PropertyType<bool>(), ParameterType<bool>(""), &ClipProxy::IsLockedInTime,
                   &ClipProxy::SetLockedInTime, changeExcluded,
                   "True if the clip is locked on the track and can't be moved.");
    items.Property("endTime", &ClipProxy::GetEndTime, change,
                   "The end time of the clip measured in samples (exclusive) at the multitrack document's sample "
                   "rate.");
    items.Property("contentInPoint", &ClipProxy::GetContentInPoint, changeExcluded,
                   "The in point of the content pointed to by the audio clip as a number of samples measured in "
                   "the content's sample rate.");
    items.Property("contentOutPoint", &ClipProxy::GetContentOutPoint, changeExcluded,
                   "The out point of the content pointed to by the audio clip as a number of samples (exclusive) "
                   "measured in the content's sample rate.");
    items.Property("hue", &ClipProxy::GetHue, changeExcluded, "SHORT DESCRIPTION HERE");
    items.Property("name", &ClipProxy::GetName, change, "The name of the clip.");
    items.Property("isBusy", &ClipProxy::IsBusy, changeExcluded,
                   "true if the clip is busy (e.g. if the underlying content is processing or saving).");
    items.Property("isOffline", &ClipProxy::IsOffline, changeExcluded,
                   "true if the clip is currently offline (e.g. when the media doesn't exist).");
    items.Property("selected", &ClipProxy::IsSelected, change, "Selection state of this audio clip.");
    items.Property("isSelected", &ClipProxy::IsSelected, changeExcluded, "Returns whether the Clip is selected.");
    items.Method("setSelected", &ClipProxy::SetSelected, changeExcluded,
                 "Set the selected state of the clip in the current MT session. Returns true if the change was "
                 "successful, false otherwise.",
                 ParameterType<bool>(true, "selected"), ParameterType<bool>(false, "deselectOthers"));
    items.Property("asset", PropertyType_TransferOwnership<ScriptObjectPtr>(), &ClipProxy::GetAsset, scriptExcluded,
                   "Returns the asset that is referenced by this clip.");
    items.Property("id", PropertyType<Text>(), &ClipProxy::GetUID, script, "Unique id of the clip.", nullptr);
    items.Property("link", PropertyType<ScriptObjectPtr>(), ParameterType<ScriptObjectPtr>("document"),
                   &ClipProxy::GetDocument, &ClipProxy::SetDocument, script, "Document associated with this clip.");
}

} // namespace hsc::dom
