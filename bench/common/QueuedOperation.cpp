/*
 * Opens an audio file as a sequence through a media reader, and runs a back-end operation to its
 * end while pumping the main thread.
 */
#include "common/QueuedOperation.h"

#include <chrono>
#include <cstdio>

#include <boost/signals2/connection.hpp>

#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvbench {

boost::intrusive_ptr<hbe::AudioSourceSequence> OpenFileSequence(const std::string& path)
{
    zvcore::UTF16String why;
    auto reader = hbe::MediaReader::OpenAudioFile(path, &why);
    // Without a reader the second step is skipped, so `why` keeps the reason given by the step
    // that failed.
    auto sequence = reader ? hbe::AudioSourceSequence::Create(u"source", reader, u"WAV", &why) : nullptr;
    if (!sequence)
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), zvcore::UTF16to8(why).c_str());
    return sequence;
}

bool RunQueued(const hbe::AsyncOperationPtr& op)
{
    bool finished = false;
    // Held only while this waits: an operation that outlives a failed wait must not reach `finished`.
    const boost::signals2::scoped_connection connection(
        op->ConnectProcessingFinished([&](hbe::AsyncOperationPtr) { finished = true; }, 50));
    // The finish handler is connected before the operation is queued, so an early end is not
    // missed. Finishing is not success: an operation that ended in any status but Completed still
    // returns false. The || stops at the first failed step, so nothing is pumped for an operation
    // that was not queued.
    if (!hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal) ||
        !zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::hours(2)) ||
        op->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        std::fprintf(stderr, "the operation did not complete: %s\n",
                     zvcore::UTF16to8(op->GetOperationError().GetErrorText()).c_str());
        return false;
    }
    return true;
}

} // namespace hvbench
