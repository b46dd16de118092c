#pragma once
// Turning the identifiers script proxies hold back into live documents, and making a document's
// script object. Every call resolves afresh through the document manager, so a proxy whose
// document has gone gets an empty handle (or, when it asks, the script error "no open document of
// the needed kind has this identifier") instead of a dangling object.
//
// Main thread (the document manager's list), or the scripting thread while the main thread is
// parked for the run.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Guid.h"
#include "zvscripting/ScriptObject.h"

namespace hbe {
class AudioComponent;
class AudioHvCompRack;
} // namespace hbe

namespace app {
class Document;
class MultitrackDocument;
class WaveDocument;
} // namespace app

namespace hsc::dom::utility {

/// The open document with the unique identifier; empty for the null Guid or when none is open,
/// or, with `throwIfMissing`, the back end's script error of type 3 (HvScriptObject::Throw).
boost::intrusive_ptr<app::Document> GetDocument(const zvcore::utility::Guid& id, bool throwIfMissing);
/// The same, for a document of that kind only: an open document of another kind counts as missing.
boost::intrusive_ptr<app::WaveDocument> GetWaveDocument(const zvcore::utility::Guid& id, bool throwIfMissing);
boost::intrusive_ptr<app::MultitrackDocument> GetMultitrackDocument(const zvcore::utility::Guid& id,
                                                                    bool throwIfMissing);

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

/// The effects rack an effect proxy stands in: with `track` -1 the waveform document's (a missing
/// or other document raises type 3), else the track's of the multitrack document (empty when the
/// track is gone). Clip racks are not reached here yet: a non-null `clip` gives empty.
boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectRack(const zvcore::utility::Guid& id, int track,
                                                         const zvcore::utility::Guid& clip);
/// The component of that rack whose Guid is `effect`, looking at the slots in order; empty when
/// none has it (an effect of another rack of the same document included).
boost::intrusive_ptr<hbe::AudioComponent> GetRackEffect(const zvcore::utility::Guid& effect,
                                                        const zvcore::utility::Guid& id, int track,
                                                        const zvcore::utility::Guid& clip);

} // namespace hsc::dom::utility
