// The "AudioClip" and "StretchParameters" classes over the cached clip objects of a session: the
// source channel routing checked before it changes anything and undoable, the writable start, the
// stretch settings range-checked and posted as one undoable entry, what a removed or moved clip
// answers, which objects are made anew on every read, and stretch.js run over cached objects.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "ClipTestSupport.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Clips/StretchParametersProxy.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipMove.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvundo/Action.h"

namespace {

using namespace sessionscripts;
using ClipPtr = app::MultitrackDocument::ClipPtr;

// kInvalid is expected when the clip behind an object is gone, kRange when a written value is
// refused before the clip is touched. ARemovedClip relies on the difference.
const std::string kInvalid = zvscripting::GetExceptionString(zvscripting::kScriptException_InvalidObject);
const std::string kRange = hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_InvalidParameter);

Value Numbers(const std::vector<double>& values)
{
    Value::Array array;
    for (const double value : values)
        array.push_back(Value(value));
    return Value(array);
}

// Reads a script array back as doubles, so a routing can be compared directly with the list that
// was written.
std::vector<double> NumbersOf(const Value& value)
{
    std::vector<double> numbers;
    for (const Value& entry : value.GetArray())
        numbers.push_back(entry.GetNumber());
    return numbers;
}

ScriptObjectPtr ObjectOf(const Value& value)
{
    return value.IsNull() ? nullptr : ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(value.GetObject().get()));
}

// Adds played_, a clip made by inserting the base fixture's document, to the clip_ that the base
// already provides. The tests check through script objects and then on the engine's clip, so a
// wrong answer and a wrong effect are told apart.
class AudioClips : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        app::MultitrackDocument::ClipList made;
        // The clip is placed at sample 44100 on the first track, which is the start later tests
        // expect when nothing has moved it. The new clips are returned in the list, and one is
        // required.
        session_->InsertDocuments({document_}, made, 44100, first_, false, 0, std::numeric_limits<int64_t>::max(),
                                  false, false);
        ASSERT_EQ(made.size(), 1u);
        // The list holds pointers to the base clip type; the cast gives access to source channels
        // and stretch settings. If it fails, the fatal check in the set-up keeps the test body
        // from running.
        played_ = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(made.front());
        ASSERT_TRUE(played_);
    }
    void TearDown() override
    {
        // Scripts see the handed objects as testClips. The list is emptied first, before played_
        // and the session go, so no clip object is left there for the next test.
        cliptest::HandToScripts({});
        played_.reset();
        SessionScripts::TearDown();
    }

    // Looks the track up at each call, so the clip must be in the session at that moment.
    ScriptObjectPtr Cached(const ClipPtr& clip) const
    {
        return hsc::dom::GetCreateCachedAudioClip(id_, hsc::dom::utility::FindClipTrack(id_, clip), clip->GetUID());
    }
    ScriptObjectPtr Stretch(const ClipPtr& clip) const { return ObjectOf(Call(Cached(clip), "stretchParameters")); }

    // This is the size of the whole history, undone entries included, so it doesn't fall after an
    // Undo. Tests that go on counting redo first.
    size_t Entries() const { return session_->GetUndoer()->size(); }
    std::u16string Newest() const { return (*session_->GetUndoer()->rbegin())->GetActionString(); }

    /// A clip playing two channels of a four-channel source.
    sessiontest::ClipPtr FourChannelClip(const std::vector<int64_t>& channels) const
    {
        // The source and the format have four channels, but the clip plays only those listed, so
        // its own channel count is the length of the list. Channel numbers 0 to 3 are therefore
        // valid in a routing of two entries.
        const auto source = hbe::AudioSourceSequence::CreateEmpty(u"four", hbe::AudioFormat::CreateDefaultAudioFormat(4, 48000));
        const sessiontest::ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
            0, 1000, 0, hbe::AudioFormat::CreateDefaultAudioFormat(4, 48000), source, channels);
        Sequence()->AddAudioSourceSequenceClip(clip, second_, true, false);
        return clip;
    }

    sessiontest::ClipPtr played_;
};

TEST_F(AudioClips, SourceChannelRouting)
{
    const sessiontest::ClipPtr clip = FourChannelClip({0, 1});
    const ScriptObjectPtr object = Cached(clip);
    // The rest of the test depends on this: a routing must have as many entries as the clip has
    // channels, which is two.
    ASSERT_EQ(clip->GetAudioFormat().GetChannelCount(), 2);
    EXPECT_EQ(NumbersOf(Call(object, "sourceChannelRouting")), (std::vector<double>{0, 1}));
    // {0, 0} repeats a channel, {0, 4} goes past the last channel 3, {-1, 1} goes below 0, {0} is
    // too short and {0, 1, 2} too long for a two-channel clip.
    const std::vector<std::vector<double>> refused = {{0, 0}, {0, 4}, {-1, 1}, {0}, {0, 1, 2}};
    for (const std::vector<double>& routing : refused) {
        const size_t entries = Entries();
        // A refused routing answers false and raises no error, unlike the stretch settings, which
        // raise one.
        EXPECT_FALSE(Write(object, "sourceChannelRouting", Numbers(routing)));
        EXPECT_EQ(Entries(), entries);
        EXPECT_EQ(clip->GetSourceChannels(), (std::vector<int64_t>{0, 1}));
    }
    // {2, 3} picks channels the clip didn't play before; {3, 0} shows that descending order is
    // accepted and kept.
    for (const std::vector<double>& routing : std::vector<std::vector<double>>{{2, 3}, {3, 0}}) {
        const size_t entries = Entries();
        const std::vector<int64_t> before = clip->GetSourceChannels();
        EXPECT_TRUE(Write(object, "sourceChannelRouting", Numbers(routing)));
        EXPECT_EQ(NumbersOf(Call(object, "sourceChannelRouting")), routing);
        EXPECT_EQ(Entries(), entries + 1);
        EXPECT_EQ(Newest(), u"Set Source Channel Routing");
        ASSERT_TRUE(session_->GetUndoer()->Undo());
        EXPECT_EQ(clip->GetSourceChannels(), before);
        // Redone so that the next pass, and the check after the loop, start with this routing in
        // effect and nothing left undone.
        ASSERT_TRUE(session_->GetUndoer()->Redo());
    }
    // The routing held: true, no entry.
    const size_t entries = Entries();
    // {3, 0} is what the last pass left in place, so writing it again changes nothing.
    EXPECT_TRUE(Write(object, "sourceChannelRouting", Numbers({3, 0})));
    EXPECT_EQ(Entries(), entries);
}

TEST_F(AudioClips, RoutingOfAClipPlayingEverySourceChannel)
{
    const sessiontest::ClipPtr reversed = FourChannelClip({1, 0});
    EXPECT_EQ(NumbersOf(Call(Cached(reversed), "sourceChannelRouting")), (std::vector<double>{1, 0}));
    // The landed empty list plays every source channel in order.
    ASSERT_TRUE(clip_->GetPartialSourceChannels().empty());
    const ScriptObjectPtr object = Cached(clip_);
    EXPECT_EQ(NumbersOf(Call(object, "sourceChannelRouting")), (std::vector<double>{0, 1}));
    const size_t entries = Entries();
    // The clip stores an empty list, yet {0, 1} counts as already held: the comparison goes by the
    // channels played, not by the stored list.
    EXPECT_TRUE(Write(object, "sourceChannelRouting", Numbers({0, 1})));
    EXPECT_EQ(Entries(), entries);
}

TEST_F(AudioClips, StartTime)
{
    const ScriptObjectPtr object = Cached(played_);
    // One write: the value given, whether it is accepted, and the sample the clip should then
    // start at. The sample is ignored for refused rows.
    struct Row {
        double start;
        bool moved;
        int64_t sample;
    };
    // Fractions are cut toward zero, so 44100.9 gives 44100 and -0.5 gives 0, which is accepted,
    // while -1 is refused. NaN, 1e30 and 9.3e18 are refused because a 64-bit sample position can't
    // hold them; its largest value is about 9.22e18.
    const Row rows[] = {
        {44100.9, true, 44100}, {-0.5, true, 0}, {-1, false, 0}, {std::nan(""), false, 0}, {1e30, false, 0},
        // An end past 2^63 is the move check's (its own test); this clip's end at 9.2e18 fits.
        {9.3e18, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        // Each row starts from 5000, which no row writes, so both a move and a refusal are
        // visible.
        played_->SetStartTime(5000);
        const size_t entries = Entries();
        EXPECT_EQ(Write(object, "startTime", Value(row.start)), row.moved);
        EXPECT_EQ(played_->GetStartTime(), row.moved ? row.sample : 5000);
        EXPECT_EQ(Entries(), entries + (row.moved ? 1 : 0));
    }
    // 100 would be a valid start, so only the lock can cause this refusal. The clip is still at
    // 5000 because the last row was refused.
    played_->SetLockedInTime(true);
    EXPECT_FALSE(Write(object, "startTime", Value(100.0)));
    EXPECT_EQ(Call(object, "startTime").GetNumber(), 5000);
}

TEST_F(AudioClips, StretchRangesAreCheckedFirst)
{
    const ScriptObjectPtr stretch = Stretch(played_);
    ASSERT_TRUE(stretch);
    // For each setting, the two ends of its range, both of which must be accepted, and values that
    // must not be.
    struct Row {
        const char* item;
        double low, high;
        std::vector<double> refused;
    };
    const Row rows[] = {
        {"ratio", 0.125, 8.0, {0.124, 8.001, std::nan("")}},
        {"pitchAdjustment", -36, 36, {36.01, -36.01, std::nan("")}},
        {"mode", 0, 2, {3}},
        {"type", 0, 2, {3}},
        {"quality", 0, 2, {3}},
        {"transientSensitivity", 1, 100, {0, 101}},
        {"windowSize", 10, 100, {9, 101}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        for (const double refused : row.refused) {
            // A copy taken before the write, so the comparison covers every setting and not only
            // the one written.
            const hbe::StretchParameters before = played_->GetStretchParameters();
            const size_t entries = Entries();
            // An out-of-range value raises an error instead of answering false, and NaN counts as
            // out of range for ratio and pitch.
            EXPECT_EQ(ErrorText([&] { Write(stretch, row.item, Value(refused)); }), kRange) << refused;
            EXPECT_EQ(played_->GetStretchParameters(), before);
            EXPECT_EQ(Entries(), entries);
        }
        // The bounds belong to the range. Entries aren't counted here, since a bound may equal the
        // value already held, which posts nothing.
        for (const double bound : {row.low, row.high}) {
            EXPECT_TRUE(Write(stretch, row.item, Value(bound))) << bound;
            EXPECT_EQ(Call(stretch, row.item).GetNumber(), bound);
        }
    }
    EXPECT_TRUE(Write(stretch, "preserveFormants", Value(true)));
    EXPECT_TRUE(Call(stretch, "preserveFormants").GetBool());
    EXPECT_TRUE(Write(stretch, "preserveFormants", Value(false)));
    // The constants are read from the object itself; MODE_RENDERED is 2, the highest value that
    // mode accepts.
    EXPECT_EQ(Call(stretch, "MODE_RENDERED").GetNumber(), 2);
    EXPECT_EQ(Call(stretch, "TYPE_MONOPHONIC").GetNumber(), 1);
    EXPECT_EQ(Call(stretch, "QUALITY_HIGH").GetNumber(), 0);
}

TEST_F(AudioClips, AStretchIsOneUndoableEntry)
{
    const ScriptObjectPtr stretch = Stretch(played_);
    // Remembered in samples before any stretch, to compare with the length after it.
    const int64_t length = played_->GetDuration();
    ASSERT_TRUE(Write(stretch, "mode", Value(1.0)));
    // Counted after the mode was set, as that write posts an entry of its own.
    size_t entries = Entries();
    EXPECT_EQ(Newest(), u"Stretch Clips");
    EXPECT_TRUE(Write(stretch, "ratio", Value(2.0)));
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(Newest(), u"Stretch Clips");
    EXPECT_EQ(played_->GetStretchParameters().stretchRatio, 2.0);
    // The ratio scales the duration: at 2.0 the clip is twice as long, and one Undo brings back
    // both the ratio and the length.
    EXPECT_EQ(played_->GetDuration(), 2 * length);
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(played_->GetStretchParameters().stretchRatio, 1.0);
    EXPECT_EQ(played_->GetDuration(), length);
    // The ratio must be 2.0 again for the next write to be one of the value already held.
    ASSERT_TRUE(session_->GetUndoer()->Redo());
    // The value held: true, nothing posted.
    entries = Entries();
    EXPECT_TRUE(Write(stretch, "ratio", Value(2.0)));
    EXPECT_EQ(Entries(), entries);
    // The scripting-thread setters post the same way.
    EXPECT_TRUE(Write(stretch, "transientSensitivity", Value(55.0)));
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(played_->GetStretchParameters().transientSensitivity, 55u);
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    EXPECT_EQ(played_->GetStretchParameters().transientSensitivity, 10u);
    // A change by other means shows on the next read.
    hbe::StretchParameters other = played_->GetStretchParameters();
    // Changed directly on the clip, past the script object, to show that the object reads the clip
    // each time and keeps no copy.
    other.pitchAdjustment = 3;
    played_->SetStretchParameters(other);
    EXPECT_EQ(Call(stretch, "pitchAdjustment").GetNumber(), 3);
}

TEST_F(AudioClips, ARemovedClip)
{
    // All three objects are fetched while the clip is in the session. The read of the pan
    // component's name before the removal shows that its later error comes from the removal.
    const ScriptObjectPtr object = Cached(played_);
    const ScriptObjectPtr stretch = Stretch(played_);
    const ScriptObjectPtr pan = ObjectOf(Call(object, "panAudioComponent"));
    ASSERT_TRUE(pan);
    EXPECT_NO_THROW(Call(pan, "name"));
    ASSERT_TRUE(Sequence()->RemoveAudioClip(played_, first_));
    EXPECT_EQ(ErrorText([&] { Call(stretch, "ratio"); }), kInvalid);
    // The range is checked before the clip is looked up: 9 lies above the limit of 8, so the range
    // error comes even though the clip is gone.
    EXPECT_EQ(ErrorText([&] { Write(stretch, "ratio", Value(9.0)); }), kRange);
    EXPECT_EQ(ErrorText([&] { Call(pan, "name"); }), kInvalid);
}

TEST_F(AudioClips, TheStretchObjectFollowsTheClipToAnotherTrack)
{
    const ScriptObjectPtr object = Cached(played_);
    const ScriptObjectPtr stretch = Stretch(played_);
    // Only the track changes. The start stays at 44100, as the last check of the test shows.
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(played_, first_));
    move->newTrack = second_;
    move->previousDestinationTrack = second_;
    ASSERT_TRUE(Sequence()->MoveClips({move}));
    ASSERT_EQ(hsc::dom::utility::FindClipTrack(id_, played_), second_->GetID());
    // The object was fetched under the first track's ID, so this passes only if it finds the clip
    // on whichever track now holds it.
    EXPECT_EQ(Call(stretch, "ratio").GetNumber(), 1.0);
    EXPECT_TRUE(Write(stretch, "transientSensitivity", Value(20.0)));
    EXPECT_EQ(played_->GetStretchParameters().transientSensitivity, 20u);
    EXPECT_EQ(Call(object, "startTime").GetNumber(), 44100);
}

TEST_F(AudioClips, WhichObjectsAreMadeAnew)
{
    const ScriptObjectPtr object = Cached(played_);
    EXPECT_EQ(Cached(played_), object);
    // The stretch settings and the effect rack come back as the same object on every read; the
    // volume component and the audio format are new objects each time.
    EXPECT_EQ(ObjectOf(Call(object, "stretchParameters")), ObjectOf(Call(object, "stretchParameters")));
    EXPECT_NE(ObjectOf(Call(object, "volumeAudioComponent")), ObjectOf(Call(object, "volumeAudioComponent")));
    const ScriptObjectPtr format = ObjectOf(Call(object, "audioFormat"));
    ASSERT_TRUE(format);
    EXPECT_NE(ObjectOf(Call(object, "audioFormat")), format);
    EXPECT_EQ(Call(format, "channelCount").GetNumber(), 1);
    const ScriptObjectPtr rack = ObjectOf(Call(object, "effectRack"));
    ASSERT_TRUE(rack);
    EXPECT_EQ(ObjectOf(Call(object, "effectRack")), rack);
    EXPECT_EQ(ObjectOf(Call(object, "effectRack"))->GetClassName(), std::string("EffectRack"));
    ASSERT_TRUE(Sequence()->RemoveAudioClip(played_, first_));
    EXPECT_EQ(ErrorText([&] { Call(object, "audioFormat"); }), kInvalid);
    // The format object holds its own values and still answers after the clip is gone, whereas
    // asking the clip object for a new one fails.
    EXPECT_EQ(Call(format, "channelCount").GetNumber(), 1);
    // The companions still answer; what they name is gone.
    EXPECT_EQ(ObjectOf(Call(object, "effectRack")), rack);
    EXPECT_TRUE(ObjectOf(Call(object, "stretchParameters")));
    // With the clip gone the rack reports no effects instead of raising an error.
    EXPECT_EQ(Call(rack, "length").GetNumber(), 0);
}

TEST_F(AudioClips, TheRackAndComponentsFollowTheClipToAnotherTrack)
{
    const ScriptObjectPtr object = Cached(played_);
    // The rack and the volume component are fetched before the move; everything below goes through
    // these older objects.
    const ScriptObjectPtr rack = ObjectOf(Call(object, "effectRack"));
    const ScriptObjectPtr volume = ObjectOf(Call(object, "volumeAudioComponent"));
    ASSERT_TRUE(rack && volume);
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(played_, first_));
    move->newTrack = second_;
    ASSERT_TRUE(Sequence()->MoveClips({move}));
    // An effect put in after the move, through the rack's slots and by the back end.
    const ScriptObjectPtr slot = ObjectOf(Call(ObjectOf(Call(rack, "slots")), ".index", {Value(0.0)}));
    ASSERT_TRUE(slot);
    // Naming an effect in an empty slot puts that effect into the rack.
    EXPECT_TRUE(Write(slot, "name", Value(std::u16string(u"Amplify"))));
    // Checks the engine's clip as well, so the effect has landed on the moved clip and not just in
    // the script object.
    ASSERT_TRUE(played_->GetAudioHvCompRack());
    EXPECT_EQ(Call(rack, "length").GetNumber(), 1);
    EXPECT_EQ(Call(ObjectOf(Call(rack, ".index", {Value(0.0)})), "name").GetString(), u"Amplify");
    EXPECT_NO_THROW(Call(volume, "name"));
}

TEST_F(AudioClips, TheStretchBuilderIsAskedOnlyForAChange)
{
    using hsc::dom::StretchParametersProxy;
    // Both variables are captured by reference, so the test can count the calls and switch the
    // builder's result while it is installed.
    int built = 0;
    bool makeNone = false;
    // The setter returns the builder it replaces, which is kept so that it can be put back at the
    // end.
    const StretchParametersProxy::ActionBuilder landed = StretchParametersProxy::SetActionBuilder(
        [&](const auto& document, const app::ClipStretchMap& stretch, const zvcore::UTF16String& name) {
            ++built;
            return makeNone ? nullptr : app::CreateChangeClipStretchPropertiesAction(document, stretch, name);
        });
    const ScriptObjectPtr stretch = Stretch(played_);
    for (const char* item : {"ratio", "pitchAdjustment", "mode", "windowSize", "transientSensitivity"}) {
        SCOPED_TRACE(item);
        const double held = Call(stretch, item).GetNumber();
        // Each setting is written with the value just read, so the answer is true without the
        // builder being called at all.
        EXPECT_TRUE(Write(stretch, item, Value(held)));
    }
    EXPECT_TRUE(Write(stretch, "preserveFormants", Value(played_->GetStretchParameters().preserveFormants)));
    EXPECT_EQ(built, 0);
    // A change the builder makes nothing for: false, nothing changed or posted.
    makeNone = true;
    const size_t entries = Entries();
    // Two real changes, each asking the builder once and getting nothing back: the count becomes
    // 2, while the settings and the history stay as they were.
    EXPECT_FALSE(Write(stretch, "ratio", Value(2.0)));
    EXPECT_FALSE(Write(stretch, "pitchAdjustment", Value(2.0)));
    EXPECT_EQ(built, 2);
    EXPECT_EQ(played_->GetStretchParameters(), hbe::StretchParameters());
    EXPECT_EQ(Entries(), entries);
    makeNone = false;
    // The same write succeeds once the builder delivers, which shows that the refusal came from
    // the missing action and not from the value.
    EXPECT_TRUE(Write(stretch, "ratio", Value(2.0)));
    EXPECT_EQ(built, 3);
    EXPECT_EQ(Entries(), entries + 1);
    // The replacement refers to local variables of this test, so it must not stay installed after
    // they are gone.
    StretchParametersProxy::SetActionBuilder(landed);
}


TEST_F(AudioClips, StretchScriptOverCachedObjects)
{
    const sessiontest::ClipPtr clip = FourChannelClip({0, 1});
    // The order matters: the script's first line takes played_ as testClips[0] and the
    // four-channel clip as testClips[1].
    cliptest::HandToScripts({Cached(played_), Cached(clip)});
    manager.SetActiveDocument(session_);
    zvscripting::ScriptRunSettings settings;
    settings.ignoreExclusion = true;
    const std::string source = std::string("var c = testClips[0], r = testClips[1];\n") + cliptest::kStretchScript;
    const scripttest::Ran ran = scripttest::RunSource(source, settings, "stretch.js");
    EXPECT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    ASSERT_EQ(ran.lines.size(), 2u);
    EXPECT_EQ(ran.lines[0], "2 1,0 2000");
    EXPECT_EQ(ran.lines[1], "Set Source Channel Routing");
    // The bad write is on the second line of this source, and the error must carry both the range
    // text and that line number.
    const scripttest::Ran refused =
        scripttest::RunSource("var c = testClips[0];\nc.stretchParameters.ratio = 9;\n", settings, "stretch.js");
    EXPECT_FALSE(refused.outcome.succeeded);
    EXPECT_NE(refused.outcome.error.find(kRange), std::string::npos) << refused.outcome.error;
    EXPECT_NE(refused.outcome.error.find("stretch.js:2"), std::string::npos) << refused.outcome.error;
}

} // namespace

namespace {

TEST_F(AudioClips, HostileScriptsGetFalseOrErrors)
{
    const sessiontest::ClipPtr clip = FourChannelClip({0, 1});
    cliptest::HandToScripts({Cached(played_), Cached(clip)});
    // Nine answers are printed in one line. A setter that refuses without an error lets the
    // function go on to its read, so the answer is the unchanged value; a setter that raises one
    // gives "error".
    const Lines lines = RunAll(R"(
        var c = testClips[0], r = testClips[1], s = c.stretchParameters, answers = [];
        function tryIt(f) { try { answers.push(String(f())); } catch (e) { answers.push('error'); } }
        var huge = []; for (var i = 0; i < 1000000; ++i) huge.push(i % 4);
        tryIt(function () { r.sourceChannelRouting = huge; return r.sourceChannelRouting.join(','); });
        tryIt(function () { r.sourceChannelRouting = [0.5, 1.5]; return r.sourceChannelRouting.join(','); });
        tryIt(function () { r.sourceChannelRouting = ['a', {}]; return r.sourceChannelRouting.join(','); });
        tryIt(function () { s.ratio = NaN; });
        tryIt(function () { s.pitchAdjustment = NaN; });
        tryIt(function () { s.mode = -1; });
        tryIt(function () { s.windowSize = 1e30; });
        tryIt(function () { c.startTime = r; return c.startTime; });
        tryIt(function () { c.startTime = Infinity; return c.startTime; });
        console.log(answers.join(' '));
    )");
    ASSERT_EQ(lines.size(), 1u);
    // The huge routing is refused by its length; fractions convert to the held routing.
    EXPECT_EQ(lines[0], "0,1 0,1 error error error error error error 44100");
    // The printed answers come from the script objects; these last checks confirm on the clips
    // that no hostile write changed anything.
    EXPECT_EQ(clip->GetSourceChannels(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(played_->GetStartTime(), 44100);
    EXPECT_EQ(played_->GetStretchParameters(), hbe::StretchParameters());
}

} // namespace
