/*
 * Hands a source file to the encoder's queue and starts the batch, turning the server's
 * asynchronous replies into a blocking sequence. Process connects, waits, queues the file, waits
 * again and then runs the batch. Each request has its own ReplyState, which OnServerReply fills
 * and WaitForReply watches in short slices so that a cancel is noticed. The slice wait can be
 * replaced for the whole process through ScopedSliceWait.
 */
#include "Export/AddFileToQencQueueOperation.h"

#include <mutex>

#include <boost/bind/bind.hpp>

#include "Diagnostics/DebugDatabaseFlag.h"
#include "Localization/LocString.h"
#include "hbe/AsyncOperationError.h"
#include "hbe/AsyncOperationException.h"
#include "hmc/qencsupport/Server.h"
#include "zvcore/debug/DebugDatabase.h"

namespace app {

namespace {

std::mutex gSliceWaitMutex;
AddFileToQencQueueOperation::SliceWait gSliceWait;

bool WaitOneSlice(zvcore::threads::Gate& gate, int milliseconds)
{
    // The hook is copied under the lock and called after it is released, so a slow wait does not
    // block a ScopedSliceWait being made or destroyed meanwhile.
    AddFileToQencQueueOperation::SliceWait wait;
    {
        std::lock_guard lock(gSliceWaitMutex);
        wait = gSliceWait;
    }
    return wait ? wait(gate, milliseconds) : gate.PassThrough(milliseconds);
}

[[noreturn]] void Fail(const char* key)
{
    throw hbe::AsyncOperationException(hbe::AsyncOperationError(-1, GetLocString(key)));
}

constexpr const char* kConnectionError =
    "$$$/HvApplication/QueueToQencOperation/ConnectionError=Failed to connect to Orvane Qenc Encoder.";
constexpr const char* kQueueError =
    "$$$/HvApplication/QueueToQencOperation/QueueError=Failed to add the document to Orvane Qenc Encoder's queue.";

} // namespace

AddFileToQencQueueOperation::AddFileToQencQueueOperation(const zvcore::filesupport::File& source,
                                                         const zvcore::filesupport::Dir& workFolder,
                                                         const zvcore::filesupport::File& destination,
                                                         const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset)
    : hbe::AsyncOperation(zvcore::UTF16String(), zvcore::UTF16String()), source_(source), workFolder_(workFolder),
      destination_(destination), preset_(preset)
{
    // A non-empty database value replaces the source path given by the caller; otherwise that path
    // stands.
    const zvcore::UTF16String replacement = GetDebugDatabaseText(
        zvcore::debug::DebugDatabase::Instance(), "ExportWithQenc.CinevoProProjectFilePath", zvcore::UTF16String());
    if (!replacement.empty())
        source_ = zvcore::filesupport::File(replacement);
}

AddFileToQencQueueOperation::~AddFileToQencQueueOperation() = default;

void AddFileToQencQueueOperation::OnServerReply(bool reply, const ReplyStatePtr& state)
{
    if (!state)
        return;
    // The reply is stored before the gate opens, so a waiter released by the gate reads the final
    // value.
    state->reply = reply;
    state->gate.Open();
}

bool AddFileToQencQueueOperation::WaitForReply(ReplyState& state) const
{
    // The gate is polled before the budget is tested, so a reply during the last slice still
    // counts. A budget of 250 with slices of 100 would allow three slices. Timeout and cancel both
    // return the reply as it stands.
    int budget = kWaitBudgetMs;
    while (!IsCancelRequested()) {
        if (state.gate.PassThrough(0) || budget < 1)
            break;
        WaitOneSlice(state.gate, kWaitSliceMs);
        budget -= kWaitSliceMs;
    }
    return state.reply;
}

void AddFileToQencQueueOperation::Process()
{
    // The callback shares ownership of the state, so a reply that comes after the wait has ended
    // still has somewhere to write.
    const ReplyStatePtr connected = std::make_shared<ReplyState>();
    hmc::qencsupport::Server server(boost::bind(&OnServerReply, boost::placeholders::_1, connected));
    server.Connect();
    const bool reached = WaitForReply(*connected);
    // Tested before the reply, or a cancel during the wait would be reported as a failed
    // connection.
    if (IsCancelRequested())
        return;
    if (!reached)
        Fail(kConnectionError);
    SetProgress(50.0f);

    // A new state is needed: the first one's gate is already open and would end this wait at once.
    const ReplyStatePtr queued = std::make_shared<ReplyState>();
    server.AddFileToQueue(source_, workFolder_, destination_, preset_,
                          boost::bind(&OnServerReply, boost::placeholders::_1, queued));
    if (!WaitForReply(*queued))
        Fail(kQueueError);
    server.RunBatch();
    SetProgress(100.0f);
}

void AddFileToQencQueueOperation::Run() { Process(); }

AddFileToQencQueueOperation::ScopedSliceWait::ScopedSliceWait(SliceWait wait)
{
    std::lock_guard lock(gSliceWaitMutex);
    // The replaced hook is kept and put back by the destructor, so nested scopes must end in
    // reverse order.
    previous_ = std::move(gSliceWait);
    gSliceWait = std::move(wait);
}

AddFileToQencQueueOperation::ScopedSliceWait::~ScopedSliceWait()
{
    std::lock_guard lock(gSliceWaitMutex);
    gSliceWait = std::move(previous_);
}

} // namespace app
