// The "Clip" items over a test kind that finds its clip by track and identifier: the clip's values
// (counts past 32 bits and the out point exact), the lock marking the session changed, selection,
// relinking checked before it changes the clip, equality, the track ID following moves, closed
// sessions and gone clips, hostile scripts, and clips.js run over objects handed to a script.

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ClipTestSupport.h"
#include "SessionScriptTestSupport.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Documents/AssetProxy.h"
#include "VideoFrameTestSupport.h"
#include "hbe/ClipMove.h"
#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(cliptest::TestClipProxy);

namespace cliptest {

namespace {

// The list shared by HandToScripts and the script global. As a static inside the function it is
// built on first use, so it does not depend on the order in which static objects are initialised.
// It keeps the objects alive until the list is replaced.
std::vector<zvscripting::ScriptObjectPtr>& Handed()
{
    static std::vector<zvscripting::ScriptObjectPtr> objects;
    return objects;
}

/// A global name of every run of this program: testClips, the handed-in objects (an array).
class TestClipsGlobal : public zvscripting::ScriptComponent {
public:
    static void DefineComponent()
    {
        zvscripting::definition::Items<TestClipsGlobal> items;
        items.Property("testClips", &TestClipsGlobal::Get, zvscripting::kAccess_ScriptingThread, "handed-in objects");
    }

private:
    // The vector is returned by value, so replacing the list later does not alter an array already
    // returned. The pointers in it still lead to the same clip objects.
    std::vector<zvscripting::ScriptObjectPtr> Get() const { return Handed(); }
};

// These two constants exist for what their constructors do: the first registers the definition of
// the component, the second enters it in the group of global names. That lets a script write
// testClips with nothing in front of it.
const zvscripting::factory::ScriptObjectDefinitionRegistrar kGlobalRegistrar(
    new zvscripting::factory::ScriptComponentDefinitionInitiator<TestClipsGlobal>());
const zvscripting::factory::ScriptComponentGroupRegistrar
    kGlobalEntry(zvscripting::kGlobalComponentGroup, zvscripting::factory::ComponentKey<TestClipsGlobal>());

} // namespace

// Replaces the whole list and does not append to it. An empty list releases what was handed over
// before.
void HandToScripts(std::vector<zvscripting::ScriptObjectPtr> objects) { Handed() = std::move(objects); }

} // namespace cliptest

namespace {

using namespace sessionscripts;
using cliptest::TestClipProxy;
using ClipPtr = app::MultitrackDocument::ClipPtr;

// The two error texts separate two failures: the session itself cannot be found, or the clip
// behind the object cannot. Tests compare the full text, so a change of wording shows up here.
const std::string kNoDocument = "no open document of the needed kind has this identifier";
const std::string kInvalid = zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject);

/// An object of the test kind, bound as the caches bind clip objects (uncached).
ScriptObjectPtr ClipObject(const Guid& document, int trackID, const Guid& clipID)
{
    const boost::intrusive_ptr<TestClipProxy> proxy = zvscripting::factory::CreateObject<TestClipProxy>();
    proxy->Initialize(document, trackID, clipID);
    return proxy;
}

Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// Gives access to the C++ side of a clip object, such as its track ID. An object of another class
// makes the cast throw.
TestClipProxy& As(const ScriptObjectPtr& object) { return dynamic_cast<TestClipProxy&>(*object); }

// Adds a clip with a real source document to the session of the base fixture. The inherited clip
// has no source, is offline and has no link, so the tests use the two as opposite cases.
class ClipItems : public SessionScripts {
protected:
    void SetUp() override
    {
        // The base must run first, because the insertion needs its session, document and track.
        SessionScripts::SetUp();
        played_ = Insert(document_, 44100, first_);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use this
        // clip without checking it for null.
        ASSERT_TRUE(played_);
    }
    void TearDown() override
    {
        // The handed-in list outlives a single test, so it is emptied here. Otherwise objects
        // bound to this session would still be in it when the next test starts.
        cliptest::HandToScripts({});
        played_.reset();
        SessionScripts::TearDown();
    }

    /// One clip of the whole document at `time` on the track, as a person inserts it.
    ClipPtr Insert(const opentest::DocumentPtr& document, int64_t time, const sessiontest::TrackPtr& track,
                   int64_t start = 0, int64_t length = std::numeric_limits<int64_t>::max()) const
    {
        // The session reports the clips it made through this list. Anything other than exactly one
        // counts as a failed insertion and gives null. The default length, the largest 64-bit
        // number, takes the document to its end.
        app::MultitrackDocument::ClipList made;
        session_->InsertDocuments({document}, made, time, track, false, start, length, false, false);
        return made.size() == 1 ? made.front() : nullptr;
    }

    ScriptObjectPtr Of(const ClipPtr& clip) const
    {
        // The track is looked up at the moment of the call. Tests that remove the clip or close
        // the session therefore make the object first.
        return ClipObject(id_, hsc::dom::utility::FindClipTrack(id_, clip), clip->GetUID());
    }

    ClipPtr played_;
};

TEST_F(ClipItems, EveryItemReadsTheClip)
{
    const ScriptObjectPtr clip = Of(played_);
    played_->SetName(u"Take 1");
    played_->SetHue(40.5);
    EXPECT_TRUE(Call(clip, "exists").GetBool());
    EXPECT_EQ(Call(clip, "startTime").GetNumber(), 44100);
    // The document is 1000 samples long, so a clip that starts at 44100 ends at 45100.
    EXPECT_EQ(Call(clip, "endTime").GetNumber(), 45100);
    EXPECT_EQ(Call(clip, "contentInPoint").GetNumber(), 0);
    EXPECT_EQ(Call(clip, "contentOutPoint").GetNumber(), 1000);
    EXPECT_EQ(Call(clip, "hue").GetNumber(), 40.5);
    EXPECT_EQ(Call(clip, "name").GetString(), u"Take 1");
    EXPECT_FALSE(Call(clip, "isBusy").GetBool());
    EXPECT_FALSE(Call(clip, "isOffline").GetBool());
    EXPECT_TRUE(Call(Of(clip_), "isOffline").GetBool());
    EXPECT_FALSE(Call(clip, "lockedInTime").GetBool());
    EXPECT_EQ(Call(clip, "id").GetString(), played_->GetUID().AsString());
    EXPECT_EQ(ObjectOf(Call(clip, "ancestor")), Track(first_));
    // The raw pointers are compared, so the link has to be the very object the session tests get
    // for this document and not merely an equal one.
    EXPECT_EQ(Call(clip, "link").GetObject().get(), Proxy(document_).get());
}

TEST_F(ClipItems, CountsPast32BitsAndTheOutPointAreExact)
{
    const std::string ten = Wav("ten.wav", 1, 480000, 48000);
    const opentest::DocumentPtr document = OpenOne(ten);
    ASSERT_TRUE(document);
    // Opening leaves work in background queues. The test waits until they are idle before it cuts
    // a clip from the file.
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // One second to two seconds of a ten-second file.
    const ClipPtr second = Insert(document, 200000, second_, 48000, 48000);
    ASSERT_TRUE(second);
    // The clip begins 48000 samples into the file and is 48000 long, so the out point is 48000 +
    // 48000 = 96000, counted from the start of the file and not from the clip's place at 200000.
    EXPECT_EQ(Call(Of(second), "contentInPoint").GetNumber(), 48000);
    EXPECT_EQ(Call(Of(second), "contentOutPoint").GetNumber(), 96000);

    // 2147483648 + 5 = 2147483653 is above the largest signed 32-bit number, 2147483647, so a
    // narrowing anywhere on the way would change it. A double holds whole numbers of this size
    // exactly, and the out point is 1000 higher, at 2147484653.
    const int64_t far = (int64_t(1) << 31) + 5;
    clip_->SetContentInPoint(far);
    EXPECT_EQ(Call(Of(clip_), "contentInPoint").GetNumber(), 2147483653.0);
    EXPECT_EQ(Call(Of(clip_), "contentOutPoint").GetNumber(), double(far + 1000));
}

TEST_F(ClipItems, TheLockChangesTheClipAndMarksTheSessionChanged)
{
    // A session of its own: the fixture's insertion already changed the other.
    const sessiontest::SessionPtr session = NewListedSession(u"Lock.hvsx");
    const sessiontest::ClipPtr locked = sessiontest::AddClip(session, sessiontest::AddTrack(session), 0, 500);
    const ScriptObjectPtr clip = ClipObject(session->GetUniqueDocID(),
                                            hsc::dom::utility::FindClipTrack(session->GetUniqueDocID(), locked),
                                            locked->GetUID());
    // Adding the track and the clip through the helpers leaves the session clean, and that is
    // required here: the dirty state checked below must come from the lock alone.
    ASSERT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
    const size_t entries = session->GetUndoer()->size();
    EXPECT_TRUE(Write(clip, "lockedInTime", Value(true)));
    EXPECT_TRUE(locked->IsLockedInTime());
    EXPECT_TRUE(Call(clip, "lockedInTime").GetBool());
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
    // The lock marks the session changed but posts no undo entry.
    EXPECT_EQ(session->GetUndoer()->size(), entries);
    manager.RemoveDocuments({session});
}

TEST_F(ClipItems, SetSelected)
{
    const auto selection = session_->GetClipSelectionManager();
    struct Row {
        const char* what;
        Arguments arguments;
        bool result;
        bool playedSelected;
        bool otherSelected;
    };
    // The first argument says whether to select, the second whether to deselect the others.
    // Starting from the other clip alone, no arguments gives both clips and (true, true) gives the
    // tested one alone. In the last row both start selected and (false, true) leaves the other.
    const Row rows[] = {
        {"no arguments: added", {}, true, true, true},
        {"selected, others deselected: the only one", {Value(true), Value(true)}, true, true, false},
        {"deselected, others kept: only this one goes", {Value(false), Value(true)}, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts again from the other clip alone, so no row depends on the result of the
        // one before.
        selection->ReplaceSelection({clip_}, true);
        const ScriptObjectPtr clip = Of(played_);
        // The row that deselects needs the clip selected beforehand, or the call would have
        // nothing to undo. The false keeps the other clip in the selection.
        if (!row.playedSelected)
            selection->SelectItem(played_, false);
        EXPECT_EQ(Call(clip, "setSelected", row.arguments).GetBool(), row.result);
        EXPECT_EQ(selection->IsSelected(played_), row.playedSelected);
        EXPECT_EQ(selection->IsSelected(clip_), row.otherSelected);
        EXPECT_EQ(Call(clip, "selected").GetBool(), row.playedSelected);
        EXPECT_EQ(Call(clip, "isSelected").GetBool(), row.playedSelected);
    }
}

TEST_F(ClipItems, EqualityNeedsTheSameDocumentTrackAndClip)
{
    const ScriptObjectPtr clip = Of(played_);
    EXPECT_TRUE(clip->IsEqual(Of(played_)));
    // Neither null nor an object of another class raises an error in this C++ comparison; both
    // simply compare unequal.
    EXPECT_FALSE(clip->IsEqual(nullptr));
    EXPECT_FALSE(clip->IsEqual(Track(first_)));
    // The document and the clip identifier match and only the track ID differs. That is enough for
    // inequality, although the identifier names one and the same clip.
    EXPECT_FALSE(clip->IsEqual(ClipObject(id_, second_->GetID(), played_->GetUID())));
    EXPECT_FALSE(clip->IsEqual(Of(clip_)));
}

TEST_F(ClipItems, MovesTellTheTrack)
{
    using MovePtr = boost::intrusive_ptr<hbe::ClipMove>;
    // Builds a move record. The clip and the old track go through the constructor, while the other
    // two tracks are set as fields and may be null.
    const auto move = [](const ClipPtr& clip, const sessiontest::TrackPtr& old, const sessiontest::TrackPtr& previous,
                         const sessiontest::TrackPtr& next) {
        MovePtr made(new hbe::ClipMove(clip, old));
        made->previousDestinationTrack = previous;
        made->newTrack = next;
        return made;
    };
    const sessiontest::TrackPtr none;
    struct Row {
        const char* what;
        std::vector<MovePtr> moves;
        int trackID;
    };
    const int a = first_->GetID(), b = second_->GetID();
    // The ID expected after each list of moves. The new track wins, the previous destination
    // stands in when there is no new one, and -1 means no track at all. In the row with two
    // entries the clip goes from the first track to the second and back, so the later entry leaves
    // the ID where it began.
    const Row rows[] = {
        {"all three: the new track", {move(played_, first_, first_, second_)}, b},
        {"old and previous only: the previous", {move(played_, first_, second_, none)}, b},
        {"none: no track", {move(played_, none, none, none)}, -1},
        {"listed twice: the later move", {move(played_, first_, first_, second_), move(played_, second_, second_, first_)}, a},
        {"other clips: unchanged", {move(clip_, first_, first_, second_)}, a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh object per row starts on the first track again, so the unchanged case is
        // measured from a known ID.
        const ScriptObjectPtr clip = Of(played_);
        As(clip).OnClipMoved(row.moves);
        EXPECT_EQ(As(clip).GetTrackID(), row.trackID);
    }
}

TEST_F(ClipItems, ASessionMoveReachesTheProxy)
{
    const ScriptObjectPtr clip = Of(played_);
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(played_, first_));
    move->newTrack = second_;
    // The signal is fired by hand and the clip itself is not moved. A changed track ID can
    // therefore come only from the object listening to the sequence since it was bound.
    Sequence()->GetClipsMovedSignal()(std::vector<boost::intrusive_ptr<hbe::ClipMove>>{move});
    EXPECT_EQ(As(clip).GetTrackID(), second_->GetID());
}

TEST_F(ClipItems, AssetIsANewObjectEveryReadLinkTheCachedDocument)
{
    const ScriptObjectPtr clip = Of(played_);
    const ScriptObjectPtr first = ObjectOf(Call(clip, "asset"));
    const ScriptObjectPtr second = ObjectOf(Call(clip, "asset"));
    ASSERT_TRUE(first && second);
    // Both objects are held, so different addresses mean that each read made its own.
    EXPECT_NE(first, second);
    EXPECT_EQ(Call(first, "path").GetString(), zvcore::UTF8to16(wav_));
    EXPECT_EQ(ObjectOf(Call(clip, "link")), ObjectOf(Call(clip, "link")));
    EXPECT_TRUE(Call(Of(clip_), "link").IsNull());
}

TEST_F(ClipItems, Link)
{
    const std::string other = Wav("b.wav", 1, 2000, 48000);
    const opentest::DocumentPtr b = OpenOne(other);
    ASSERT_TRUE(b);
    const std::string movie = PathOf("v.mp4");
    ASSERT_TRUE(videoframes::MakeVideo(movie));
    opentest::DocumentPtr video;
    OpenOne(movie);
    // The video document is picked from the open documents by its type, not taken from the result
    // of OpenOne. The assertion after the loop stops the test if there is none.
    for (const opentest::DocumentPtr& document : Listed())
        if (boost::dynamic_pointer_cast<app::VideoDocument>(document))
            video = document;
    ASSERT_TRUE(video);
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    const ScriptObjectPtr clip = Of(played_);
    // Not a document: nothing changes.
    EXPECT_FALSE(Write(clip, "link", Object(Track(first_))));
    // A track is no document, so the write answers false without raising, and the clip still plays
    // its old source.
    EXPECT_EQ(session_->GetDocumentForClip(played_), document_);
    // A clip without a source document.
    EXPECT_FALSE(Write(Of(clip_), "link", Object(Proxy(b))));
    // Refused (a video without audio for an audio clip): still online, playing its media.
    EXPECT_FALSE(Write(clip, "link", Object(Proxy(video))));
    // The refusal must come before anything is changed. A relink that first took the clip offline
    // and then failed would show in the offline flag, in the source document or in the session's
    // map of offline clips, so each of the three is checked.
    EXPECT_FALSE(played_->IsOffline());
    EXPECT_EQ(session_->GetDocumentForClip(played_), document_);
    std::map<ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session_->GetClipToOfflineSpecifierMap(offline);
    EXPECT_EQ(offline.count(played_), 0u);
    // Accepted.
    EXPECT_TRUE(Write(clip, "link", Object(Proxy(b))));
    EXPECT_FALSE(played_->IsOffline());
    EXPECT_EQ(session_->GetDocumentForClip(played_), b);
    // The link now reads as the cached object of the new document, so the read follows the clip
    // and does not return what was stored earlier.
    EXPECT_EQ(ObjectOf(Call(clip, "link")), Proxy(b));
    // A document object whose document closed.
    const ScriptObjectPtr closed = Proxy(video);
    // The object for the video document was fetched while the document was open. After the closing
    // it still exists but is invalid, and using it as a link raises an error, where the unsuitable
    // document above only answered false.
    manager.RemoveDocuments({video});
    EXPECT_EQ(ErrorText([&] { Write(clip, "link", Object(closed)); }), kInvalid);
    EXPECT_EQ(session_->GetDocumentForClip(played_), b);
}

TEST_F(ClipItems, AClosedSessionRaisesTypeThreeOrInvalidObject)
{
    const ScriptObjectPtr clip = Of(played_);
    // The clip object was made before this and outlives the session. The fixture still holds the
    // clip itself, which is why its identifier can be compared at the end.
    manager.RemoveDocuments({session_});
    // These items look for the session first and report that it is not open. Items that read only
    // the clip report an invalid object in the next loop.
    for (const char* item : {"selected", "isSelected", "setSelected", "asset", "link"})
        EXPECT_EQ(ErrorText([&] { Call(clip, item); }), kNoDocument) << item;
    EXPECT_EQ(ErrorText([&] { Write(clip, "link", Object(Proxy(document_))); }), kNoDocument);
    for (const char* item : {"startTime", "endTime", "contentInPoint", "contentOutPoint", "hue", "name", "isBusy",
                             "isOffline", "lockedInTime"})
        EXPECT_EQ(ErrorText([&] { Call(clip, item); }), kInvalid) << item;
    EXPECT_EQ(ErrorText([&] { Write(clip, "lockedInTime", Value(true)); }), kInvalid);
    // Answers without raising.
    EXPECT_FALSE(Call(clip, "exists").GetBool());
    // The identifier is part of the binding, so it can be answered without finding the clip.
    EXPECT_EQ(Call(clip, "id").GetString(), played_->GetUID().AsString());
}

TEST_F(ClipItems, ADocumentNotOpenBindsWithoutListening)
{
    // A newly made identifier belongs to no open document, so binding finds no sequence whose
    // signal it could listen to.
    const Guid nowhere = Guid::Create();
    const ScriptObjectPtr clip = ClipObject(nowhere, first_->GetID(), played_->GetUID());
    EXPECT_EQ(ErrorText([&] { Call(clip, "selected"); }), kNoDocument);
    EXPECT_FALSE(Call(clip, "exists").GetBool());
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(played_, second_));
    Sequence()->GetClipsMovedSignal()(std::vector<boost::intrusive_ptr<hbe::ClipMove>>{move});
    // The signal named this very clip, yet the track ID is still the one given at binding, because
    // the object is not connected to the open session.
    EXPECT_EQ(As(clip).GetTrackID(), first_->GetID());
}

TEST_F(ClipItems, AGoneClipDoesNotExist)
{
    const ScriptObjectPtr clip = Of(played_);
    ASSERT_TRUE(Sequence()->RemoveAudioClip(played_, first_));
    EXPECT_FALSE(Call(clip, "exists").GetBool());
    // The session is still open here, so the error is the invalid object and not the missing
    // document. Writing the link fails in the same way.
    EXPECT_EQ(ErrorText([&] { Call(clip, "startTime"); }), kInvalid);
    EXPECT_EQ(ErrorText([&] { Write(clip, "link", Object(Proxy(document_))); }), kInvalid);
}

TEST_F(ClipItems, TheBaseClassResolvesNoClip)
{
    const boost::intrusive_ptr<hsc::dom::ClipProxy> base = zvscripting::factory::CreateObject<hsc::dom::ClipProxy>();
    ASSERT_TRUE(base);
    // The identifiers are those of a real clip, so the answers below come from the base class
    // finding no clip and not from a bad binding.
    base->Initialize(id_, first_->GetID(), played_->GetUID());
    EXPECT_FALSE(Call(base, "exists").GetBool());
    EXPECT_FALSE(Call(base, "lockedInTime").GetBool());
    // The lock answers false and refuses the write without raising, while the start time of the
    // same object raises. Types that build on this class have to supply the search for the clip.
    EXPECT_FALSE(Write(base, "lockedInTime", Value(true)));
    EXPECT_EQ(ErrorText([&] { Call(base, "startTime"); }), kInvalid);
    EXPECT_FALSE(played_->IsLockedInTime());
}

TEST_F(ClipItems, ItemTable)
{
    const ScriptObjectPtr clip = Of(played_);
    struct Row {
        const char* name;
        unsigned int flags;
    };
    const Row rows[] = {
        {"ancestor", 0x201},    {"exists", 0x24001},        {"startTime", 0x400001},     {"lockedInTime", 0x404002},
        {"endTime", 0x400001},  {"contentInPoint", 0x404001}, {"contentOutPoint", 0x404001}, {"hue", 0x404001},
        {"name", 0x400001},     {"isBusy", 0x404001},       {"isOffline", 0x404001},     {"selected", 0x400001},
        {"isSelected", 0x404001}, {"setSelected", 0x404004}, {"asset", 0x24001},           {"id", 0x20001},
        {"link", 0x20002},
    };
    const auto& items = clip->GetDefinition()->GetItems();
    // The sizes must agree before the rows are compared, so an item added to the class without a
    // row here fails the test.
    ASSERT_EQ(items.size(), std::size(rows));
    // The main-thread flag is masked out before comparing, so the table does not say which items
    // carry it. The other flags must match exactly.
    for (const Row& row : rows)
        EXPECT_EQ(ItemOf(*clip, row.name).GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, row.flags) << row.name;
    EXPECT_EQ(ItemOf(*clip, "setSelected").GetHelp(),
              "Set the selected state of the clip in the current MT session. Returns true if the change was "
              "successful, false otherwise.");
}

TEST_F(ClipItems, HostileScriptsGetErrorsOrFalse)
{
    const ScriptObjectPtr clip = Of(played_);
    // A clip of a session closed since.
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const sessiontest::ClipPtr gone = sessiontest::AddClip(other, sessiontest::AddTrack(other), 0, 100);
    // The object is bound while its session is open and the session is closed straight afterwards,
    // so the script meets an object that was once usable.
    const ScriptObjectPtr closed = ClipObject(other->GetUniqueDocID(), 1, gone->GetUID());
    manager.RemoveDocuments({other});
    // The order matters to the script: index 0 is the live clip, index 1 the one whose session is
    // closed.
    cliptest::HandToScripts({clip, closed});
    // Each attempt runs in its own try, so an error becomes one word in the answers and the script
    // goes on. Comparing the link with === works because an unchanged link reads as the same
    // object.
    const Lines lines = RunAll(R"(
        var c = testClips[0], before = c.link, answers = [];
        function tryIt(f) { try { answers.push(String(f())); } catch (e) { answers.push('error'); } }
        tryIt(function () { c.link = app; return c.link === before; });
        tryIt(function () { return c.setSelected(NaN, 1e30); });
        tryIt(function () { c.lockedInTime = 1e30; return c.lockedInTime; });
        tryIt(function () { c.link = testClips[1]; return c.link === before; });
        tryIt(function () { c.link = null; return c.link === before; });
        tryIt(function () { return c.setSelected('x', {}); });
        tryIt(function () { return testClips[1].startTime; });
        console.log(answers.join(' '));
        console.log(c.exists, c.startTime);
    )");
    ASSERT_EQ(lines.size(), 2u);
    // In order: linking to app is refused quietly, NaN and 1e30 as selection flags raise, 1e30 as
    // a lock raises, linking to the closed clip or to null is refused quietly, a string and an
    // object as flags raise, and reading the closed clip raises.
    EXPECT_EQ(lines[0], "true error error true true error error");
    EXPECT_EQ(lines[1], "true 44100");
    // The clip is checked from C++ as well, so the result does not rest on what the script objects
    // report.
    EXPECT_EQ(played_->GetStartTime(), 44100);
    EXPECT_EQ(session_->GetDocumentForClip(played_), document_);
}

TEST_F(ClipItems, ClipsScriptListsTheHandedInClips)
{
    played_->SetName(u"Take 1");
    played_->SetLockedInTime(true);
    clip_->SetName(u"Empty");
    cliptest::HandToScripts({Of(clip_), Of(played_)});
    const Lines lines = RunAll(std::string(cliptest::kClipsScript) + R"(
        listClips(testClips);
    )");
    // One line per clip with identifier, start, end, name and lock, in the order the clips were
    // handed over and not by time or selection. The inherited clip runs from 0 to 1000 and is not
    // locked.
    EXPECT_EQ(lines, (Lines{zvcore::UTF16to8(clip_->GetUID().AsString()) + " 0 1000 Empty false",
                            zvcore::UTF16to8(played_->GetUID().AsString()) + " 44100 45100 Take 1 true"}));
}

TEST_F(ClipItems, AScriptReadingAClipOfAClosedSessionFails)
{
    cliptest::HandToScripts({Of(played_)});
    manager.RemoveDocuments({session_});
    zvscripting::ScriptRunSettings settings;
    settings.ignoreExclusion = true;
    const scripttest::Ran ran = scripttest::RunSource("var c = testClips[0];\nconsole.log(c.startTime);\n", settings, "clips.js");
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find(kInvalid), std::string::npos) << ran.outcome.error;
    EXPECT_NE(ran.outcome.error.find("clips.js:2"), std::string::npos) << ran.outcome.error;
}

} // namespace
