// The session object's remix and mixdown items: what "retargetClip" and "enableRetargeting" hand
// the change of a clip's remix settings (a counting stand-in records it), what they refuse, the
// undo entries the real change posts, and "mixdownToNewFile" with and without content.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Document/DocumentManager.h"
#include "Asset/Asset.h"
#include "Asset/WaveAsset.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"
#include "zvscripting/dom/PropertyListObject.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::MultitrackDocumentProxy;
using RemixSettings = hbe::ClipMusicRetargetParameters;
using Rational = RemixSettings::Rational;
namespace Keys = hbe::RetargetParameterKeys;

Value Object(const ScriptObjectPtr& object) { return Value(Value::ObjectRef(object.get())); }

/// Every sample of the document, one list per channel.
std::vector<std::vector<float>> Samples(const app::WaveDocument& document)
{
    // Reads the audio through the document's asset. The buffers get the sequence's full channel
    // count and length up front, because the read below fills memory the caller provides.
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = document.GetWaveAsset()->GetAudioSourceSequence(false);
    std::vector<std::vector<float>> samples(size_t(sequence->GetChannelCount()),
                                            std::vector<float>(size_t(sequence->GetDuration())));
    // The raw pointers are collected once every channel has its final size. Resizing a channel
    // afterwards could move its buffer and leave a dangling pointer here.
    std::vector<float*> pointers;
    for (std::vector<float>& channel : samples)
        pointers.push_back(channel.data());
    // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
    // read the caller still gets lists of the right size.
    EXPECT_TRUE(sequence->GetAudioData(0, sequence->GetDuration(), sequence->GetChannelCount(), pointers.data(), false));
    return samples;
}

/// What the change received, call by call.
struct Received {
    int calls = 0;
    RemixSettings settings;
    boost::intrusive_ptr<app::MultitrackDocument> session;
    bool answer = true;
};

// Fixture that adds a clip for remixing on the session's second track and replaces the change of
// remix settings with a recorder. Tests can so check what the script calls ask for without the
// real change running.
class SessionRemix : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        // 48 kHz, content in point 24,000, 96,000 long.
        remixClip_ = hbe::AudioSourceSequenceClip::CreateClip(48000, 48000 + 96000, 24000,
                                                             hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
                                                             nullptr);
        Sequence()->AddAudioSourceSequenceClip(remixClip_, second_, true, false);
        // The replacement is static, so it would outlive this test, and it captures the fixture.
        // TearDown must take it out again before the fixture goes away.
        MultitrackDocumentProxy::SetChangeRetargetParameters(
            [this](const boost::intrusive_ptr<app::MultitrackDocument>& session,
                   const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>&, RemixSettings& settings,
                   const zvcore::UTF16String&) {
                ++received_.calls;
                // The settings arrive by reference and are copied, so the tests can look at them
                // after the call has returned.
                received_.settings = settings;
                received_.session = session;
                return received_.answer;
            });
    }
    void TearDown() override
    {
        // An empty function brings back the real change.
        MultitrackDocumentProxy::SetChangeRetargetParameters({});
        // The recorder keeps a reference to the session. It is dropped here, together with the
        // clip, before the base closes the session.
        received_.session.reset();
        remixClip_.reset();
        // Jobs a test has started are pumped to their end first, so none is still at work on the
        // session while the base takes it down.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        SessionScripts::TearDown();
    }

    // Remix data made with true counts as valid. It is stored in the clip's property list, where
    // retargetClip looks for it; without it that call returns false.
    void GiveValidData() const
    {
        RemixSettings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), *remixClip_->GetPropertyList());
    }
    // Looks the clip object up by the IDs of session, track and clip. Tests that remove the clip
    // or close the session fetch the object beforehand and keep it.
    ScriptObjectPtr ClipObject() const
    {
        return hsc::dom::GetCreateCachedAudioClip(id_, second_->GetID(), remixClip_->GetUID());
    }
    static ScriptObjectPtr List()
    {
        return zvscripting::factory::CreateObject<zvscripting::dom::PropertyListObject>();
    }
    // The setter is named by the caller because each key is read back with the reader of its own
    // type, so a flag goes in with "setBool" and a weight with "setFloat".
    static void Set(const ScriptObjectPtr& list, const char* setter, const char* key, const Value& value)
    {
        Call(list, setter, {Value(zvcore::UTF8to16(key)), value});
    }
    // The duration is in samples of the session: 96000 stands for 2 seconds. A null list is left
    // out of the arguments altogether, which exercises the call with two arguments.
    Value Retarget(double duration, const ScriptObjectPtr& list) const
    {
        Arguments arguments{Object(ClipObject()), Value(duration)};
        if (list)
            arguments.push_back(Object(list));
        return Call(Proxy(session_), "retargetClip", arguments);
    }

    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> remixClip_;
    Received received_;
};

TEST_F(SessionRemix, RetargetClipHandsTheRangeAndTargetAsExactFractions)
{
    GiveValidData();
    // The stored settings carry two marks: minimumLoopBeats has to survive the call, while the
    // range start of 7 has to be replaced by the clip's own in point.
    RemixSettings stored;
    stored.minimumLoopBeats = 4;
    stored.sourceClipRangeStart = Rational(7);
    RemixSettings::SetClipMusicRetargetParameters(stored, *remixClip_->GetPropertyList());
    RemixSettings expected = stored;
    // 24,000 / 48,000 gives 1/2, and both the clip's length and the requested 96,000 samples give
    // 2. Fractions keep these exact, so whole settings can be compared for equality.
    expected.sourceClipRangeStart = Rational(1, 2);
    expected.sourceClipDuration = Rational(2);
    expected.targetDuration = Rational(2);
    // An empty list, and (mended) no list at all: the current settings, range and target replaced.
    EXPECT_TRUE(Retarget(96000, List()).GetBool());
    EXPECT_EQ(received_.settings, expected);
    EXPECT_EQ(received_.session, session_);
    EXPECT_TRUE(Retarget(96000, nullptr).GetBool());
    EXPECT_EQ(received_.settings, expected);
    EXPECT_EQ(received_.calls, 2);

    const ScriptObjectPtr start = List();
    // A range given in the list wins over the one taken from the clip and is cut to whole seconds,
    // not rounded: 2.9 becomes 2 and 5.5 becomes 5. The target still comes from the duration
    // argument, and 0 is accepted there.
    Set(start, "setFloat", Keys::kSourceClipRangeStart, Value(2.9));
    Set(start, "setFloat", Keys::kSourceClipDuration, Value(5.5));
    EXPECT_TRUE(Retarget(0, start).GetBool());
    EXPECT_EQ(received_.settings.sourceClipRangeStart, Rational(2));
    EXPECT_EQ(received_.settings.sourceClipDuration, Rational(5));
    EXPECT_EQ(received_.settings.targetDuration, Rational(0));
    // The answer is the change's.
    received_.answer = false;
    EXPECT_FALSE(Retarget(96000, nullptr).GetBool());
}

TEST_F(SessionRemix, RetargetClipReadsEveryPlainKeyWithItsOwnReader)
{
    GiveValidData();
    const ScriptObjectPtr keys = List();
    Set(keys, "setBool", Keys::kStartAtBeginning, Value(false));
    Set(keys, "setBool", Keys::kEndAtEnd, Value(false));
    Set(keys, "setBool", Keys::kStretchExact, Value(true));
    // Script numbers are doubles, so the count is passed as 3.0 and has to arrive as the integer
    // 3.
    Set(keys, "setUint32", Keys::kMinimumLoopBeats, Value(3.0));
    Set(keys, "setFloat", Keys::kTimbreWeight, Value(0.25));
    Set(keys, "setFloat", Keys::kChromaWeight, Value(0.5));
    Set(keys, "setFloat", Keys::kMaximumSlack, Value(2.0));
    Set(keys, "setBool", Keys::kSplitIntoSegments, Value(true));
    Set(keys, "setBool", Keys::kMusicRetargetingEnabled, Value(true));
    ASSERT_TRUE(Retarget(48000, keys).GetBool());
    const RemixSettings& got = received_.settings;
    EXPECT_FALSE(got.startAtBeginning);
    EXPECT_FALSE(got.endAtEnd);
    EXPECT_TRUE(got.stretchExact);
    EXPECT_EQ(got.minimumLoopBeats, 3u);
    // 0.25, 0.5 and 2.0 have exact float forms, so passing them from double to float loses nothing
    // and plain equality holds.
    EXPECT_EQ(got.timbreWeight, 0.25f);
    EXPECT_EQ(got.chromaWeight, 0.5f);
    EXPECT_EQ(got.maximumSlack, 2.0f);
    EXPECT_TRUE(got.splitIntoSegments);
    EXPECT_TRUE(got.musicRetargetingEnabled);
    // The 48,000 samples asked for are one second.
    EXPECT_EQ(got.targetDuration, Rational(1));
}

TEST_F(SessionRemix, HostileRetargetArgumentsPostNothing)
{
    GiveValidData();
    const std::string badValue = hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_InvalidParameter);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A row with a null key sets nothing in the list, so its bad duration is the sole cause of the
    // error. The 1e17 row lies beyond 2^53, about 9.007e15, above which doubles no longer
    // represent every whole number.
    struct Case {
        const char* what;
        const char* key;
        double value;
        double duration;
    } cases[] = {
        {"a NaN range start", Keys::kSourceClipRangeStart, nan, 96000},
        {"an infinite duration key", Keys::kSourceClipDuration, HUGE_VAL, 96000},
        {"a negative range start", Keys::kSourceClipRangeStart, -1.0, 96000},
        {"past 2^53 seconds", Keys::kSourceClipRangeStart, 1e17, 96000},
        {"a NaN weight", Keys::kTimbreWeight, nan, 96000},
        {"a negative target", nullptr, 0, -1},
    };
    // Each row starts from a fresh list, so a bad value from one row cannot cause the error of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptObjectPtr keys = List();
        if (c.key)
            Set(keys, "setFloat", c.key, Value(c.value));
        EXPECT_EQ(ErrorText([&] { Retarget(c.duration, keys); }), badValue);
    }
    // A track object as the list, a track as the clip: type 2 (the declared classes).
    EXPECT_EQ(ErrorType([&] { Retarget(96000, Track(first_)); }), 2);
    EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "retargetClip", {Object(Track(first_)), Value(96000.0)}); }), 2);
    EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "enableRetargeting", {Object(Track(first_))}); }), 2);
    // Many keys: read as any list.
    const ScriptObjectPtr many = List();
    // The keys "k0" to "k99999" are none that the call knows. They are passed over, and the
    // retarget goes ahead with the clip's own range.
    for (int i = 0; i < 100000; ++i)
        Set(many, "setBool", ("k" + std::to_string(i)).c_str(), Value(true));
    EXPECT_TRUE(Retarget(96000, many).GetBool());
    // The one recorded call is the retarget with many keys just above, which shows that none of
    // the refused calls got as far as the change.
    EXPECT_EQ(received_.calls, 1);
}

TEST_F(SessionRemix, RetargetClipRefusals)
{
    // No valid remix data: false, nothing asked for (no analysis either).
    EXPECT_FALSE(Retarget(96000, nullptr).GetBool());
    RemixSettings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(false), *remixClip_->GetPropertyList());
    // Clearing the data puts the clip back in the state of having none, and the answer is false
    // again.
    RemixSettings::SetClipMusicRetargetData(nullptr, *remixClip_->GetPropertyList());
    EXPECT_FALSE(Retarget(96000, nullptr).GetBool());
    EXPECT_EQ(received_.calls, 0);
    // An idle queue shows that the refusal did not quietly start an analysis job to obtain the
    // missing data.
    EXPECT_TRUE(hbe::AsyncQueueManager::IsIdle());
    // A clip of another session: refused on this one.
    GiveValidData();
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const sessiontest::TrackPtr otherTrack = sessiontest::AddTrack(other);
    const sessiontest::ClipPtr otherClip = sessiontest::AddClip(other, otherTrack, 0, 48000);
    const ScriptObjectPtr foreign =
        hsc::dom::GetCreateCachedAudioClip(other->GetUniqueDocID(), otherTrack->GetID(), otherClip->GetUID());
    EXPECT_FALSE(Call(Proxy(session_), "retargetClip", {Object(foreign), Value(96000.0)}).GetBool());
    // The foreign clip has no data and remix off, the state in which EnableRetargeting expects
    // success. The false therefore comes from calling it on a session the clip does not belong to.
    EXPECT_FALSE(Call(Proxy(session_), "enableRetargeting", {Object(foreign)}).GetBool());
    EXPECT_EQ(received_.calls, 0);
    manager.RemoveDocument(other);
    // A removed clip: the clip object's invalid-object error.
    const ScriptObjectPtr clip = ClipObject();
    ASSERT_TRUE(Sequence()->RemoveAudioClip(remixClip_, second_));
    EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "retargetClip", {Object(clip), Value(96000.0)}); }), 3);
    EXPECT_EQ(ErrorType([&] { Call(Proxy(session_), "enableRetargeting", {Object(clip)}); }), 3);
}

TEST_F(SessionRemix, EnableRetargeting)
{
    const ScriptObjectPtr session = Proxy(session_);
    // The clip has no remix data and remix is off, the one combination in this test that lets the
    // request through.
    EXPECT_TRUE(Call(session, "enableRetargeting", {Object(ClipObject())}).GetBool());
    EXPECT_TRUE(received_.settings.musicRetargetingEnabled);
    // Remix on already, or valid data: false, nothing asked for.
    RemixSettings on;
    on.musicRetargetingEnabled = true;
    RemixSettings::SetClipMusicRetargetParameters(on, *remixClip_->GetPropertyList());
    EXPECT_FALSE(Call(session, "enableRetargeting", {Object(ClipObject())}).GetBool());
    // Default settings turn remix off again, so the valid data added next is the sole reason for
    // the second refusal.
    RemixSettings::SetClipMusicRetargetParameters(RemixSettings(), *remixClip_->GetPropertyList());
    GiveValidData();
    EXPECT_FALSE(Call(session, "enableRetargeting", {Object(ClipObject())}).GetBool());
    // Still the single call from the start of the test; neither refusal reached the change.
    EXPECT_EQ(received_.calls, 1);
    // A change that was not posted is no success (mended).
    RemixSettings::SetClipMusicRetargetData(nullptr, *remixClip_->GetPropertyList());
    // With the data cleared the request passes the checks again, and the false now comes from the
    // change itself.
    received_.answer = false;
    EXPECT_FALSE(Call(session, "enableRetargeting", {Object(ClipObject())}).GetBool());
}

TEST_F(SessionRemix, TheRealChangeIsOneUndoEntryOfTheClipsOwnSession)
{
    // Removes the recorder installed by SetUp, so the calls below edit the clip and post a real
    // undo entry.
    MultitrackDocumentProxy::SetChangeRetargetParameters({});
    // Another document is active: the clip's own session takes the entry.
    manager.SetActiveDocument(document_);
    // Counted first, so the test can require exactly one new entry however many the fixture has
    // already posted.
    const size_t entries = session_->GetUndoer()->size();
    ASSERT_TRUE(Call(Proxy(session_), "enableRetargeting", {Object(ClipObject())}).GetBool());
    ASSERT_EQ(session_->GetUndoer()->size(), entries + 1);
    ASSERT_TRUE(session_->GetUndoer()->CouldUndoAction());
    EXPECT_EQ(session_->GetUndoer()->CouldUndoAction()->GetUndoDescription(), u"Undo Changed Retarget Parameters");
    EXPECT_TRUE(RemixSettings::GetClipMusicRetargetParameters(*remixClip_->GetPropertyList()).musicRetargetingEnabled);
    // Posting to the clip's session must not make that session the active document.
    EXPECT_EQ(manager.GetActiveDocument(), document_);
    // Work queued by the change is pumped to its end before Undo, so the flag read afterwards
    // reflects the undo alone.
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    ASSERT_TRUE(session_->GetUndoer()->Undo());
    // Undo restores the settings in the clip's own property list, the place where the change wrote
    // them.
    EXPECT_FALSE(RemixSettings::GetClipMusicRetargetParameters(*remixClip_->GetPropertyList()).musicRetargetingEnabled);
}

TEST_F(SessionRemix, MixdownToNewFile)
{
    // Offline clips only: nothing reaches the master, so nothing starts.
    EXPECT_FALSE(session_->CanMixdownAllToNewFile());
    EXPECT_FALSE(Call(Proxy(session_), "mixdownToNewFile").GetBool());
    // A clip playing the open WAV file: the job starts, and the run waits for its end, which
    // brings the new document.
    const auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(document_);
    ASSERT_TRUE(wave);
    sessiontest::AddClip(session_, first_, 2000, 3000, wave->GetWaveAsset()->GetAudioSourceSequence(false));
    ASSERT_TRUE(session_->CanMixdownAllToNewFile());
    // The script reaches the session through app.activeDocument, so the session has to be active
    // first.
    manager.SetActiveDocument(session_);
    EXPECT_EQ(RunAll("console.log(app.activeDocument.mixdownToNewFile());"), Lines{"true"});
    // Finds an open wave document by its display name. Documents of another kind fail the cast and
    // are skipped.
    const auto mixdown = [&](const std::u16string& name) {
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            if (auto* mix = dynamic_cast<app::WaveDocument*>(it->get());
                mix && mix->GetAsset()->GetDisplayName(false) == name)
                return boost::intrusive_ptr<app::WaveDocument>(mix);
        // The return type is deduced, so this has to be the same pointer type as the return inside
        // the loop; a plain nullptr would not compile.
        return boost::intrusive_ptr<app::WaveDocument>();
    };
    const boost::intrusive_ptr<app::WaveDocument> made = mixdown(u"S Mixdown 1");
    ASSERT_TRUE(made);
    // The new clip ends at 3,000, while the offline remix clip ends at 144,000. The result stops
    // at 3,000, so a clip without a source does not lengthen the mixdown.
    EXPECT_EQ(made->GetDuration(), 3000) << "the session up to its last clip";
    // The landed mixdown of the same session, sample for sample.
    ASSERT_TRUE(session_->MixdownAllToNewFile());
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    const boost::intrusive_ptr<app::WaveDocument> landed = mixdown(u"S Mixdown 2");
    ASSERT_TRUE(landed);
    // Both mixdowns come from the same unchanged session, so the samples must agree exactly,
    // without a tolerance.
    const std::vector<std::vector<float>> mixed = Samples(*made), reference = Samples(*landed);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed, reference);
    // Two silent results would also be equal, so this makes sure that the comparison above was
    // made on real audio.
    EXPECT_NE(mixed[0], std::vector<float>(mixed[0].size(), 0.0f)) << "the clip is heard";
    // The closed session: the invalid-object error from all three.
    const ScriptObjectPtr proxy = Proxy(session_);
    // The clip object and the session's proxy are both fetched before the session closes, as the
    // calls below are about objects that outlive it.
    const ScriptObjectPtr clip = ClipObject();
    manager.RemoveDocument(session_);
    EXPECT_EQ(ErrorType([&] { Call(proxy, "mixdownToNewFile"); }), 3);
    EXPECT_EQ(ErrorType([&] { Call(proxy, "enableRetargeting", {Object(clip)}); }), 3);
    EXPECT_EQ(ErrorType([&] { Call(proxy, "retargetClip", {Object(clip), Value(1.0)}); }), 3);
}

TEST_F(SessionRemix, AMixdownThatStartsNoJobAnswersFalse)
{
    // A clip that ends where the session starts: it reaches the master, yet the session's content
    // ends at 0, so the mixdown starts nothing.
    const auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(document_);
    ASSERT_TRUE(wave);
    sessiontest::AddClip(session_, first_, -1000, 0, wave->GetWaveAsset()->GetAudioSourceSequence(false));
    // The session says it can be mixed down, so the false below comes from the start of the job
    // and not from this earlier check.
    ASSERT_TRUE(session_->CanMixdownAllToNewFile());
    const auto documents = std::distance(manager.DocumentBegin(), manager.DocumentEnd());
    EXPECT_FALSE(Call(Proxy(session_), "mixdownToNewFile").GetBool());
    EXPECT_TRUE(hbe::AsyncQueueManager::IsIdle());
    // The queue is pumped before the documents are counted, so a document that arrived late would
    // still be noticed.
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(std::distance(manager.DocumentBegin(), manager.DocumentEnd()), documents);
}

TEST_F(SessionRemix, TheItemsFlagWords)
{
    using namespace zvscripting;
    const ScriptObjectPtr session = Proxy(session_);
    // The main-thread flag is masked out, so the expected words below leave it open whether an
    // item carries that flag.
    const auto flags = [&](const char* item) { return ItemOf(*session, item).GetFlags().Get() & ~kItemFlag_MainThread; };
    EXPECT_EQ(flags("mixdownToNewFile"), 0x204004u);
    EXPECT_EQ(flags("retargetClip"), 0x204004u);
    EXPECT_EQ(flags("enableRetargeting"), 0x404004u);
    // Fixes the item's place in the definition as well as its name. Index 19 is the twentieth
    // item, so adding or removing an item ahead of it changes what is found here.
    EXPECT_EQ(session->GetDefinition()->GetItems()[19]->GetName(), "mixdownToNewFile");
}

} // namespace
