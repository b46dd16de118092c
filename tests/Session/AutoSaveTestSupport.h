#pragma once
// Doubles for the auto-save tests: a document of a chosen kind, a client whose answers the test
// sets and which notes what is asked of it, and one time for the main-thread queue and the
// high-precision clock, moved together.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Session/AutoSaveClient.h"
#include "SessionRecords/SessionUIState.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ScopedManualClock.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace autosavetest {

using zvcore::utility::Guid;

inline const Guid& SessionType()
{
    static const Guid type = Guid::FromString("6A3D0F2E-91B4-4C57-8E1A-2B7C5D9F0E64");
    return type;
}

inline const Guid& OtherType()
{
    static const Guid type = Guid::FromString("B2E47C19-5D3A-4F80-9C6B-1A8E3F2D7C05");
    return type;
}

class KindDocument : public app::Document {
public:
    static boost::intrusive_ptr<KindDocument> Create(const Guid& type = SessionType())
    {
        return new KindDocument(type);
    }
    const Guid& GetType() const override { return type_; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 0; }
    using Document::SendDirtyStateChangedSignal;

private:
    explicit KindDocument(const Guid& type) : Document(u"KindDocument", kDocumentCreation_None), type_(type) {}
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
    Guid type_;
};

/// What a TestClient was asked, shared with the test so it outlives the client.
struct ClientJournal {
    struct Save {
        std::string client;
        Guid document;
        bool firstSave;
        int64_t at; // AutoSaveClient::Now()
    };
    std::vector<Save> saves;                 // every DoSaveDocument
    std::vector<std::pair<bool, Guid>> done; // every DoDocumentSaved
    int enabledAsked = 0;
    int typeAsked = 0; // GetDocumentType, asked once per document offered
    std::vector<std::string>* destroyed = nullptr; // the client's name is appended on destruction
};

class TestClient : public app::AutoSaveClient {
public:
    TestClient(std::string name, std::shared_ptr<ClientJournal> journal, bool dirtyStateDriven = false,
               int interval = 60000)
        : name(std::move(name)), journal(std::move(journal)), dirtyStateDriven(dirtyStateDriven), interval(interval)
    {
    }
    TestClient(const TestClient&) = default;
    ~TestClient() override
    {
        if (journal->destroyed)
            journal->destroyed->push_back(name);
    }

    const Guid& GetDocumentType() const override
    {
        ++journal->typeAsked;
        return type;
    }
    bool IsEnabled() override
    {
        ++journal->enabledAsked;
        return enabled;
    }
    void GetStatusMessage(zvcore::UTF16String& text, double& seconds) override
    {
        text = message;
        seconds = messageSeconds;
    }
    bool IsDirtyStateDriven() override { return dirtyStateDriven; }
    const char* GetName() override { return name.c_str(); }
    int GetInterval() override { return interval; }

    std::string name;
    std::shared_ptr<ClientJournal> journal;
    bool dirtyStateDriven;
    int interval;
    Guid type = SessionType();
    bool enabled = true;
    bool writes = true;   // what DoSaveDocument answers
    bool throws = false;  // DoSaveDocument throws a full disk instead
    zvcore::UTF16String message;
    double messageSeconds = 0.0;
    boost::intrusive_ptr<app::session::SessionUIState> lastViewState;

protected:
    bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) override
    {
        journal->saves.push_back({name, document->GetUniqueDocID(), firstSave, Now()});
        lastViewState = viewState;
        if (throws)
            throw std::runtime_error("disk full");
        return writes;
    }
    void DoDocumentSaved(bool saved, const Guid& documentID) override { journal->done.emplace_back(saved, documentID); }
};

/// The queue's manual clock and the high-precision tick count, started an hour in (0 means
/// "never saved") and moved by the same steps.
class ManualTime {
public:
    ManualTime() : ticks_(static_cast<uint64_t>(std::chrono::nanoseconds(std::chrono::hours(1)).count())) {}

    /// Runs what falls due within `span`, moving both clocks from due time to due time.
    void RunFor(std::chrono::milliseconds span)
    {
        auto& queue = zvcore::threads::MainThreadQueue::Get();
        const auto end = clock_.GetClock().Now() + span;
        queue.RunUntilIdle();
        zvcore::threads::Clock::time_point due;
        while (queue.NextDueTime(due) && due <= end) {
            MoveTo(due);
            queue.RunUntilIdle();
        }
        MoveTo(end);
        queue.RunUntilIdle();
    }
    /// What is due now.
    void Pump() { zvcore::threads::MainThreadQueue::Get().RunUntilIdle(); }
    /// When the earliest waiting call falls due, from now; -1 when nothing waits.
    int64_t NextDueIn() const
    {
        zvcore::threads::Clock::time_point due;
        if (!zvcore::threads::MainThreadQueue::Get().NextDueTime(due))
            return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(due - clock_.GetClock().Now()).count();
    }

private:
    void MoveTo(zvcore::threads::Clock::time_point when)
    {
        const auto step = when - clock_.GetClock().Now();
        if (step.count() <= 0)
            return;
        clock_.Advance(step);
        ticks_.Advance(std::chrono::duration_cast<std::chrono::steady_clock::duration>(step).count());
    }

    mutable zvcore::threads::ScopedManualClock clock_;
    zvcore::utility::HighPrecisionTime::ScopedManualTickCount ticks_;
};

} // namespace autosavetest
