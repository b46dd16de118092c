// "MatchLoudness": the match types and the ranges of their values, the registered documents, and
// runs of the loudness-matching engine from scripts: the check before a run, the engine's own
// documents handed back, the answer read from each document's state, a playing transport
// stopped, and a wait ended by the run's time limit.

#include <sndfile.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Loudness/MatchVolumeManager.h"
#include "DocumentScriptTestSupport.h"
#include "MediaTestFiles.h"
#include "Scripting/Application/MatchLoudnessObject.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Transport/Transport.h"
#include "TransportTestSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using documentscripts::Call;
using documentscripts::ErrorType;
using documentscripts::Lines;
using documentscripts::Write;
using hsc::dom::MatchLoudnessObject;
using zvscripting::ScriptObjectPtr;
using zvscripting::Value;
using WaveDocumentPtr = boost::intrusive_ptr<app::WaveDocument>;

// Held as ints to compare directly with what ErrorType gives, where 0 stands for no error.
constexpr int kUnusable = zvscripting::kScriptException_Unusable;
constexpr int kOutOfRange = zvscripting::kScriptException_OutOfRange;

// Meant for the booleans and numbers in the table below. NaN equals nothing, itself included,
// which does no harm there: a refused NaN is never the expected value, the one read before it is.
bool Same(const Value& a, const Value& b)
{
    if (a.GetKind() != b.GetKind())
        return false;
    return a.GetKind() == Value::Kind::Bool ? a.GetBool() == b.GetBool() : a.GetNumber() == b.GetNumber();
}

// Fixture with a new script object for each test and the one engine of the process. What a test
// leaves in the engine would be seen by the next, so TearDown empties it.
class MatchLoudness : public documentscripts::DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        object_ = zvscripting::factory::CreateObject<MatchLoudnessObject>();
        ASSERT_TRUE(object_);
    }
    void TearDown() override
    {
        // The script object goes first, then the engine's list, and only then the base class
        // closes down what both worked with.
        object_.reset();
        engine_.RemoveAllDocuments();
        DocumentScripts::TearDown();
    }

    // A property is read by calling its item without arguments.
    double Number(const char* item) const { return Call(object_, item).GetNumber(); }
    std::u16string Type() const { return Call(object_, "type").GetString(); }
    /// The type of the error the write raises; 0 when it took the value.
    int WriteError(const char* item, const Value& value) const
    {
        // When the write raises an error, the expectation inside is not reached and the error type
        // alone is the answer. A write that raises nothing must also report success.
        return ErrorType([&] { EXPECT_TRUE(Write(object_, item, value)); });
    }
    // Writes and opens a mono 16-bit file; the default of 48000 frames at 48000 Hz is one second.
    WaveDocumentPtr Wave(const std::string& name, int64_t frames = 48000)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, frames));
        WaveDocumentPtr wave = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(path));
        EXPECT_TRUE(wave);
        // A document still busy with the work of opening would disturb the checks before a run, so
        // the queue is drained first.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return wave;
    }
    std::vector<WaveDocumentPtr> EngineDocuments() const
    {
        // The list holds references of its own, so it stays valid when the engine changes its
        // documents afterwards.
        std::vector<WaveDocumentPtr> listed;
        for (auto entry = engine_.DocumentBegin(); entry != engine_.DocumentEnd(); ++entry)
            listed.push_back(entry->first);
        return listed;
    }
    /// A script that finds the documents by file name: `doc('a.wav')`.
    static std::string WithDocs(const std::string& body)
    {
        // Compares the end of the path, the slash included: for 'a.wav' the last six characters
        // must be '/a.wav', so 'aa.wav' does not match. The script also gets `m`, a new
        // MatchLoudness object, before the body runs.
        return "function doc(name) { return app.documents.filter(function (d) {\n"
               "    return d.path.slice(-name.length - 1) === '/' + name; })[0]; }\n"
               "var m = new MatchLoudness();\n" + body;
    }

    boost::intrusive_ptr<MatchLoudnessObject> object_;
    // A reference to the shared engine, not an engine for each test.
    app::MatchVolumeManager& engine_ = app::MatchVolumeManager::Get();
};

TEST_F(MatchLoudness, ANewObjectMatchesToTheDefaultType)
{
    EXPECT_EQ(Type(), u"itu-1770-3");
    EXPECT_TRUE(Call(object_, "limiting").GetBool());
    EXPECT_EQ(Number("lookAheadTime"), 12.0);
    EXPECT_EQ(Number("releaseTime"), 200.0);
    EXPECT_EQ(Call(object_, "documents").GetArray().size(), 0u);
    // The default is another name for one of the types and not a type of its own.
    EXPECT_EQ(Call(object_, "TYPE_DEFAULT").GetString(), Call(object_, "TYPE_ITU_1770_3").GetString());
    // The type constants can also be read from the constructor, without an object.
    EXPECT_EQ(RunAll("console.log(MatchLoudness.TYPE_EBU_R128, MatchLoudness.TYPE_PERCEIVED_LOUDNESS,\n"
                     "            new MatchLoudness().type, new MatchLoudness().documents.length);\n"),
              (Lines{"ebu-r128 perceived-loudness itu-1770-3 0"}));
}

TEST_F(MatchLoudness, TypeNamesAreExact)
{
    // An error of 0 marks a name that is accepted. Another case, a shortened name, an empty one
    // and a trailing space are all refused.
    const struct {
        const char16_t* name;
        int error;
    } rows[] = {
        {u"EBU-R128", kUnusable}, {u"ebu", kUnusable},       {u"", kUnusable},         {u"ebu-r128 ", kUnusable},
        {u"ebu-r128", 0},         {u"atsc-a85", 0},          {u"total-rms", 0},        {u"true-peak", 0},
        {u"loudness", 0},         {u"perceived-loudness", 0}, {u"peak", 0},            {u"itu-1770-3", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(row.name));
        // The rows share one object, so the type carries over. The first four rows are refused and
        // must leave the default; each later row replaces the type set before it.
        const std::u16string before = Type();
        EXPECT_EQ(WriteError("type", Value(row.name)), row.error);
        EXPECT_EQ(Type(), row.error ? before : std::u16string(row.name));
    }
}

TEST_F(MatchLoudness, ValuesOutsideTheTypesRangeAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row sets the type first (when given), then writes one value.
    const struct {
        // Null keeps the type of the row before, so the order of the rows matters: everything
        // after the "total-rms" row is tested under that type.
        const char16_t* type;
        const char* item;
        Value value;
        int error;
    } rows[] = {
        {u"peak", "limiting", Value(false), 0},                // peak types never limit
        {nullptr, "limiting", Value(true), kOutOfRange},
        {u"peak", "limiting", Value(false), 0},
        {u"itu-1770-3", "limiting", Value(false), kOutOfRange}, // loudness standards always do
        {u"total-rms", "tolerance", Value(0.2), kOutOfRange},
        {nullptr, "tolerance", Value(0.1), 0},
        {nullptr, "maximumAmplitude", Value(-1.0), kOutOfRange},
        {nullptr, "maximumAmplitude", Value(-0.1), 0},
        {nullptr, "targetValue", Value(-40.0), 0},
        {nullptr, "targetValue", Value(0.0), 0},
        {nullptr, "targetValue", Value(-40.5), kOutOfRange},
        {nullptr, "targetValue", Value(0.5), kOutOfRange},
        {nullptr, "targetValue", Value(nan), kOutOfRange},
        {nullptr, "lookAheadTime", Value(nan), kOutOfRange},
        {nullptr, "lookAheadTime", Value(4.0), kOutOfRange},
        {nullptr, "lookAheadTime", Value(20.0), 0},
        {nullptr, "releaseTime", Value(201.0), kOutOfRange},
        {nullptr, "releaseTime", Value(40.0), 0},
        {nullptr, "limiting", Value(true), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.item) + (row.type ? " after " + zvcore::UTF16to8(row.type) : ""));
        // Written before the old value is read, because a new type can itself change the item, as
        // "peak" does with limiting.
        if (row.type)
            ASSERT_EQ(WriteError("type", Value(row.type)), 0);
        const Value before = Call(object_, row.item);
        EXPECT_EQ(WriteError(row.item, row.value), row.error);
        const Value after = Call(object_, row.item);
        // A refused write must leave the old value and an accepted one must be read back.
        // Look-ahead shows both: NaN and 4.0 change nothing, then 20.0 is taken.
        EXPECT_TRUE(Same(after, row.error ? before : row.value));
    }
    // Assigning the type in use again keeps the values accepted last: 0.1 after 0.2 was refused,
    // and -0.1 after -1.0 was refused.
    ASSERT_EQ(WriteError("type", Value(u"total-rms")), 0);
    EXPECT_EQ(Number("tolerance"), 0.1);
    EXPECT_EQ(Number("maximumAmplitude"), -0.1);
}

TEST_F(MatchLoudness, AssigningTheTypeAgainResetsAStandardsTarget)
{
    ASSERT_EQ(WriteError("type", Value(u"ebu-r128")), 0);
    EXPECT_EQ(Number("targetValue"), -23.0);
    // A standard's target is fixed; a free type keeps a target inside its range.
    EXPECT_EQ(WriteError("targetValue", Value(-20.0)), kOutOfRange);
    // The standard's -23 lies inside the range of "peak", so it is carried over, and from here on
    // it can be written.
    ASSERT_EQ(WriteError("type", Value(u"peak")), 0);
    EXPECT_EQ(Number("targetValue"), -23.0);
    ASSERT_EQ(WriteError("targetValue", Value(-3.0)), 0);
    // Assigning a free type again does not reset the target; the -3 just written stays.
    ASSERT_EQ(WriteError("type", Value(u"peak")), 0);
    EXPECT_EQ(Number("targetValue"), -3.0);
    // Going back to a standard drops the script's own target and sets the standard's.
    ASSERT_EQ(WriteError("type", Value(u"atsc-a85")), 0);
    EXPECT_EQ(Number("targetValue"), -24.0);
}

TEST_F(MatchLoudness, DocumentsAreRegisteredOnceAndOnlyWaveforms)
{
    const WaveDocumentPtr b = Wave("b.wav");
    const ScriptObjectPtr a = Proxy(document_);
    const Value argument(Value::ObjectRef(a.get()));
    EXPECT_TRUE(Call(object_, "addDocument", {argument}).GetBool());
    // Adding a document a second time succeeds but does not list it again, so three successful
    // calls leave two documents.
    EXPECT_TRUE(Call(object_, "addDocument", {argument}).GetBool());
    EXPECT_TRUE(Call(object_, "addDocument", {Value(Value::ObjectRef(Proxy(b).get()))}).GetBool());
    EXPECT_EQ(Call(object_, "documents").GetArray().size(), 2u);
    // New objects on every read.
    EXPECT_NE(Call(object_, "documents").GetArray()[0].GetObject(), Call(object_, "documents").GetArray()[0].GetObject());

    // A multitrack document is a document too, but it has no waveform to match, so it cannot be
    // registered.
    const ScriptObjectPtr session = zvscripting::factory::CreateObject<hsc::dom::MultitrackDocumentProxy>();
    EXPECT_EQ(ErrorType([&] { Call(object_, "addDocument", {Value(Value::ObjectRef(session.get()))}); }), kUnusable);
    EXPECT_TRUE(Call(object_, "removeDocument", {argument}).GetBool());
    // Removing is not as lenient as adding: a document that is no longer registered is an error.
    EXPECT_EQ(ErrorType([&] { Call(object_, "removeDocument", {argument}); }), kUnusable);
    EXPECT_EQ(Call(object_, "documents").GetArray().size(), 1u);

    // A closed document leaves the list, and its object can no longer be used.
    const ScriptObjectPtr bProxy = Proxy(b);
    // The proxy above has to be made first, while the document is still open.
    manager.RemoveDocument(b);
    EXPECT_EQ(Call(object_, "documents").GetArray().size(), 0u);
    // The closed document is reported as an invalid object, not as one that is not registered.
    EXPECT_EQ(ErrorType([&] { Call(object_, "removeDocument", {Value(Value::ObjectRef(bProxy.get()))}); }),
              zvscripting::kScriptException_InvalidObject);
}

TEST_F(MatchLoudness, RunsThatFailTheCheckLeaveTheEngineAlone)
{
    const WaveDocumentPtr earlier = Wave("earlier.wav");
    // Puts a document into the engine beforehand, so that any change a refused run made to its
    // list would show.
    engine_.AddDocument(earlier);
    const WaveDocumentPtr b = Wave("b.wav");
    // Reversing a.wav leaves it with unsaved changes, which the check refuses. The answer is false
    // and both documents stay registered, so a script could put things right and try again. The
    // undo afterwards takes the change back.
    const Lines lines = RunAll(WithDocs("m.addDocument(doc('a.wav'));\n"
                                        "m.addDocument(doc('b.wav'));\n"
                                        "doc('a.wav').reverse();\n"
                                        "console.log(m.matchLoudness(), m.documents.length);\n"
                                        "doc('a.wav').undoStack.undo();\n"
                                        "console.log(doc('a.wav').undoStack.getLevelDescriptions().length);\n"));
    // The second line shows that the script went on after the refusal; its number is not compared.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "false 2") << "unsaved changes";
    EXPECT_EQ(EngineDocuments(), std::vector<WaveDocumentPtr>{earlier});
    EXPECT_FALSE(engine_.GetIsBusy());
}

TEST_F(MatchLoudness, AClosedRegisteredDocumentFailsEveryRun)
{
    const WaveDocumentPtr b = Wave("b.wav");
    const ScriptObjectPtr bProxy = Proxy(b);
    // Registered while open and closed afterwards, since a closed document could not be added.
    EXPECT_TRUE(Call(object_, "addDocument", {Value(Value::ObjectRef(bProxy.get()))}).GetBool());
    manager.RemoveDocument(b);
    // Outside a run the main thread takes the steps itself.
    EXPECT_FALSE(object_->MatchLoudness());
    // Unlike the list that scripts read, which leaves closed documents out, the registration
    // itself remains, so a repeated run fails the same way.
    EXPECT_FALSE(object_->MatchLoudness()) << "the registration stays";
    EXPECT_FALSE(engine_.GetIsBusy());
}

TEST_F(MatchLoudness, NoDocumentsMatchAtOnceAndTheEngineGetsItsDocumentsBack)
{
    const WaveDocumentPtr earlier = Wave("earlier.wav");
    // The engine must hold exactly this document again after the run, even though the script
    // registered none.
    engine_.AddDocument(earlier);
    // With nothing to match there is nothing that can fall short, so the answer is true.
    EXPECT_EQ(RunAll(WithDocs("console.log(m.matchLoudness());\n")), (Lines{"true"}));
    EXPECT_EQ(EngineDocuments(), std::vector<WaveDocumentPtr>{earlier});
    EXPECT_FALSE(engine_.GetIsBusy());
}

TEST_F(MatchLoudness, DocumentsAreBroughtToTheStandard)
{
    // One second and two seconds of audio, so the two documents differ in length.
    const WaveDocumentPtr b = Wave("b.wav"), c = Wave("c.wav", 96000);
    // After a run by the engine the object's list is empty, hence "true 0". A run refused by the
    // check keeps it, as in "false 2" above.
    EXPECT_EQ(RunAll(WithDocs("m.type = 'ebu-r128';\n"
                              "m.addDocument(doc('b.wav')); m.addDocument(doc('c.wav'));\n"
                              "console.log(m.matchLoudness(), m.documents.length);\n")),
              (Lines{"true 0"}));
    // The engine had no documents before the run, so it must have none afterwards.
    EXPECT_TRUE(EngineDocuments().empty());
    for (const WaveDocumentPtr& wave : {b, c}) {
        // The run changes the open document and does not save it, so its audio counts as modified.
        EXPECT_TRUE(wave->IsDirty(app::Document::kDirtyState_Audio)) << "corrected";
        float loudness = 0.0f;
        // Measured from the document's current statistics, so this checks the corrected audio and
        // not merely the answer the script got.
        ASSERT_TRUE(app::MatchVolumeUtils::GetITUAverageVolumeFromStatsData(wave->GetMatchVolumeStatistics(), loudness));
        // The target of "ebu-r128", with half a unit allowed on either side: -23.5 to -22.5.
        EXPECT_NEAR(loudness, -23.0, 0.5);
    }
}

TEST_F(MatchLoudness, ADocumentTheEngineLeavesShortOfDoneMakesTheRunFalse)
{
    // Nothing to measure: the engine cannot bring it to a target.
    const WaveDocumentPtr empty = Wave("empty.wav", 0);
    // The document passes the check before the run and fails only in the engine, so the engine's
    // list has to be cleared on this path too.
    EXPECT_EQ(RunAll(WithDocs("m.addDocument(doc('empty.wav'));\n"
                              "console.log(m.matchLoudness());\n")),
              (Lines{"false"}));
    EXPECT_TRUE(EngineDocuments().empty());
}

TEST_F(MatchLoudness, ADocumentTooShortOrTooSilentToMeasureMakesTheRunFalse)
{
    // The engine finishes each one, left as it was: not brought to the target.
    struct Case {
        const char* type;
        int64_t frames;
        bool silent;
    };
    // 9600 frames at 48000 Hz are 0.2 seconds, shorter than the 400 ms block ITU-R BS.1770
    // measures over. The other file is long enough but all zero, and no gain can bring silence to
    // a level.
    for (const Case& c : {Case{"itu-1770-3", 9600, false}, Case{"total-rms", 48000, true}}) {
        SCOPED_TRACE(c.type);
        // Named after the type, so that each case has its own file and the script's search by name
        // finds the right one.
        const std::string name = std::string(c.type) + ".wav";
        const std::string path = PathOf(name);
        // The generator writes zeros for the silent case; without one the helper writes its own
        // default signal.
        ASSERT_TRUE(c.silent ? mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, c.frames,
                                                         [](int64_t, int) { return 0.0f; })
                             : mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, c.frames));
        const WaveDocumentPtr wave = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(path));
        ASSERT_TRUE(wave);
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        // "false 0" and not "false 1": the document got past the check, so its registration is
        // used up although the run failed.
        EXPECT_EQ(RunAll(WithDocs(std::string("m.type = '") + c.type + "';\n" +
                                  "m.addDocument(doc('" + name + "'));\n"
                                  "console.log(m.matchLoudness(), m.documents.length);\n")),
                  (Lines{"false 0"}));
        // A false answer from the engine must not leave a half-corrected document behind.
        EXPECT_FALSE(wave->IsDirty(app::Document::kDirtyState_Audio)) << "left as it was";
        EXPECT_TRUE(EngineDocuments().empty());
    }
}

TEST_F(MatchLoudness, APlayingTransportStops)
{
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&device);
    const boost::intrusive_ptr<transporttest::TestPlayer> player = transporttest::TestPlayer::Create(48000, 48000.0);
    app::Transport& transport = app::Transport::Get();
    transport.SetPlayer(player, nullptr);
    ASSERT_TRUE(transport.Play());
    // The test sets the playing state itself; the assertion below confirms that the transport sees
    // it before the script runs.
    player->SetState(zvplayer::Player::kState_Playing, false);
    ASSERT_TRUE(transport.IsPlaying());
    // No document is registered, so the transport is stopped even by a run that has nothing to
    // match.
    EXPECT_EQ(RunAll(WithDocs("console.log(m.matchLoudness());\n")), (Lines{"true"}));
    EXPECT_FALSE(transport.IsPlaying());
    // The transport is shared by the process, so the player is brought to a stop and then
    // detached; otherwise the next test would inherit it.
    if (!player->IsStopped())
        player->StopSynchronous(true, true);
    transport.SetPlayer(nullptr, nullptr);
}

TEST_F(MatchLoudness, AWaitEndedByTheTimeLimitGivesTheEngineItsDocumentsBackFirst)
{
    const WaveDocumentPtr earlier = Wave("earlier.wav");
    // Stands for documents the engine held before the script. They must be back even when the run
    // ends in an error.
    engine_.AddDocument(earlier);
    // The registered document stays busy: the engine waits for it past the run's time limit.
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> placeholder(
        new hbe::MultiAsyncOperation(u"", u"", std::vector<hbe::AsyncOperationPtr>{}));
    const WaveDocumentPtr busy = Wave("busy.wav");
    // The operation has no parts and is ended only by the Cancel below, so the document stays busy
    // for as long as the test needs.
    busy->GetAsset()->StartNewJob(placeholder);
    ASSERT_TRUE(busy->IsBusy());
    // Others may be connected to the signal as well, so the test counts the difference and not the
    // total.
    const size_t slotsBefore = engine_.GetBusyChangedSignal().num_slots();
    // The script throws the error again after printing it, so the run ends as failed and its
    // outcome carries the message about the time limit.
    const scripttest::Ran ran = scripttest::RunSource(
        WithDocs("m.addDocument(doc('busy.wav'));\n"
                 "try { m.matchLoudness(); } catch (e) { console.log('caught ' + e.message); throw e; }\n"),
        [] {
            zvscripting::ScriptRunSettings settings = scripttest::Limits(1500);
            settings.ignoreExclusion = true;
            return settings;
        }());
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_NE(ran.outcome.error.find("time limit"), std::string::npos) << ran.outcome.error;
    // Back before the error reached the script: nothing ran on the main thread since.
    EXPECT_EQ(EngineDocuments(), std::vector<WaveDocumentPtr>{earlier});
    // The engine reports its end after the script let go of the object (the run's heap is gone):
    // the connection still holds it, so it is not destroyed (and disconnected) on the scripting
    // thread while the engine may raise the signal on the main thread.
    ASSERT_TRUE(engine_.GetIsBusy());
    EXPECT_EQ(engine_.GetBusyChangedSignal().num_slots(), slotsBefore + 1);
    // Ends the job the engine waits for. It must happen before the test ends, or the document and
    // the shared engine would stay busy.
    placeholder->Cancel();
    // Pumps until both are idle, because the engine reports its end on the main thread, which is
    // this one.
    EXPECT_TRUE(assettest::PumpUntil([&] { return !busy->IsBusy() && !engine_.GetIsBusy(); }));
    // The extra connection is gone, and with it the last hold on the script's object that the
    // engine's signal kept.
    EXPECT_EQ(engine_.GetBusyChangedSignal().num_slots(), slotsBefore) << "let go at the end";
}

} // namespace
