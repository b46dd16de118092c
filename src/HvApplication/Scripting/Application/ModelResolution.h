#pragma once
// Turning the identifiers script proxies hold back into live documents, and making a document's
// script object. Every call resolves afresh through the document manager, so a proxy whose
// document has gone gets an empty handle (or, when it asks, the script error "no open document of
// the needed kind has this identifier") instead of a dangling object.
//
// Identifiers: a document's unique Guid; a track ID (hbe::Track::GetID), -1 standing for a
// waveform document itself; a clip's Guid (GetAudioClipID), the null Guid standing for the track
// itself; a component slot (hbe::ComponentSlot) of a track or clip.
//
// Main thread (the document manager's list), or the scripting thread while the main thread is
// parked for the run.

#include <boost/intrusive_ptr.hpp>

#include "hbe/ComponentSlot.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class Document;
class MultitrackDocument;
class WaveDocument;
namespace utility {
template <class T>
class SelectionManager;
}
} // namespace app

namespace hbe {
class AudioClip;
class AudioClipTrack;
class AudioComponent;
class AudioHvCompRack;
class AudioTrack;
class AudioTrackGroup;
class Clip;
} // namespace hbe

namespace hsc::dom::utility {

/// One audio clip of a session, by value: what objects that keep clip references store.
struct ClipDescriptor {
    /// Never null in a descriptor CreateClipDescriptor built.
    zvcore::utility::Guid clipID;
    /// The audio clip track holding the clip; never negative in a built descriptor.
    int trackID = -1;
    zvcore::utility::Guid documentID;
};

/// The open document with the unique identifier; empty for the null Guid or when none is open,
/// or, with `throwIfMissing`, the back end's script error of type 3 (HvScriptObject::Throw).
boost::intrusive_ptr<app::Document> GetDocument(const zvcore::utility::Guid& id, bool throwIfMissing);
/// The same, for a document of that kind only: an open document of another kind counts as missing.
boost::intrusive_ptr<app::WaveDocument> GetWaveDocument(const zvcore::utility::Guid& id, bool throwIfMissing);
boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocument(const zvcore::utility::Guid& id,
                                                                    bool throwIfMissing);

// The session's model, resolved afresh through the document manager; empty when any link is
// missing (no open session has the identifier, no track has the ID, ...). None of these raise.
boost::intrusive_ptr<hbe::AudioTrackGroup> GetAudioTrackGroup(const zvcore::utility::Guid& id);
boost::intrusive_ptr<hbe::AudioTrack> GetAudioTrack(const zvcore::utility::Guid& id, int trackID);
/// Empty also for a track that is not an audio clip track (a bus, the master).
boost::intrusive_ptr<hbe::AudioClipTrack> GetAudioClipTrack(const zvcore::utility::Guid& id, int trackID);
/// The clip with that Guid on that track only.
boost::intrusive_ptr<hbe::AudioClip> GetAudioClip(const zvcore::utility::Guid& id, int trackID,
                                                  const zvcore::utility::Guid& clipID);
boost::intrusive_ptr<hbe::AudioClip> GetAudioClipForDescriptor(const ClipDescriptor& descriptor);
/// The clip with that Guid on that track or, once it has moved, on the audio clip track that holds
/// it now: for the objects of a clip's effects rack, which keep the track ID they were made with.
boost::intrusive_ptr<hbe::AudioClip> FindAudioClip(const zvcore::utility::Guid& id, int trackID,
                                                   const zvcore::utility::Guid& clipID);
/// The ID of the first audio clip track (in the group's order) that holds the clip; -1 for none.
int FindClipTrack(const zvcore::utility::Guid& id, const boost::intrusive_ptr<hbe::Clip>& clip);
/// Fills `out` for a clip on an audio clip track of the session; false, `out` untouched, for a
/// clip on none.
bool CreateClipDescriptor(const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::Guid& id,
                          ClipDescriptor& out);
boost::intrusive_ptr<app::utility::SelectionManager<boost::intrusive_ptr<hbe::Clip>>>
GetClipSelectionManager(const zvcore::utility::Guid& id);
/// The effects rack of a waveform document (track -1: raises type 3 when `id` names no open
/// waveform document), of a track (null clip) or of a clip (FindAudioClip); empty when the track or
/// clip is missing.
boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectRack(const zvcore::utility::Guid& id, int trackID,
                                                         const zvcore::utility::Guid& clipID);
/// The component of that rack whose Guid is `effect`, looking at the slots in order; empty when
/// none has it (an effect of another rack of the same document included).
boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(const zvcore::utility::Guid& effect,
                                                        const zvcore::utility::Guid& id, int trackID,
                                                        const zvcore::utility::Guid& clipID);
/// The fixed component in the slot of a track (null clip) or a clip (FindAudioClip); empty for track -1 (a
/// waveform document has none here), a missing track or clip, or an empty slot.
boost::intrusive_ptr<hbe::AudioComponent> GetAudioComponentByID(const hbe::ComponentSlot& slot,
                                                                const zvcore::utility::Guid& id, int trackID,
                                                                const zvcore::utility::Guid& clipID);

/// The file path of the document's asset; empty for an empty handle or without an asset path.
zvcore::UTF16String GetDocumentPath(const boost::intrusive_ptr<app::Document>& document);

/// A new script object for the document, connected to it: the class of its kind ("WaveDocument",
/// "MultitrackDocument", "VideoDocument") when that class is registered and published (its
/// definition lacks the exclusion flag, or GetIgnoreDOMExcludeFlag is on), else a plain
/// "Document". Empty for an empty handle. Not cached: callers keep one proxy per document
/// through GetCreateCachedDocumentProxy.
zvscripting::ScriptObjectPtr CreateDocumentProxy(boost::intrusive_ptr<app::Document> document);

/// The document cache's proxy of the document, made with CreateDocumentProxy and added on a miss
/// (a proxy stored meanwhile wins); empty for an empty handle. What every caller that hands a
/// document to a script uses.
zvscripting::ScriptObjectPtr GetCreateCachedDocumentProxy(const boost::intrusive_ptr<app::Document>& document);

} // namespace hsc::dom::utility
