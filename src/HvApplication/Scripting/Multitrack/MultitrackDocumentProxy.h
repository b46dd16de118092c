#pragma once
// The script class "MultitrackDocument": an open session as scripts see it, with the items every
// document class has (DocumentItems.h), its tracks (`audioTracks`, a "MixedAudioTrackCollection"
// made when the proxy connects), its clip selection, the count of its audio tracks and a track by
// index. Its static lookups resolve a session and its tracks for the track and clip objects.
//
// Life: connected to its session on the main thread; the session's removal from the open documents
// disconnects it (its identifier and both collections stay, and resolve nothing from then on).

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Scripting/Documents/DocumentProxy.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class Document;
class MultitrackDocument;
} // namespace app

namespace hbe {
class AudioTrack;
class AudioTrackGroup;
} // namespace hbe

namespace hsc::dom {

class MultitrackDocumentProxy : public DocumentProxy {
public:
    MultitrackDocumentProxy();
    ~MultitrackDocumentProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The open session with the identifier; zvscripting::ScriptException of type 2 when no open
    /// document has it or that document is not a session.
    static boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocumentSharedPtr(const zvcore::utility::Guid& id);
    /// The session's audio track with the ID; null when none has it. Raises as the lookup above.
    static boost::intrusive_ptr<hbe::AudioTrack> GetAudioTrack(const zvcore::utility::Guid& id, int trackID);

    // --- connection, tracks and clip selection
    /// Connects the documents-removed handler and, for a session, makes its track collection and
    /// clip selection (replacing those of an earlier Connect); then the document part's Connect.
    bool Connect(boost::intrusive_ptr<app::Document> document) override;
    /// Cuts the documents-removed connection, then the document part's Disconnect.
    bool Disconnect() override;

private:
    /// The "MixedAudioTrackCollection"; null before Connect.
    zvscripting::ScriptObjectPtr GetAudioTrackCollection() const { return trackCollection_; }
    /// The session's whole "AudioClipSelectionCollection"; null before Connect.
    zvscripting::ScriptObjectPtr GetAudioClipSelection() const { return clipSelection_; }
    /// Disconnects the proxy when its own session is among the removed documents.
    void OnDocumentsRemoved(const std::vector<boost::intrusive_ptr<app::Document>>& documents);

    boost::signals2::scoped_connection documentsRemoved_;
    zvscripting::ScriptObjectPtr trackCollection_;
    zvscripting::ScriptObjectPtr clipSelection_;
    // ---

    /// The session's track group; the invalid-object error when the session is gone.
    boost::intrusive_ptr<hbe::AudioTrackGroup> RequireGroup() const;
    /// Every audio track of the session's group: the metronome and the master included.
    int GetNumAudioTracks();
    /// A new "AudioTrack" object (not the cached one) for the track at the index of the group
    /// (0 is the metronome); null past the end.
    zvscripting::ScriptObjectPtr GetTrack(unsigned int index);
};

} // namespace hsc::dom
