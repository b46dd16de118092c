// The "AudioClipCollection" and "AudioClipSelectionCollection" classes over a session's tracks:
// counting and positions in start order (the one cached object per clip), moving a clip of another
// track here and inserting a document (whole, or chosen channels in a chosen order) as one undoable
// entry, removing a clip from the session, what a deleted track or a closed session answers, the
// selection in selection order (audio clips only), equality, and hostile scripts.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Document/VideoDocument.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Scripting/Clips/AudioClipCollection.h"
#include "Scripting/Clips/AudioClipSelectionCollection.h"
#include "Scripting/Clips/VideoClipProxy.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"
#include "zvundo/Action.h"

namespace {

using namespace sessionscripts;
using hsc::dom::AudioClipProxyCollection;
using hsc::dom::AudioClipSelectionCollection;
using hsc::dom::HvScriptObject;
using ClipPtr = app::MultitrackDocument::ClipPtr;

// The expected texts are asked of the scripting classes themselves, so the checks compare complete
// messages without repeating their wording here. Which one a test expects matters: after the
// session closes, reading a collection gives kInvalid, while add and remove on a track's clips
// give kNoDocument.
const std::string kInvalid = zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject);
const std::string kIndex = HvScriptObject::GetExceptionText(HvScriptObject::kException_IndexOutOfRange);
const std::string kNoDocument = HvScriptObject::GetExceptionText(HvScriptObject::kException_NoDocument);

// A null script value and an object of another kind both come out as a null pointer, which is how
// the tests recognise a refused add. The temporary holding the object lives until the new pointer
// has taken its own reference, so the raw cast in between is sound.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// An empty list becomes an empty script array, which differs from leaving the argument out; Add
// below therefore decides for itself whether to pass one.
Value Numbers(const std::vector<double>& values)
{
    Value::Array array;
    for (const double value : values)
        array.push_back(Value(value));
    return Value(array);
}

// The second track holds three clips starting at 100, 300 and 500, while the base fixture's clip_
// sits on the first track and serves as the clip of another track. Positions and lengths expected
// in the tests follow from this layout.
class ClipCollections : public SessionScripts {
protected:
    // The base set-up has to run first, since the session and its second track are used as
    // arguments right after it.
    void SetUp() override
    {
        SessionScripts::SetUp();
        a_ = sessiontest::AddClip(session_, second_, 100, 200);
        b_ = sessiontest::AddClip(session_, second_, 300, 400);
        c_ = sessiontest::AddClip(session_, second_, 500, 600);
    }
    // The clips are let go before the base fixture takes the session down, so this fixture holds
    // no reference to them by then.
    void TearDown() override
    {
        a_.reset();
        b_.reset();
        c_.reset();
        SessionScripts::TearDown();
    }

    // The track is looked up at each call, so after a move the object is asked for under the
    // clip's new track. A test that needs the object of a clip whose track is about to go must
    // fetch it beforehand.
    ScriptObjectPtr Cached(const ClipPtr& clip) const
    {
        return hsc::dom::GetCreateCachedAudioClip(id_, hsc::dom::utility::FindClipTrack(id_, clip), clip->GetUID());
    }
    ScriptObjectPtr Clips(const sessiontest::TrackPtr& track) const { return ObjectOf(Call(Track(track), "audioClips")); }
    ScriptObjectPtr TrackSelection(const sessiontest::TrackPtr& track) const
    {
        return ObjectOf(Call(Track(track), "audioClipSelection"));
    }
    ScriptObjectPtr SessionSelection() const { return ObjectOf(Call(Proxy(session_), "audioClipSelection")); }

    // The index is a double and goes straight to the ".index" item, so -1 reaches the collection
    // and raises the index error. A subscript in a script behaves differently: below 0 it is read
    // as a property name and gives undefined.
    static ScriptObjectPtr At(const ScriptObjectPtr& collection, double index)
    {
        return ObjectOf(Call(collection, ".index", {Value(index)}));
    }
    // An empty routing means that only the object is passed, so this helper can't express "an
    // empty array as second argument". A null object is passed as script null. The returned
    // pointer is null when the collection refused.
    static ScriptObjectPtr Add(const ScriptObjectPtr& collection, const ScriptObjectPtr& object,
                               const std::vector<double>& routing = {})
    {
        Arguments arguments{object ? Value(object) : Value::Null()};
        if (!routing.empty())
            arguments.push_back(Numbers(routing));
        return ObjectOf(Call(collection, "add", arguments));
    }
    static bool Remove(const ScriptObjectPtr& collection, const ScriptObjectPtr& object)
    {
        return Call(collection, "remove", {Value(object)}).GetBool();
    }
    static double Length(const ScriptObjectPtr& collection) { return Call(collection, "length").GetNumber(); }

    /// The entries in effect.
    size_t Entries() const { return session_->GetUndoer()->size() - session_->GetUndoer()->GetLevel(); }
    // Reads the last stored entry, so it names the latest edit only while nothing stands undone,
    // and the history must not be empty.
    std::u16string Newest() const { return (*session_->GetUndoer()->rbegin())->GetActionString(); }
    std::vector<ClipPtr> Selection() const { return session_->GetClipSelectionManager()->GetSelection(); }
    void Select(const std::vector<ClipPtr>& clips) const
    {
        session_->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }

    /// An open video document without frames (the routing's "not a waveform document").
    opentest::DocumentPtr OpenVideo()
    {
        hbe::PlioxFileWrapper wrapper;
        boost::intrusive_ptr<app::Metadata> metadata(new app::Metadata);
        metadata->Initialize({}, true);
        // The factory hands back the base asset type, while the document wants a video asset,
        // hence the cast in the next statement.
        const boost::intrusive_ptr<app::Asset> asset = app::VideoAsset::Create(
            new app::AssetSpecifier(u"/media/v.mov", zvcore::utility::Guid::Create(), u""), wrapper, metadata);
        const opentest::DocumentPtr document = app::VideoDocument::Create(
            boost::intrusive_ptr<app::VideoAsset>(dynamic_cast<app::VideoAsset*>(asset.get())));
        manager.AddDocuments({document});
        return document;
    }

    /// A selected video clip on a video track of the session.
    boost::intrusive_ptr<hbe::VideoClip> SelectedVideoClip()
    {
        // The checks in this helper are EXPECT and not ASSERT because a fatal assertion returns
        // without a value, which a function returning the clip can't do.
        const auto track = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video Reference");
        EXPECT_TRUE(Sequence()->InsertVideoClipTrack(track, 0));
        const auto clip = hbe::VideoClip::CreateClip(0, 48000, 0, hbe::VideoFormat({25, 1}, 64, 48), 48000, nullptr);
        EXPECT_TRUE(Sequence()->AddVideoClip(clip, track));
        return clip;
    }

    // Held here so that a test can still inspect a clip after it has left the session, for example
    // to see that no track has it.
    sessiontest::ClipPtr a_, b_, c_;
};

// --- the clips of a track

TEST_F(ClipCollections, LengthAndPositionsInStartOrder)
{
    const ScriptObjectPtr clips = Clips(second_);
    ASSERT_TRUE(clips);
    EXPECT_EQ(clips->GetClassName(), "AudioClipCollection");
    // Compares pointers: a second read of the property gives the same collection object, not an
    // equal copy.
    EXPECT_EQ(ObjectOf(Call(Track(second_), "audioClips")), clips);
    EXPECT_EQ(Length(clips), 3);
    // Again pointer equality: the collection hands out the one cached object of the clip, so
    // scripts can compare clips with ===.
    EXPECT_EQ(At(clips, 0), Cached(a_));
    EXPECT_EQ(At(clips, 1), Cached(b_));
    EXPECT_EQ(At(clips, 1), At(clips, 1));
    EXPECT_EQ(At(clips, 2), Cached(c_));
    // With three clips the valid positions are 0 to 2, so -1 and 3 are the nearest values outside
    // on either side.
    for (const double outside : {-1.0, 3.0})
        EXPECT_EQ(ErrorText([&] { At(clips, outside); }), kIndex) << outside;
    // The order follows a move at once.
    c_->SetStartTime(0);
    // c_ now starts at 0, ahead of a_ at 100, and the collection fetched before the move already
    // shows it first.
    EXPECT_EQ(At(clips, 0), Cached(c_));
    const sessiontest::TrackPtr empty = sessiontest::AddTrack(session_);
    EXPECT_EQ(Length(Clips(empty)), 0);
    // Without clips even position 0 is outside.
    EXPECT_EQ(ErrorText([&] { At(Clips(empty), 0); }), kIndex);
}

TEST_F(ClipCollections, AddingAClipOfThisTrackOrALockedOrArmedOneMovesNothing)
{
    const ScriptObjectPtr clips = Clips(second_);
    const size_t entries = Entries();
    // A clip already on this track is refused instead of being pulled to time 0, so c_ keeps its
    // start of 500.
    EXPECT_FALSE(Add(clips, Cached(c_)));
    EXPECT_EQ(c_->GetStartTime(), 500);
    // A start other than 0 is needed here: had the refused add moved the clip to 0 after all, the
    // check for 700 would catch it.
    clip_->SetStartTime(700);
    clip_->SetLockedInTime(true);
    EXPECT_FALSE(Add(clips, Cached(clip_)));
    // Unlocked before it is armed, so the second refusal can come only from the arming.
    clip_->SetLockedInTime(false);
    clip_->ArmForRecord(true);
    EXPECT_FALSE(Add(clips, Cached(clip_)));
    EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, clip_), first_->GetID());
    EXPECT_EQ(clip_->GetStartTime(), 700);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(ClipCollections, AddingAClipOfAnotherTrackMovesItHereAtZero)
{
    const ScriptObjectPtr clips = Clips(second_);
    // The second pass sends a list that would be refused for a document, as it repeats a channel
    // and names one that a stereo source lacks. The move must succeed all the same.
    for (const std::vector<double>& routing : std::vector<std::vector<double>>{{}, {5, 5, 5}}) {
        SCOPED_TRACE(routing.size());
        clip_->SetStartTime(700);
        const ScriptObjectPtr object = Cached(clip_);
        const size_t entries = Entries();
        // A routing list plays no part in a move.
        EXPECT_EQ(Add(clips, object, routing), object);
        EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, clip_), second_->GetID());
        EXPECT_EQ(clip_->GetStartTime(), 0);
        // Changing the track and setting the start to 0 count as one entry together, which the
        // single Undo below confirms by restoring both.
        EXPECT_EQ(Entries(), entries + 1);
        EXPECT_EQ(Length(clips), 4);
        // The object was fetched while the clip was on the first track, yet it still finds the
        // clip on the second.
        EXPECT_EQ(Call(object, "startTime").GetNumber(), 0);
        // Besides checking the undo, this puts the clip back on the first track so that the next
        // pass starts from the same state.
        ASSERT_TRUE(session_->GetUndoer()->Undo());
        EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, clip_), first_->GetID());
        EXPECT_EQ(clip_->GetStartTime(), 700);
    }
}

TEST_F(ClipCollections, AddingADocumentInsertsItAtZero)
{
    const ScriptObjectPtr clips = Clips(second_);
    const opentest::DocumentPtr stereo = OpenOne(Wav("s.wav", 2, 1000, 48000));
    ASSERT_TRUE(stereo);
    size_t entries = Entries();
    const ScriptObjectPtr whole = Add(clips, Proxy(stereo));
    ASSERT_TRUE(whole);
    EXPECT_EQ(Length(clips), 4);
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest(), u"Add Clip");
    EXPECT_EQ(Call(whole, "startTime").GetNumber(), 0);
    // Inserted at 0, the new clip comes before a_ at 100 and takes position 0.
    EXPECT_EQ(At(clips, 0), whole);
    // Without a routing both channels of the stereo file are played.
    EXPECT_EQ(Call(whole, "sourceChannelRouting").GetArray().size(), 2u);

    entries = Entries();
    const ScriptObjectPtr reversed = Add(clips, Proxy(stereo), {1, 0});
    ASSERT_TRUE(reversed);
    EXPECT_EQ(Entries(), entries + 1);
    // The script object gives its ID only as text, so it is turned back into a Guid to find the
    // engine's clip and read the channels it really plays.
    zvcore::utility::Guid playedID;
    ASSERT_TRUE(zvcore::utility::Guid::StringToGUID(Call(reversed, "id").GetString(), playedID));
    const boost::intrusive_ptr<hbe::AudioClip> played = hsc::dom::utility::GetAudioClip(id_, second_->GetID(), playedID);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->GetSourceChannels(), (std::vector<int64_t>{1, 0}));

    const opentest::DocumentPtr video = OpenVideo();
    entries = Entries();
    // The file has channels 0 and 1. {0, 0} repeats one, {2} lies past the last, {-1} lies below
    // the first, and {0, 1, 0} both repeats one and is longer than the source.
    const std::vector<std::vector<double>> refused = {{0, 0}, {2}, {-1}, {0, 1, 0}};
    for (const std::vector<double>& routing : refused)
        EXPECT_FALSE(Add(clips, Proxy(stereo), routing)) << routing.size();
    EXPECT_FALSE(Add(clips, Proxy(video), {1}));
    // Three clips from the set-up plus the whole and the reversed insert make five; the refused
    // calls added none.
    EXPECT_EQ(Length(clips), 5);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(ClipCollections, AddingAnotherKindOfObjectGivesEmpty)
{
    const ScriptObjectPtr clips = Clips(second_);
    const auto video = SelectedVideoClip();
    const boost::intrusive_ptr<hsc::dom::VideoClipProxy> videoObject =
        zvscripting::factory::CreateObject<hsc::dom::VideoClipProxy>();
    // The object names a clip that really is in the session, so the refusal rests on its being a
    // video clip and not on a missing one.
    videoObject->Initialize(id_, -1, video->GetUID());
    const size_t entries = Entries();
    EXPECT_FALSE(Add(clips, Track(first_)));
    EXPECT_FALSE(Add(clips, videoObject));
    EXPECT_FALSE(Add(clips, nullptr));
    EXPECT_EQ(Length(clips), 3);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(ClipCollections, RemoveTakesTheClipOutOfTheSession)
{
    const ScriptObjectPtr clips = Clips(second_);
    const ScriptObjectPtr b = Cached(b_);
    size_t entries = Entries();
    // clip_ lies on the first track, so this track's collection answers false and leaves it there.
    EXPECT_FALSE(Remove(clips, Cached(clip_)));
    EXPECT_EQ(Entries(), entries);
    EXPECT_TRUE(Remove(clips, b));
    // A negative track ID means that no track of the session holds the clip.
    EXPECT_LT(hsc::dom::utility::FindClipTrack(id_, b_), 0);
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest(), u"Remove Audio Clip");
    EXPECT_EQ(Length(clips), 2);
    // Already gone: true, nothing posted.
    EXPECT_TRUE(Remove(clips, b));
    EXPECT_EQ(Entries(), entries + 1);
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, b_), second_->GetID());
    // Undo restores the start as well as the track: b_ at 300 is again second, after a_ at 100.
    EXPECT_EQ(At(clips, 1), Cached(b_));
    // A clip armed for recording stays, and the answer says so.
    c_->ArmForRecord(true);
    entries = Entries();
    EXPECT_FALSE(Remove(clips, Cached(c_)));
    EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, c_), second_->GetID());
    EXPECT_EQ(Length(clips), 3);
}

TEST_F(ClipCollections, ACollectionWhoseTrackWasDeleted)
{
    const ScriptObjectPtr clips = Clips(second_);
    // Fetched while the track still exists, because Cached needs to find the clip's track.
    const ScriptObjectPtr a = Cached(a_);
    clip_->SetStartTime(700);
    RemoveTrack(second_);
    // Reading from a collection without its track raises an error, while add and remove below
    // answer quietly with null or a Boolean.
    EXPECT_EQ(ErrorText([&] { Length(clips); }), kInvalid);
    EXPECT_EQ(ErrorText([&] { At(clips, 0); }), kInvalid);
    // Counted after the deletion, so only entries posted by the calls below would show.
    const size_t entries = Entries();
    // Nothing moved to time 0 on the clip's own track (mended), nothing inserted.
    EXPECT_FALSE(Add(clips, Cached(clip_)));
    EXPECT_EQ(clip_->GetStartTime(), 700);
    EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, clip_), first_->GetID());
    EXPECT_FALSE(Add(clips, Proxy(document_)));
    // The clip went with its track, so it counts as already removed: true, with nothing to post.
    EXPECT_TRUE(Remove(clips, a));
    EXPECT_EQ(Entries(), entries);
}

TEST_F(ClipCollections, AClosedSessionOrAnUnboundCollection)
{
    // Everything is fetched while the session is open; the rest of the test asks these held
    // objects after it has closed.
    const ScriptObjectPtr clips = Clips(second_);
    const ScriptObjectPtr selection = TrackSelection(second_);
    const ScriptObjectPtr whole = SessionSelection();
    const ScriptObjectPtr a = Cached(a_);
    const ScriptObjectPtr other = Cached(clip_);
    manager.RemoveDocuments({session_});
    for (const ScriptObjectPtr& collection : {clips, selection, whole}) {
        EXPECT_EQ(ErrorText([&] { Length(collection); }), kInvalid);
        EXPECT_EQ(ErrorText([&] { At(collection, 0); }), kInvalid);
    }
    EXPECT_EQ(ErrorText([&] { Add(clips, other); }), kNoDocument);
    EXPECT_EQ(ErrorText([&] { Add(clips, Proxy(document_)); }), kNoDocument);
    // A clip object of this track gets as far as the document and fails there, whereas the clip of
    // the first track in the next statement is answered with false and no error.
    EXPECT_EQ(ErrorText([&] { Remove(clips, a); }), kNoDocument);
    EXPECT_FALSE(Remove(clips, other));
    // The selection collections report a closed session on edits by null or false, not by an
    // error, unlike the track's clips above.
    for (const ScriptObjectPtr& collection : {selection, whole}) {
        EXPECT_FALSE(Add(collection, a));
        EXPECT_FALSE(Remove(collection, a));
        EXPECT_FALSE(Call(collection, "clear").GetBool());
    }
    // Made by the factory but never initialized, so neither collection is tied to a session or
    // track.
    const boost::intrusive_ptr<AudioClipProxyCollection> unbound =
        zvscripting::factory::CreateObject<AudioClipProxyCollection>();
    const boost::intrusive_ptr<AudioClipSelectionCollection> unboundSelection =
        zvscripting::factory::CreateObject<AudioClipSelectionCollection>();
    // Both pointers are converted to the common type because a braced list in a range loop needs
    // elements of one type.
    for (const ScriptObjectPtr& collection : {ScriptObjectPtr(unbound), ScriptObjectPtr(unboundSelection)}) {
        EXPECT_EQ(ErrorText([&] { Length(collection); }), kInvalid);
        EXPECT_EQ(ErrorText([&] { At(collection, 0); }), kInvalid);
    }
    EXPECT_EQ(ErrorText([&] { Add(unbound, other); }), kNoDocument);
    EXPECT_FALSE(Call(unboundSelection, "clear").GetBool());
}

TEST_F(ClipCollections, ItemTable)
{
    const ScriptObjectPtr clips = Clips(second_);
    const ScriptObjectPtr selection = TrackSelection(second_);
    EXPECT_EQ(ItemOf(*clips, "length").GetHelp(), "Number of audio clips.");
    // The clips' add takes the object and an optional channel list; the selection's add takes the
    // object alone.
    EXPECT_EQ(ItemOf(*clips, "add").GetParameters().size(), 2u);
    EXPECT_EQ(ItemOf(*selection, "add").GetParameters().size(), 1u);
    EXPECT_EQ(ItemOf(*clips, "add").GetHelp(),
              "Add new clip to the track based on the passed in document or move the passed in clip to this track.");
    EXPECT_EQ(ItemOf(*selection, "add").GetHelp(), "Add clip to the selection.");
    EXPECT_EQ(ItemOf(*clips, "remove").GetHelp(), "Remove clip from this track.");
    EXPECT_EQ(ItemOf(*selection, "remove").GetHelp(), "Remove clip from the selection.");
    EXPECT_EQ(ItemOf(*selection, "clear").GetHelp(), "Clear the selection");
    // Only selections can be cleared. ItemOf throws when a class has no item of that name, which
    // proves the absence here.
    EXPECT_THROW(ItemOf(*clips, "clear"), std::logic_error);
    EXPECT_EQ(clips->GetDefinition()->GetDescription(), AudioClipProxyCollection::GetDescription());
    EXPECT_EQ(selection->GetDefinition()->GetDescription(), "Collection of selected audio clips.");
}

// --- the selection

TEST_F(ClipCollections, TheSelectionInSelectionOrder)
{
    // A and C on the second track, B moved to the first.
    b_->SetStartTime(300);
    // A ClipMove is built from the clip and the track it is on now; the destination is set
    // separately.
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(b_, second_));
    move->newTrack = first_;
    ASSERT_TRUE(Sequence()->MoveClips({move}));
    Select({a_, b_});
    const ScriptObjectPtr whole = SessionSelection();
    const ScriptObjectPtr track = TrackSelection(second_);
    const ScriptObjectPtr c = Cached(c_);
    // c_ is added through the collection, not by Select, so it joins at the end of the selection.
    EXPECT_EQ(Add(whole, c), c);
    EXPECT_EQ(Length(whole), 3);
    EXPECT_EQ(At(whole, 0), Cached(a_));
    EXPECT_EQ(At(whole, 1), Cached(b_));
    EXPECT_EQ(At(whole, 2), c);
    EXPECT_EQ(ErrorText([&] { At(whole, 3); }), kIndex);
    // A track's collection counts only its own clips: b_ is skipped, and c_ is at position 1 here
    // but at 2 in the session's.
    EXPECT_EQ(Length(track), 2);
    EXPECT_EQ(At(track, 0), Cached(a_));
    EXPECT_EQ(At(track, 1), c);
    // Already selected: the argument, the order kept.
    EXPECT_EQ(Add(track, Cached(a_)), Cached(a_));
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{a_, b_, c_}));
    // Another track's clip on a track's collection.
    EXPECT_FALSE(Add(track, Cached(b_)));
    EXPECT_FALSE(Add(track, Cached(clip_)));
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{a_, b_, c_}));
    // An unselected clip: true on the whole session's, false on a track's.
    EXPECT_TRUE(Remove(whole, Cached(clip_)));
    EXPECT_FALSE(Remove(ObjectOf(Call(Track(first_), "audioClipSelection")), Cached(clip_)));
    EXPECT_FALSE(Remove(track, Cached(b_)));
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{a_, b_, c_}));
    // clear on a track's deselects only its clips.
    EXPECT_TRUE(Call(track, "clear").GetBool());
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{b_}));
    EXPECT_TRUE(Remove(whole, Cached(b_)));
    EXPECT_TRUE(Selection().empty());
    // Clearing a selection that is already empty still counts as success.
    EXPECT_TRUE(Call(whole, "clear").GetBool());
    EXPECT_TRUE(Call(track, "clear").GetBool());
}

TEST_F(ClipCollections, ASelectedVideoClipIsLeftOut)
{
    const auto video = SelectedVideoClip();
    // The video clip stands between the two audio clips so that the positions prove it is skipped:
    // c_ must be at 1, not 2.
    Select({a_, ClipPtr(video), c_});
    const ScriptObjectPtr whole = SessionSelection();
    EXPECT_EQ(Length(whole), 2);
    EXPECT_EQ(At(whole, 0), Cached(a_));
    EXPECT_EQ(At(whole, 1), Cached(c_));
    EXPECT_EQ(ErrorText([&] { At(whole, 2); }), kIndex);
    EXPECT_TRUE(Call(whole, "clear").GetBool());
    // clear covers just what the collection shows, so the video clip remains selected.
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{video}));
}

TEST_F(ClipCollections, ATracksSelectionAfterTheTrackWasDeleted)
{
    Select({a_, clip_});
    const ScriptObjectPtr track = TrackSelection(second_);
    const ScriptObjectPtr a = Cached(a_);
    RemoveTrack(second_);
    // Unlike the track's clips, its selection doesn't raise an error once the track is gone; it is
    // simply empty, so position 0 is out of range.
    EXPECT_EQ(Length(track), 0);
    EXPECT_EQ(ErrorText([&] { At(track, 0); }), kIndex);
    EXPECT_FALSE(Add(track, Cached(clip_)));
    EXPECT_FALSE(Remove(track, Cached(clip_)));
    EXPECT_TRUE(Call(track, "clear").GetBool());
    // a_ stays in the session's selection although its track is gone, since clear finds no clips
    // for that track.
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{a_, clip_}));
}

TEST_F(ClipCollections, Equality)
{
    // A track's clips and its selection compare equal in both directions, so equality here goes by
    // the track and not by the class.
    EXPECT_TRUE(TrackSelection(second_)->IsEqual(Clips(second_)));
    EXPECT_TRUE(Clips(second_)->IsEqual(TrackSelection(second_)));
    EXPECT_FALSE(Clips(first_)->IsEqual(Clips(second_)));
    // A second object bound to the whole session, made outside the cache, to show that equality
    // doesn't depend on being the same object.
    const boost::intrusive_ptr<AudioClipSelectionCollection> another =
        zvscripting::factory::CreateObject<AudioClipSelectionCollection>();
    another->Initialize(id_);
    EXPECT_TRUE(SessionSelection()->IsEqual(another));
    EXPECT_FALSE(SessionSelection()->IsEqual(TrackSelection(second_)));
    EXPECT_FALSE(Clips(second_)->IsEqual(nullptr));
    // The track object stands for the same track but isn't a clip collection, so the two are
    // unequal.
    EXPECT_FALSE(Clips(second_)->IsEqual(Track(second_)));
}

// --- scripts

TEST_F(ClipCollections, HostileScriptsGetErrorsFalseOrEmpty)
{
    // The script reaches its tracks through app.activeDocument, so the session must be made active
    // first.
    manager.SetActiveDocument(session_);
    // Each call's answer or error is collected, then all are printed in one line. The
    // million-entry list goes along with objects that aren't documents: the collection and app
    // give null, and the clip is moved as if no list were there.
    const Lines lines = RunAll(R"(
        var t = app.activeDocument.audioTracks.audioClipTracks[1], clips = t.audioClips, answers = [];
        var other = app.activeDocument.audioTracks.audioClipTracks[0].audioClips[0];
        function tryIt(f) { try { answers.push(String(f())); } catch (e) { answers.push('error'); } }
        var huge = []; for (var i = 0; i < 1000000; ++i) huge.push(i % 2);
        tryIt(function () { return clips[2147483647]; });
        tryIt(function () { return clips[-2147483648]; });
        tryIt(function () { return clips[4294967296]; });
        tryIt(function () { return clips.add(app.activeDocument.audioTracks.audioClipTracks[0].audioClips, huge); });
        tryIt(function () { return clips.add(app, huge); });
        tryIt(function () { return clips.add(other, huge) === other; });
        tryIt(function () { return clips.remove(app); });
        tryIt(function () { return clips.remove(t); });
        tryIt(function () { return clips.add(42); });
        tryIt(function () { return t.audioClipSelection.add(t); });
        tryIt(function () { return t.audioClipSelection.remove(clips); });
        console.log(answers.join(' '), clips.length);
    )");
    ASSERT_EQ(lines.size(), 1u);
    // Past 2^31 - 1 and below 0 a subscript names no position: a property the object lacks.
    EXPECT_EQ(lines[0], "error undefined undefined null null true false false error null false 4");
    // Confirms on the engine's side that the add that answered true really moved the clip.
    EXPECT_EQ(hsc::dom::utility::FindClipTrack(id_, clip_), second_->GetID());
}

} // namespace
