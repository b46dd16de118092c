#include "Session/AutoSaveClient.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentSignals.h"
#include "Session/AutoSaveManager.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace app {

using zvcore::utility::Guid;

namespace {

// The two halves of a GUID as its in-memory form reads them: the first three fields are stored
// little-endian, the last eight bytes in order.
std::pair<int64_t, int64_t> Halves(const Guid& id)
{
    const auto& b = id.Bytes();
    const uint64_t first = uint64_t(b[3]) | uint64_t(b[2]) << 8 | uint64_t(b[1]) << 16 | uint64_t(b[0]) << 24 |
                           uint64_t(b[5]) << 32 | uint64_t(b[4]) << 40 | uint64_t(b[7]) << 48 | uint64_t(b[6]) << 56;
    uint64_t second = 0;
    for (int i = 0; i < 8; ++i)
        second |= uint64_t(b[8 + i]) << (8 * i);
    return {static_cast<int64_t>(first), static_cast<int64_t>(second)};
}

} // namespace

bool AutoSaveClient::DocumentOrder::operator()(const Guid& a, const Guid& b) const { return Halves(a) < Halves(b); }

// Posts through the client's executor with a reference to the client riding along each call: a
// waiting call keeps its client alive until it has run or been dropped, and the client never
// holds itself (its records hold the pending calls, which only name it).
class AutoSaveClient::HoldingExecutor : public zvcore::threads::AsyncExecutor {
public:
    HoldingExecutor(AutoSaveClient& client, zvcore::threads::AsyncExecutorPtr inner)
        : client_(client), inner_(std::move(inner))
    {
    }

    bool CallAsync(const boost::function<void()>& call, unsigned int delayMs) override
    {
        if (call.empty())
            return false;
        AutoSaveClientPtr hold(&client_);
        return inner_->CallAsync([hold, call] { call(); }, delayMs);
    }
    void Shutdown() override { inner_->Shutdown(); }
    bool IsShutDown() const override { return inner_->IsShutDown(); }

private:
    AutoSaveClient& client_;
    zvcore::threads::AsyncExecutorPtr inner_;
};

AutoSaveClient::AutoSaveClient() = default;

AutoSaveClient::AutoSaveClient(const AutoSaveClient& other) : RefCountedObject(other), documents_(other.documents_)
{
    SetExecutor(other.executor_);
}

AutoSaveClient::~AutoSaveClient()
{
    // The slots of a record name the client that made it; a record that a copy still shares must
    // not reach this client any more. (A pending call cannot outlive the client it names: its post
    // holds that client.)
    for (auto& [id, info] : documents_) {
        if (info->owner == this && info.use_count() > 1) {
            info->dirtyStateConnection.disconnect();
            info->removalConnection.disconnect();
        }
    }
}

void AutoSaveClient::DoDocumentSaved(bool, const Guid&) {}

void AutoSaveClient::SetExecutor(const zvcore::threads::AsyncExecutorPtr& executor)
{
    executor_ = executor;
    holdingExecutor_ = executor ? boost::shared_ptr<HoldingExecutor>(new HoldingExecutor(*this, executor)) : nullptr;
}

void AutoSaveClient::RegisterDocuments(const std::vector<DocumentPtr>& documents)
{
    for (const DocumentPtr& document : documents) {
        if (!document || document->GetType() != GetDocumentType())
            continue;
        const Guid& id = document->GetUniqueDocID();
        if (documents_.count(id))
            continue;
        DocumentInfoPtr info(new DocumentInfo);
        info->documentID = id;
        info->needsSave = true;
        info->owner = this;
        info->removalConnection = DocumentManager::Get().GetDocumentsRemovedSignal().connect(
            [this, id](const std::vector<DocumentPtr>& removed) { OnDocumentClose(id, removed); });
        if (IsDirtyStateDriven())
            info->dirtyStateConnection = document->GetDirtyStateChangedSignal().connect(
                [this, id](bool a, bool b) { OnDocumentDirtyStateChanged(a, b, id); });
        documents_[id] = info;
        ScheduleDocument(info);
    }
}

void AutoSaveClient::ScheduleDocument(const DocumentInfoPtr& info)
{
    if (!info->needsSave || !holdingExecutor_)
        return;
    int64_t delay = 0;
    if (info->lastSaveTime > 0)
        delay = std::clamp<int64_t>(info->lastSaveTime + BoundInterval(GetInterval()) - Now(), 0, INT_MAX);
    const Guid id = info->documentID;
    // The call runs only from a post of holdingExecutor_, which keeps this client alive meanwhile.
    info->pendingCall = zvcore::threads::QueueOnlyOnce::Create(
        [this, id] { AutoSaveManager::GetInstance().OnProcessDocument(id, AutoSaveClientPtr(this)); }, holdingExecutor_,
        static_cast<uint32_t>(delay));
    info->pendingCall->Schedule();

    static const zvcore::debug::TraceChannel trace("app::AutoSave", 6);
    if (trace.Enabled())
        trace("Schedule document {" + id.AsStdString() + "} for " + GetName() + " in " + std::to_string(delay) +
              " milliseconds");
}

bool AutoSaveClient::SaveDocument(const Guid& documentID, const SessionUIStatePtr& viewState)
{
    const auto found = documents_.find(documentID);
    if (found == documents_.end())
        return false;
    const DocumentInfoPtr info = found->second;
    const DocumentPtr document = DocumentManager::Get().FindDocumentFromUniqueID(documentID);
    if (!document)
        return false;
    failureMessage_.clear();
    if (!DoSaveDocument(document, viewState, info->lastSaveTime == 0))
        return false;
    info->needsSave = false;
    info->lastSaveTime = Now();
    return true;
}

void AutoSaveClient::OnDocumentSaved(bool saved, const Guid& documentID)
{
    if (!(saved && IsDirtyStateDriven())) {
        const auto found = documents_.find(documentID);
        if (found != documents_.end()) {
            const DocumentInfoPtr info = found->second;
            info->lastSaveTime = Now();
            info->needsSave = true;
            ScheduleDocument(info);
        }
    }
    DoDocumentSaved(saved, documentID);
}

bool AutoSaveClient::CouldDelete() const { return RefCount() == 1; }

AutoSaveClient::DocumentInfoPtr AutoSaveClient::FindDocumentInfo(const Guid& documentID) const
{
    const auto found = documents_.find(documentID);
    return found == documents_.end() ? nullptr : found->second;
}

void AutoSaveClient::OnDocumentClose(const Guid& documentID, const std::vector<DocumentPtr>& removed)
{
    const bool closed = std::any_of(removed.begin(), removed.end(), [&](const DocumentPtr& document) {
        return document && document->GetUniqueDocID() == documentID;
    });
    if (closed)
        documents_.erase(documentID); // cuts this very connection; the signal keeps the slot alive
}

void AutoSaveClient::OnDocumentDirtyStateChanged(bool, bool, const Guid& documentID)
{
    const auto found = documents_.find(documentID);
    if (found == documents_.end() || found->second->needsSave)
        return;
    const DocumentInfoPtr info = found->second;
    info->needsSave = true;
    ScheduleDocument(info);
}

int AutoSaveClient::BoundInterval(double milliseconds)
{
    if (std::isnan(milliseconds) || milliseconds < kMinimumInterval)
        return kMinimumInterval;
    if (milliseconds >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(milliseconds);
}

int AutoSaveClient::IntervalFromMinutes(double minutes, double defaultMinutes)
{
    if (!std::isfinite(minutes) || minutes < 0)
        minutes = defaultMinutes;
    return BoundInterval(minutes * 60000.0);
}

int64_t AutoSaveClient::Now()
{
    namespace hpt = zvcore::utility::HighPrecisionTime;
    // 0 means "never saved", so a save at the clock's very start counts as 1 ms.
    const auto now = static_cast<int64_t>(hpt::ConvertTimeStampToMilliSeconds(static_cast<int64_t>(hpt::GetTickCount())));
    return std::max<int64_t>(now, 1);
}

} // namespace app
