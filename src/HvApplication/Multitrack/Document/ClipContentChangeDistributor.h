#pragma once
// Multitrack/Document/: the session document's shell: signals, connections, busy state, undo,
// folders, recovery, snapshot, referenced documents, and the helpers other areas reach it by.
//
// The process-wide list of handlers told when the audio a multitrack clip plays has changed (the
// sound panel's section models measure it again). Handlers are registered while the module
// starts, before any document, and stay for the life of the process; a session posts the change
// of one of its clips. Main thread; the list takes no lock.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

namespace hbe {
class Clip;
}

namespace app {

class MultitrackDocument;

namespace ClipContentChangeDistributor {

using Handler = boost::function<void(const boost::intrusive_ptr<hbe::Clip>&,
                                     const boost::intrusive_ptr<MultitrackDocument>&)>;

/// Appends a copy of the handler; one given twice is called twice. An empty handler is ignored.
void RegisterHandler(const Handler& handler);

/// Calls every handler, in the order they were registered, with the clip and its session.
void PostClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                            const boost::intrusive_ptr<MultitrackDocument>& document);

} // namespace ClipContentChangeDistributor

} // namespace app
