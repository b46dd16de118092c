// The "Transport" script class and its events: what each item asks of the one transport (and what
// it refuses without calling it), the events one change of the state word makes and their target,
// the one listener of the process, the record events of a timed recording, the players' "PLAY"
// and "STOP", and the copy and removal rules of the cache the transport object lives in.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptObjectCache.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Transport/TransportEvent.h"
#include "Scripting/Transport/TransportObject.h"
#include "Transport/TimedRecording.h"
#include "Transport/TransportClock.h"
#include "TransportTestSupport.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ScopedManualClock.h"
#include "zvplayer/PlayerSignals.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using namespace std::chrono_literals;
using app::Transport;
using hsc::dom::TransportEvent;
using hsc::dom::TransportObject;
using transporttest::TestPlayer;
using zvplayer::Player;
namespace pt = boost::posix_time;

/// An event queued for the run: its class, type and target.
struct Queued {
    std::string eventClass;
    std::string type;
    // TakeQueued fills this from FindTarget at the moment it drains the run, so tests compare the
    // object an event would really reach.
    ScriptObjectPtr target;
};

/// A document the transport cannot play, as a CD layout is.
class UnplayableDocument : public app::Document {
public:
    // The constructor is private, so an instance can only come from here and is held by an
    // intrusive pointer from the start.
    static boost::intrusive_ptr<UnplayableDocument> Create(const zvcore::UTF16String& path)
    {
        return new UnplayableDocument(path);
    }
    const zvcore::utility::Guid& GetType() const override { return opentest::SessionType(); }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return asset_; }
    int64_t GetDuration() const override { return 0; }
    // This answer is what the "unplayable" rows of EnablingDependsOnTheActiveDocument rest on.
    bool IsPlayable() const override { return false; }

private:
    explicit UnplayableDocument(const zvcore::UTF16String& path)
        : Document(u"TestLayout", kDocumentCreation_None), asset_(assettest::MakeAsset(path))
    {
    }
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}

    boost::intrusive_ptr<app::Asset> asset_;
};

// Fixture around the transport of the process. The transport, the active player manager, the audio
// device and the exclude switch all outlive a single test, so whatever SetUp or a test changes in
// them is put back in TearDown. The player is new for each test, since gtest builds a new fixture
// object every time.
class TransportScripts : public DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        // A device that can play and record.
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        // The inputs matter: with the default description, installed at the end of
        // EnablingDependsOnTheActiveDocument, isRecordEnabled turns false.
        device.inputChannelNames = {u"In 1", u"In 2"};
        // The same rate that player_ is created with.
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        Bind(player_);
    }
    void TearDown() override
    {
        // The run goes first, so that stopping the player and unbinding it below happen with no
        // run of this fixture to queue into.
        run_.reset();
        // A test may end while its player still plays, for instance when an ASSERT returns early.
        if (!player_->IsStopped())
            player_->StopSynchronous(true, true);
        // The transport outlives player_, so it must let go of the player before the fixture is
        // destroyed.
        transport_.SetPlayer(nullptr, nullptr);
        hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
        const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        zvaudiodevice::InstallDevice(&device);
        // PlayerEventsOnlyUnderTheSwitch turns this on. Clearing it here covers the early return
        // of a failed ASSERT as well.
        zvscripting::SetIgnoreDOMExcludeFlag(false);
        DocumentScripts::TearDown();
    }

    // Gives the same player to both places that name a current one, the transport and the active
    // player manager. Null is passed to both to leave them without a player, as
    // LoopWritesThePlayerOnlyWhenItChanges does.
    void Bind(const boost::intrusive_ptr<Player>& player)
    {
        transport_.SetPlayer(player, nullptr);
        hbe::ActivePlayerManager::Get().SetActivePlayer(player);
    }
    /// The device begins the pass asked for, recording when it was asked to.
    void DeviceStarts() { player_->SetState(Player::kState_Playing, player_->IsRecordPending()); }

    // Makes a fresh object through the factory by its class name. It is never the cached object
    // behind the global Transport, which OneListenerWhoseEventsTargetTheCachedObject checks.
    static ScriptObjectPtr NewTransport()
    {
        return zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Transport");
    }
    // Serves methods such as "play" and plain values such as "isPlaying" alike, since both are
    // read through Call.
    static bool Bool(const ScriptObjectPtr& object, const std::string& item) { return Call(object, item).GetBool(); }

    /// A run under way, so that events are queued.
    void StartQueueing() { run_ = std::make_unique<zvscripting::ScriptRun>(zvscripting::ScriptRunSettings()); }
    /// What was queued since the last call, targets resolved as delivery does.
    std::vector<Queued> TakeQueued()
    {
        // StartQueueing must have been called before, because run_ is null until then.
        std::vector<Queued> queued;
        zvscripting::QueuedWork work;
        // Takes work until the run has none left, so a later call returns only what was queued in
        // between. ATimedRecordingToldOnceNotByItsLight uses this to split the waiting time from
        // the recording.
        while (run_->TakeNext(work)) {
            queued.push_back({work.EventClass(), work.EventType(), work.FindTarget()});
        }
        return queued;
    }
    // Keeps only the types, in queue order, for tests that compare the sequence and look at class
    // or target separately.
    static std::vector<std::string> Types(const std::vector<Queued>& queued)
    {
        std::vector<std::string> types;
        for (const Queued& q : queued)
            types.push_back(q.type);
        return types;
    }

    // A reference to the one transport, not a copy: state left in it would reach the next test.
    Transport& transport_ = Transport::Get();
    boost::intrusive_ptr<TestPlayer> player_ = TestPlayer::Create(48000, 48000.0);
    std::unique_ptr<zvscripting::ScriptRun> run_;
};

TEST_F(TransportScripts, RequestsFollowTheTransportsState)
{
    const ScriptObjectPtr t = NewTransport();
    ASSERT_TRUE(t);
    // Logs state changes from this point on. If it stays empty, the refused calls below changed
    // nothing in the transport.
    transporttest::StateLog idle(transport_);
    // Idle: stop and pause refuse without calling the transport.
    EXPECT_FALSE(Bool(t, "stop"));
    EXPECT_FALSE(Bool(t, "pause"));
    EXPECT_TRUE(idle.changes.empty());
    EXPECT_TRUE(player_->IsStopped());

    // play only asks for the pass. The player counts as playing once DeviceStarts sets its state,
    // so the two go together before isPlaying is checked.
    ASSERT_TRUE(Bool(t, "play"));
    DeviceStarts();
    EXPECT_TRUE(Bool(t, "isPlaying"));
    EXPECT_FALSE(Bool(t, "record")) << "not while playing";
    EXPECT_FALSE(player_->IsRecording());
    // Paused: play resumes (isPlaying is false), and so does pause.
    ASSERT_TRUE(Bool(t, "pause"));
    // While paused, isPaused is true and isPlaying false. That is why play is accepted here,
    // although it refuses during a running recording further down.
    EXPECT_TRUE(Bool(t, "isPaused"));
    EXPECT_FALSE(Bool(t, "isPlaying"));
    EXPECT_TRUE(Bool(t, "play"));
    EXPECT_FALSE(player_->IsPaused());
    ASSERT_TRUE(Bool(t, "pause"));
    // pause is a toggle: the first call pauses, this second one resumes, and both return true.
    EXPECT_TRUE(Bool(t, "pause"));
    EXPECT_FALSE(player_->IsPaused());
    // Back to idle, because record has just been shown to refuse while playing.
    ASSERT_TRUE(Bool(t, "stop"));
    EXPECT_TRUE(player_->IsStopped());

    // Recording: play and record refuse and leave it be.
    ASSERT_TRUE(Bool(t, "record"));
    // After record the player has a recording pending, so DeviceStarts passes true and the pass
    // begins as a recording.
    DeviceStarts();
    ASSERT_TRUE(Bool(t, "isRecording"));
    // A second log, opened only now so that the start of the recording itself is not counted among
    // its changes.
    transporttest::StateLog recording(transport_);
    EXPECT_FALSE(Bool(t, "play"));
    EXPECT_FALSE(Bool(t, "record"));
    EXPECT_TRUE(recording.changes.empty());
    EXPECT_TRUE(player_->IsRecording());
    EXPECT_TRUE(Bool(t, "stop"));
    EXPECT_TRUE(player_->IsStopped());
}

TEST_F(TransportScripts, EnablingDependsOnTheActiveDocument)
{
    const ScriptObjectPtr t = NewTransport();
    // The final false makes a player that cannot record. It stands in for player_ in the rows
    // whose recordCapable is false.
    const boost::intrusive_ptr<TestPlayer> cannotRecord = TestPlayer::Create(48000, 48000.0, false);
    struct Row {
        const char* what;
        // Null means that no document is active.
        app::DocumentManager::DocumentPtr active;
        bool recording;
        bool recordCapable;
        bool playEnabled;
        bool recordEnabled;
    };
    const auto unplayable = UnplayableDocument::Create(u"/nowhere/layout.cdl");
    // Added for this test only. The last lines clear the active document and then remove this one
    // again.
    manager.AddDocuments({unplayable});
    // Compare the rows in pairs. While recording, play is refused for the waveform document but
    // allowed with no document or an unplayable one. With a player that cannot record,
    // isRecordEnabled is false for the waveform and for no document, yet true for the unplayable
    // document, where the device alone decides.
    const Row rows[] = {
        // The waveform document: the word's bits (0x2 is cleared while recording).
        {"waveform, idle", document_, false, true, true, true},
        {"waveform, recording", document_, true, true, false, true},
        {"waveform, a player that cannot record", document_, false, false, true, false},
        // No document: play whenever the device can, whatever 0x2; record follows 0x40.
        {"none, recording", nullptr, true, true, true, true},
        {"none, a player that cannot record", nullptr, false, false, true, false},
        // A document the transport cannot play: whenever the device can.
        {"unplayable, recording", unplayable, true, true, true, true},
        {"unplayable, a player that cannot record", unplayable, false, false, true, true},
    };
    for (const Row& row : rows) {
        manager.SetActiveDocument(row.active);
        const boost::intrusive_ptr<TestPlayer>& player = row.recordCapable ? player_ : cannotRecord;
        Bind(player);
        // The same two steps as a recording in the other tests, but done on the row's own player,
        // since DeviceStarts always drives player_.
        if (row.recording) {
            ASSERT_TRUE(transport_.Record()) << row.what;
            player->SetState(Player::kState_Playing, true);
        }
        EXPECT_EQ(Bool(t, "isPlayEnabled"), row.playEnabled) << row.what;
        EXPECT_EQ(Bool(t, "isRecordEnabled"), row.recordEnabled) << row.what;
        // Ends the recording so that the next row starts from an idle transport.
        if (row.recording)
            transport_.Stop();
    }
    // A device without inputs records nothing, whatever the document.
    const zvaudiodevice::DeviceDescription outputsOnly = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&outputsOnly);
    // The unplayable document is the telling case: its record answer was true in both rows above,
    // and only the device has changed in a way that can turn it false.
    manager.SetActiveDocument(unplayable);
    EXPECT_FALSE(Bool(t, "isRecordEnabled"));
    // Cleared before the removal, so that the document is no longer the active one when the
    // manager drops it.
    manager.SetActiveDocument(nullptr);
    manager.RemoveDocument(unplayable);
}

TEST_F(TransportScripts, LoopWritesThePlayerOnlyWhenItChanges)
{
    const ScriptObjectPtr t = NewTransport();
    int changes = 0;
    // Declared after the counter, so it is destroyed first and the signal cannot reach the lambda
    // once the counter is gone.
    const boost::signals2::scoped_connection counted =
        player_->GetLoopingChangedSignal().connect([&changes] { ++changes; });
    EXPECT_TRUE(Write(t, "loop", Value(true)));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Bool(t, "loop")) << "the transport's bit follows";
    // Writing the value that is already set still succeeds; it just does not touch the player, so
    // the count stays at 1.
    EXPECT_TRUE(Write(t, "loop", Value(true)));
    EXPECT_EQ(changes, 1) << "nothing written";
    Bind(nullptr);
    // Without a player there is nothing to write to, and the write reports failure.
    EXPECT_FALSE(Write(t, "loop", Value(false)));
}

TEST(EventTypeConstants, NamedByThePartsAfterTheClass)
{
    // The first part is dropped; the others are put in upper case and joined by underscores after
    // "EVENT". So "A.b.c" loses "A" and gives "EVENT_B_C".
    EXPECT_EQ(hsc::dom::EventTypeConstantName("A.b.c"), "EVENT_B_C");
    EXPECT_EQ(hsc::dom::EventTypeConstantName("TransportEvent.PlayerStarted"), "EVENT_PLAYERSTARTED");
    // With no part after the class there is nothing to name, and the result is empty rather than a
    // bare "EVENT".
    EXPECT_EQ(hsc::dom::EventTypeConstantName("NoDot"), "");
    EXPECT_EQ(hsc::dom::EventTypeConstantName(""), "");
    EXPECT_EQ(hsc::dom::EventTypeConstantName(".Leading"), "") << "an empty first part ends the count";
}

TEST_F(TransportScripts, DefinitionsHoldTheItemsInOrder)
{
    using zvscripting::definition::ScriptDefinitions;
    const auto transport = ScriptDefinitions::GetInstance().GetScriptObjectDefinition("Transport");
    ASSERT_TRUE(transport);
    // Names in definition order, each with the part of its flag word that differs between items.
    // The bits common to all are added in the loop: "loop" with 0x2 must read 0x440002.
    const std::vector<std::pair<std::string, unsigned int>> expected = {
        {"isPlayEnabled", 0x1}, {"isPlaying", 0x1}, {"play", 0x4},       {"stop", 0x4},
        {"pause", 0x4},         {"isPaused", 0x1},  {"loop", 0x2},       {"isRecordEnabled", 0x1},
        {"isRecording", 0x1},   {"record", 0x4},    {"Transport", 0x80},
    };
    // Must be an ASSERT: the loop indexes the items by the length of the expected list.
    ASSERT_EQ(transport->GetItems().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& item = *transport->GetItems()[i];
        EXPECT_EQ(item.GetName(), expected[i].first);
        // The change word runs each on the main thread.
        EXPECT_EQ(item.GetFlags().Get(), 0x400000u | 0x40000u | expected[i].second) << item.GetName();
    }
    // Needed for events to have a target. TransportEvent, checked below, carries no object flags
    // at all.
    EXPECT_TRUE(transport->GetObjectFlags().HasAny(zvscripting::kObjectFlag_EventTarget));

    const auto events = ScriptDefinitions::GetInstance().GetScriptObjectDefinition("TransportEvent");
    ASSERT_TRUE(events);
    const std::vector<std::string> constants = {"EVENT_PLAYERSTARTED", "EVENT_PLAYERSTOPPED", "EVENT_PAUSESTARTED",
                                                "EVENT_PAUSESTOPPED",  "EVENT_RECORDSTARTED", "EVENT_RECORDSTOPPED",
                                                "EVENT_LOOPSTARTED",   "EVENT_LOOPSTOPPED"};
    ASSERT_EQ(events->GetItems().size(), constants.size());
    for (size_t i = 0; i < constants.size(); ++i) {
        EXPECT_EQ(events->GetItems()[i]->GetName(), constants[i]);
        EXPECT_EQ(events->GetItems()[i]->GetFlags().Get(), 0x141u);
    }
    EXPECT_EQ(events->GetObjectFlags().Get(), 0u);
    const auto player = ScriptDefinitions::GetInstance().GetScriptObjectDefinition("PlayerEvent");
    ASSERT_TRUE(player);
    // The class defines no items and is marked as excluded. Its events appear only once the
    // exclude flag is ignored, as PlayerEventsOnlyUnderTheSwitch shows.
    EXPECT_TRUE(player->GetItems().empty());
    EXPECT_EQ(player->GetObjectFlags().Get(), unsigned(zvscripting::kObjectFlag_Excluded));
}

TEST(TransportEventTypes, OneChangeOfTheWord)
{
    struct Row {
        const char* what;
        // The new word comes first, the old one second, in the same order as the arguments of
        // EventTypesOf.
        unsigned int newState, oldState;
        bool recording;
        // Whether a record start has been told already. The call reads it and writes it back.
        bool reported;
        std::vector<std::string> types;
    };
    // Worked case, second row: from 0x0400 to 0x0880 the bit 0x80 appears (PlayerStarted), 0x400
    // goes (LoopStopped), and recording is true with nothing reported yet (RecordStarted). In the
    // two light rows only 0x800 and 0x40 move while recording is false, so no type results. Record
    // events therefore follow the recording flag, not the 0x800 bit alone.
    const Row rows[] = {
        {"paused playback stops", 0x0000, 0x0180, false, false,
         {"TransportEvent.PauseStopped", "TransportEvent.PlayerStopped"}},
        {"recording starts while looping", 0x0880, 0x0400, true, false,
         {"TransportEvent.PlayerStarted", "TransportEvent.LoopStopped", "TransportEvent.RecordStarted"}},
        {"the resend", 0x0480, 0x0000, false, false, {"TransportEvent.PlayerStarted", "TransportEvent.LoopStarted"}},
        {"the resend while recording", 0x0880, 0x0000, true, true,
         {"TransportEvent.PlayerStarted", "TransportEvent.RecordStarted"}},
        {"the same word twice", 0x0580, 0x0580, false, false, {}},
        // The record light flashes while a timed recording waits: nothing records.
        {"the light on", 0x0800, 0x0000 | 0x0040, false, false, {}},
        {"the light off", 0x0040, 0x0840, false, false, {}},
        {"the recording ends", 0x0040, 0x08C0, false, true,
         {"TransportEvent.PlayerStopped", "TransportEvent.RecordStopped"}},
        {"other bits only", 0x1072, 0x0040, false, false, {}},
    };
    for (const Row& row : rows) {
        // A copy, because the rows are const and the call changes the value.
        bool reported = row.reported;
        EXPECT_EQ(TransportEvent::EventTypesOf(Transport::StateWord(row.newState), Transport::StateWord(row.oldState),
                                               row.recording, reported),
                  row.types)
            << row.what;
        // After every call the memory equals the present recording state. That is what lets the
        // next call tell a start or a stop once.
        EXPECT_EQ(reported, row.recording) << row.what;
    }
}

TEST_F(TransportScripts, OneListenerWhoseEventsTargetTheCachedObject)
{
    const ScriptObjectPtr cached = TransportObject::GetCachedObject();
    ASSERT_TRUE(cached);
    // Asking again gives the same object, so events always have one stable target.
    EXPECT_EQ(TransportObject::GetCachedObject(), cached);
    EXPECT_TRUE(cached->IsFactoryObject()) << "the global Transport is the cached object";
    EXPECT_TRUE(cached->IsEventTarget());
    EXPECT_NE(NewTransport(), cached);

    StartQueueing();
    // Event objects made and dropped, and one kept: none of them listens.
    zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("TransportEvent");
    // Kept alive through the whole pass below. If event objects listened for themselves, this one
    // would make each event appear twice.
    const ScriptObjectPtr kept = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("TransportEvent");
    ASSERT_TRUE(kept);
    ASSERT_TRUE(transport_.Play());
    DeviceStarts();
    ASSERT_TRUE(transport_.Pause());
    ASSERT_TRUE(transport_.Stop());
    const std::vector<Queued> queued = TakeQueued();
    // Four entries and no more. Stopping out of a pause ends the pause first and the playback
    // second, the same order as the first row of OneChangeOfTheWord.
    EXPECT_EQ(Types(queued), (std::vector<std::string>{"TransportEvent.PlayerStarted", "TransportEvent.PauseStarted",
                                                       "TransportEvent.PauseStopped", "TransportEvent.PlayerStopped"}));
    for (const Queued& q : queued) {
        EXPECT_EQ(q.eventClass, "TransportEvent");
        EXPECT_EQ(q.target, cached);
    }
}

TEST_F(TransportScripts, ATimedRecordingToldOnceNotByItsLight)
{
    // Time moves only when the queue is run below, so the waits cost no real time and the moments
    // are exact.
    zvcore::threads::ScopedManualClock clock;
    const auto origin = clock.GetClock().Now();
    const pt::ptime wallOrigin(boost::gregorian::date(2027, 1, 1), pt::hours(9));
    // Local time is the fixed wall origin plus the time elapsed on the manual clock. The start
    // time of the recording and the queue's waits thus advance together.
    app::transport_clock::SetLocalTimeSource([&] {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock.GetClock().Now() - origin);
        return wallOrigin + pt::microseconds(elapsed.count());
    });
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    StartQueueing();
    // Due two seconds after the origin and one second long. The three waits below add up to
    // exactly these three seconds.
    ASSERT_TRUE(transport_.ScheduleTimedRecording(new app::TimedRecording(wallOrigin + pt::seconds(2), pt::seconds(1))));
    transporttest::StateLog light(transport_);
    // At 1.2 s the recording is still waiting. The state word has changed at least twice because
    // of the light, and yet no event may be queued.
    queue.RunFor(1200ms);
    EXPECT_GE(light.changes.size(), 2u) << "the light flashed";
    EXPECT_TRUE(TakeQueued().empty());
    // 1200 ms and 800 ms make the 2 s at which the recording is due, so the request must now be
    // pending.
    queue.RunFor(800ms);
    ASSERT_TRUE(player_->IsRecordPending());
    DeviceStarts();
    // One more second is the full length of the recording, after which the transport stops by
    // itself.
    queue.RunFor(1000ms);
    EXPECT_TRUE(player_->IsStopped());
    std::vector<std::string> records;
    // Player events belong to this pass too. Only the record events are counted here, and each
    // must come exactly once.
    for (const std::string& type : Types(TakeQueued()))
        if (type.find("Record") != std::string::npos)
            records.push_back(type);
    EXPECT_EQ(records, (std::vector<std::string>{"TransportEvent.RecordStarted", "TransportEvent.RecordStopped"}));
    app::transport_clock::SetLocalTimeSource(nullptr);
}

TEST_F(TransportScripts, PlayerEventsOnlyUnderTheSwitch)
{
    StartQueueing();
    // Made before the switch is set, so it must receive no player events even though it exists
    // while they are sent.
    const ScriptObjectPtr quiet = NewTransport();
    zvscripting::SetIgnoreDOMExcludeFlag(true);
    // Made with the switch on; the switch counts at construction.
    const ScriptObjectPtr following = NewTransport();
    // The player current at construction is not followed: announce one.
    const boost::intrusive_ptr<TestPlayer> next = TestPlayer::Create(48000, 48000.0);
    Bind(next);
    ASSERT_TRUE(transport_.Play());
    // Set on the new player directly, because DeviceStarts would drive player_.
    next->SetState(Player::kState_Playing);
    ASSERT_TRUE(transport_.Stop());
    const std::vector<Queued> queued = TakeQueued();
    std::vector<std::pair<std::string, ScriptObjectPtr>> seen;
    for (const Queued& q : queued)
        seen.emplace_back(q.type, q.target);
    const ScriptObjectPtr cached = TransportObject::GetCachedObject();
    // Guards the indexing below, of seen and of queued, which have the same length.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("TransportEvent.PlayerStarted"), cached));
    // The player's own event goes to the object that follows it, whereas the transport's events go
    // to the cached object.
    EXPECT_EQ(seen[1], std::make_pair(std::string("PLAY"), following));
    // The transport's own handlers come first for the stop too.
    EXPECT_EQ(seen[2], std::make_pair(std::string("TransportEvent.PlayerStopped"), cached));
    EXPECT_EQ(seen[3], std::make_pair(std::string("STOP"), following));
    for (const Queued& q : queued)
        EXPECT_NE(q.target, quiet);
    EXPECT_EQ(queued[1].eventClass, "PlayerEvent");
    EXPECT_EQ(queued[3].eventClass, "PlayerEvent");
}

TEST_F(TransportScripts, HostileScriptsGetFalseOrAnError)
{
    // A listener that plays and stops from inside the stop, and ten thousand objects.
    const Lines lines = RunAll("var n = 0;\n"
                               "Transport.addEventListener('TransportEvent.PlayerStopped', function () {\n"
                               "  if (n++ < 3) console.log(Transport.play(), Transport.stop());\n"
                               "});\n"
                               "var all = [];\n"
                               "for (var i = 0; i < 10000; ++i) all.push(new Transport());\n"
                               "console.log(all[0] === all[1], all[9999].isPlaying, Transport.stop());\n");
    // One line is expected: two new objects are never identical, nothing is playing, and stop
    // refuses on an idle transport.
    EXPECT_EQ(lines, (Lines{"false false false"}));
}

/// An object that counts its invalidations.
class CountedObject : public zvscripting::ScriptObject {
public:
    CountedObject() : ScriptObject("Counted") {}
    // Counts first and then lets the base class do its work, so the object really becomes invalid
    // and IsValid can be trusted in the test.
    void Invalidate() override
    {
        ++invalidations;
        ScriptObject::Invalidate();
    }
    int invalidations = 0;
};

TEST(GenericScriptObjectCache, CopiesShareObjectsAndRemoveApart)
{
    using Cache = hsc::dom::GenericScriptObjectCache<int>;
    boost::intrusive_ptr<Cache> cache(new Cache());
    // The test holds its own references, so the counters can still be read after the caches have
    // let go.
    const boost::intrusive_ptr<CountedObject> a(new CountedObject()), b(new CountedObject());
    cache->AddObject(1, a);
    cache->AddObject(2, b);
    EXPECT_FALSE(cache->GetObject(3));
    EXPECT_FALSE(cache->IsCached(3)) << "a look-up adds nothing";

    boost::intrusive_ptr<Cache> copy(new Cache(*cache));
    EXPECT_EQ(copy->GetObject(1), a);
    EXPECT_EQ(copy->GetObject(2), b);
    // False removes the entry without invalidating the object, which the other cache may still
    // hand out. IsValid below confirms it.
    copy->RemoveObject(1, false);
    EXPECT_FALSE(copy->IsCached(1));
    EXPECT_EQ(cache->GetObject(1), a) << "the other keeps it";
    EXPECT_TRUE(a->IsValid());

    // True invalidates each object held. Object a is counted too: it left only the copy, not this
    // cache.
    cache->RemoveAll(true);
    EXPECT_EQ(a->invalidations, 1);
    EXPECT_EQ(b->invalidations, 1);
    EXPECT_EQ(copy->GetObject(2), b) << "the copy still holds it, invalid now";
    copy.reset();
    EXPECT_EQ(b->invalidations, 1) << "destroying a cache invalidates nothing";
}

} // namespace
