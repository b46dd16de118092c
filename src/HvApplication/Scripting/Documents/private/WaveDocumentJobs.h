#pragma once
// How the waveform document's members wait for the job an edit or a scan starts: on the main
// thread, pumping the main-thread queue, at most until the run under way passes its time limit.

#include <chrono>
#include <functional>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"

namespace app {
class WaveDocument;
}

namespace hsc::dom {

class WaveDocumentProxy;

namespace wavejobs {

/// Until the run under way passes its time limit, else a fixed minute (a direct call).
std::chrono::milliseconds WaitBound();

/// Runs `start` and answers the first job of the document it started (null when none); `posted`
/// tells whether a history entry was posted meanwhile.
boost::intrusive_ptr<hbe::AsyncOperation> StartJob(app::WaveDocument& document, const std::function<void()>& start,
                                                  bool& posted);

/// Pumps the main-thread queue until the job's end has been delivered, the document's completion
/// (which keeps its result or posts its history entry) included; whether it completed.
bool AwaitJob(const boost::intrusive_ptr<hbe::AsyncOperation>& job);

/// StartJob, then AwaitJob for a job; without a job, whether the edit posted an entry at once.
bool RunAndAwaitJob(app::WaveDocument& document, const std::function<void()>& start);

/// The document, refused with type 7 while busy.
boost::intrusive_ptr<app::WaveDocument> RequireIdle(const WaveDocumentProxy& proxy);

} // namespace wavejobs

} // namespace hsc::dom
