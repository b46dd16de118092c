// The session object's own items over a session of two clip tracks, a bus and the master: its
// connection (collections made once, disconnected by its own session's removal only), the track
// count and tracks by position, the reference video clip, inserting documents as clips, removing a
// clip, the declared move and trim, and hostile arguments that must change nothing.

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "CD/CDDocument.h"
#include "Constants/TypeIdentifiers.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"
#include "zvundo/Action.h"

namespace {

using namespace sessionscripts;
using hsc::dom::MultitrackDocumentProxy;
using zvscripting::factory::CreateObject;
using ClipList = app::MultitrackDocument::ClipList;

Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

// Null comes back both for a null value and for an object that is not a ScriptObject, so tests
// assert the result before using it.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

/// Counts the disconnections its session's removal makes.
class CountingSessionProxy : public MultitrackDocumentProxy {
public:
    bool Disconnect() override
    {
        // Counted before the base class acts, so a call is recorded whatever the base answers.
        ++disconnected;
        return MultitrackDocumentProxy::Disconnect();
    }
    int disconnected = 0;
};

// Adds undo, clip and video helpers to the session fixture. Most tests read the undo stack before
// and after a call, as an edit must leave one entry and a refusal none.
class SessionObject : public SessionScripts {
protected:
    void TearDown() override
    {
        // Lets go of the video clip before the base fixture takes down what the clip came from.
        reference_.reset();
        SessionScripts::TearDown();
    }

    size_t Entries() const { return session_->GetUndoer()->size(); }
    // Gives an empty string when there is nothing to undo, so a test can compare the text
    // directly.
    std::string Newest() const
    {
        const auto action = session_->GetUndoer()->CouldUndoAction();
        return action ? zvcore::UTF16to8(action->GetActionString()) : std::string();
    }
    ScriptObjectPtr ClipObject(const sessiontest::TrackPtr& track, const sessiontest::ClipPtr& clip) const
    {
        // The object is found by document, track and clip identifier, so the track passed must be
        // the one the clip is on at that moment.
        return hsc::dom::GetCreateCachedAudioClip(id_, track->GetID(), clip->GetUID());
    }
    Value Insert(const ScriptObjectPtr& document, double start, double index) const
    {
        // Passes all three arguments each time; a test of left-out ones has to go through Call
        // itself.
        return Call(Proxy(session_), "insertAsClip", {Object(document), Value(start), Value(index)});
    }
    /// Opens a video of the fake plug-in; its document.
    opentest::DocumentPtr OpenVideo(const std::string& name)
    {
        // A test may open two videos, as the one for the refused second video does, but the
        // plug-in is installed once. The flag belongs to the fixture object, which gtest makes
        // anew for every test.
        if (!videoInstalled_)
            InstallVideoPlugIn();
        videoInstalled_ = true;
        opentest::FileErrors errors;
        // Opening one file can yield several documents, so the video is picked out by its type.
        for (const opentest::DocumentPtr& document : Open({Touch(name)}, errors, true))
            if (document->GetType() == app::kVideoDocumentID)
                return document;
        // Records the failure without ending the test, which goes on with a null document.
        ADD_FAILURE() << "no video document";
        return nullptr;
    }
    /// The session's track the clip is on; null when none holds it.
    boost::intrusive_ptr<hbe::Track> TrackOf(const boost::intrusive_ptr<hbe::Clip>& clip) const
    {
        return Sequence()->TrackForClip(clip);
    }
    /// Every clip of the session's clip tracks.
    std::vector<boost::intrusive_ptr<hbe::Clip>> AllClips() const
    {
        std::vector<boost::intrusive_ptr<hbe::Clip>> clips;
        // Walks the clip tracks in order, so the last element is the last clip of the last track
        // that has any. The test of an appended track relies on this.
        for (auto it = Group()->AudioClipTrackBegin(); it != Group()->AudioClipTrackEnd(); ++it)
            clips.insert(clips.end(), (*it)->ClipBegin(), (*it)->ClipEnd());
        return clips;
    }

    boost::intrusive_ptr<hbe::VideoClip> reference_;
    bool videoInstalled_ = false;
};

// --- connection

TEST_F(SessionObject, OnlyItsOwnSessionsRemovalDisconnectsItOnce)
{
    // Built directly, because the count exists only in this subclass.
    const boost::intrusive_ptr<CountingSessionProxy> proxy(new CountingSessionProxy);
    ASSERT_TRUE(proxy->Connect(session_));
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    // The proxy must compare the removed documents with its own session; reacting to any removal
    // would disconnect it here.
    manager.RemoveDocuments({other});
    EXPECT_TRUE(proxy->IsConnected());
    // Its own session first in a list, other documents after it.
    const sessiontest::SessionPtr third = NewListedSession(u"Third.hvsx");
    // Three documents leave in one call, yet the proxy may disconnect only once, for its own
    // session.
    manager.RemoveDocuments({session_, document_, third});
    EXPECT_FALSE(proxy->IsConnected());
    EXPECT_EQ(proxy->disconnected, 1);
    // Nothing is listened to any more.
    const sessiontest::SessionPtr fourth = NewListedSession(u"Fourth.hvsx");
    manager.RemoveDocuments({fourth});
    // Still 1: a listener left behind by the first disconnection could have raised the count
    // again.
    EXPECT_EQ(proxy->disconnected, 1);
}

TEST_F(SessionObject, AClosedSessionRaisesInvalidObjectWhileItsCollectionsStillAnswer)
{
    const ScriptObjectPtr proxy = Proxy(session_);
    // Both collections are fetched while the session is open, so the checks after closing can
    // compare them by identity.
    const ScriptObjectPtr tracks = ObjectOf(Call(proxy, "audioTracks"));
    const ScriptObjectPtr selection = ObjectOf(Call(proxy, "audioClipSelection"));
    ASSERT_TRUE(tracks && selection);
    const ScriptObjectPtr clip = ClipObject(first_, clip_);
    manager.RemoveDocument(session_);
    for (const char* item : {"numAudioTracks", "videoClip"})
        EXPECT_EQ(ErrorType([&] { Call(proxy, item); }), 3) << item;
    EXPECT_EQ(ErrorType([&] { Call(proxy, "getAudioTrack", {Value(1.0)}); }), 3);
    EXPECT_EQ(ErrorType([&] { Call(proxy, "insertAsClip", {Object(Proxy(document_))}); }), 3);
    EXPECT_EQ(ErrorType([&] { Call(proxy, "removeClip", {Object(clip)}); }), 3);
    // The collections are kept by the proxy and need no lookup of the session, so the same objects
    // come back where the other items raise.
    EXPECT_EQ(ObjectOf(Call(proxy, "audioTracks")), tracks);
    EXPECT_EQ(ObjectOf(Call(proxy, "audioClipSelection")), selection);
    // The declared edits resolve nothing.
    EXPECT_FALSE(Call(proxy, "moveClip", {Object(clip), Value(10.0), Value(1.0)}).GetBool());
    EXPECT_FALSE(Call(proxy, "trimClip", {Object(clip)}).GetBool());
}

TEST_F(SessionObject, TheMemberLookupFindsTheSessionByItsIdentifier)
{
    // The lookup is a C++ member that scripts do not see, hence the cast to the concrete class.
    const auto proxy = boost::dynamic_pointer_cast<MultitrackDocumentProxy>(Proxy(session_));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetMultitrackDocumentSharedPtr(true), session_);
    // A proxy of a waveform document names no session.
    const auto wave = CreateObject<MultitrackDocumentProxy>();
    // Connect accepts a waveform document; its kind only matters when the session is looked up,
    // which gives null or raises depending on the flag.
    ASSERT_TRUE(wave->Connect(document_));
    EXPECT_FALSE(wave->GetMultitrackDocumentSharedPtr(false));
    EXPECT_EQ(ErrorType([&] { wave->GetMultitrackDocumentSharedPtr(true); }), 3);
    // An object never connected fails in the same way as one connected to the wrong kind of
    // document.
    EXPECT_EQ(ErrorType([&] { CreateObject<MultitrackDocumentProxy>()->GetMultitrackDocumentSharedPtr(true); }), 3);
    manager.RemoveDocument(session_);
    EXPECT_FALSE(proxy->GetMultitrackDocumentSharedPtr(false));
}

// --- tracks

TEST_F(SessionObject, TracksByPosition)
{
    const ScriptObjectPtr proxy = Proxy(session_);
    // Metronome, two clip tracks, the bus and the master.
    EXPECT_EQ(Call(proxy, "numAudioTracks").GetNumber(), 5.0);
    // The index is a position among all tracks and not a track ID. The metronome takes 0, so
    // first_ is at 1 and second_ at 2.
    const auto track = [&](double index) { return ObjectOf(Call(proxy, "getAudioTrack", {Value(index)})); };
    const ScriptObjectPtr a = track(1), b = track(1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "a new object on every call";
    // Each call makes a new object, so scripts and tests have to compare tracks with IsEqual and
    // not by pointer.
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(a->IsEqual(Track(first_)));
    // The five tracks occupy positions 0 to 4, which makes 5 the first one past the end. Positions
    // outside answer null and raise nothing.
    for (double past : {5.0, 1e6, -1.0})
        EXPECT_FALSE(track(past)) << past;
    // A track whose ID is -1 gives none.
    const int id = second_->GetID();
    // -1 is the value used for "no track", so a track carrying it cannot be handed out. The ID is
    // put back afterwards, and the same position answers again.
    second_->SetID(-1);
    EXPECT_FALSE(track(2));
    second_->SetID(id);
    EXPECT_TRUE(track(2));
}

TEST_F(SessionObject, TheStaticTrackLookup)
{
    // This lookup goes by track ID, unlike getAudioTrack, which goes by position.
    EXPECT_EQ(MultitrackDocumentProxy::GetAudioTrack(id_, second_->GetID()), second_);
    EXPECT_FALSE(MultitrackDocumentProxy::GetAudioTrack(id_, 987654));
    // An unknown track in a valid session gives null, but a document that is no session, or does
    // not exist, raises an invalid-parameter error.
    EXPECT_EQ(ErrorType([&] { MultitrackDocumentProxy::GetAudioTrack(document_->GetUniqueDocID(), 1); }), 2);
    EXPECT_EQ(ErrorType([&] { MultitrackDocumentProxy::GetAudioTrack(Guid::Create(), 1); }), 2);
}

// --- the reference video clip

TEST_F(SessionObject, TheReferenceVideoClip)
{
    const ScriptObjectPtr proxy = Proxy(session_);
    // Null until a video is inserted, so the objects read below must come from the insertion.
    EXPECT_TRUE(Call(proxy, "videoClip").IsNull());
    ASSERT_TRUE(Insert(Proxy(OpenVideo("v.fmov")), 0, 0).GetBool());
    // Stored in the fixture, whose TearDown releases it.
    reference_ = session_->GetReferenceVideoClip();
    ASSERT_TRUE(reference_);
    const ScriptObjectPtr a = ObjectOf(Call(proxy, "videoClip")), b = ObjectOf(Call(proxy, "videoClip"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetClassName(), "VideoClip");
    for (const ScriptObjectPtr& clip : {a, b}) {
        const auto* video = dynamic_cast<const hsc::dom::ClipProxy*>(clip.get());
        ASSERT_TRUE(video);
        EXPECT_EQ(video->GetClipUID(), reference_->GetUID());
        // The reference clip is on none of the session's clip tracks, so its object carries -1;
        // code that looks clips up by track must expect that.
        EXPECT_EQ(video->GetTrackID(), -1);
    }
    EXPECT_EQ(Call(a, "id").GetString(), reference_->GetUID().AsString());
}

// --- inserting

TEST_F(SessionObject, AVideoIgnoresTheIndexAndASecondOneIsRefused)
{
    const ScriptObjectPtr video = Proxy(OpenVideo("v.fmov"));
    std::vector<std::pair<int64_t, int64_t>> placed;
    // Position 0 is the metronome and 7 is past the last of the five tracks. Neither is a clip
    // track, yet both must place the video identically.
    for (double index : {0.0, 7.0}) {
        EXPECT_TRUE(Insert(video, 4800, index).GetBool()) << index;
        EXPECT_EQ(Newest(), "Add Clip");
        reference_ = session_->GetReferenceVideoClip();
        ASSERT_TRUE(reference_);
        placed.emplace_back(reference_->GetStartTime(), reference_->GetEndTime());
        // Needed before the next round: with a reference video still in place the second insertion
        // would be refused.
        session_->GetUndoer()->Undo();
        EXPECT_FALSE(session_->GetReferenceVideoClip());
    }
    EXPECT_EQ(placed[0], placed[1]);
    EXPECT_EQ(placed[0].first, 4800);
    // A session with its reference video takes no second one (mended: answered true before).
    ASSERT_TRUE(Insert(video, 0, 0).GetBool());
    reference_ = session_->GetReferenceVideoClip();
    // Size and newest text are both kept, since an entry replaced by another would leave the size
    // as it was.
    const size_t entries = Entries();
    const std::string newest = Newest();
    EXPECT_FALSE(Insert(Proxy(OpenVideo("w.fmov")), 0, 0).GetBool());
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(Newest(), newest);
    EXPECT_EQ(session_->GetReferenceVideoClip(), reference_);
}

TEST_F(SessionObject, AWaveformDocumentGoesOnTheClipTrackAtTheIndex)
{
    // Position 2 is second_, which starts without clips, so exactly one clip there afterwards is
    // the inserted one. The insertion also selects it, within the same single undo entry.
    const size_t before = Entries();
    EXPECT_TRUE(Insert(Proxy(document_), 48000, 2).GetBool());
    EXPECT_EQ(Entries(), before + 1);
    EXPECT_EQ(Newest(), "Add Clip");
    ASSERT_EQ(second_->Count(), 1u);
    const boost::intrusive_ptr<hbe::Clip> made = *second_->ClipBegin();
    EXPECT_EQ(made->GetStartTime(), 48000);
    EXPECT_EQ(made->GetDuration(), 1000) << "the whole document";
    EXPECT_TRUE(session_->GetClipSelectionManager()->IsSelected(made));
    // Its blocks are referenced, not copied.
    EXPECT_EQ(session_->GetDocumentForClip(made), document_);
}

TEST_F(SessionObject, ABusTheMasterOrAPositionPastTheTracksInsertsWithNoTrack)
{
    // Given no track, the insertion appends a clip track for the document, after the others.
    for (double index : {3.0, 4.0, 99.0, 2147483647.0}) {
        // Positions 3 and 4 are the bus and the master, 99 is past the end, and 2147483647 is the
        // largest index accepted; one more is refused as an argument in the next test.
        const std::vector<boost::intrusive_ptr<hbe::Clip>> old = AllClips();
        const int tracks = Group()->GetNumTracks();
        EXPECT_TRUE(Insert(Proxy(document_), 96000, index).GetBool()) << index;
        // One entry: the track appended and the clip.
        EXPECT_EQ(Newest(), "Add Clips");
        const std::vector<boost::intrusive_ptr<hbe::Clip>> now = AllClips();
        ASSERT_EQ(now.size(), old.size() + 1) << index;
        // The appended track is the last clip track, so its clip is the last in the list.
        const boost::intrusive_ptr<hbe::Clip> made = now.back();
        EXPECT_EQ(std::find(old.begin(), old.end(), made), old.end());
        EXPECT_EQ(made->GetStartTime(), 96000);
        EXPECT_EQ(Group()->GetNumTracks(), tracks + 1) << index;
        // The metronome is at 0 and the two clip tracks at 1 and 2, so the new track takes 3 and
        // moves the bus and the master up by one.
        EXPECT_EQ(TrackOf(made), Group()->GetAudioTrackAtIndex(3)) << "after the two clip tracks";
        // One undo removes clip and track together, which gives every index the same five tracks
        // to start from.
        session_->GetUndoer()->Undo();
        EXPECT_EQ(Group()->GetNumTracks(), tracks);
    }
}

TEST_F(SessionObject, ArgumentsInsertAsClipRefuses)
{
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const boost::intrusive_ptr<app::CDDocument> cd = app::CDDocument::CreateNew();
    // Listed with the manager, so that its refusal is due to its kind and not to being closed.
    manager.AddDocuments({cd});
    const auto cdObject = CreateObject<hsc::dom::DocumentProxy>();
    // Connected by hand through the general document class.
    ASSERT_TRUE(cdObject->Connect(cd));
    const size_t entries = Entries();
    const size_t clips = AllClips().size();
    const ScriptObjectPtr wave = Proxy(document_);
    const struct {
        const char* what;
        Arguments arguments;
        int type;
    } rows[] = {
        {"the session's own object", {Object(Proxy(session_))}, 2},
        {"another session's object", {Object(Proxy(other))}, 2},
        {"a CD document", {Object(cdObject)}, 2},
        {"a track", {Object(Track(first_))}, 2},
        {"a clip", {Object(ClipObject(first_, clip_))}, 2},
        {"null", {Value::Null()}, 2},
        {"a document object never connected", {Object(CreateObject<hsc::dom::DocumentProxy>())}, 2},
        {"start -1", {Object(wave), Value(-1.0), Value(1.0)}, 2},
        {"start 2^31", {Object(wave), Value(2147483648.0), Value(1.0)}, 2},
        {"index 2^31", {Object(wave), Value(0.0), Value(2147483648.0)}, 2},
        {"index -1", {Object(wave), Value(0.0), Value(-1.0)}, 2},
        {"start NaN", {Object(wave), Value(std::nan("")), Value(1.0)}, 2},
    };
    // Each row must fail before anything is edited, which is why entries and clips are counted
    // after every call and not once at the end.
    for (const auto& row : rows) {
        EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "insertAsClip", row.arguments); }), row.type) << row.what;
        EXPECT_EQ(Entries(), entries) << row.what;
        EXPECT_EQ(AllClips().size(), clips) << row.what;
    }
    // A closed document's object: its own invalid-object error.
    const opentest::DocumentPtr closed = OpenOne(Wav("b.wav", 1, 100, 48000));
    ASSERT_TRUE(closed);
    // Made while the document is still open; closing it afterwards leaves an object that was
    // connected but now resolves to nothing. That raises 3, whereas the object never connected in
    // the table raises 2.
    const ScriptObjectPtr closedObject = Proxy(closed);
    manager.RemoveDocument(closed);
    EXPECT_EQ(ErrorType([&] { Insert(closedObject, 0, 1); }), 3);
    EXPECT_EQ(Entries(), entries);
    manager.RemoveDocument(cd);
}

// --- removing

TEST_F(SessionObject, RemovingAClipIsOneUndoableStep)
{
    const sessiontest::ClipPtr other = sessiontest::AddClip(session_, second_, 5000, 6000);
    // Selects a clip other than the one to be removed, so that the emptied selection below is an
    // effect of removeClip and not of the clip going away.
    session_->GetClipSelectionManager()->ReplaceSelection({other}, true);
    const ScriptObjectPtr clip = ClipObject(first_, clip_);
    const size_t before = Entries();
    EXPECT_TRUE(Call(Proxy(session_), "removeClip", {Object(clip)}).GetBool());
    EXPECT_FALSE(TrackOf(clip_));
    EXPECT_EQ(TrackOf(other), second_);
    EXPECT_TRUE(session_->GetClipSelectionManager()->GetSelection().empty()) << "the old selection is gone";
    // Clearing the selection adds no undo entry of its own.
    EXPECT_EQ(Entries(), before + 1);
    EXPECT_EQ(Newest(), "Remove Audio Clip");
    // The script object outlives the clip's place in the session, and reading it raises the
    // invalid-object error.
    EXPECT_EQ(ErrorType([&] { Call(clip, "startTime"); }), 3);
    session_->GetUndoer()->Undo();
    // The undo returns the same clip object to its old track, not a copy.
    EXPECT_EQ(TrackOf(clip_), first_);
}

TEST_F(SessionObject, RemoveClipRefusals)
{
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const sessiontest::TrackPtr otherTrack = sessiontest::AddTrack(other);
    const sessiontest::ClipPtr foreign = sessiontest::AddClip(other, otherTrack, 0, 1000);
    const sessiontest::ClipPtr selected = sessiontest::AddClip(session_, second_, 5000, 6000);
    session_->GetClipSelectionManager()->ReplaceSelection({selected}, true);
    // This object is valid in its own session; the refusal must come from comparing its session
    // with the one asked to remove it.
    const ScriptObjectPtr foreignObject = hsc::dom::GetCreateCachedAudioClip(other->GetUniqueDocID(),
                                                                             otherTrack->GetID(), foreign->GetUID());
    // Both undo stacks are watched, because a mistaken removal could land in the clip's own
    // session.
    const size_t entries = Entries(), otherEntries = other->GetUndoer()->size();
    const struct {
        const char* what;
        Value argument;
    } rows[] = {
        {"a clip of another session", Object(foreignObject)},
        {"a track", Object(Track(first_))},
        {"the session", Object(Proxy(session_))},
        {"null", Value::Null()},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "removeClip", {row.argument}); }), 2) << row.what;
        // A successful removal clears the selection, so finding it intact shows that the argument
        // is checked before the selection is touched.
        EXPECT_EQ(session_->GetClipSelectionManager()->GetSelection(), ClipList{selected}) << row.what;
        EXPECT_TRUE(other->GetClipSelectionManager()->GetSelection().empty()) << row.what;
        EXPECT_EQ(Entries(), entries) << row.what;
        EXPECT_EQ(other->GetUndoer()->size(), otherEntries) << row.what;
        EXPECT_EQ(TrackOf(clip_), first_) << row.what;
        EXPECT_EQ(other->GetMultitrackSequence()->TrackForClip(foreign), otherTrack) << row.what;
    }
    // A clip armed for recording stays: false (mended: answered true before).
    clip_->ArmForRecord(true);
    // The argument is valid here, so the answer is false and no error is raised.
    EXPECT_FALSE(Call(Proxy(session_), "removeClip", {Object(ClipObject(first_, clip_))}).GetBool());
    EXPECT_EQ(TrackOf(clip_), first_);
    EXPECT_EQ(Entries(), entries);
    clip_->ArmForRecord(false);
    // A clip already gone: its invalid-object error, the selection unchanged.
    const ScriptObjectPtr gone = ClipObject(second_, selected);
    // The clip leaves the session behind the object's back. clip_ is then selected so that the
    // check for an unchanged selection has something to lose.
    session_->RemoveClips({selected}, false);
    session_->GetClipSelectionManager()->ReplaceSelection({clip_}, true);
    EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "removeClip", {Object(gone)}); }), 3);
    EXPECT_EQ(session_->GetClipSelectionManager()->GetSelection(), ClipList{clip_});
}

TEST_F(SessionObject, MoveAndTrimChangeNothing)
{
    const ScriptObjectPtr clip = ClipObject(first_, clip_);
    const size_t entries = Entries();
    EXPECT_FALSE(Call(Proxy(session_), "moveClip", {Object(clip), Value(5000.0), Value(2.0)}).GetBool());
    // The position and the track may be left out, although moveClip declares three parameters.
    EXPECT_FALSE(Call(Proxy(session_), "moveClip", {Object(clip)}).GetBool());
    EXPECT_FALSE(Call(Proxy(session_), "trimClip", {Object(clip), Value(100.0), Value(200.0)}).GetBool());
    EXPECT_EQ(Entries(), entries);
    // Track, start and end are checked one by one, since a false answer alone would not show that
    // the clip stayed put.
    EXPECT_EQ(TrackOf(clip_), first_);
    EXPECT_EQ(clip_->GetStartTime(), 0);
    EXPECT_EQ(clip_->GetEndTime(), 1000);
}

// --- the item table

TEST_F(SessionObject, TheClassItemsInTableOrderWithTheirWords)
{
    using namespace zvscripting;
    const ScriptObjectPtr session = Proxy(session_);
    const auto& items = session->GetDefinition()->GetItems();
    std::vector<std::string> own;
    // Entries 0 to 18 come ahead of the items checked here. An item added among them shifts this
    // start, and the list below then fails although the session's own items are unchanged.
    for (size_t i = 19; i < items.size(); ++i)
        own.push_back(items[i]->GetName());
    EXPECT_EQ(own, (std::vector<std::string>{"mixdownToNewFile", "audioTracks", "audioClipSelection", "numAudioTracks",
                                             "getAudioTrack", "removeClip", "moveClip", "trimClip", "retargetClip",
                                             "enableRetargeting", "insertAsClip", "videoClip"}));
    // Masks out the main-thread flag, so the words below are compared without it.
    const auto flags = [&](const char* item) { return ItemOf(*session, item).GetFlags().Get() & ~kItemFlag_MainThread; };
    const std::pair<const char*, unsigned int> words[] = {
        {"numAudioTracks", 0x404001}, {"getAudioTrack", 0x24004}, {"removeClip", 0x404004}, {"moveClip", 0x404004},
        {"trimClip", 0x204004},       {"insertAsClip", 0x404004}, {"videoClip", 0x24001},
    };
    for (const auto& [item, word] : words)
        EXPECT_EQ(flags(item), word) << item;
    for (const char* item : {"removeClip", "moveClip", "trimClip", "insertAsClip"})
        EXPECT_EQ(ItemOf(*session, item).GetHelp(), "SHORT DESCRIPTION HERE") << item;
    EXPECT_EQ(ItemOf(*session, "videoClip").GetHelp(), "Retrieve the current reference video clip in multitrack.");
    // insertAsClip's object parameter takes any class; the clip items' take "AudioClip".
    const auto& insert = ItemOf(*session, "insertAsClip").GetParameters();
    ASSERT_EQ(insert.size(), 3u);
    EXPECT_EQ(insert[0]->GetName(), "document");
    EXPECT_EQ(insert[0]->GetClassName(), "");
    EXPECT_EQ(ItemOf(*session, "moveClip").GetParameters().size(), 3u);
    EXPECT_EQ(ItemOf(*session, "removeClip").GetParameters()[0]->GetClassName(), "AudioClip");
    EXPECT_EQ(ItemOf(*session, "getAudioTrack").GetParameters()[0]->GetName(), "");
}

// --- scripts

TEST_F(SessionObject, AScriptInsertsAndRemovesThroughTheSessionObject)
{
    // The script reaches the session through app.activeDocument, so it has to be made active
    // first.
    manager.SetActiveDocument(session_);
    // The waveform document is found by its display name, which keeps the script independent of
    // the order of app.documents. Index 2 puts the clip on second_, as the count at the end
    // confirms. The last undo description is the newest one.
    const Lines lines = RunAll(R"(
        var s = app.activeDocument, wave = null;
        for (var i = 0; i < app.documents.length; ++i)
            if (app.documents[i].displayName == 'a') wave = app.documents[i];
        console.log(s.numAudioTracks, s.videoClip, s.insertAsClip(wave, 48000, 2));
        console.log(s.moveClip(null), s.trimClip(null, 1, 2));
        var levels = s.undoStack.getLevelDescriptions();
        console.log(levels[levels.length - 1]);
    )");
    // A null clip makes moveClip and trimClip answer false without an error, so the script runs on
    // to its last line.
    EXPECT_EQ(lines, (Lines{"5 null true", "false false", "Add Clip"}));
    EXPECT_EQ(second_->Count(), 1u);
}

TEST_F(SessionObject, HostileScriptsGetErrorsAndChangeNothing)
{
    manager.SetActiveDocument(session_);
    const size_t entries = Entries();
    // Mixes wrong objects, wrong kinds of value and numbers out of range. moveClip fails for a
    // track although it accepts null, so the class of an object is checked even where the edit
    // itself does nothing. Likewise getAudioTrack raises for NaN and 1e30, while a position such
    // as 1e6 merely answers null.
    const char* calls[] = {
        "s.insertAsClip(s)",
        "s.insertAsClip(app)",
        "s.insertAsClip({})",
        "s.insertAsClip(s.getAudioTrack(1))",
        "s.insertAsClip(s.audioTracks, 1e300, 1e300)",
        "s.insertAsClip(app.documents[0], -1)",
        "s.insertAsClip(app.documents[0], 0, Infinity)",
        "s.removeClip(s)",
        "s.removeClip(app)",
        "s.removeClip(s.getAudioTrack(1))",
        "s.removeClip(null)",
        "s.removeClip(42)",
        "s.getAudioTrack(NaN)",
        "s.getAudioTrack(1e30)",
        "s.moveClip(s.getAudioTrack(1))",
    };
    for (const char* call : calls) {
        zvscripting::ScriptRunSettings settings;
        settings.ignoreExclusion = true;
        // Every call runs as a script of its own, because the error ends the script and would keep
        // later calls from being tried.
        const scripttest::Ran ran = scripttest::RunSource(std::string("var s = app.activeDocument;\n") + call + ";\n", settings);
        EXPECT_FALSE(ran.outcome.succeeded) << call;
        EXPECT_EQ(Entries(), entries) << call;
        EXPECT_EQ(TrackOf(clip_), first_) << call;
    }
}

} // namespace
