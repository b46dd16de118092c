// The track collections ("AudioTrackCollection" of each type, "MixedAudioTrackCollection") and the
// session object that hands them out, over a session of three clip tracks, two buses and the
// master: counts, order, name lookup, one object per track, undoable adding and removing, what a
// closed session and another session's track answer, equality, and the session object's items.

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Multitrack/AudioTrackCollection.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "Scripting/Multitrack/MixedAudioTrackCollection.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::AudioTrackProxyCollection;
using hsc::dom::MixedAudioTrackProxyCollection;
using zvscripting::factory::CreateObject;

// The counterpart of ObjectOf: wraps a script object as an argument value for Call. Tests that
// pass null use Value::Null() instead.
Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

// Turns script null into a null pointer, so a missing track can be tested with EXPECT_FALSE. An
// object that is no ScriptObject also ends as null through the cast; where null itself is the
// point, the tests ask IsNull() on the raw answer.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// Makes a new collection on each call, bound to a document identifier and a type number. Type 1
// holds clip tracks, 2 buses, 3 the master and 10000 all of them. Other numbers, and identifiers
// of closed or waveform documents, are accepted here and show their effect only when a member is
// called.
ScriptObjectPtr Collection(const Guid& document, int type)
{
    const boost::intrusive_ptr<AudioTrackProxyCollection> collection = CreateObject<AudioTrackProxyCollection>();
    collection->Initialize(document, type);
    return collection;
}

// Also a new object on each call, so two results can be compared with IsEqual but not by pointer.
ScriptObjectPtr Mixed(const Guid& document)
{
    const boost::intrusive_ptr<MixedAudioTrackProxyCollection> collection = CreateObject<MixedAudioTrackProxyCollection>();
    collection->Initialize(document);
    return collection;
}

// Accepts any channel list, even an empty one; whether a track may have it is decided by `add`,
// not here.
ScriptObjectPtr Layout(const zvmediatypes::AudioChannelLayout& channels)
{
    const auto layout = CreateObject<zvmediatypes::scripting::AudioChannelLayoutObject>();
    layout->Initialize(channels);
    return layout;
}

ScriptObjectPtr Stereo() { return Layout(zvmediatypes::CreateStereoChannelLayout()); }

// The index is a double because script numbers are, which also lets a test pass -1. Outside the
// range the answer is a null pointer.
ScriptObjectPtr At(const ScriptObjectPtr& collection, double index)
{
    return ObjectOf(Call(collection, ".index", {Value(index)}));
}

int Length(const ScriptObjectPtr& collection) { return int(Call(collection, "length").GetNumber()); }

ScriptObjectPtr Named(const ScriptObjectPtr& collection, const std::u16string& name)
{
    return ObjectOf(Call(collection, "getAudioTrack", {Value(name)}));
}

// Tests compare this with a count taken at their own start, so whatever the set-up left on the
// undo stack does not matter.
size_t Entries(const sessiontest::SessionPtr& session) { return session->GetUndoer()->size(); }

// Gives every test the same six tracks, in mixed order: Drums, Bass, Keys, Bus A, Bus B, master.
// The literal indices and lengths below depend on exactly this set.
class TrackCollections : public SessionScripts {
protected:
    void SetUp() override
    {
        // The base goes first: the lines below already use its session, its two clip tracks and
        // its bus.
        SessionScripts::SetUp();
        first_->SetName(u"Drums");
        second_->SetName(u"Bass");
        third_ = sessiontest::AddTrack(session_);
        third_->SetName(u"Keys");
        bus_->SetName(u"Bus A");
        secondBus_ = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus B");
        // The order tests rely on this bus landing behind Bus A, at index 1 among the buses and 4
        // in the mixed order. ASSERT in SetUp keeps a test body from running without it.
        ASSERT_TRUE(Sequence()->InsertBusTrack(secondBus_, 1000, false));
    }
    void TearDown() override
    {
        // The track references of this class are dropped before the base takes down the session
        // they belong to.
        third_.reset();
        secondBus_.reset();
        SessionScripts::TearDown();
    }

    sessiontest::TrackPtr third_;
    boost::intrusive_ptr<hbe::BusTrack> secondBus_;
};

TEST_F(TrackCollections, LengthOfEachType)
{
    // Pairs of type and expected length: 3 clip tracks + 2 buses + 1 master = 6 for type 10000.
    // Types that stand for no collection, here 4 and 0, count zero rather than raising an error.
    const std::pair<int, int> cases[] = {{1, 3}, {2, 2}, {3, 1}, {10000, 6}, {4, 0}, {0, 0}};
    for (const auto& [type, length] : cases)
        EXPECT_EQ(Length(Collection(id_, type)), length) << type;
    EXPECT_EQ(Length(Mixed(id_)), 6);
}

TEST_F(TrackCollections, TheMixedOrderIsClipTracksBusesMaster)
{
    const ScriptObjectPtr mixed = Mixed(id_);
    // The element type is the common base, so clip tracks, buses and the master fit into one
    // array.
    const boost::intrusive_ptr<hbe::Track> order[] = {first_, second_, third_, bus_, secondBus_, Master()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(At(mixed, i), Track(order[i])) << i;
    // An index counts within its own collection: the second bus is 4 in the mixed order but 1
    // among the buses.
    EXPECT_EQ(At(Collection(id_, 2), 1), Track(secondBus_));
    EXPECT_EQ(At(Collection(id_, 3), 0), Track(Master()));
    // Tries the two indices just outside each range. For type 1 these are -1 and 3; both answer
    // null, with no wrapping to the other end.
    for (const int type : {1, 2, 3, 10000}) {
        const ScriptObjectPtr collection = Collection(id_, type);
        EXPECT_FALSE(At(collection, -1)) << type;
        EXPECT_FALSE(At(collection, Length(collection))) << type;
    }
    // The metronome belongs to no collection.
    EXPECT_EQ(Group()->GetNumTracks(), 7);
}

TEST_F(TrackCollections, NameLookup)
{
    // The word for the master is matched without regard to case, unlike track names.
    EXPECT_EQ(Named(Collection(id_, 3), u"MASTER"), Track(Master()));
    EXPECT_EQ(Named(Mixed(id_), u"MaStEr"), Track(Master()));
    // Type 1 has no master: the word is a clip track's name like any other.
    EXPECT_FALSE(Named(Collection(id_, 1), u"MASTER"));
    // The same lookup that just failed now succeeds, so the renamed track is what it finds.
    third_->SetName(u"MASTER");
    EXPECT_EQ(Named(Collection(id_, 1), u"MASTER"), Track(third_));
    // ... and in the mixed collection the word always means the master.
    EXPECT_EQ(Named(Mixed(id_), u"MASTER"), Track(Master()));
    // Exact names: case counts, nothing is trimmed; the master's own name is not the word.
    EXPECT_EQ(Named(Mixed(id_), u"Drums"), Track(first_));
    EXPECT_FALSE(Named(Mixed(id_), u"drums"));
    EXPECT_FALSE(Named(Mixed(id_), u"Drums "));
    EXPECT_EQ(Named(Collection(id_, 2), u"Bus B"), Track(secondBus_));
    EXPECT_FALSE(Named(Collection(id_, 1), u"Bus B"));
    // Renaming the master does not make it reachable by its new name; the lookup finds it through
    // the word alone.
    Master()->SetName(u"Main");
    EXPECT_FALSE(Named(Mixed(id_), u"Main"));
    // The first of two equal names, clip tracks before buses.
    second_->SetName(u"Drums");
    EXPECT_EQ(Named(Collection(id_, 1), u"Drums"), Track(first_));
    secondBus_->SetName(u"Drums");
    EXPECT_EQ(Named(Mixed(id_), u"Drums"), Track(first_));
    // The bus collection does not see the clip track of the same name, so its first match is the
    // bus.
    EXPECT_EQ(Named(Collection(id_, 2), u"Drums"), Track(secondBus_));
}

// The comparisons are of pointers, not of IsEqual: a script can use === on tracks however it
// reached them. Index 3 is Bus A, right behind clip tracks 0 to 2.
TEST_F(TrackCollections, OneObjectPerTrackThroughEveryCollection)
{
    const ScriptObjectPtr byIndex = At(Mixed(id_), 3);
    EXPECT_EQ(byIndex, Named(Collection(id_, 2), u"Bus A"));
    EXPECT_EQ(byIndex, At(Collection(id_, 2), 0));
    EXPECT_EQ(byIndex, Track(bus_));
}

TEST_F(TrackCollections, AddingIsOneUndoableStepAtTheInsertionPosition)
{
    const ScriptObjectPtr clipTracks = Collection(id_, 1);
    // Read before the call, because the lookup below needs the index that was current when the
    // track went in.
    const int position = session_->GetTrackInsertionPosition();
    const size_t entries = Entries(session_);
    const ScriptObjectPtr added = ObjectOf(Call(clipTracks, "add", {Object(Stereo())}));
    ASSERT_TRUE(added);
    // One entry for the whole addition, so a single undo takes the track away again.
    EXPECT_EQ(Entries(session_), entries + 1);
    EXPECT_EQ(Length(clipTracks), 4);
    const boost::intrusive_ptr<hbe::AudioTrack> track = Group()->GetAudioTrackAtIndex(position);
    ASSERT_TRUE(boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track));
    // The object `add` answers is the track's shared one, not one made for the answer.
    EXPECT_EQ(added, Track(track));
    EXPECT_EQ(Call(added, "type").GetNumber(), 1);

    const ScriptObjectPtr bus = ObjectOf(Call(Collection(id_, 2), "add", {Object(Stereo())}));
    ASSERT_TRUE(bus);
    EXPECT_EQ(Call(bus, "type").GetNumber(), 2);
    EXPECT_EQ(Entries(session_), entries + 2);
    EXPECT_EQ(Length(Collection(id_, 2)), 3);

    // Two additions made two entries, so two undos lead back to the six tracks of the set-up.
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(Length(Mixed(id_)), 6);
}

TEST_F(TrackCollections, AddingRefusedAddsNothing)
{
    const size_t entries = Entries(session_);
    // The master collection adds none, a layout no new track may have is refused, and so is the
    // mixed collection's own type.
    EXPECT_TRUE(Call(Collection(id_, 3), "add", {Object(Stereo())}).IsNull());
    // Four channels, left and right plus both surrounds: a well-formed layout, yet refused for a
    // new track.
    const zvmediatypes::AudioChannelLayout quad = {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right,
                                                  zvmediatypes::kAudioChannel_LeftSurround,
                                                  zvmediatypes::kAudioChannel_RightSurround};
    EXPECT_TRUE(Call(Collection(id_, 1), "add", {Object(Layout(quad))}).IsNull());
    // An empty layout is refused in the same way, with null and not with an exception.
    EXPECT_TRUE(Call(Collection(id_, 1), "add", {Object(Layout({}))}).IsNull());
    EXPECT_TRUE(Call(Collection(id_, 4), "add", {Object(Stereo())}).IsNull());
    const ScriptObjectPtr mixed = Mixed(id_);
    // The second argument is the type of track to add. 10000 names the mixed collection itself and
    // 3 the master; neither can be added.
    EXPECT_TRUE(Call(mixed, "add", {Object(Stereo()), Value(10000.0)}).IsNull());
    EXPECT_TRUE(Call(mixed, "add", {Object(Stereo()), Value(3.0)}).IsNull());
    // Refusals must not leave an empty step on the undo stack, hence the entry count besides the
    // length.
    EXPECT_EQ(Entries(session_), entries);
    EXPECT_EQ(Length(mixed), 6);
    // The declared class of the layout is checked before the member runs.
    EXPECT_THROW(Call(Collection(id_, 1), "add", {Object(Track(first_))}), zvscripting::ParameterErrorException);
    // The exception, too, comes before anything is recorded.
    EXPECT_EQ(Entries(session_), entries);
    // The mixed collection adds a clip track with type 1 and a bus with 2.
    EXPECT_EQ(Call(ObjectOf(Call(mixed, "add", {Object(Stereo()), Value(1.0)})), "type").GetNumber(), 1);
    EXPECT_EQ(Call(ObjectOf(Call(mixed, "add", {Object(Stereo()), Value(2.0)})), "type").GetNumber(), 2);
    // Six tracks plus the clip track and the bus just added.
    EXPECT_EQ(Length(mixed), 8);
}

// Calls the session's insertion functions directly and counts the signals, apart from any
// collection. A second signal for one insertion, or a bus announced as a clip track, would break
// the way `add` finds its new track.
TEST_F(TrackCollections, TheInsertionsAnnounceExactlyOneTrack)
{
    // What `add` answers rests on this: null means nothing was added.
    int clipTracks = 0, buses = 0;
    // The handlers capture the counters by reference. The scoped connections are declared after
    // the counters and so are destroyed first, which ends the connections while the counters still
    // exist.
    const boost::signals2::scoped_connection a =
        Sequence()->GetAudioClipTrackAddedSignal().connect([&](auto) { ++clipTracks; });
    const boost::signals2::scoped_connection b = Sequence()->GetBusTrackAddedSignal().connect([&](auto) { ++buses; });
    session_->InsertAudioClipTrack(session_->GetTrackInsertionPosition(), zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(clipTracks, 1);
    EXPECT_EQ(buses, 0);
    session_->InsertBusTrack(session_->GetTrackInsertionPosition(), zvmediatypes::CreateStereoChannelLayout());
    // Still 1: the bus insertion must not raise the clip-track signal.
    EXPECT_EQ(clipTracks, 1);
    EXPECT_EQ(buses, 1);
}

TEST_F(TrackCollections, Removing)
{
    const ScriptObjectPtr clipTracks = Collection(id_, 1);
    const size_t entries = Entries(session_);
    // A bus through the clip-track collection: the collection's type is not consulted.
    EXPECT_TRUE(Call(clipTracks, "remove", {Object(Track(bus_))}).GetBool());
    // Removing, like adding, is one undo entry.
    EXPECT_EQ(Entries(session_), entries + 1);
    EXPECT_FALSE(Group()->Contains(bus_.get()));
    EXPECT_EQ(Length(Collection(id_, 2)), 1);
    // The master cannot be removed: the answer is false and the undo stack stays as it was.
    EXPECT_FALSE(Call(Mixed(id_), "remove", {Object(Track(Master()))}).GetBool());
    EXPECT_EQ(Entries(session_), entries + 1);
    // A removed track's object: false, and invalidated.
    const ScriptObjectPtr gone = Track(second_);
    // The script object was fetched while the track still existed; now it outlives its track.
    RemoveTrack(second_);
    EXPECT_FALSE(Call(clipTracks, "remove", {Object(gone)}).GetBool());
    EXPECT_FALSE(gone->IsValid());
    // A null argument answers false instead of raising an error.
    EXPECT_FALSE(Call(clipTracks, "remove", {Value::Null()}).GetBool());
}

TEST_F(TrackCollections, ATrackOfAnotherSessionIsNotRemoved)
{
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const sessiontest::TrackPtr otherTrack = sessiontest::AddTrack(other);
    // The track object is identified by document and track identifier together, which is how
    // `remove` can tell that it belongs elsewhere.
    const ScriptObjectPtr foreign = hsc::dom::GetCreateCachedAudioTrack(other->GetUniqueDocID(), otherTrack->GetID());
    // Both undo stacks are watched, since a wrong removal could be recorded in either session.
    const size_t entries = Entries(session_), otherEntries = Entries(other);
    EXPECT_FALSE(Call(Mixed(id_), "remove", {Object(foreign)}).GetBool());
    EXPECT_EQ(Entries(session_), entries);
    EXPECT_EQ(Entries(other), otherEntries);
    EXPECT_TRUE(other->GetMultitrackSequence()->GetAudioTrackGroup()->Contains(otherTrack.get()));
    EXPECT_EQ(Length(Mixed(id_)), 6);
    // Unlike the object of a removed track, this one stays valid: its track still exists in the
    // other session.
    EXPECT_TRUE(foreign->IsValid());
    manager.RemoveDocument(other);
}

// Reading and changing differ once the session is gone. Length, index and name lookup answer 0 or
// null, while `add` and `remove` raise the missing-document error.
TEST_F(TrackCollections, AClosedSession)
{
    const ScriptObjectPtr mixed = Mixed(id_);
    // Both objects are taken before the session goes, as a script holding on to them would have
    // them.
    const ScriptObjectPtr track = Track(first_);
    manager.RemoveDocument(session_);
    EXPECT_EQ(Length(mixed), 0);
    EXPECT_FALSE(At(mixed, 0));
    EXPECT_FALSE(Named(mixed, u"master"));
    // The expected text comes from the exception table itself, so rewording the message does not
    // break this test.
    const std::string missing =
        hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_NoDocument);
    EXPECT_EQ(ErrorText([&] { Call(mixed, "add", {Object(Stereo()), Value(1.0)}); }), missing);
    // A collection made after the closing behaves the same: making it succeeds, and the call
    // raises the error.
    EXPECT_EQ(ErrorText([&] { Call(Collection(id_, 1), "add", {Object(Stereo())}); }), missing);
    EXPECT_EQ(ErrorText([&] { Call(mixed, "remove", {Object(track)}); }), missing);
}

// Equality rests on document and type together; changing either one makes two collections unequal.
TEST_F(TrackCollections, Equality)
{
    const ScriptObjectPtr clipTracks = Collection(id_, 1);
    EXPECT_FALSE(clipTracks->IsEqual(Collection(id_, 2)));
    EXPECT_TRUE(clipTracks->IsEqual(Collection(id_, 1)));
    // The copy constructor needs the concrete class, while the helper returns the base pointer. A
    // cast to a reference throws on a wrong class, so no null check is needed.
    const boost::intrusive_ptr<AudioTrackProxyCollection> copy(
        new AudioTrackProxyCollection(dynamic_cast<AudioTrackProxyCollection&>(*clipTracks)));
    EXPECT_TRUE(copy->IsEqual(clipTracks));
    // Asked from both sides, because IsEqual runs on the left object and the two classes must
    // agree.
    EXPECT_TRUE(Mixed(id_)->IsEqual(Collection(id_, 10000)));
    EXPECT_TRUE(Collection(id_, 10000)->IsEqual(Mixed(id_)));
    EXPECT_FALSE(clipTracks->IsEqual(Collection(document_->GetUniqueDocID(), 1)));
    // An object of another class is unequal, not an error.
    EXPECT_FALSE(clipTracks->IsEqual(Track(first_)));
}

TEST_F(TrackCollections, TheMixedCollectionsParts)
{
    const ScriptObjectPtr mixed = Mixed(id_);
    const ScriptObjectPtr clipTracks = ObjectOf(Call(mixed, "audioClipTracks"));
    ASSERT_TRUE(clipTracks);
    // The same object on each access, so a script can compare it with ===.
    EXPECT_EQ(ObjectOf(Call(mixed, "audioClipTracks")), clipTracks);
    EXPECT_EQ(clipTracks->GetClassName(), "AudioTrackCollection");
    const ScriptObjectPtr buses = ObjectOf(Call(mixed, "audioBusTracks"));
    EXPECT_EQ(Length(clipTracks), 3);
    EXPECT_EQ(Length(buses), 2);
    sessiontest::AddTrack(session_);
    // The collection was fetched before the track was added and still counts it: lengths are read
    // from the session, not stored.
    EXPECT_EQ(Length(clipTracks), 4);
    // The master object is the collection's own, another object than the cached one, same track.
    const ScriptObjectPtr master = ObjectOf(Call(mixed, "masterTrack"));
    // The master is always last in the mixed order; with the track just added that is index 6 of
    // 7.
    const ScriptObjectPtr last = At(mixed, Length(mixed) - 1);
    ASSERT_TRUE(master && last);
    EXPECT_NE(master, last);
    EXPECT_TRUE(master->IsEqual(last));
    // A copy shares the three.
    const boost::intrusive_ptr<MixedAudioTrackProxyCollection> copy(
        new MixedAudioTrackProxyCollection(dynamic_cast<MixedAudioTrackProxyCollection&>(*mixed)));
    // Pointer equality: the copy takes over the existing objects and does not build its own.
    EXPECT_EQ(ObjectOf(Call(copy, "audioClipTracks")), clipTracks);
    EXPECT_EQ(ObjectOf(Call(copy, "masterTrack")), master);
    // A waveform document's identifier: nothing there.
    const ScriptObjectPtr wave = Mixed(document_->GetUniqueDocID());
    EXPECT_EQ(Length(wave), 0);
    EXPECT_TRUE(Call(wave, "masterTrack").IsNull());
    // The clip-track collection is still handed out for such a document, only empty, whereas the
    // master is null.
    EXPECT_EQ(Length(ObjectOf(Call(wave, "audioClipTracks"))), 0);
}

TEST_F(TrackCollections, TheItemTables)
{
    using namespace zvscripting;
    struct Row {
        const char* item;
        unsigned int flags;
    };
    // The flag words scripts and the object browser depend on, written as literals so that a
    // change to any item's declaration shows up here.
    const Row rows[] = {{"length", 0x400801}, {".index", 0x21001}, {"getAudioTrack", 0x20004}, {"remove", 0x400004},
                        {"add", 0x20004}, {"audioClipTracks", 0x20001}, {"audioBusTracks", 0x20001},
                        {"masterTrack", 0x20001}};
    const ScriptObjectPtr plain = Collection(id_, 1), mixed = Mixed(id_);
    for (const Row& row : rows) {
        const auto& item = ItemOf(*mixed, row.item);
        // The main-thread bit is masked out, so the table holds for items with or without it.
        EXPECT_EQ(item.GetFlags().Get() & ~kItemFlag_MainThread, row.flags) << row.item;
        EXPECT_EQ(item.GetRemarks(), nullptr) << row.item;
    }
    EXPECT_EQ(ItemOf(*plain, "length").GetHelp(), "Number of audio tracks.");
    // The plain collection takes the layout alone, since its type is fixed; the mixed one needs
    // the track type as well.
    EXPECT_EQ(ItemOf(*plain, "add").GetParameters().size(), 1u);
    EXPECT_EQ(ItemOf(*mixed, "add").GetParameters().size(), 2u);
    // ItemOf throws for an item the class does not have: the three parts exist on the mixed
    // collection only.
    EXPECT_THROW(ItemOf(*plain, "audioClipTracks"), std::logic_error);
    EXPECT_EQ(mixed->GetDefinition()->GetDescription(), MixedAudioTrackProxyCollection::GetDescription());
}

// --- the session object

TEST_F(TrackCollections, TheSessionObjectHandsOutItsMixedCollection)
{
    const ScriptObjectPtr session = Proxy(session_);
    const ScriptObjectPtr tracks = ObjectOf(Call(session, "audioTracks"));
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->GetClassName(), "MixedAudioTrackCollection");
    // The session object keeps one collection and returns it each time; it equals a separately
    // made one without being the same object.
    EXPECT_EQ(ObjectOf(Call(session, "audioTracks")), tracks);
    EXPECT_TRUE(tracks->IsEqual(Mixed(id_)));
    const ScriptObjectPtr selection = ObjectOf(Call(session, "audioClipSelection"));
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->GetClassName(), "AudioClipSelectionCollection");
    // Assigning a read-only item changes nothing.
    const Arguments assigned{Value::Null()};
    Value result;
    // Goes to the item's setter directly. The result stays undefined and no exception leaves the
    // call.
    ItemOf(*session, "audioTracks").InvokeSet(&assigned, &result, session.get());
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(ObjectOf(Call(session, "audioTracks")), tracks);
    // getAudioTrack(-1) reaches the member as 4294967295, which names no track.
    EXPECT_TRUE(Call(session, "getAudioTrack", {Value(-1.0)}).IsNull());
}

TEST_F(TrackCollections, BeforeConnectTheSessionObjectHasNoCollections)
{
    // Created without a document. Until Connect is given a session, both collections are null
    // rather than empty.
    const auto made = CreateObject<hsc::dom::MultitrackDocumentProxy>();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsEventTarget());
    EXPECT_TRUE(Call(made, "audioTracks").IsNull());
    EXPECT_TRUE(Call(made, "audioClipSelection").IsNull());
    // A waveform document connects the base only.
    ASSERT_TRUE(made->Connect(document_));
    EXPECT_TRUE(Call(made, "audioTracks").IsNull());
    ASSERT_TRUE(made->Connect(session_));
    const ScriptObjectPtr tracks = ObjectOf(Call(made, "audioTracks"));
    ASSERT_TRUE(tracks);
    // Connecting again, even to the same session, builds a new collection. `tracks` still holds
    // the earlier one, so the new object cannot reuse its address and the comparison means
    // something.
    ASSERT_TRUE(made->Connect(session_));
    EXPECT_NE(ObjectOf(Call(made, "audioTracks")), tracks);
}

TEST_F(TrackCollections, RemovingItsSessionDisconnectsTheSessionObject)
{
    const auto made = CreateObject<hsc::dom::MultitrackDocumentProxy>();
    ASSERT_TRUE(made->Connect(session_));
    const ScriptObjectPtr tracks = ObjectOf(Call(made, "audioTracks"));
    // Two other documents, a session and a waveform, are removed first: only the removal of its
    // own session may disconnect the object.
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    manager.RemoveDocument(other);
    manager.RemoveDocument(document_);
    EXPECT_TRUE(made->IsConnected());
    manager.RemoveDocument(session_);
    EXPECT_FALSE(made->IsConnected());
    // The collections stay, and count nothing.
    EXPECT_EQ(ObjectOf(Call(made, "audioTracks")), tracks);
    // The collection itself is the same object as before; its length is 0 because its identifier
    // no longer leads to a session.
    EXPECT_EQ(Length(tracks), 0);
}

TEST_F(TrackCollections, TheSessionClassFlagWords)
{
    using namespace zvscripting;
    const ScriptObjectPtr session = Proxy(session_);
    const auto flags = [&](const char* item) { return ItemOf(*session, item).GetFlags().Get() & ~kItemFlag_MainThread; };
    // Grouped by flag word: the items in one row must all carry exactly that word once the
    // main-thread bit is masked out.
    const std::pair<unsigned int, std::vector<const char*>> table[] = {
        {0x404001, {"exists", "isBusy", "busyProgress", "selection", "undoStack"}},
        {0x400001, {"sampleRate", "path", "id", "displayName", "duration", "metadata", "markers"}},
        {0x404002, {"ctiPosition"}},
        {0x400002, {"playheadPosition"}},
        {0x404004, {"close", "setSelection"}},
        {0x400004, {"closeDocument", "activate", "addMarker"}},
        {0x20001, {"audioTracks", "audioClipSelection"}},
    };
    for (const auto& [word, items] : table)
        for (const char* item : items)
            EXPECT_EQ(flags(item), word) << item;
    EXPECT_TRUE(session->GetDefinition()->GetObjectFlags().HasAny(kObjectFlag_EventTarget));
    // The items in table order.
    std::vector<std::string> own;
    for (const auto& item : session->GetDefinition()->GetItems())
        own.push_back(item->GetName());
    // The position of a name in the definition's list; a smaller number means the item is declared
    // earlier.
    const auto at = [&](const char* name) { return std::find(own.begin(), own.end(), name) - own.begin(); };
    EXPECT_LT(at("audioTracks"), at("audioClipSelection"));
    EXPECT_LT(at("audioClipSelection"), at("numAudioTracks"));
    EXPECT_LT(at("numAudioTracks"), at("getAudioTrack"));
}

TEST_F(TrackCollections, ScriptsCountIndexAddAndRemove)
{
    // The script starts from app.activeDocument, so the session has to be the active one before it
    // runs.
    manager.SetActiveDocument(session_);
    // The same rules seen from a script, where each console.log call gives one line with its
    // values separated by spaces.
    const Lines lines = RunAll(R"(
        var s = app.activeDocument, t = s.audioTracks;
        console.log(t.length, t[0].name, t[5].name, t.getAudioTrack('master') === t[5], t[6]);
        console.log(t.audioClipTracks === t.audioClipTracks, t.audioBusTracks.length, t.masterTrack.name);
        var levels = s.undoStack.getLevelDescriptions().length;
        var added = t.audioClipTracks.add(new AudioChannelLayout('stereo'));
        console.log(added === t[3], t.length, added.type);
        console.log(t.remove(t.getAudioTrack('Bus A')), t.remove(t.masterTrack), t.length,
                    s.undoStack.getLevelDescriptions().length - levels);
    )");
    // Index 5 is the master, and 6 is past the end and prints null. The added track appears at
    // index 3, behind the three clip tracks, making 7. Removing Bus A leaves 6, the master is
    // refused, and the undo levels grew by 2: one for the addition, one for the removal.
    EXPECT_EQ(lines, (Lines{"6 Drums Master true null", "true 2 Master", "true 7 1", "true false 6 2"}));
}

} // namespace
