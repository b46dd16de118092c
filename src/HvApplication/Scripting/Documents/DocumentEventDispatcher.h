#pragma once
// The one listener that turns the application's document, track and clip notifications into
// script events. It follows the document manager's documents added and removed and, for every
// open document, its saved and selection-finalized signals and, for a session, six signals of
// its sequence (clip tracks and buses added, tracks removed, clips added, removed and moved). Each
// notification queues one event (zvscripting::events::QueueEvent) with a set-up function that
// fills the event object from copies taken now and a target getter that finds the target when the
// event is delivered; a clip notification queues its events as one batch of plain records
// (zvscripting::events::EventBatch), a ripple's thousands under one lock:
//     "DocumentEvent.New", ".Closed"            the application object
//     "DocumentEvent.Saved", ".Timeselection…"  the document's script object
//     "AudioTrackEvent.Added", ".Removed"       the session's script object
//     "AudioClipEvent.Added", ".Removed"        the track's "AudioTrack" object
//     "AudioClipEvent.Moved"                    the clip's "AudioClip" object
// A target that is gone by then drops the event. Track and clip objects are no event targets of
// their own: their events climb to the session's object and the application's.
//
// Life: Start, at the initializer's start-up, makes it, so it is up before any document opens
// (the first event object of the three event classes also makes one when none is up); it
// connects the documents already open (queuing no "New" for them). Shutdown, at the initializer's
// shut-down while the document manager is still up, releases it; GetInstance then makes none
// until Start. Main thread only: the model's signals take no lock, and the handlers run there.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {
class Document;
}

namespace hbe {
class AudioClipTrack;
class AudioSourceSequenceClip;
class AudioTrack;
class BusTrack;
class ClipMove;
class Track;
} // namespace hbe

namespace zvscripting::events {
class EventBatch;
class EventType;
} // namespace zvscripting::events

namespace hsc::dom {

class DocumentEventDispatcher : public zvcore::utility::RefCountedObject {
public:
    using Guid = zvcore::utility::Guid;
    using DocumentPtr = boost::intrusive_ptr<app::Document>;

    /// Makes the dispatcher when none is up (main thread only, and not after Shutdown).
    static void GetInstance();
    /// Main thread, at start-up: allows a dispatcher again and makes it.
    static void Start();
    /// Main thread, at shut-down: releases the dispatcher, which disconnects everything; none is
    /// made until Start.
    static void Shutdown();
    /// The dispatcher up, or null.
    static boost::intrusive_ptr<DocumentEventDispatcher> GetCurrent();

    ~DocumentEventDispatcher() override;
    DocumentEventDispatcher(const DocumentEventDispatcher&) = delete;
    DocumentEventDispatcher& operator=(const DocumentEventDispatcher&) = delete;

    /// Which of the document's signals it follows now, in the order of the maps.
    struct Connections {
        bool saved = false;
        bool selection = false;
        bool clipTrackAdded = false;
        bool busTrackAdded = false;
        bool trackRemoved = false;
        bool clipAdded = false;
        bool clipRemoved = false;
        bool clipsMoved = false;
        bool operator==(const Connections&) const = default;
    };
    Connections GetConnections(const Guid& document) const;

private:
    using ConnectionMap = std::map<Guid, boost::signals2::connection>;

    DocumentEventDispatcher();

    /// Connects the document's signals (cutting any kept for its identifier first); true when
    /// the document was at hand.
    bool ConnectDocument(const DocumentPtr& document);

    void OnDocumentsAdded(const std::vector<DocumentPtr>& documents);
    void OnDocumentsRemoved(const std::vector<DocumentPtr>& documents);
    void OnDocumentSaved(const Guid& document);
    void OnSelectionFinalized(const Guid& document);
    void OnAudioClipTrackAdded(const Guid& document, const boost::intrusive_ptr<hbe::AudioClipTrack>& track);
    void OnBusTrackAdded(const Guid& document, const boost::intrusive_ptr<hbe::BusTrack>& track);
    void OnAudioTrackRemoved(const Guid& document, const boost::intrusive_ptr<hbe::AudioTrack>& track);
    void OnClipAdded(const Guid& document, const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                     const boost::intrusive_ptr<hbe::AudioClipTrack>& track);
    void OnClipRemoved(const Guid& document, const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                       const boost::intrusive_ptr<hbe::AudioClipTrack>& track);
    void OnClipsMoved(const Guid& document, const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves);

    /// Cuts the document's connections; with `erase` its entries go too.
    void DisconnectDocument(const Guid& document, bool erase);
    /// A "DocumentEvent" of the document (null: the all-zero identifier, no path), at the
    /// document's object or, without `documentTarget`, the application's.
    void FireDocumentEvent(const std::string& eventType, const DocumentPtr& document, bool documentTarget);
    /// An "AudioTrackEvent" at the session's object; a null track gives ID -1 and no name.
    void FireTrackEvent(const std::string& eventType, const Guid& document, const boost::intrusive_ptr<hbe::Track>& track);
    /// Adds an "AudioClipEvent" at the clip's object (`clipTarget`) or its track's to the
    /// notification's batch: one record of the five fields, pointing at the path and the track's
    /// name the batch keeps.
    static void AddClipEvent(zvscripting::events::EventBatch& batch, const zvscripting::events::EventType& eventType,
                             const Guid& document, const zvcore::UTF16String* path,
                             const hbe::AudioSourceSequenceClip* clip, const hbe::Track* track,
                             const zvcore::UTF16String* trackName, bool clipTarget);

    /// Every map, for the loops over all of them.
    std::vector<ConnectionMap*> Maps();

    boost::signals2::scoped_connection documentsAdded_;
    boost::signals2::scoped_connection documentsRemoved_;
    ConnectionMap saved_;
    ConnectionMap selection_;
    ConnectionMap clipTrackAdded_;
    ConnectionMap busTrackAdded_;
    ConnectionMap trackRemoved_;
    ConnectionMap clipAdded_;
    ConnectionMap clipRemoved_;
    ConnectionMap clipsMoved_;
};

} // namespace hsc::dom
