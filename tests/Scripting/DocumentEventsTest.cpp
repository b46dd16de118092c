// The script events of documents, tracks and clips: the event classes' constants and fields, and
// the dispatcher that queues them: what each notification queues and at which target, the
// connections it keeps per document (documents open before it came up included), what a closed
// document no longer reaches, one dispatcher per process, and its shut-down with documents open.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Document/DocumentManagerSignals.h"
#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Clips/AudioClipEvent.h"
#include "Scripting/Documents/DocumentEvent.h"
#include "Scripting/Documents/DocumentEventDispatcher.h"
#include "Scripting/Multitrack/AudioTrackEvent.h"
#include "hbe/ClipMove.h"
#include "hbe/VideoFormat.h"
#include "zvcore/filesupport/File.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/ScriptingLifecycle.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::AudioClipEvent;
using hsc::dom::AudioTrackEvent;
using hsc::dom::DocumentEvent;
using hsc::dom::DocumentEventDispatcher;
using Connections = DocumentEventDispatcher::Connections;
using EventPtr = boost::intrusive_ptr<zvscripting::ScriptEventObject>;

/// An event as it would be delivered: its type, its target, and the object its set-up filled.
struct Delivered {
    // Class name the queued work gave. Take passes it to the factory, and As puts it into its
    // error text.
    std::string eventClass;
    std::string type;
    // Looked up when the work is taken, not when it was queued, so it is null if the document has
    // gone in between.
    ScriptObjectPtr target;
    // Null if the factory's object is not a script event; it is then never filled.
    EventPtr event;

    // Casts to the expected class and throws on a mismatch, so that a wrong event fails the test
    // instead of being read through a null pointer. A null event ends here too, since dynamic_cast
    // of null gives null.
    template <class E>
    const E& As() const
    {
        const E* e = dynamic_cast<const E*>(event.get());
        if (!e)
            throw std::logic_error("an event of another class: " + eventClass);
        return *e;
    }
};

ScriptObjectPtr NewObject(const char* className)
{
    return zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject(className);
}

// The first two flags are the ones every followed document has; the other six belong to a
// session's sequence. The order must match the fields of Connections, as the values are given by
// position.
constexpr Connections kDocumentOnly{true, true, false, false, false, false, false, false};
constexpr Connections kSession{true, true, true, true, true, true, true, true};
// What GetConnections is expected to return for a document the dispatcher does not follow.
constexpr Connections kNone{};

// Joins an open session and wave document with a script run and its application object. A test
// acts on the model, drains the run's queue with Take, and compares the types in order before it
// looks at single events.
class DocumentEvents : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        // Room for a selection.
        Sequence()->SetDuration(48000);
        // Made before the run, which is handed this object. The run starts last, so the documents
        // opened by the base set-up leave nothing in the queue, and a test's first Take holds only
        // its own events.
        application_ = NewObject(zvscripting::kApplicationObjectClassName);
        StartRun();
    }
    void TearDown() override
    {
        // The run goes first, then the object it was given, and only then the base's session and
        // documents: the reverse of SetUp.
        run_.reset();
        application_.reset();
        SessionScripts::TearDown();
    }

    /// A run under way, so that events are queued; its application object is the test's.
    void StartRun()
    {
        // Making the run also brings the script classes up if they are not yet, which the start-up
        // test relies on.
        run_ = std::make_unique<zvscripting::ScriptRun>(zvscripting::ScriptRunSettings());
        run_->SetApplicationObject(application_);
    }

    /// What was queued since the last call, each made and filled as delivery does.
    std::vector<Delivered> Take()
    {
        // Empties the queue, so a second call without new work returns an empty list. Tests also
        // call it just to drop the events of their preparations. It needs a run: run_ must not be
        // null.
        std::vector<Delivered> delivered;
        zvscripting::QueuedWork work;
        while (run_->TakeNext(work)) {
            Delivered d{work.EventClass(), work.EventType(), nullptr, nullptr};
            // The target is resolved now. A test that closes a document between the action and
            // Take therefore sees the state at delivery.
            d.target = work.FindTarget();
            // The pointer returned by NewObject is a temporary that lives to the end of this
            // statement, long enough for EventPtr to take its own reference to the raw pointer.
            d.event = EventPtr(dynamic_cast<zvscripting::ScriptEventObject*>(NewObject(work.EventClass()).get()));
            if (d.event)
                work.Fill(d.event);
            delivered.push_back(d);
        }
        return delivered;
    }
    // Keeps the queue's order and repeats, so one comparison checks which events came, how many
    // and in what order. Asserting on it also makes the later indexing into the list valid.
    static std::vector<std::string> Types(const std::vector<Delivered>& delivered)
    {
        std::vector<std::string> types;
        for (const Delivered& d : delivered)
            types.push_back(d.type);
        return types;
    }

    // Needs a running dispatcher, because GetCurrent gives null after Shutdown. Tests that shut it
    // down must ask a pointer they hold instead.
    static Connections ConnectionsOf(const Guid& document)
    {
        return DocumentEventDispatcher::GetCurrent()->GetConnections(document);
    }
    // On a followed document one call queues one TimeselectionChanged, which makes it a cheap
    // probe for whether the document is still connected.
    void SelectSome(const opentest::DocumentPtr& document) const
    {
        document->SetTimeSelection(10, 100, app::kCTISync_None, true);
    }

    // Kept by the test so that the targets of New and Closed can be compared with it by identity.
    ScriptObjectPtr application_;
    // Null after TearDown or an explicit reset, until StartRun makes another.
    std::unique_ptr<zvscripting::ScriptRun> run_;
};

// The class part is dropped, and each later part is put in upper case and joined with an
// underscore after EVENT. So "A.b.c" loses "A" and gives EVENT_B_C, while a type without a usable
// second part gives an empty name.
TEST(EventTypeConstants, NamesTheTypesPartsAfterTheClass)
{
    const std::pair<std::string, std::string> cases[] = {
        {"A.b.c", "EVENT_B_C"},
        {"DocumentEvent.TimeselectionChanged", "EVENT_TIMESELECTIONCHANGED"},
        {"AudioTrackEvent.Added", "EVENT_ADDED"},
        {"NoDot", ""},
        {"", ""},
        {".a", ""},         // an empty class part counts no parts
        {"A..b", ""},       // nor does a part after an empty one
        {"A.b.", "EVENT_B"}, // a dot at the end gives no empty part
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(hsc::dom::EventTypeConstantName(type), name) << type;
}

// The constant's name leaves the class out but its value keeps it: EVENT_NEW reads as
// "DocumentEvent.New". The constants are read from an instance, as a script holding an event
// would.
TEST_F(DocumentEvents, TheClassesConstantsAreTheirWholeTypes)
{
    const std::pair<const char*, std::vector<std::pair<std::string, std::u16string>>> cases[] = {
        {"DocumentEvent",
         {{"EVENT_NEW", u"DocumentEvent.New"},
          {"EVENT_CLOSED", u"DocumentEvent.Closed"},
          {"EVENT_SAVED", u"DocumentEvent.Saved"},
          {"EVENT_TIMESELECTIONCHANGED", u"DocumentEvent.TimeselectionChanged"}}},
        {"AudioTrackEvent", {{"EVENT_ADDED", u"AudioTrackEvent.Added"}, {"EVENT_REMOVED", u"AudioTrackEvent.Removed"}}},
    };
    for (const auto& [className, constants] : cases) {
        const ScriptObjectPtr event = NewObject(className);
        // Stops the test here if the class is not registered, before the null object is read
        // below.
        ASSERT_TRUE(event) << className;
        for (const auto& [name, value] : constants) {
            EXPECT_EQ(Call(event, name).GetString(), value) << className << "." << name;
            EXPECT_EQ(ItemOf(*event, name).GetFlags().Get(), 0x141u) << name;
        }
    }
    EXPECT_EQ(ItemOf(*NewObject("DocumentEvent"), "path").GetFlags().Get(), 0x20001u);
    EXPECT_EQ(ItemOf(*NewObject("AudioTrackEvent"), "trackID").GetFlags().Get(), 0x20001u);
}

TEST_F(DocumentEvents, ADefaultEventNamesTheNullDocumentAndACopyCarriesEveryField)
{
    const ScriptObjectPtr plain = NewObject("DocumentEvent");
    EXPECT_EQ(Call(plain, "documentID").GetString(), Guid().AsString());
    EXPECT_EQ(Call(plain, "path").GetString(), u"");
    const ScriptObjectPtr track = NewObject("AudioTrackEvent");
    EXPECT_EQ(Call(track, "documentID").GetString(), Guid().AsString());
    EXPECT_EQ(Call(track, "path").GetString(), u"");
    EXPECT_EQ(Call(track, "name").GetString(), u"");

    AudioTrackEvent original;
    original.SetUID(id_);
    original.SetFilePath(u"/x/S.hvsx");
    original.SetTrackID(7);
    original.SetTrackname(u"Bus");
    // Hands the getter's result straight back to the setter; the name must survive being assigned
    // from itself.
    original.SetTrackname(original.GetTrackname());
    // The copy must carry the document fields as well as the track's own, so all four are checked.
    const AudioTrackEvent copy(original);
    EXPECT_EQ(copy.GetUID(), id_);
    EXPECT_EQ(copy.GetFilePath(), u"/x/S.hvsx");
    EXPECT_EQ(copy.GetTrackID(), 7);
    EXPECT_EQ(copy.GetTrackname(), u"Bus");

    DocumentEvent document;
    document.SetUID(id_);
    document.SetFilePath(u"/x/a.wav");
    document.SetFilePath(document.GetFilePath());
    const DocumentEvent documentCopy(document);
    EXPECT_EQ(documentCopy.GetUID(), id_);
    EXPECT_EQ(documentCopy.GetFilePath(), u"/x/a.wav");
}

// A new document's event goes to the application, not to the document's own object, which a script
// could not have been listening on before it was opened.
TEST_F(DocumentEvents, OpeningAWaveFileQueuesNewAtTheApplicationWithItsTwoConnections)
{
    const opentest::DocumentPtr opened = OpenOne(Wav("b.wav", 1, 1000, 48000));
    ASSERT_TRUE(opened);
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"DocumentEvent.New"}));
    EXPECT_EQ(queued[0].target, application_);
    EXPECT_EQ(queued[0].As<DocumentEvent>().GetUID(), opened->GetUniqueDocID());
    EXPECT_EQ(zvcore::UTF16to8(queued[0].As<DocumentEvent>().GetFilePath()), PathOf("b.wav"));
    EXPECT_EQ(ConnectionsOf(opened->GetUniqueDocID()), kDocumentOnly);
}

TEST_F(DocumentEvents, TheDispatcherFollowsTheModelFromStartUpBeforeAnyClassIsBroughtUp)
{
    // A start-up without a run: no class's first instance is made (a process that runs no
    // script pays for none), yet the documents are followed.
    run_.reset();
    // The dispatcher goes down with the classes and comes back with them. The fixture's session is
    // open all the while, so finding its eight connections below shows that start-up picks up
    // documents already open.
    hsc::dom::TerminateScriptClasses();
    hsc::dom::InitializeScriptClasses();
    EXPECT_FALSE(zvscripting::IsScriptingInitialized());
    ASSERT_TRUE(DocumentEventDispatcher::GetCurrent());
    EXPECT_EQ(ConnectionsOf(id_), kSession);
    // The first run brings the classes up, and an event reaches it.
    StartRun();
    EXPECT_TRUE(zvscripting::IsScriptingInitialized());
    const opentest::DocumentPtr opened = OpenOne(Wav("b.wav", 1, 1000, 48000));
    ASSERT_TRUE(opened);
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"DocumentEvent.New"}));
    EXPECT_EQ(queued[0].target, application_);
    ASSERT_TRUE(queued[0].event);
    EXPECT_EQ(queued[0].As<DocumentEvent>().GetUID(), opened->GetUniqueDocID());
}

TEST_F(DocumentEvents, ASessionAlsoHasItsSixSequenceConnections)
{
    EXPECT_EQ(ConnectionsOf(id_), kSession);
    // A second session opened while the dispatcher runs gets the same eight connections through
    // the added signal, not through the pass over open documents at start-up.
    const sessiontest::SessionPtr other = NewListedSession(u"T.hvsx");
    EXPECT_EQ(Types(Take()), (std::vector<std::string>{"DocumentEvent.New"}));
    EXPECT_EQ(ConnectionsOf(other->GetUniqueDocID()), kSession);
}

TEST_F(DocumentEvents, SelectionAndSaveAreFiredAtTheDocumentsObject)
{
    SelectSome(document_);
    // Saved under the path it already has, so both events are expected to name the same file.
    ASSERT_TRUE(document_->SaveAsCompletion(zvcore::filesupport::File(zvcore::UTF8to16(wav_))));
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"DocumentEvent.TimeselectionChanged", "DocumentEvent.Saved"}));
    for (const Delivered& d : queued) {
        EXPECT_EQ(d.target, Proxy(document_)) << d.type;
        EXPECT_EQ(d.As<DocumentEvent>().GetUID(), document_->GetUniqueDocID());
        EXPECT_EQ(zvcore::UTF16to8(d.As<DocumentEvent>().GetFilePath()), wav_);
    }
}

TEST_F(DocumentEvents, TracksAddedAndRemovedAreFiredAtTheSession)
{
    // A bus is inserted through a different sequence call than an audio track, yet must queue the
    // same AudioTrackEvent.Added.
    const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Second bus");
    ASSERT_TRUE(Sequence()->InsertBusTrack(bus, 1000, false));
    const sessiontest::TrackPtr track = sessiontest::AddTrack(session_);
    RemoveTrack(second_);
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"AudioTrackEvent.Added", "AudioTrackEvent.Added",
                                                       "AudioTrackEvent.Removed"}));
    // Listed in the order of the actions above, so index i pairs a track with its event. The
    // pointer to the removed track keeps it alive, and its ID and name can still be read.
    const std::pair<boost::intrusive_ptr<hbe::Track>, std::u16string> tracks[] = {
        {bus, u"Second bus"}, {track, track->GetName()}, {second_, second_->GetName()}};
    for (size_t i = 0; i < queued.size(); ++i) {
        const AudioTrackEvent& e = queued[i].As<AudioTrackEvent>();
        EXPECT_EQ(queued[i].target, Proxy(session_)) << i;
        EXPECT_EQ(e.GetUID(), id_) << i;
        EXPECT_EQ(e.GetTrackID(), tracks[i].first->GetID()) << i;
        EXPECT_EQ(e.GetTrackname(), tracks[i].second) << i;
        EXPECT_EQ(e.GetFilePath(), hsc::dom::utility::GetDocumentPath(session_)) << i;
    }
}

TEST_F(DocumentEvents, AnEventWithoutATrackHasIDMinusOneAndNoName)
{
    // Raises the signal by hand with no track. The handler must cope with null and still queue an
    // event that names the document.
    Sequence()->GetAudioClipTrackAddedSignal()(nullptr);
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"AudioTrackEvent.Added"}));
    EXPECT_EQ(Call(queued[0].event, "trackID").GetNumber(), -1);
    EXPECT_EQ(Call(queued[0].event, "name").GetString(), u"");
    EXPECT_EQ(Call(queued[0].event, "documentID").GetString(), id_.AsString());
}

// Added and Removed go to the object of the track concerned, neither to the session nor to the
// clip. The removed clip's event still names the track it was taken from.
TEST_F(DocumentEvents, ClipsAddedAndRemovedAreFiredAtTheirTrack)
{
    const sessiontest::ClipPtr added = sessiontest::AddClip(session_, second_, 2000, 3000);
    ASSERT_TRUE(Sequence()->RemoveAudioSourceSequenceClip(clip_, first_));
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"AudioClipEvent.Added", "AudioClipEvent.Removed"}));
    const std::pair<sessiontest::ClipPtr, sessiontest::TrackPtr> expected[] = {{added, second_}, {clip_, first_}};
    for (size_t i = 0; i < queued.size(); ++i) {
        const AudioClipEvent& e = queued[i].As<AudioClipEvent>();
        EXPECT_EQ(queued[i].target, Track(expected[i].second)) << i;
        EXPECT_EQ(e.GetDocumentUID(), id_) << i;
        EXPECT_EQ(e.GetUID(), expected[i].first->GetUID()) << i;
        EXPECT_EQ(e.GetTrackID(), expected[i].second->GetID()) << i;
        EXPECT_EQ(e.GetTrackname(), expected[i].second->GetName()) << i;
        EXPECT_EQ(e.GetFilePath(), hsc::dom::utility::GetDocumentPath(session_)) << i;
    }
}

TEST_F(DocumentEvents, EachClipOfAMoveIsFiredAtItsOwnObject)
{
    const sessiontest::ClipPtr b = sessiontest::AddClip(session_, first_, 2000, 3000);
    const sessiontest::ClipPtr c = sessiontest::AddClip(session_, second_, 4000, 5000);
    // Drops the Added events of the two clips just placed, so that only the moves are counted.
    Take();
    hbe::MultitrackSequence::ClipMoveList moves;
    // Covers a move to another track, a move within one track and a move back the other way, to
    // show that each event takes its own clip's destination.
    for (const auto& [clip, from, to] : {std::tuple{clip_, first_, second_}, std::tuple{b, first_, first_},
                                         std::tuple{c, second_, first_}}) {
        boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, from);
        move->newTrack = to;
        move->newStartTime += 10000;
        move->newEndTime += 10000;
        moves.push_back(move);
    }
    ASSERT_TRUE(Sequence()->MoveClips(moves));
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), std::vector<std::string>(3, "AudioClipEvent.Moved"));
    for (size_t i = 0; i < queued.size(); ++i) {
        const hbe::Track& to = *moves[i]->newTrack;
        const AudioClipEvent& e = queued[i].As<AudioClipEvent>();
        // Unlike Added and Removed, a move is fired at the clip. Its object is looked up by
        // document, track and clip, with the track being the one it moved to, and the cache hands
        // out the same object again, so comparing pointers is enough.
        EXPECT_EQ(queued[i].target, hsc::dom::GetCreateCachedAudioClip(id_, to.GetID(), moves[i]->clip->GetUID())) << i;
        EXPECT_EQ(e.GetUID(), moves[i]->clip->GetUID()) << i;
        EXPECT_EQ(e.GetTrackID(), to.GetID()) << i;
    }
}

// The new track wins if there is one, otherwise the old one; the previous destination is never
// used. With old first_, previous second_ and no new track, the event names "Drums". With neither
// old nor new, the ID is -1 and the name empty, even though a previous track is set.
TEST_F(DocumentEvents, AMovedClipsTrackIsTheMovesNewElseItsOldOne)
{
    const sessiontest::ClipPtr b = sessiontest::AddClip(session_, first_, 2000, 3000);
    // A clip that is not audio, placed between the two audio clips below to show that it is
    // skipped without ending the loop or shifting the others.
    const auto video = hbe::VideoClip::CreateClip(0, 48000, 0, hbe::VideoFormat({25, 1}, 64, 48), 48000, nullptr);
    Take();
    // Raised as the sequence raises it: old, previous and new track as each row names them.
    struct Row {
        sessiontest::TrackPtr oldTrack, previous, newTrack;
        int trackID;
        std::u16string name;
    };
    // The queue was emptied before these renames, so the first row's count also shows that
    // renaming a track queues nothing.
    first_->SetName(u"Drums");
    second_->SetName(u"Bass");
    const Row rows[] = {
        {first_, second_, second_, second_->GetID(), u"Bass"},
        {first_, nullptr, second_, second_->GetID(), u"Bass"},
        {first_, second_, nullptr, first_->GetID(), u"Drums"},
        {nullptr, second_, nullptr, -1, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trackID);
        hbe::MultitrackSequence::ClipMoveList moves;
        for (const boost::intrusive_ptr<hbe::Clip>& clip :
             {boost::intrusive_ptr<hbe::Clip>(clip_), boost::intrusive_ptr<hbe::Clip>(video), boost::intrusive_ptr<hbe::Clip>(b)}) {
            boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, row.oldTrack);
            move->previousDestinationTrack = row.previous;
            move->newTrack = row.newTrack;
            moves.push_back(move);
        }
        // Only the signal is raised and no clip changes place, so each row starts from the same
        // sequence.
        Sequence()->GetClipsMovedSignal()(moves);
        const std::vector<Delivered> queued = Take();
        // None for the video clip; the audio clips in the move's order.
        ASSERT_EQ(Types(queued), std::vector<std::string>(2, "AudioClipEvent.Moved"));
        for (size_t i = 0; i < queued.size(); ++i) {
            const AudioClipEvent& e = queued[i].As<AudioClipEvent>();
            // The video clip sat at index 1 of the moves, so event 0 belongs to clip_ and event 1
            // to b.
            EXPECT_EQ(e.GetUID(), (i == 0 ? clip_ : b)->GetUID()) << i;
            EXPECT_EQ(e.GetTrackID(), row.trackID) << i;
            EXPECT_EQ(e.GetTrackname(), row.name) << i;
            EXPECT_EQ(e.GetFilePath(), hsc::dom::utility::GetDocumentPath(session_)) << i;
        }
    }
}

TEST_F(DocumentEvents, AClipEventOfASessionClosedMeanwhileHasNoPathButItsIdentifier)
{
    Take();
    // Told while the session is already off the document manager's list, before the dispatcher
    // hears of its removal.
    const boost::signals2::scoped_connection early = manager.GetDocumentsRemovedSignal().connect(
        [this](const std::vector<opentest::DocumentPtr>&) {
            boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip_, first_);
            Sequence()->GetClipsMovedSignal()(hbe::MultitrackSequence::ClipMoveList{move});
        },
        boost::signals2::at_front);
    manager.RemoveDocuments({session_});
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"AudioClipEvent.Moved", "DocumentEvent.Closed"}));
    const AudioClipEvent& e = queued[0].As<AudioClipEvent>();
    // The path is empty because the session can no longer be found among the open documents, while
    // the document and track IDs are still known.
    EXPECT_TRUE(e.GetFilePath().empty());
    EXPECT_EQ(e.GetDocumentUID(), id_);
    EXPECT_EQ(e.GetTrackID(), first_->GetID());
}

TEST_F(DocumentEvents, ClosingFiresClosedAtTheApplicationAndCutsTheDocumentOff)
{
    const ScriptObjectPtr proxy = Proxy(session_);
    manager.RemoveDocuments({session_});
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"DocumentEvent.Closed"}));
    EXPECT_EQ(queued[0].target, application_);
    EXPECT_EQ(queued[0].As<DocumentEvent>().GetUID(), id_);
    // Asking about a document that is no longer followed is allowed and gives all flags false.
    EXPECT_EQ(ConnectionsOf(id_), kNone);
    // What the closed session does afterwards reaches no handler.
    SelectSome(session_);
    sessiontest::AddTrack(session_);
    sessiontest::AddClip(session_, second_, 0, 100);
    Sequence()->RemoveAudioSourceSequenceClip(clip_, first_);
    session_->SaveAsCompletion(zvcore::filesupport::File(u"/nowhere/S.hvsx"));
    EXPECT_TRUE(Take().empty());
}

// The selection event was queued while the session was open but is taken after it closed, so its
// target is null; the event itself stays in the queue. Closed still has a target, because it goes
// to the application.
TEST_F(DocumentEvents, AnEventWhoseDocumentIsGoneByDeliveryHasNoTarget)
{
    SelectSome(session_);
    manager.RemoveDocuments({session_});
    const std::vector<Delivered> queued = Take();
    ASSERT_EQ(Types(queued), (std::vector<std::string>{"DocumentEvent.TimeselectionChanged", "DocumentEvent.Closed"}));
    EXPECT_FALSE(queued[0].target);
    EXPECT_EQ(queued[1].target, application_);
}

TEST_F(DocumentEvents, DocumentsOpenBeforeTheDispatcherAreFollowedWithoutNew)
{
    DocumentEventDispatcher::Shutdown();
    const opentest::DocumentPtr early = OpenOne(Wav("early.wav", 1, 1000, 48000));
    ASSERT_TRUE(early);
    EXPECT_FALSE(DocumentEventDispatcher::GetCurrent());
    // After Shutdown, GetInstance must not bring a dispatcher back; only Start does.
    DocumentEventDispatcher::GetInstance();
    EXPECT_FALSE(DocumentEventDispatcher::GetCurrent()) << "none after shut-down";
    // Empties the queue before Start, so the comparison at the end would show any New queued for a
    // document that was already open.
    Take();
    DocumentEventDispatcher::Start();
    EXPECT_EQ(ConnectionsOf(early->GetUniqueDocID()), kDocumentOnly);
    EXPECT_EQ(ConnectionsOf(id_), kSession);
    SelectSome(early);
    sessiontest::AddTrack(session_);
    EXPECT_EQ(Types(Take()), (std::vector<std::string>{"DocumentEvent.TimeselectionChanged", "AudioTrackEvent.Added"}));
}

// The session is already followed when it is announced twice more. Each announcement queues a New,
// but the connections must be replaced or kept, not added to: a doubled one would show up as a
// repeated type in the last list.
TEST_F(DocumentEvents, ADocumentAddedTwiceKeepsOneConnectionPerSignal)
{
    manager.GetDocumentsAddedSignal()(app::DocumentManager::DocumentList{session_});
    manager.GetDocumentsAddedSignal()(app::DocumentManager::DocumentList{session_});
    EXPECT_EQ(Types(Take()), (std::vector<std::string>(2, "DocumentEvent.New")));
    EXPECT_EQ(ConnectionsOf(id_), kSession);
    SelectSome(session_);
    session_->SaveAsCompletion(zvcore::filesupport::File(zvcore::UTF8to16(PathOf("S.hvsx"))));
    sessiontest::AddTrack(session_);
    Sequence()->RemoveAudioSourceSequenceClip(clip_, first_);
    EXPECT_EQ(Types(Take()), (std::vector<std::string>{"DocumentEvent.TimeselectionChanged", "DocumentEvent.Saved",
                                                       "AudioTrackEvent.Added", "AudioClipEvent.Removed"}));
}

TEST_F(DocumentEvents, LaterEventObjectsAndCopiesLeaveTheDispatcherAlone)
{
    // Holds a reference, so the comparison at the end is with an object that is still alive and
    // whose address cannot have been reused.
    const boost::intrusive_ptr<DocumentEventDispatcher> first = DocumentEventDispatcher::GetCurrent();
    ASSERT_TRUE(first);
    for (const char* className : {"DocumentEvent", "AudioTrackEvent", "AudioClipEvent"})
        EXPECT_TRUE(NewObject(className)) << className;
    // The source is a temporary destroyed after this line; the copy stands on its own and must not
    // start or replace a dispatcher.
    const DocumentEvent copy(*boost::dynamic_pointer_cast<DocumentEvent>(NewObject("DocumentEvent")));
    DocumentEventDispatcher::GetInstance();
    EXPECT_EQ(DocumentEventDispatcher::GetCurrent(), first);
}

TEST_F(DocumentEvents, ShutDownWithDocumentsOpenLeavesTheirSignalsHarmless)
{
    boost::intrusive_ptr<DocumentEventDispatcher> held = DocumentEventDispatcher::GetCurrent();
    // Shutdown only gives up the current reference. The connections live as long as the dispatcher
    // object, so the pointer held here keeps them whole until it is reset.
    DocumentEventDispatcher::Shutdown();
    EXPECT_FALSE(DocumentEventDispatcher::GetCurrent());
    EXPECT_EQ(held->GetConnections(id_), kSession) << "still whole while held";
    // The last reference goes, and every connection with it.
    held.reset();
    // With the dispatcher destroyed, raising the documents' signals must neither call into it nor
    // queue anything, even for the closing of a session.
    SelectSome(document_);
    SelectSome(session_);
    sessiontest::AddTrack(session_);
    manager.RemoveDocuments({session_});
    EXPECT_TRUE(Take().empty());
}

} // namespace
