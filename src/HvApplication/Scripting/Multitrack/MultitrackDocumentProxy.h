#pragma once
// The script class "MultitrackDocument": an open session as scripts see it, with the items every
// document class has (DocumentItems.h), its tracks (`audioTracks`, a "MixedAudioTrackCollection"
// made when the proxy connects), its clip selection, the count of its audio tracks, a track by
// index, its reference video clip, clip insertion and removal, remix and mixdown. Its static
// lookups resolve a session and its tracks for the track and clip objects.
//
// Life: connected to its session on the main thread; the session's removal from the open documents
// disconnects it (its identifier and both collections stay, and resolve nothing from then on).

#include <vector>

#include <boost/function.hpp>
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
class AudioSourceSequenceClip;
class AudioTrack;
class AudioTrackGroup;
struct ClipMusicRetargetParameters;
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

    /// The open session with this proxy's identifier, connected or not; when none (or it is no
    /// session), the invalid-object error with `throwIfMissing`, else null.
    boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocumentSharedPtr(bool throwIfMissing) const;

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

    // --- remix and mixdown (MultitrackDocumentProxyRemix.cpp)
public:
    /// What the remix items post a change of a clip's remix settings with (by default the
    /// session's undoable change): whether it was posted. Tests count what it receives.
    using ChangeRetargetParameters =
        boost::function<bool(const boost::intrusive_ptr<app::MultitrackDocument>&,
                             const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>&,
                             hbe::ClipMusicRetargetParameters&, const zvcore::UTF16String&)>;
    /// Replaces it; an empty function puts the default back.
    static void SetChangeRetargetParameters(ChangeRetargetParameters change);

private:
    /// Switches the clip's remix on (which starts its analysis) as one undo step; whether it was
    /// posted. False, changing nothing, for a clip that is not a sequence clip, holds valid remix
    /// data or has remix on already. Type 2 for an object that is no "AudioClip".
    bool EnableRetargeting(const zvscripting::ScriptObjectPtr& clip);
    /// Fits a clip with valid remix data to `duration` samples at its rate, the settings the
    /// property list names (none: only the range and the target) replacing the current ones, as
    /// one undo step; whether it was posted. Type 2 for a clip or list of another class; type 4
    /// for a negative duration or a key that is not a finite, non-negative value in range.
    bool RetargetClip(const zvscripting::ScriptObjectPtr& clip, int duration,
                      const zvscripting::ScriptObjectPtr& parameters);
    /// Starts the mixdown of the whole session to a new waveform document; whether one started.
    /// The run waits for it to end.
    bool MixdownToNewFile();
    /// The session's live sequence clip behind the clip object: the clip's invalid-object error
    /// when it is gone, null when it is no sequence clip or belongs to another session.
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip>
    RequireRemixClip(const boost::intrusive_ptr<app::MultitrackDocument>& session,
                     const zvscripting::ScriptObjectPtr& clip) const;
    // ---

    // --- clip editing (MultitrackDocumentProxyClips.cpp)
    /// Puts a waveform document (on the clip track at `index` of the track group; none there: no
    /// track, as the insertion places it) or a video document (the reference video; `index` unused)
    /// into the session from `startTime` as one undo step; whether a clip was made. Type 2 for
    /// another object or document kind, a document object never connected, or a start or index
    /// past 2147483647; the argument's invalid-object error for a closed document.
    bool InsertDocument(const zvscripting::ScriptObjectPtr& document, unsigned int startTime, unsigned int index);
    /// Makes the clip the whole selection and removes the selection as one undo step; whether the
    /// clip left the session (a clip armed for recording stays). Type 2 for an object that is no
    /// "AudioClip" or a clip of another session; the clip's invalid-object error when it is gone.
    bool RemoveClip(const zvscripting::ScriptObjectPtr& clip);
    /// Declared for scripts; change nothing and answer false.
    bool MoveClip(const zvscripting::ScriptObjectPtr& clip, int startTime, int index);
    bool TrimClip(const zvscripting::ScriptObjectPtr& clip, int startTime, int duration);
    // ---

    /// A new "VideoClip" object (track ID -1) for the session's reference video clip; null without one.
    zvscripting::ScriptObjectPtr GetVideoClip();

    /// The session's track group; the invalid-object error when the session is gone.
    boost::intrusive_ptr<hbe::AudioTrackGroup> RequireGroup() const;
    /// Every audio track of the session's group: the metronome and the master included.
    int GetNumAudioTracks();
    /// A new "AudioTrack" object (not the cached one) for the track at the index of the group
    /// (0 is the metronome); null past the end and for a track with ID -1.
    zvscripting::ScriptObjectPtr GetTrack(unsigned int index);
};

} // namespace hsc::dom
