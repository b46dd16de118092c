// The "AudioTrack" class over a session of two clip tracks, a bus and the master: what each item
// reads and changes, what a gone track answers, what the undo history and the dirty state see,
// routing kept inside the session, equality, and the document above the track.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "SessionScriptTestSupport.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioTrack.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::AudioTrackProxy;

using AudioTracks = SessionScripts;

/// A proxy the cache does not hold (so the session's removals leave it alone), as getAudioTrack
/// and outputTrack make them.
ScriptObjectPtr Uncached(const Guid& document, int trackID)
{
    // The object comes from the factory with no track. It stands for one only after Initialize, so
    // the binding must happen before it is returned.
    const boost::intrusive_ptr<AudioTrackProxy> proxy = zvscripting::factory::CreateObject<AudioTrackProxy>();
    proxy->Initialize(document, trackID);
    return proxy;
}

Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

// The reverse of Object. A null Value gives a null pointer, and so does an object that is not a
// ScriptObject, because the pointer form of dynamic_cast is used. Tests that go on to dereference
// the result assert it first.
ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// The size of the session's undo history. Tests compare it before and after a write, so what the
// fixture posted earlier does not matter.
size_t Entries(const sessiontest::SessionPtr& session) { return session->GetUndoer()->size(); }

TEST_F(AudioTracks, TypeOfEachKindOfTrack)
{
    // The metronome track comes from the track group and reports 10000, the same number a removed
    // track answers below. The type alone therefore does not tell the two apart.
    const std::pair<boost::intrusive_ptr<hbe::Track>, double> cases[] = {
        {first_, 1}, {second_, 1}, {bus_, 2}, {Master(), 3}, {Group()->GetMetronomeTrack(), 10000}};
    for (const auto& [track, type] : cases) {
        EXPECT_EQ(Call(Track(track), "type").GetNumber(), type) << track->GetID();
        EXPECT_EQ(Call(Track(track), "id").GetNumber(), track->GetID());
    }
}

TEST_F(AudioTracks, AGoneTrackAnswersNeutralValuesAndInvalidatesTheProxy)
{
    // Two objects stand for one track. The first shows that a single read after the removal leaves
    // it invalid. The second goes through the whole series of reads and writes, so the neutral
    // answers have to hold on repeated use of one object.
    const ScriptObjectPtr proxy = Uncached(id_, first_->GetID());
    const ScriptObjectPtr other = Uncached(id_, first_->GetID());
    RemoveTrack(first_);
    // 1 is the number for the Read mode, so a missing track reports a valid mode and not an error.
    EXPECT_EQ(Call(proxy, "automationMode").GetNumber(), 1);
    EXPECT_FALSE(proxy->IsValid());
    EXPECT_EQ(Call(other, "type").GetNumber(), 10000);
    EXPECT_EQ(Call(other, "name").GetString(), u"");
    for (const char* item : {"mute", "solo", "collapsed"}) {
        EXPECT_FALSE(Call(other, item).GetBool()) << item;
        EXPECT_FALSE(Write(other, item, Value(true))) << item;
    }
    EXPECT_EQ(Call(other, "height").GetNumber(), 0);
    EXPECT_FALSE(Write(other, "height", Value(50.0)));
    EXPECT_FALSE(Write(other, "automationMode", Value(2.0)));
    // A rename of a gone track is no success.
    const size_t entries = Entries(session_);
    // The count was taken just before this write, so the comparison below covers the rename alone:
    // a refused rename must not leave an entry that undoes nothing.
    EXPECT_FALSE(Write(other, "name", Value(u"Gone")));
    EXPECT_EQ(Entries(session_), entries);
    // The target bus is still in the session. It is the missing source track that makes the write
    // fail.
    EXPECT_FALSE(Write(other, "outputTrack", Object(Track(bus_))));
    EXPECT_TRUE(Call(other, "outputTrack").IsNull());
}

// The track's own settings are read where the script runs, while the main thread is parked: a
// read from another thread is answered though the main thread does not pump meanwhile.
TEST_F(AudioTracks, SettingsAreReadWithoutTheMainThread)
{
    // Name, mute and height are given recognisable values, so the strings expected at the end show
    // that the reads reached the track and did not return neutral answers.
    first_->SetName(u"Lead");
    first_->SetMute(true);
    first_->SetHeight(77);
    const ScriptObjectPtr track = Track(first_);
    std::vector<std::string> reads;
    // The lambda works on the locals by reference. That holds because the thread is joined before
    // they go out of scope, and because the main thread does not touch the list of reads until
    // then.
    std::thread reader([&] {
        for (const char* item : {"name", "mute", "solo", "collapsed", "height", "automationMode"}) {
            // The exception has to be caught inside the thread, since one that escapes a thread
            // function ends the whole program. Recording it as text also names the item that
            // failed.
            try {
                // Each value becomes text according to its kind, so one list can hold them
                // together. Numbers are cut to int first: a height of 77.0 is stored as "77" and
                // not "77.000000".
                const Value value = Call(track, item);
                reads.push_back(value.GetKind() == Value::Kind::String ? zvcore::UTF16to8(value.GetString())
                                : value.GetKind() == Value::Kind::Bool ? (value.GetBool() ? "true" : "false")
                                                                       : std::to_string(int(value.GetNumber())));
            } catch (const zvscripting::ScriptException&) {
                reads.push_back(std::string(item) + " waited for the main thread");
            }
        }
    });
    // While it waits here the main thread handles no queued work, which is the condition under
    // test. The join must also come before the list is compared.
    reader.join();
    EXPECT_EQ(reads, (std::vector<std::string>{"Lead", "true", "false", "false", "77", "1"}));
}

TEST_F(AudioTracks, AutomationModesAreTheScriptsNumbers)
{
    const ScriptObjectPtr track = Track(first_);
    EXPECT_EQ(Call(track, "AUTOMATIONMODE_WRITE").GetNumber(), 2);
    EXPECT_EQ(Call(track, "automationMode").GetNumber(), 1);
    // The track starts in Read (1), so with Read placed last each write is a real change: 1 to 0,
    // 2, 3, 4 and back to 1. It also leaves the track in Read, which the loop of refused values
    // relies on.
    const std::pair<double, hbe::AutomationMode> modes[] = {{0, hbe::kAutomationMode_Off},
                                                            {2, hbe::kAutomationMode_Write},
                                                            {3, hbe::kAutomationMode_Latch},
                                                            {4, hbe::kAutomationMode_Touch},
                                                            {1, hbe::kAutomationMode_Read}};
    for (const auto& [mode, backEnd] : modes) {
        EXPECT_TRUE(Write(track, "automationMode", Value(mode))) << mode;
        EXPECT_EQ(Call(track, "automationMode").GetNumber(), mode);
        EXPECT_EQ(first_->GetAutomationMode(), backEnd) << mode;
    }
    // -1 and 5 lie just outside the accepted range of 0 to 4, and 7 lies further out. A refused
    // number returns false and leaves the mode as it was.
    for (const double refused : {7.0, -1.0, 5.0}) {
        EXPECT_FALSE(Write(track, "automationMode", Value(refused))) << refused;
        EXPECT_EQ(first_->GetAutomationMode(), hbe::kAutomationMode_Read);
    }
}

TEST_F(AudioTracks, AHeightBelowOneIsRefused)
{
    const ScriptObjectPtr track = Track(first_);
    // The height is kept so that the two refused writes can be shown to change nothing. 0 is the
    // highest refused value tried and 1 the lowest accepted one.
    const int height = first_->GetHeight();
    EXPECT_FALSE(Write(track, "height", Value(-1.0)));
    EXPECT_FALSE(Write(track, "height", Value(0.0)));
    EXPECT_EQ(first_->GetHeight(), height);
    EXPECT_TRUE(Write(track, "height", Value(1.0)));
    EXPECT_EQ(Call(track, "height").GetNumber(), 1);
    EXPECT_TRUE(Write(track, "height", Value(140.0)));
    EXPECT_EQ(first_->GetHeight(), 140);
}

TEST_F(AudioTracks, TheRenameIsOneUndoableStep)
{
    const ScriptObjectPtr track = Track(first_);
    const std::u16string before = first_->GetName();
    const size_t entries = Entries(session_);
    EXPECT_TRUE(Write(track, "name", Value(u"Lead")));
    EXPECT_EQ(first_->GetName(), u"Lead");
    EXPECT_EQ(Call(track, "name").GetString(), u"Lead");
    EXPECT_EQ(Entries(session_), entries + 1);
    // One Undo brings back the old name, so the single entry counted above holds the complete
    // rename.
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(first_->GetName(), before);
}

TEST_F(AudioTracks, DirectSettersPostNothingAndMarkTheSessionDirty)
{
    const ScriptObjectPtr track = Track(first_);
    const size_t entries = Entries(session_);
    // The session has to be clean at this point, otherwise the dirty state seen after the mute
    // write would prove nothing. The later writes find the session dirty already and are checked
    // for their own effect.
    ASSERT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(Write(track, "mute", Value(true)));
    EXPECT_TRUE(first_->IsMuted());
    EXPECT_TRUE(Call(track, "mute").GetBool());
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(Write(track, "solo", Value(true)));
    EXPECT_TRUE(first_->IsSolo());
    EXPECT_TRUE(Write(track, "collapsed", Value(true)));
    EXPECT_TRUE(first_->IsMinimized());
    EXPECT_TRUE(Write(track, "height", Value(90.0)));
    EXPECT_TRUE(Write(track, "automationMode", Value(3.0)));
    // The count is compared once after five different writes, so an entry posted by any of them
    // would show here.
    EXPECT_EQ(Entries(session_), entries);
}

TEST_F(AudioTracks, OutputStaysInsideTheSessionAndNeverLoops)
{
    const ScriptObjectPtr track = Track(first_);
    // This accepted write gives the refusals below a known state: after each of them the output
    // must still be this bus and not the master.
    EXPECT_TRUE(Write(track, "outputTrack", Object(Track(bus_))));
    EXPECT_EQ(first_->GetOutputTrackID(), bus_->GetID());
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));

    // Another session's bus with the same ID, a clip track, the track itself: refused.
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const auto otherBus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
    ASSERT_TRUE(other->GetMultitrackSequence()->InsertBusTrack(otherBus, 1000, false));
    // The foreign bus is the telling case. Its ID also exists in this session, so a check by track
    // ID alone would accept it; the document has to be compared too.
    for (const ScriptObjectPtr& refused : {hsc::dom::GetCreateCachedAudioTrack(other->GetUniqueDocID(), otherBus->GetID()),
                                           Track(second_), track}) {
        EXPECT_FALSE(Write(track, "outputTrack", Object(refused)));
        EXPECT_EQ(first_->GetOutputTrackID(), bus_->GetID());
    }
    // A bus feeding a bus that feeds it.
    const auto feeding = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus 2");
    ASSERT_TRUE(Sequence()->InsertBusTrack(feeding, 1000, false));
    EXPECT_TRUE(Write(Track(feeding), "outputTrack", Object(Track(bus_))));
    // The other bus already feeds this one, so accepting the write would close a circle of two.
    // The refusal leaves this bus on the master.
    EXPECT_FALSE(Write(Track(bus_), "outputTrack", Object(Track(feeding))));
    EXPECT_EQ(bus_->GetOutputTrackID(), Master()->GetID());
    // The earlier refusals do not block later changes: the clip track can still be moved from the
    // bus to the master.
    EXPECT_TRUE(Write(track, "outputTrack", Object(Track(Master()))));
    EXPECT_EQ(first_->GetOutputTrackID(), Master()->GetID());
    manager.RemoveDocument(other);
}

TEST_F(AudioTracks, EachOutputTrackReadIsANewEqualObject)
{
    const ScriptObjectPtr track = Track(first_);
    // Both results are held at the same time, so different addresses really mean different
    // objects.
    const ScriptObjectPtr a = ObjectOf(Call(track, "outputTrack")), b = ObjectOf(Call(track, "outputTrack"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // The result is not the cached object for the master either, so scripts must compare tracks
    // with isEqual and not by identity.
    EXPECT_NE(a, Track(Master()));
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_TRUE(a->IsEqual(Track(Master())));
    EXPECT_FALSE(a->IsEqual(track));
    EXPECT_EQ(Call(a, "type").GetNumber(), 3);
}

TEST_F(AudioTracks, IsEqualComparesTheLiveTracks)
{
    const ScriptObjectPtr track = Track(first_);
    EXPECT_TRUE(Call(track, "isEqual", {Object(track)}).GetBool());
    EXPECT_TRUE(Call(track, "isEqual", {Object(Uncached(id_, first_->GetID()))}).GetBool());
    EXPECT_FALSE(Call(track, "isEqual", {Object(Track(second_))}).GetBool());
    // A session object is a wrong kind of argument and raises an error, whereas a different track
    // simply answers false.
    EXPECT_NE(ErrorType([&] { Call(track, "isEqual", {Object(Proxy(session_))}); }), 0);
    // The two objects are bound to different track IDs. Once both tracks are removed neither finds
    // a live track, and the comparison then answers true in spite of the differing IDs.
    const ScriptObjectPtr gone = Uncached(id_, first_->GetID()), alsoGone = Uncached(id_, second_->GetID());
    RemoveTrack(first_);
    RemoveTrack(second_);
    EXPECT_TRUE(Call(gone, "isEqual", {Object(alsoGone)}).GetBool());
}

TEST_F(AudioTracks, TheAncestorIsTheSessionsCachedObject)
{
    const ScriptObjectPtr session = Proxy(session_);
    const ScriptObjectPtr track = Uncached(id_, first_->GetID());
    EXPECT_EQ(ObjectOf(Call(track, "ancestor")), session);
    // Dropping the cache entry forces the next read to make a new object. The local pointer keeps
    // the old one alive, so the new one cannot land on its address and make the inequality below
    // meaningless.
    hsc::dom::GetDocumentCache()->RemoveObject(id_, false);
    const ScriptObjectPtr made = ObjectOf(Call(track, "ancestor"));
    ASSERT_TRUE(made);
    EXPECT_NE(made, session);
    // Reading the ancestor also stores the new object in the cache, so later lookups of the
    // session find the same one.
    EXPECT_EQ(hsc::dom::GetDocumentCache()->GetObject(id_), made);
    EXPECT_EQ(made->GetClassName(), "MultitrackDocument");
    manager.RemoveDocument(session_);
    EXPECT_TRUE(Call(track, "ancestor").IsNull());
}

TEST_F(AudioTracks, SubObjectsAndComponents)
{
    const ScriptObjectPtr track = Track(first_);
    for (const char* item : {"audioClips", "audioClipSelection", "effectRack", "gainComponent", "panComponent"})
        EXPECT_TRUE(ObjectOf(Call(track, item))) << item;
    EXPECT_NE(ObjectOf(Call(track, "gainComponent")), ObjectOf(Call(track, "panComponent")));
    // Unlike outputTrack, this item answers the same object on both reads.
    EXPECT_EQ(ObjectOf(Call(track, "audioClips")), ObjectOf(Call(track, "audioClips")));
    // No track has the ID: the collections and the rack, no components, and invalid.
    const ScriptObjectPtr none = Uncached(id_, 9999);
    // Nothing has been called on this object yet, so being bound to an unknown ID is enough to
    // make it invalid.
    EXPECT_FALSE(none->IsValid());
    for (const char* item : {"audioClips", "audioClipSelection", "effectRack"})
        EXPECT_TRUE(ObjectOf(Call(none, item))) << item;
    for (const char* item : {"gainComponent", "panComponent"})
        EXPECT_FALSE(ObjectOf(Call(none, item))) << item;
}

TEST_F(AudioTracks, FormatAndLayoutAreNewObjectsOfTheTracksFormat)
{
    using zvmediatypes::scripting::AudioChannelLayoutObject;
    const ScriptObjectPtr track = Track(bus_);
    const ScriptObjectPtr format = ObjectOf(Call(track, "audioFormat"));
    ASSERT_TRUE(format);
    EXPECT_EQ(Call(format, "sampleRate").GetNumber(), 48000);
    EXPECT_EQ(Call(format, "channelCount").GetNumber(), 2);
    // The first format object is still held here, so the second read must have made another one.
    EXPECT_NE(ObjectOf(Call(track, "audioFormat")), format);
    const ScriptObjectPtr layout = ObjectOf(Call(track, "channelLayout"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->GetClassName(), AudioChannelLayoutObject::GetClassname());
    // The reference form of dynamic_cast throws if the object has another class, so a wrong type
    // fails the test here and is not dereferenced.
    EXPECT_EQ(dynamic_cast<AudioChannelLayoutObject&>(*layout).GetAudioChannelLayout(),
              bus_->GetAudioFormat().GetChannelLayout());
    EXPECT_EQ(Call(layout, "length").GetNumber(), 2);
    // A gone track has neither.
    const ScriptObjectPtr gone = Uncached(id_, first_->GetID());
    RemoveTrack(first_);
    EXPECT_TRUE(Call(gone, "audioFormat").IsNull());
    EXPECT_TRUE(Call(gone, "channelLayout").IsNull());
}

TEST_F(AudioTracks, ScriptsReachTheTracksOfTheSession)
{
    // The script starts from app.activeDocument, so the session must be made active before the
    // run.
    manager.SetActiveDocument(session_);
    const Lines lines = RunAll(R"(
        var s = app.activeDocument, types = [];
        for (var i = 0; i < s.numAudioTracks; ++i) types.push(s.getAudioTrack(i).type);
        console.log(s.numAudioTracks, types.join(' '), s.getAudioTrack(-1));
        var t = s.getAudioTrack(1);
        console.log(t === s.getAudioTrack(1), t.isEqual(s.getAudioTrack(1)), t.ancestor === s);
        t.mute = true;
        console.log(t.mute, t.AUDIOTRACKTYPE_BUS, t.outputTrack.type);
    )");
    // The first line gives five tracks with the metronome at index 0, then two clip tracks, the
    // bus and the master, and null for index -1. On the second, === is false because getAudioTrack
    // makes a new object per call, while isEqual is true and the ancestor is the very session
    // object. The third shows the mute read back, the bus constant 2 and an output of type 3, the
    // master.
    EXPECT_EQ(lines, (Lines{"5 10000 1 1 2 3 null", "false true true", "true 2 3"}));
    // Index 1 in the script is the first clip track, since the metronome takes index 0.
    EXPECT_TRUE(first_->IsMuted());
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));
}

} // namespace
