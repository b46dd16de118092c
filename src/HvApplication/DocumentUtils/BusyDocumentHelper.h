#pragma once
// Waits until a waveform document is idle, then calls back once: batch work and loudness matching
// start nothing on a document that is still opening, converting, generating its display data or
// running an edit. The helper follows the document through any chain of processing, external and
// display work and reports the outcome of the last job it waited on. Main thread.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

class WaveDocument;

class BusyDocumentHelper : public zvcore::utility::RefCountedObject {
public:
    /// False when there is nothing to wait for (no document, idle, busy only with a preview or an
    /// alert): `callback` is never called and the caller goes on by itself. True when `callback`
    /// will be called once, later, with whether the last awaited job completed. Every connection
    /// is made in `group`; a group after the asset's own bookkeeping (above 50) sees the document
    /// as the job's end left it.
    static bool WaitForDoc(boost::intrusive_ptr<WaveDocument> document, int group,
                           const boost::function1<void, bool>& callback);

    ~BusyDocumentHelper() override;

private:
    using HelperPtr = boost::intrusive_ptr<BusyDocumentHelper>;

    BusyDocumentHelper(boost::intrusive_ptr<WaveDocument> document, int group,
                       const boost::function1<void, bool>& callback);

    /// Connects to what the document is busy with; false when there is nothing to wait on.
    bool ConnectToDocument();
    static void OnDocumentDoneWithCurrentOperation(boost::intrusive_ptr<hbe::AsyncOperation> job, HelperPtr helper);
    static void OnDocumentDoneWithPeakGeneration(HelperPtr helper);

    boost::intrusive_ptr<WaveDocument> document_;
    int group_;
    boost::function1<void, bool> callback_;
    /// The wait on the display data: that signal fires for every scan, so it is cut after the first.
    boost::signals2::connection peaks_;
};

} // namespace app
