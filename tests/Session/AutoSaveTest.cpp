// The auto-save manager and its client base, on manual time: when documents are saved, when not,
// and what the clients are told.
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AutoSaveTestSupport.h"
#include "Diagnostics/LogAdapter.h"
#include "Diagnostics/TraceAdapter.h"
#include "Document/DocumentManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionUIState.h"
#include "Session/AutoSaveManager.h"
#include "TempFolders.h"
#include "Transport/Transport.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/logging/LogMessage.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"

namespace {

using namespace autosavetest;
using namespace std::chrono_literals;
using app::AutoSaveClient;
using app::AutoSaveClientPtr;
using app::AutoSaveManager;
using app::DocumentManager;
using DocumentPtr = boost::intrusive_ptr<KindDocument>;
using Settings = app::ApplicationSettings;

// In milliseconds, the unit of the client intervals.
constexpr int kMinute = 60000;

// The manager and the document manager are one per process: each test starts with the manager
// initialised and no document open, and leaves them so.
class AutoSave : public hvtest::IsolatedFolders {
protected:
    // Also called in the middle of tests that loop over cases, so it must work again directly
    // after TearDown. The check for open documents catches leftovers from an earlier case or test,
    // which would otherwise be registered with this one's clients.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
        ASSERT_FALSE(DocumentManager::Get().HasDocuments());
        manager.Initialize();
    }
    // Undoes everything that outlives a test, since the managers and the transport belong to the
    // process.
    void TearDown() override
    {
        auto& documents = DocumentManager::Get();
        documents.SetActiveDocument(nullptr);
        // The range is copied into a list of its own first, so that removal does not walk the
        // container it is changing.
        documents.RemoveDocuments(DocumentManager::DocumentList(documents.DocumentBegin(), documents.DocumentEnd()));
        manager.Terminate();
        // The tests install lambdas that capture their local variables by reference. Left in
        // place, they would be called in a later test with those variables gone.
        manager.SetCanAutoSaveFunction({});
        manager.SetGetViewStateFunction({});
        manager.SetDisplayStatusFunction({});
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    // Adding the document to the document manager is what makes the auto-save manager offer it to
    // its clients. Nothing is written until the test pumps or advances the time.
    DocumentPtr Open(const Guid& type = SessionType())
    {
        DocumentPtr document = KindDocument::Create(type);
        DocumentManager::Get().AddDocuments({document});
        return document;
    }
    /// A client added to the manager; the test keeps a plain pointer so that only the manager
    /// (and pending calls) hold it.
    TestClient* Add(const std::string& name, bool dirtyStateDriven = false, int interval = kMinute,
                    std::shared_ptr<ClientJournal> shared = nullptr)
    {
        // Clients given the same journal write into one list, which lets a test compare the order
        // of their saves. Without one, each gets its own.
        boost::intrusive_ptr<TestClient> client(
            new TestClient(name, shared ? shared : std::make_shared<ClientJournal>(), dirtyStateDriven, interval));
        manager.AddClient(client);
        // The pointer is good only while the manager or a pending call keeps the client. If the
        // manager were not initialised, it would refuse the client and the pointer would dangle on
        // return.
        return client.get();
    }
    static int SavesOf(const ClientJournal& journal, const Guid& document)
    {
        int n = 0;
        for (const auto& save : journal.saves)
            n += save.document == document;
        return n;
    }

    // Lives as long as the test object, not a single case: the clock runs on through the TearDown
    // and SetUp calls inside loops. Tests therefore compare differences between save times.
    ManualTime time;
    AutoSaveManager& manager = AutoSaveManager::GetInstance();
};

TEST_F(AutoSave, AddingAClientNeedsAnInitialisedManagerAndStartingOrStoppingTwiceCountsOnce)
{
    manager.Terminate();
    manager.Terminate();
    const DocumentPtr early = Open();
    auto journal = std::make_shared<ClientJournal>();
    AutoSaveClientPtr refused(new TestClient("refused", journal));
    // Refused without an error: the client is not kept, and the document that is already open is
    // not registered with it.
    manager.AddClient(refused);
    EXPECT_EQ(manager.GetClientCount(), 0u);
    EXPECT_EQ(refused->GetDocumentCount(), 0u);

    manager.Initialize();
    manager.Initialize();
    manager.AddClient(nullptr);
    EXPECT_EQ(manager.GetClientCount(), 0u);
    TestClient* client = Add("c");
    EXPECT_EQ(client->GetDocumentCount(), 1u); // the one already open
    // Every offer of a document makes the client ask for its type, so this counter reveals a
    // double connection. Had the second Initialize connected again, opening one more document
    // would raise it by two.
    const int asked = client->journal->typeAsked;
    const DocumentPtr late = Open();
    EXPECT_EQ(client->journal->typeAsked, asked + 1); // offered once: one connection
    time.Pump();
    ASSERT_EQ(client->journal->saves.size(), 2u); // both at once, also after a restart
    EXPECT_TRUE(journal->saves.empty());
}

TEST_F(AutoSave, OpenDocumentsAreRegisteredWhenAClientIsAddedAndNewOnesInClientOrder)
{
    const DocumentPtr open = Open();
    const DocumentPtr other = Open(OtherType());
    auto journal = std::make_shared<ClientJournal>();
    TestClient* first = Add("first", false, kMinute, journal);
    TestClient* second = Add("second", false, kMinute, journal);
    EXPECT_EQ(first->GetDocumentCount(), 1u); // the other kind is not theirs
    // Gets the first save of each client out of the way, so entries 2 and 3 of the shared journal
    // can only come from the document added next.
    time.Pump();
    const DocumentPtr added = Open();
    time.Pump();
    // Two clients times two session documents; the document of the other kind adds nothing.
    ASSERT_EQ(journal->saves.size(), 4u);
    EXPECT_EQ(journal->saves[2].client, "first");
    EXPECT_EQ(journal->saves[3].client, "second");
    EXPECT_EQ(journal->saves[2].document, added->GetUniqueDocID());
    EXPECT_EQ(second->GetDocumentCount(), 2u);
}

TEST_F(AutoSave, AVetoedDocumentIsNeverWrittenAndEveryAttemptEndsUnsaved)
{
    const DocumentPtr vetoed = Open();
    const DocumentPtr allowed = Open();
    // The veto is decided per document, so one refused document must not hold up the other one on
    // the same client.
    manager.SetCanAutoSaveFunction([&](const Guid& id) { return id != vetoed->GetUniqueDocID(); });
    TestClient* client = Add("c", false, 1000);
    time.RunFor(3500ms);
    EXPECT_EQ(SavesOf(*client->journal, vetoed->GetUniqueDocID()), 0);
    EXPECT_EQ(SavesOf(*client->journal, allowed->GetUniqueDocID()), 4); // at 0, 1, 2 and 3 s
    // A veto does not break the cycle. Each of the four attempts, at 0, 1000, 2000 and 3000 ms, is
    // reported to the client as unsaved and followed by the next.
    int unsaved = 0;
    for (const auto& [saved, id] : client->journal->done)
        if (id == vetoed->GetUniqueDocID()) {
            EXPECT_FALSE(saved);
            ++unsaved;
        }
    EXPECT_EQ(unsaved, 4);
}

TEST_F(AutoSave, NothingIsWrittenWhileTheTransportPlaysOrRecordsAndTheHostIsStillAsked)
{
    // One transport state and whether a save may be written during it. Paused counts as busy, and
    // only the stopped state lets a save through.
    struct Case {
        const char* what;
        zvplayer::Player::State state;
        bool recording;
        bool writes;
    };
    const Case cases[] = {
        {"stopped", zvplayer::Player::kState_Stopped, false, true},
        {"playing", zvplayer::Player::kState_Playing, false, false},
        {"paused (still running)", zvplayer::Player::kState_Paused, false, false},
        {"recording", zvplayer::Player::kState_Playing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
        player->SetState(c.state, c.recording);
        app::Transport::Get().SetPlayer(player, nullptr);
        int asked = 0;
        // The comma expression counts the question and then allows the save, so that only the
        // transport can be what prevents it.
        manager.SetCanAutoSaveFunction([&](const Guid&) { return ++asked, true; });
        const DocumentPtr document = Open();
        TestClient* client = Add(c.what, false, 1000);
        time.Pump();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(client->journal->saves.size(), c.writes ? 1u : 0u);
        // The client hears of the attempt in either case, with the flag telling whether it was
        // saved.
        ASSERT_EQ(client->journal->done.size(), 1u);
        EXPECT_EQ(client->journal->done[0].first, c.writes);

        // Re-armed: once the transport stops, the next attempt writes.
        player->SetState(zvplayer::Player::kState_Stopped);
        time.RunFor(1000ms);
        // The stopped case has saved at 0 and 1000 ms. The others lost their first attempt and
        // have just the one from 1000 ms.
        EXPECT_EQ(client->journal->saves.size(), c.writes ? 2u : 1u);
        EXPECT_EQ(asked, 2);
        // Closes the documents and drops the client of this case; otherwise the next case would
        // count their saves and questions as well.
        TearDown();
        SetUp();
    }
}

TEST_F(AutoSave, ADisabledClientIsNeitherVetoedNorSavedButStillTold)
{
    int asked = 0;
    manager.SetCanAutoSaveFunction([&](const Guid&) { return ++asked, true; });
    const DocumentPtr document = Open();
    auto journal = std::make_shared<ClientJournal>();
    boost::intrusive_ptr<TestClient> client(new TestClient("off", journal, false, 1000));
    // Set up by hand instead of through Add so that the client is disabled before the manager ever
    // sees it.
    client->enabled = false;
    manager.AddClient(client);
    // Covers the attempts at 0 and 1000 ms. Disabling the client suppresses the question to the
    // host and the save, but not the schedule, so enabling it later needs no new registration.
    time.RunFor(1500ms);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(journal->saves.empty());
    ASSERT_EQ(journal->done.size(), 2u);
    EXPECT_FALSE(journal->done[0].first);
    EXPECT_FALSE(journal->done[1].first);
}

// Showing the status is a side effect of a successful save: without a display function or without
// a text it is left out, and the result of the save stays the same.
TEST_F(AutoSave, TheStatusIsShownOnlyWithATextAndTheSaveCountsWithOrWithoutADisplay)
{
    struct Case {
        const char* what;
        bool display;
        const char16_t* message;
        int shown;
    };
    const Case cases[] = {
        {"no display", false, u"Saved in @0 seconds", 0},
        {"empty text", true, u"", 0},
        {"a text", true, u"Saved in @0 seconds", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<zvcore::UTF16String, double>> shown;
        if (c.display)
            manager.SetDisplayStatusFunction(
                [&](const zvcore::UTF16String& text, double seconds) { shown.emplace_back(text, seconds); });
        const DocumentPtr document = Open();
        auto journal = std::make_shared<ClientJournal>();
        boost::intrusive_ptr<TestClient> client(new TestClient(c.what, journal, true, 1000));
        client->message = c.message;
        client->messageSeconds = 2.5;
        manager.AddClient(client);
        time.RunFor(10s);
        // Dirty-state driven and saved: not re-armed, whatever the display.
        EXPECT_EQ(journal->saves.size(), 1u);
        ASSERT_EQ(journal->done.size(), 1u);
        EXPECT_TRUE(journal->done[0].first);
        ASSERT_EQ(shown.size(), size_t(c.shown));
        if (c.shown) {
            // The text arrives with its @0 still in place and the seconds as a separate number, so
            // filling in the placeholder is up to the display function.
            EXPECT_EQ(shown[0].first, c.message);
            EXPECT_EQ(shown[0].second, 2.5);
        }
        // Gives up the test's own reference, so that the client does not outlive its manager's
        // hold on it.
        client.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(AutoSave, TheHostsViewStateOrADefaultOneGoesWithTheSave)
{
    const DocumentPtr document = Open();
    TestClient* client = Add("c", false, 1000);
    time.Pump();
    // With no function installed the client still receives a state object, not null, and its view
    // length is 0.
    ASSERT_TRUE(client->lastViewState);
    EXPECT_EQ(client->lastViewState->GetViewLength(), 0);

    boost::intrusive_ptr<app::session::SessionUIState> state(new app::session::SessionUIState);
    state->SetViewLength(4800);
    // Asked at the time of the save, so installing it between two saves is enough for the second
    // to use it.
    manager.SetGetViewStateFunction([&] { return state; });
    time.RunFor(1000ms);
    // Compares pointers: the client gets the host's own object and not a copy.
    EXPECT_EQ(client->lastViewState, state);
}

TEST_F(AutoSave, ADocumentIsRecordedAndScheduledOnceAndFirstSavedAtOnce)
{
    const DocumentPtr document = Open();
    TestClient* client = Add("c", false, 1000);
    // Add has registered the document already, so this offers it a second and a third time.
    // Duplicates must be dropped both against the existing records and within one list, or the
    // document would be saved several times per interval.
    client->RegisterDocuments({document, document});
    EXPECT_EQ(client->GetDocumentCount(), 1u);
    time.Pump();
    ASSERT_EQ(client->journal->saves.size(), 1u); // one schedule, at delay 0
    EXPECT_TRUE(client->journal->saves[0].firstSave);
    time.RunFor(1000ms);
    ASSERT_EQ(client->journal->saves.size(), 2u);
    EXPECT_FALSE(client->journal->saves[1].firstSave);
    EXPECT_EQ(client->journal->saves[1].at - client->journal->saves[0].at, 1000);
}

// For a client driven by the dirty state, the delay is what remains of the interval since the last
// save, and never below zero. A change after one minute of a three-minute interval waits 180000 -
// 60000 = 120000 ms; after five minutes nothing remains and the save is due at once.
TEST_F(AutoSave, ADirtyChangeSchedulesTheNextSaveAnIntervalAfterTheLastOne)
{
    struct Case {
        int sinceLastSave;
        int expectedGap; // between the two saves
    };
    const Case cases[] = {
        {1 * kMinute, 3 * kMinute}, // 2 minutes ahead
        {5 * kMinute, 5 * kMinute}, // at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceLastSave);
        const DocumentPtr document = Open();
        TestClient* client = Add("backup", true, 3 * kMinute);
        time.Pump();
        ASSERT_EQ(client->journal->saves.size(), 1u);
        time.RunFor(std::chrono::milliseconds(c.sinceLastSave));
        EXPECT_EQ(client->journal->saves.size(), 1u); // idle until the document changes

        document->SendDirtyStateChangedSignal();
        // The handle of the scheduled call identifies it. If the second signal replaced the call,
        // a document that keeps changing could push its save back again and again.
        const auto pending = client->FindDocumentInfo(document->GetUniqueDocID())->pendingCall;
        document->SendDirtyStateChangedSignal(); // needs save already: the call stays
        EXPECT_EQ(client->FindDocumentInfo(document->GetUniqueDocID())->pendingCall, pending);
        // Long enough for further saves to show if the client re-armed itself. It must not, as no
        // change follows the second save.
        time.RunFor(10 * 60s);
        ASSERT_EQ(client->journal->saves.size(), 2u);
        EXPECT_EQ(client->journal->saves[1].at - client->journal->saves[0].at, c.expectedGap);
        TearDown();
        SetUp();
    }
}

TEST_F(AutoSave, ClosingADocumentErasesOnlyItsRecordAndItsPendingCall)
{
    const DocumentPtr closed = Open();
    const DocumentPtr kept = Open();
    TestClient* client = Add("c", false, 1000);
    time.Pump();
    // The pending call of the closed document is due at 1000 ms and has to go together with the
    // record; the other document keeps its own schedule.
    DocumentManager::Get().RemoveDocument(closed);
    EXPECT_EQ(client->GetDocumentCount(), 1u);
    EXPECT_FALSE(client->FindDocumentInfo(closed->GetUniqueDocID()));
    time.RunFor(2000ms);
    EXPECT_EQ(SavesOf(*client->journal, closed->GetUniqueDocID()), 1); // the one before closing
    // One save at the start and one each at 1000 and 2000 ms.
    EXPECT_EQ(SavesOf(*client->journal, kept->GetUniqueDocID()), 3);
    EXPECT_EQ(client->GetDocumentCount(), 1u); // nothing re-created
}

TEST_F(AutoSave, ARegisteredDocumentThatIsNotOpenIsNotSavedAndTriedAgain)
{
    TestClient* client = Add("c", false, 1000);
    const DocumentPtr stray = KindDocument::Create(); // not in the document manager
    // Registers directly with the client, past the document manager. The record exists, but the
    // lookup at the time of the save finds no open document.
    client->RegisterDocuments({stray});
    time.RunFor(1000ms);
    EXPECT_TRUE(client->journal->saves.empty());
    // Attempts at 0 and 1000 ms, both reported as unsaved. A document that cannot be found is not
    // a reason to drop its record.
    ASSERT_EQ(client->journal->done.size(), 2u);
    EXPECT_FALSE(client->journal->done[1].first);
    EXPECT_TRUE(client->FindDocumentInfo(stray->GetUniqueDocID()));
}

TEST_F(AutoSave, APendingCallHoldsItsClient)
{
    const DocumentPtr document = Open();
    // Driven by the dirty state on purpose: a client on a plain interval re-arms after each save,
    // so a pending call would hold it all the time and the two references could not be told apart.
    TestClient* client = Add("c", true, 1000);
    EXPECT_FALSE(client->CouldDelete()); // held by the manager and its call
    time.Pump();
    EXPECT_TRUE(client->CouldDelete()); // saved, nothing pending: only the manager
    document->SendDirtyStateChangedSignal();
    EXPECT_FALSE(client->CouldDelete());
}

TEST_F(AutoSave, ACopyOfAClientSharesItsRecords)
{
    const DocumentPtr document = Open();
    TestClient* client = Add("c", true, 1000);
    time.Pump();
    {
        // The copy refers to the same records, as the comparison of the record pointers below
        // shows. Its destruction must therefore leave the connections and calls of the original
        // alone.
        AutoSaveClientPtr copy(new TestClient(*client));
        EXPECT_EQ(copy->GetDocumentCount(), 1u);
        EXPECT_EQ(copy->FindDocumentInfo(document->GetUniqueDocID()), client->FindDocumentInfo(document->GetUniqueDocID()));
        // An id without a record is answered with false, even with no view state at hand.
        EXPECT_FALSE(copy->SaveDocument(Guid::Create(), nullptr));
    }
    // The copy is gone; the original still follows its document.
    document->SendDirtyStateChangedSignal();
    time.RunFor(1000ms);
    EXPECT_EQ(client->journal->saves.size(), 2u);

    // The other way round: the records a copy keeps no longer reach the client that made them.
    AutoSaveClientPtr copy(new TestClient(*client));
    // The plain client pointer is invalid from here on. The copy keeps the records alive, but
    // their signal connections lead to the client that has just been destroyed.
    manager.Terminate(); // nothing pending: the original goes
    const auto record = copy->FindDocumentInfo(document->GetUniqueDocID());
    ASSERT_TRUE(record);
    // Both connections have to be cut when the original goes. The dirty signal and the removal
    // below would otherwise call into a destroyed object.
    EXPECT_FALSE(record->dirtyStateConnection.connected());
    EXPECT_FALSE(record->removalConnection.connected());
    document->SendDirtyStateChangedSignal();
    DocumentManager::Get().RemoveDocument(document);
}

TEST_F(AutoSave, SchedulingAndProcessingAreTracedInTheirOwnWords)
{
    app::logging::InstallTraceAdapter();
    std::vector<std::string> lines;
    app::logging::RegisterTraceCallback([&](std::string line) { lines.push_back(std::move(line)); });
    // The expected lines carry level 6, so the channel has to be enabled up to that level.
    zvcore::debug::EnableTraceChannel("app::AutoSave", 6);
    const DocumentPtr document = Open();
    Add("TestClient", false, 1000);
    // Runs what is due at 0 ms, which yields the three lines: the first schedule, its processing,
    // and the new schedule one interval ahead.
    time.Pump();
    zvcore::debug::DisableTraceChannel("app::AutoSave");
    app::logging::UnregisterTraceCallback();

    const std::string id = document->GetUniqueDocID().AsStdString();
    const std::vector<std::string> expected = {
        "<app::AutoSave> <6> Schedule document {" + id + "} for TestClient in 0 milliseconds\r\n",
        "<app::AutoSave> <6> Process document {" + id + "} for TestClient\r\n",
        "<app::AutoSave> <6> Schedule document {" + id + "} for TestClient in 1000 milliseconds\r\n",
    };
    std::vector<std::string> mine;
    // Keeps only the lines of this channel and cuts off whatever precedes the channel name, so
    // that the rest can be compared word for word, line ends included.
    for (const std::string& line : lines)
        if (line.find("<app::AutoSave>") != std::string::npos)
            mine.push_back(line.substr(line.find("<app::AutoSave>")));
    EXPECT_EQ(mine, expected);
}

TEST_F(AutoSave, AThrowingSaveIsLoggedAndTriedAgainAnIntervalLater)
{
    app::logging::InstallLogAdapter();
    std::vector<std::string> errors;
    app::logging::RegisterLogCallback([&](boost::shared_ptr<zvcore::logging::LogMessage> message) {
        // Lower levels are ignored, so that the count below covers errors alone.
        if (message->GetLevel() == zvcore::logging::LogLevel::Error)
            errors.push_back(message->GetText());
    });
    const DocumentPtr document = Open();
    auto journal = std::make_shared<ClientJournal>();
    // A client driven by the dirty state is normally not re-armed after an attempt. A failed save
    // is the exception: the changes are still unwritten, and no new signal need come.
    boost::intrusive_ptr<TestClient> client(new TestClient("full", journal, true, 5000));
    client->throws = true;
    manager.AddClient(client);
    time.Pump();
    // The exception is caught on the way out of the save and its text ends up in the log; the
    // client then gets its usual report with the flag false.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("disk full"), std::string::npos);
    ASSERT_EQ(journal->done.size(), 1u);
    EXPECT_FALSE(journal->done[0].first);

    client->throws = false;
    time.RunFor(5000ms);
    app::logging::UnregisterLogCallback();
    // The journal also holds the attempt that threw, so entry 0 is the failure at the start and
    // entry 1 the successful retry 5000 ms later.
    ASSERT_EQ(journal->saves.size(), 2u);
    EXPECT_EQ(journal->saves[1].at - journal->saves[0].at, 5000);
}

TEST_F(AutoSave, IntervalsAreBounded)
{
    const DocumentPtr document = Open();
    // An interval of 0 is raised to 1000 ms. Taken literally, it would re-arm the client without
    // the clock ever moving on, and the run would not end.
    TestClient* client = Add("eager", false, 0);
    time.RunFor(9999ms);
    EXPECT_EQ(client->journal->saves.size(), 10u); // one a second, from 0

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off, so 1500.7 becomes 1500. The limits must apply before the conversion
    // to int, because converting a NaN or a value out of range is undefined behaviour.
    const std::pair<double, int> bounded[] = {{-5, 1000}, {0, 1000}, {nan, 1000}, {1500.7, 1500}, {1e300, INT_MAX}};
    for (const auto& [ms, expected] : bounded)
        EXPECT_EQ(AutoSaveClient::BoundInterval(ms), expected) << ms;
    // Minutes: negative or not finite means the default.
    const std::pair<double, int> minutes[] = {{3, 180000}, {-1, 600000}, {inf, 600000}, {nan, 600000}, {1e9, INT_MAX}};
    // The second argument is the default in minutes, hence 10.0 * 60000 = 600000 for the unusable
    // values. 1e9 minutes is valid but far beyond an int of milliseconds, so it is capped instead
    // of replaced by the default.
    for (const auto& [m, expected] : minutes)
        EXPECT_EQ(AutoSaveClient::IntervalFromMinutes(m, 10.0), expected) << m;
}

TEST_F(AutoSave, TerminateReleasesTheClientsLastToFirstAndAPendingCallKeepsOneUntilItRan)
{
    std::vector<std::string> destroyed;
    // The journals note the destruction of their clients in one common list, which gives the
    // order. That list must outlive the clients, as the journals hold just a pointer to it.
    auto make = [&](const std::string& name) {
        auto journal = std::make_shared<ClientJournal>();
        journal->destroyed = &destroyed;
        return journal;
    };
    Add("first", false, kMinute, make("first"));
    Add("second", false, kMinute, make("second"));
    // No document is open, so no call is pending and the manager holds the last reference to both
    // clients.
    manager.Terminate();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first"}));

    destroyed.clear();
    manager.Initialize();
    const DocumentPtr document = Open();
    auto journal = make("waiting");
    Add("waiting", false, kMinute, journal);
    time.Pump(); // saved once; the next call waits a minute
    ASSERT_EQ(journal->saves.size(), 1u);
    manager.Terminate();
    EXPECT_TRUE(destroyed.empty());
    // The call falls due after one minute. Once it has run, its reference is dropped and the
    // client is destroyed.
    time.RunFor(2 * 60s);
    EXPECT_EQ(journal->saves.size(), 1u); // the call found the manager stopped
    EXPECT_EQ(destroyed, (std::vector<std::string>{"waiting"}));
}

TEST_F(AutoSave, OtherThreadsReachTheSameManager)
{
    AutoSaveManager* seen = nullptr;
    // The join makes sure the worker has written the pointer before it is compared.
    std::thread([&] { seen = &AutoSaveManager::GetInstance(); }).join();
    EXPECT_EQ(seen, &manager);
}

// Not derived from AutoSave, whose manager member calls GetInstance on the main thread before a
// test body runs and would spoil the first call from a worker.
class AutoSaveFirstCall : public hvtest::IsolatedFolders {};

// In a process of its own, so that the manager is made by the worker's call.
TEST_F(AutoSaveFirstCall, FromAnotherThreadIsReportedAndTheMainThreadStillStartsTheManager)
{
    // In this style the child process starts the test program afresh and runs just this test, so
    // it does not inherit a manager created by earlier ones.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if the worker's call raised the count of
    // failed checks and a call scheduled later ran on the main loop. It leaves with _Exit, which
    // skips the destructors of static objects. The document is registered directly with the
    // client, so a single unsaved attempt is the expected sign of life.
    EXPECT_EXIT(
        {
            zvcore::threads::RegisterMainThread();
            ManualTime time;
            const uint64_t failedBefore = zvcore::debug::FailedCheckCount();
            std::thread([] { AutoSaveManager::GetInstance(); }).join();
            const bool reported = zvcore::debug::FailedCheckCount() > failedBefore;
            AutoSaveManager& manager = AutoSaveManager::GetInstance();
            manager.Initialize();
            auto journal = std::make_shared<ClientJournal>();
            AutoSaveClientPtr client(new TestClient("c", journal));
            manager.AddClient(client);
            const DocumentPtr stray = KindDocument::Create();
            client->RegisterDocuments({stray});
            time.Pump();
            const bool ran = journal->done.size() == 1; // the call ran on the adapted main loop
            manager.Terminate();
            std::_Exit(reported && ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The order of the records is defined on the bytes as stored, not on the printed text. In the
// second half the last byte weighs most: a leading 01 there counts as 1, while a 01 in the final
// byte counts as 1 shifted left by 56 bits.
TEST(AutoSaveClientOrder, ComparesTheTwoSignedHalvesOfTheStoredForm)
{
    // The first half is read from the little-endian fields: the third field weighs most.
    const struct {
        // In the first pair, 00000002 gives 2, while a 1 in the third field adds 1 shifted left by
        // 48 bits, so the id with the larger first field is the lesser. In the third pair 8000
        // sets the sign bit, which makes the half negative and puts it below zero.
        const char* less;
        const char* more;
    } cases[] = {
        {"00000002-0000-0000-0000-000000000000", "00000001-0000-0001-0000-000000000000"},
        {"00000000-0001-0000-0000-000000000000", "00000000-0000-0100-0000-000000000000"},
        {"00000000-0000-8000-0000-000000000000", "00000000-0000-0000-0000-000000000000"}, // signed
        {"00000000-0000-0000-0100-000000000000", "00000000-0000-0000-0000-000000000001"},
        {"00000000-0000-0000-0000-000000000080", "ffffffff-ffff-7fff-0000-000000000000"}, // first half first
    };
    const AutoSaveClient::DocumentOrder order;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.less);
        EXPECT_TRUE(order(Guid::FromString(c.less), Guid::FromString(c.more)));
        // Checked in both directions, since an ordered container relies on a strict order in which
        // two different ids never each precede the other.
        EXPECT_FALSE(order(Guid::FromString(c.more), Guid::FromString(c.less)));
    }
}

} // namespace
