#pragma once
// The last step of an export through the encoder application: connect to the encoder, put one
// file in its queue with a preset and the destination, and start its batch. The encoder answers
// through reply functions, on any thread and possibly never, so each request is waited for on a
// gate, in slices of half a second within a budget of one minute, with a cancel looked at between
// slices. Runs on a back-end worker, never on the main thread: it blocks its thread while it waits.

#include <atomic>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hmc/qencsupport/Preset.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Gate.h"

namespace app {

class AddFileToQencQueueOperation : public hbe::AsyncOperation {
public:
    /// What one request waits on; shared with the reply function handed to the encoder, so a
    /// reply that comes after the wait gave up still finds it.
    struct ReplyState {
        zvcore::threads::Gate gate{false};
        std::atomic<bool> reply{false};
    };
    using ReplyStatePtr = std::shared_ptr<ReplyState>;
    /// Waits at most `milliseconds` for the gate; true when it was open.
    using SliceWait = boost::function<bool(zvcore::threads::Gate&, int)>;

    static constexpr int kWaitBudgetMs = 60000;
    static constexpr int kWaitSliceMs = 500;

    /// The file queued is `source`, unless the debug entry "ExportWithQenc.CinevoProProjectFilePath"
    /// names another one.
    AddFileToQencQueueOperation(const zvcore::filesupport::File& source, const zvcore::filesupport::Dir& workFolder,
                                const zvcore::filesupport::File& destination,
                                const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset);
    ~AddFileToQencQueueOperation() override;

    const zvcore::filesupport::File& GetSourceFile() const { return source_; }

    /// Stores the reply, then opens the gate. Any thread.
    static void OnServerReply(bool reply, const ReplyStatePtr& state);

    /// For a test: while one lives, the slice waits of every operation go through `wait` (a
    /// manual clock) instead of the gate's real-time wait. A nested scope puts the outer back.
    class ScopedSliceWait {
    public:
        explicit ScopedSliceWait(SliceWait wait);
        ~ScopedSliceWait();
        ScopedSliceWait(const ScopedSliceWait&) = delete;
        ScopedSliceWait& operator=(const ScopedSliceWait&) = delete;

    private:
        SliceWait previous_;
    };

protected:
    /// Connect, queue, run. Fails with the connection error (no or a negative connection reply)
    /// or the queue error (no or a negative queue reply, also when cancelled during that wait);
    /// cancelled during the connection wait it ends without error and queues nothing.
    void Process() override;
    /// Runs Process.
    virtual void Run();

private:
    /// The reply of `state`, once the gate opened, the budget ran out or a cancel came.
    bool WaitForReply(ReplyState& state) const;

    zvcore::filesupport::File source_;
    zvcore::filesupport::Dir workFolder_;
    zvcore::filesupport::File destination_;
    boost::intrusive_ptr<hmc::qencsupport::Preset> preset_;
};

} // namespace app
