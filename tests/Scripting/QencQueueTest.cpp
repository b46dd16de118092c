// Handing a session to the encoder's queue from scripts, over the encoder double and a session the
// test makes (stereo track A, mono track B, stereo master): the arguments refused at once, the
// channel counts compared, the exporter's work in the folder, its messages, the encoder refusing
// the job, a preset whose configuration fails, servers let go of before the answer and during the
// export, the export step on the main thread whichever thread answers, two servers at once, and
// hostile arguments.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "EncoderDouble.h"
#include "MediaTestFiles.h"
#include "SessionHost/SessionHost.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Encoder/QencPresetObject.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/threads/Gate.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace qencqueuetest {

using namespace zvscripting;

/// What the scripts reach by name; set by each test.
std::map<std::string, ScriptObjectPtr> gObjects;

/// "TestQencQueueHarness": the test's objects by name, new objects by class.
class Harness : public ScriptObject {
public:
    Harness() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "TestQencQueueHarness"; }
    static const char* GetDescription() { return "Hands the encoder queueing tests' objects to scripts."; }
    static void DefineObject()
    {
        using H = Harness;
        definition::Items<H> items;
        items.Method("object", &H::Object, kAccess_ScriptingThread, "", ParameterType<std::string>("name"));
        items.Method("make", PropertyType_TransferOwnership<ScriptObjectPtr>(), &H::Make, kAccess_ScriptingThread, "",
                     ParameterType<std::string>("className"));
    }
    // An unknown name gives a null pointer, not a failure, so a misspelt name in a script shows up
    // as an argument error further on.
    ScriptObjectPtr Object(const std::string& name)
    {
        const auto found = gObjects.find(name);
        return found == gObjects.end() ? nullptr : found->second;
    }
    // Creates through the factory by class name, as scripts need both working servers and a bare
    // QencPreset that was never initialised with a preset.
    ScriptObjectPtr Make(const std::string& className)
    {
        return factory::ScriptObjectFactory::GetInstance().CreateObject(className.c_str());
    }
};

} // namespace qencqueuetest

// Run's first script line reads the harness from the global name TestQencQueueHarness, so the
// class has to be registered before a script starts.
ZVSCRIPTING_REGISTER_CLASS(qencqueuetest::Harness);

namespace {

namespace fs = std::filesystem;
using namespace documentscripts;
using qenctest::Answer;
using qenctest::FormatInfo;
using qenctest::PresetInfo;
using zvmediatypes::kAudioChannel_Center;
using zvmediatypes::kAudioChannel_Left;
using zvmediatypes::kAudioChannel_Mono;
using zvmediatypes::kAudioChannel_Right;

constexpr const char* kFlag = "ExportWithQenc.ExportAsHvsx";
// In sample frames: 9600 at 48000 Hz is 0.2 seconds. The clip on B uses half of it, 4800 frames.
constexpr int64_t kLength = 9600;
// Tests compare whole printed lines, so these three texts must match the raised or delivered
// messages character for character.
const std::string kChannelCountMessage =
    "The number of channels provided by the selected Orvane Qenc Encoder preset doesn't match the total number of "
    "channels in the selected tracks.";
const std::string kDocumentMessage = "No object of type 'MultitrackDocument' passed as parameter 'multitrackDocument'.";
const std::string kPresetMessage = "No object of type 'QencPreset' passed as parameter 'preset'.";

// Makes a sequence of kLength frames at 48000 Hz with a rising ramp in each channel. The ramp
// repeats every 200 frames and runs from 0 to 199/400 of the scale, so a scale of 0.5 stays below
// 0.25.
boost::intrusive_ptr<hbe::AudioSourceSequence> Tone(int channels, float scale)
{
    const auto sequence =
        hbe::AudioSourceSequence::CreateEmpty(u"tone", hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000));
    // All planes get their full size here, before their addresses are taken; resizing one later
    // would leave a dangling entry in pointers.
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(kLength)));
    std::vector<const float*> pointers;
    for (int c = 0; c < channels; ++c) {
        // The second channel runs 7 frames ahead of the first, so the channels of a stereo tone
        // differ.
        for (int64_t i = 0; i < kLength; ++i)
            planes[size_t(c)][size_t(i)] = scale * float((i + c * 7) % 200) / 400.0f;
        pointers.push_back(planes[size_t(c)].data());
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(sequence->AddAudio(
        hbe::CreateAudioSelectionFromBuffers(0, kLength, channels, pointers.data(), sequence->GetSampleRate()), false));
    return sequence;
}

/// Presets of 1, 2, 4 and 6 channels in one format.
std::vector<FormatInfo> Presets()
{
    const PresetInfo mono{u"Mono", {{kAudioChannel_Mono}}, u""};
    const PresetInfo stereo{u"Stereo", {{kAudioChannel_Left, kAudioChannel_Right}}, u""};
    // Three groups of 2, 1 and 1 channels, 4 in all. This is the sum that A, an unassigned channel
    // and B come to.
    const PresetInfo quad{u"Quad", {{kAudioChannel_Left, kAudioChannel_Right}, {kAudioChannel_Center}, {kAudioChannel_Mono}},
                          u""};
    const PresetInfo surround{u"5.1", {zvmediatypes::CreateBroadcast51ChannelLayout()}, u""};
    return {{u"Wave", u"wav", {mono, stereo, quad, surround}, {}, {}}};
}

// Each test gets a fresh session, encoder double and temporary folder. Tests change the encoder's
// answers through GetState() before calling Run, then check the printed lines, the folders on disk
// and what the encoder recorded.
class QencQueue : public DocumentScripts {
protected:
    QencQueue() : encoder_(Answer::Yes, Answer::Yes) {}

    void SetUp() override
    {
        DocumentScripts::SetUp();
        // The scripts' withPreset takes the first format listed, so the presets used by the tests
        // must all be in that one.
        encoder_.GetState().formats = Presets();
        zvcore::debug::DebugDatabase::Instance().SetValue(kFlag, "true");
        // The native session module, which writes the project file, from an application folder of
        // the test's own.
        if (const char* app = std::getenv("HV_APP_DIR"))
            savedAppDir_ = app;
        // The module is copied and HV_APP_DIR is pointed at the new folder before the session host
        // is initialised. The old value is saved first so that TearDown can put it back.
        const fs::path modules = root_ / "app" / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
        ::setenv("HV_APP_DIR", (root_ / "app").c_str(), 1);
        ASSERT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));

        session_ = sessiontest::NewSession(0, u"Film.hvsx");
        // The session has to be among the manager's documents for its script object to be usable;
        // AClosedSessionsObjectIsAnInvalidObject takes it out again to show this.
        manager.AddDocuments({session_});
        a_ = sessiontest::AddTrack(session_);
        a_->SetName(u"A");
        sessiontest::AddClip(session_, a_, 0, kLength, Tone(2, 0.5f));
        // B is built with a one-channel format, which makes it count as 1 in the routing sums,
        // while A counts as 2.
        b_ = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), u"B");
        session_->GetMultitrackSequence()->InsertAudioClipTrack(b_, 1000, false);
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(
            0, kLength / 2, 0, hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), Tone(1, 0.25f));
        session_->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, b_, true, false);
        // This track is in the session only long enough to get an ID and a script object; it is
        // removed at the end of the set-up.
        gone_ = sessiontest::AddTrack(session_);

        const auto id = session_->GetUniqueDocID();
        auto& objects = qencqueuetest::gObjects;
        objects["session"] = hsc::dom::utility::GetCreateCachedDocumentProxy(session_);
        objects["wave"] = Proxy(document_);
        objects["A"] = hsc::dom::GetCreateCachedAudioTrack(id, a_->GetID());
        objects["B"] = hsc::dom::GetCreateCachedAudioTrack(id, b_->GetID());
        // Taken while the track is still in the session, so scripts later hold an object whose
        // track has gone.
        objects["gone"] = hsc::dom::GetCreateCachedAudioTrack(id, gone_->GetID());
        objects["clip"] = hsc::dom::GetCreateCachedAudioClip(id, a_->GetID(), clip->GetUID());
        // A track taken out of the session, as an edit does.
        int index = 0;
        // RemoveAudioTrack wants a position, so the loop counts along with the iterator. The break
        // skips the increment, which leaves index at the position of gone_.
        for (auto it = Group()->TrackBegin(); it != Group()->TrackEnd(); ++it, ++index)
            if (*it == gone_)
                break;
        ASSERT_TRUE(session_->GetMultitrackSequence()->RemoveAudioTrack(index));
        // Read last, so that checks failing during the set-up don't count against the export.
        checksBefore_ = zvcore::debug::FailedCheckCount();
    }
    void TearDown() override
    {
        // Work still queued may use the session, so the queues must run empty and the encoder's
        // reply threads must end before anything below is released.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        encoder_.JoinRepliers();
        // The map is a global and outlives the fixture. Its script objects are dropped here so
        // that they don't carry over into the next test.
        qencqueuetest::gObjects.clear();
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kFlag);
        session_->SetDocumentReadyForClose();
        session_.reset();
        a_.reset();
        b_.reset();
        gone_.reset();
        DocumentScripts::TearDown();
        app::SessionHost::Instance().Terminate();
        // A variable that was unset before is unset again; setting it to an empty string would not
        // be the same thing.
        if (savedAppDir_)
            ::setenv("HV_APP_DIR", savedAppDir_->c_str(), 1);
        else
            ::unsetenv("HV_APP_DIR");
    }

    boost::intrusive_ptr<hbe::AudioTrackGroup> Group() const
    {
        return session_->GetMultitrackSequence()->GetAudioTrackGroup();
    }

    /// Runs `body` with the helpers: "h" the harness, "o(name)" the test's objects, "server()" a new
    /// server whose add-to-queue events are printed ("event TYPE [MESSAGE]"), "withPreset(name, f)"
    /// calling f(server, preset) once the encoder has listed the preset, "work" and "out" the
    /// default folder and output file, and "show(f)" printing what f raises.
    std::vector<std::string> Run(const std::string& body, int milliseconds = 30000)
    {
        zvscripting::ScriptRunSettings settings = scripttest::Limits(milliseconds, 256);
        settings.ignoreExclusion = true;
        // The helpers and the body are joined into one script. Listeners are added before the
        // request they wait for, so no answer can be missed. If no preset has the given name, the
        // callback is never called and no lines are printed, so a wrong name fails the comparison
        // of lines.
        ran_ = scripttest::RunSource(
            "var h = TestQencQueueHarness;\n"
            "function o(name) { return h.object(name); }\n"
            "var work = '" + Work().string() + "', out = '" + Output().string() + "';\n"
            "function server() {\n"
            "    var s = h.make('QencServer');\n"
            "    function heard(e) { console.log('event', e.type.split('.')[2], '[' + e.message + ']'); }\n"
            "    s.addEventListener(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS, heard);\n"
            "    s.addEventListener(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR, heard);\n"
            "    return s;\n"
            "}\n"
            "function withPreset(name, then) {\n"
            "    var s = server();\n"
            "    s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) {\n"
            "        var f = e.formats[0];\n"
            "        f.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, function (p) {\n"
            "            p.userPresets.forEach(function (preset) { if (preset.name == name) then(s, preset); }); });\n"
            "        f.requestPresets(); });\n"
            "    s.requestFormats();\n"
            "}\n"
            "function show(f) { try { console.log('returned', f()); } catch (e) { console.log('raised', e.message); } }\n" +
                body,
            settings, "queue.js");
        // The script can end while work is still queued. Waiting for idle queues lets the callers
        // look at the folders straight after Run.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return ran_.lines;
    }

    // The set-up creates neither this folder nor the one for the output file. Many tests rely on
    // that when they check that nothing was written.
    fs::path Work() const { return root_ / "work"; }
    fs::path Output() const { return root_ / "out" / "Film.mp4"; }
    // The exporter's messages put paths between double quotes.
    std::string Quoted(const fs::path& path) const { return "\"" + path.string() + "\""; }

    // Members are destroyed in reverse order, so the session and its tracks go before the
    // temporary folder, and the encoder double goes last of the fixture's own members.
    qenctest::EncoderDouble encoder_;
    hvtest::TempDir root_;
    std::optional<std::string> savedAppDir_;
    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr a_, gone_;
    boost::intrusive_ptr<hbe::AudioClipTrack> b_;
    uint64_t checksBefore_ = 0;
    // Kept after Run returns so that a failed comparison can print the script's error.
    scripttest::Ran ran_;
};

TEST_F(QencQueue, ArgumentsAreCheckedAtOnceAndNoEventFollows)
{
    struct Case {
        const char* what;
        const char* call; // in withPreset's function: s the server, p a preset
        std::string raised;
    };
    // The last case has both arguments wrong and expects the document's message, which fixes the
    // order of the checks: document first, then preset.
    const Case cases[] = {
        {"no document", "s.addMultitrackDocumentAndRoutingToQueue(null, [o('A')], p, work, out)", kDocumentMessage},
        {"a waveform document", "s.addMultitrackDocumentToQueue(o('wave'), p, work, out)", kDocumentMessage},
        {"no preset", "s.addMultitrackDocumentToQueue(o('session'), null, work, out)", kPresetMessage},
        {"a preset object without a preset", "s.addMultitrackDocumentToQueue(o('session'), h.make('QencPreset'), work, out)",
         kPresetMessage},
        {"both wrong", "s.addMultitrackDocumentAndRoutingToQueue(null, [], null, work, out)", kDocumentMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list is compared, so the single "raised" line also proves that no event
        // followed.
        EXPECT_EQ(Run("withPreset('Stereo', function (s, p) { show(function () { return " + std::string(c.call) +
                      "; }); });\n"),
                  std::vector<std::string>{"raised " + c.raised})
            << ran_.outcome.error;
        EXPECT_FALSE(fs::exists(Work()));
    }

    // Objects of other classes are the binding's parameter errors, naming the parameter.
    const std::vector<std::string> lines =
        Run("withPreset('Stereo', function (s, p) {\n"
            "    show(function () { return s.addMultitrackDocumentToQueue(o('clip'), p, work, out); });\n"
            "    show(function () { return s.addMultitrackDocumentToQueue(o('session'), o('session'), work, out); });\n"
            "});\n");
    // ASSERT, because the lines are indexed below and a shorter list would be read past its end.
    ASSERT_EQ(lines.size(), 2u) << ran_.outcome.error;
    EXPECT_NE(lines[0].find("multitrackDocument"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("preset"), std::string::npos) << lines[1];
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("raised", 0), 0u);
    EXPECT_EQ(lines[1].rfind("raised", 0), 0u);
}

TEST_F(QencQueue, AClosedSessionsObjectIsAnInvalidObject)
{
    // The fixture still holds the session, so the object is refused because the document is no
    // longer open, not because its memory has gone.
    manager.RemoveDocuments({session_});
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    show(function () { return s.addMultitrackDocumentToQueue(o('session'), p, work, out); }); });\n"),
              std::vector<std::string>{"raised " + std::string(zvscripting::GetExceptionString(
                                                       zvscripting::kScriptException_InvalidObject))})
        << ran_.outcome.error;
}

TEST_F(QencQueue, TheRoutedTracksGoToTheExporterWhenTheCountsAgree)
{
    // The routing is A, an empty entry and B: 2 + 1 + 1 = 4 channels, the same as Quad. Both ways
    // of answering must give the same files and events.
    for (const Answer answer : {Answer::Yes, Answer::YesFromThread}) {
        SCOPED_TRACE(answer == Answer::Yes ? "answered at once" : "answered from another thread");
        encoder_.GetState().configuration = answer;
        std::vector<bool> onMainThread;
        encoder_.GetState().onConfigurationAnswer = [&onMainThread] {
            onMainThread.push_back(zvcore::threads::CurrentThreadIsRegisteredMainThread());
        };
        // The call returns true before the outcome is known; the event with the result comes
        // later, hence the order of the two lines.
        EXPECT_EQ(Run("withPreset('Quad', function (s, p) {\n"
                      "    console.log(s.addMultitrackDocumentAndRoutingToQueue(o('session'), [o('A'), null, o('B')], p,\n"
                      "                                                         work, out)); });\n"),
                  (std::vector<std::string>{"true", "event Success []"}))
            << ran_.outcome.error;
        // In the second pass another thread fills onMainThread, so that thread must have ended
        // before the vector is read.
        encoder_.JoinRepliers();
        // One answer, and not on the main thread in either pass. The exporter therefore has to be
        // moved to the main thread even when the encoder answers at once.
        EXPECT_EQ(onMainThread, std::vector<bool>{false});
        // The export issue's layout: one file per track in order, and the project file.
        EXPECT_EQ(mediatest::ReadSoundFile((Work() / "0.wav").string()).channels, 2);
        // B is third in the routing but gets number 1: the empty entry counts as a channel but
        // takes up no file number.
        EXPECT_EQ(mediatest::ReadSoundFile((Work() / "1.wav").string()).channels, 1);
        EXPECT_FALSE(fs::exists(Work() / "2.wav"));
        EXPECT_TRUE(fs::exists(Work() / "Film.hvsx"));
        EXPECT_EQ(encoder_.GetState().queuedFile.FullPath(), zvcore::UTF8to16((Work() / "Film.hvsx").string()));
        EXPECT_EQ(encoder_.GetState().destination.FullPath(), zvcore::UTF8to16(Output().string()));
        EXPECT_EQ(encoder_.GetState().preset->GetName(), u"Quad");
        // The exporter ran on the main thread: its check did not fail.
        EXPECT_EQ(zvcore::debug::FailedCheckCount(), checksBefore_);
        // The exporter refuses a work folder that exists, so the second pass would fail without
        // this.
        fs::remove_all(Work());
    }
}

TEST_F(QencQueue, ChannelCountsThatDifferAreTheErrorEventAndNothingIsWritten)
{
    struct Case {
        const char* what;
        const char* preset;
        const char* call;
    };
    // The sums are 2 + 1 + 1 = 4 against 2, then 0 against 1, then the master's 2 against 6. An
    // empty routing is a count of 0 and not an argument error.
    const Case cases[] = {
        {"four track channels, a stereo preset", "Stereo",
         "s.addMultitrackDocumentAndRoutingToQueue(o('session'), [o('A'), null, o('B')], p, work, out)"},
        {"no tracks", "Mono", "s.addMultitrackDocumentAndRoutingToQueue(o('session'), [], p, work, out)"},
        {"the stereo master, a 5.1 preset", "5.1", "s.addMultitrackDocumentToQueue(o('session'), p, work, out)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike a wrong argument, a wrong count raises nothing: the call returns true and the
        // error comes as an event.
        EXPECT_EQ(Run("withPreset('" + std::string(c.preset) + "', function (s, p) { console.log(" + c.call + "); });\n"),
                  (std::vector<std::string>{"true", "event Error [" + kChannelCountMessage + "]"}))
            << ran_.outcome.error;
        EXPECT_FALSE(fs::exists(Work()));
        // The output's folder is missing too, so the counts are compared before any folder is
        // made.
        EXPECT_FALSE(fs::exists(Output().parent_path()));
    }
}

TEST_F(QencQueue, TheMasterTrackWithAStereoPresetIsExported)
{
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    console.log(s.addMultitrackDocumentToQueue(o('session'), p, work, out)); });\n"),
              (std::vector<std::string>{"true", "event Success []"}))
        << ran_.outcome.error;
    // Without a routing the master is exported as one file with its 2 channels, not as one file
    // per track.
    EXPECT_EQ(mediatest::ReadSoundFile((Work() / "0.wav").string()).channels, 2);
    EXPECT_TRUE(fs::exists(Work() / "Film.hvsx"));
}

TEST_F(QencQueue, OtherEntriesAndGoneTracksAreUnassignedChannels)
{
    // A, a clip and a track taken out of the session: 2 + 1 + 1.
    EXPECT_EQ(Run("var gone = o('gone');\n"
                  "withPreset('Quad', function (s, p) {\n"
                  "    console.log(s.addMultitrackDocumentAndRoutingToQueue(o('session'), [o('A'), o('clip'), gone], p,\n"
                  "                                                         work, out));\n"
                  "    show(function () { return gone.name; }); });\n"),
              (std::vector<std::string>{"true",
                                        "raised " + std::string(zvscripting::GetExceptionString(
                                                        zvscripting::kScriptException_InvalidObject)),
                                        "event Success []"}))
        << ran_.outcome.error;
    // Only A has audio to write. The clip and the removed track fill up the channel count without
    // a file.
    EXPECT_TRUE(fs::exists(Work() / "0.wav"));
    EXPECT_FALSE(fs::exists(Work() / "1.wav"));
}

TEST_F(QencQueue, TheExportersMessagesReachTheEvent)
{
    // A work folder that exists is left as it was.
    hvtest::WriteFile(Work() / "kept.txt", "kept");
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    s.addMultitrackDocumentToQueue(o('session'), p, work, out); });\n"),
              (std::vector<std::string>{"event Error [The directory " + Quoted(Work()) + " already exists.]"}))
        << ran_.outcome.error;
    EXPECT_EQ(hvtest::ReadFile(Work() / "kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(Work() / "0.wav"));
    // Removed so that the later cases reach their own check instead of stopping at this folder.
    fs::remove_all(Work());

    // A path through "..": the same folder by another name.
    fs::create_directories(root_ / "w2");
    const std::string dotted = (root_ / "w2" / ".." / "w2").string();
    std::vector<std::string> lines = Run("withPreset('Stereo', function (s, p) {\n"
                                         "    s.addMultitrackDocumentToQueue(o('session'), p, '" + dotted + "', out); });\n");
    ASSERT_EQ(lines.size(), 1u) << ran_.outcome.error;
    // Only the start and end of the message are compared, which leaves open how the path with ".."
    // is spelt.
    EXPECT_EQ(lines[0].rfind("event Error [The directory \"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" already exists.]"), std::string::npos) << lines[0];

    // An output file that exists.
    hvtest::WriteFile(Output(), "old");
    // The work folder doesn't exist at this point, so the output file is the only thing left to
    // refuse.
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    s.addMultitrackDocumentToQueue(o('session'), p, work, out); });\n"),
              (std::vector<std::string>{"event Error [The file " + Quoted(Output()) + " already exists.]"}))
        << ran_.outcome.error;
    EXPECT_EQ(hvtest::ReadFile(Output()), "old");
    fs::remove_all(Work());
    fs::remove_all(Output().parent_path());

    // A read-only output folder (the super-user is not held back by permissions).
    if (::geteuid() != 0) {
        fs::create_directories(root_ / "ro");
        // Replaces all permissions: the owner can read and enter the folder but can't create files
        // in it.
        fs::permissions(root_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                      "    s.addMultitrackDocumentToQueue(o('session'), p, work, '" + (root_ / "ro" / "F.mp4").string() +
                      "'); });\n"),
                  (std::vector<std::string>{"event Error [The directory " + Quoted(root_ / "ro") + " is not writable.]"}))
            << ran_.outcome.error;
        fs::permissions(root_ / "ro", fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(QencQueue, TheEncoderRefusingTheJobIsTheQueueErrorAndTheFolderGoes)
{
    // The refusal comes after the export, because what gets queued is the project file in the work
    // folder. The folder has been written by then and must be removed again.
    encoder_.GetState().queue = Answer::No;
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    s.addMultitrackDocumentToQueue(o('session'), p, work, out); });\n"),
              (std::vector<std::string>{"event Error [Failed to add the document to Orvane Qenc Encoder's queue.]"}))
        << ran_.outcome.error;
    EXPECT_FALSE(fs::exists(Work()));
}

TEST_F(QencQueue, AFailedConfigurationRequestIsAnErrorWithNoMessage)
{
    // Here the failure comes before the export, so the folder is never made. The empty message
    // tells this case from a refused job.
    encoder_.GetState().configuration = Answer::No;
    EXPECT_EQ(Run("withPreset('Stereo', function (s, p) {\n"
                  "    s.addMultitrackDocumentToQueue(o('session'), p, work, out); });\n"),
              std::vector<std::string>{"event Error []"})
        << ran_.outcome.error;
    EXPECT_FALSE(fs::exists(Work()));
}

// The servers share the session and the preset but need paths of their own, as an existing work
// folder is refused. The second job uses "work2" and "Film.mp42.mp4".
TEST_F(QencQueue, TwoServersAtOnceHearOneEventEach)
{
    const std::vector<std::string> lines =
        Run("withPreset('Stereo', function (s, p) {\n"
            "    var t = server();\n"
            "    s.addMultitrackDocumentToQueue(o('session'), p, work, out);\n"
            "    t.addMultitrackDocumentToQueue(o('session'), p, work + '2', out + '2.mp4');\n"
            "});\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"event Success []", "event Success []"})) << ran_.outcome.error;
    EXPECT_TRUE(fs::exists(Work() / "0.wav"));
    EXPECT_TRUE(fs::exists(fs::path(Work().string() + "2") / "0.wav"));
}

TEST_F(QencQueue, AMillionUnassignedChannelsAreTheChannelCountError)
{
    // Each null counts as one channel, so 1000000 is compared with 2. The time limit is twice the
    // default to leave room for building the array.
    EXPECT_EQ(Run("var routing = []; for (var i = 0; i < 1000000; ++i) routing.push(null);\n"
                  "withPreset('Stereo', function (s, p) {\n"
                  "    s.addMultitrackDocumentAndRoutingToQueue(o('session'), routing, p, work, out); });\n",
                  60000),
              std::vector<std::string>{"event Error [" + kChannelCountMessage + "]"})
        << ran_.outcome.error;
    EXPECT_FALSE(fs::exists(Work()));
}

/// Runs `body` on the scripting thread of a run of its own, then takes the events queued; their
/// number.
int EventsQueuedBy(const std::function<void()>& body)
{
    zvscripting::ScriptRun run(scripttest::Limits(30000));
    int events = 0;
    // No script runs here. The body does its work as native code, and the loop then empties the
    // run's queue until TakeNext finds nothing more.
    run.Execute([&] {
        body();
        zvscripting::QueuedWork work;
        while (run.TakeNext(work)) {
            // Queued work without an event type is taken but not counted.
            if (!work.eventType.empty())
                ++events;
            work = zvscripting::QueuedWork();
        }
    });
    return events;
}

/// Queues the session's master with the preset on a new server object; the server.
zvscripting::ScriptObjectPtr QueueMaster(const hmc::qencsupport::Preset::Ptr& preset, const fs::path& work,
                                         const fs::path& output)
{
    using zvscripting::Value;
    // Works without a script so that the caller holds the server itself and can choose the moment
    // to let it go, which a script can't do exactly.
    zvscripting::ScriptObjectPtr server =
        zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("QencServer");
    const auto presetObject = zvscripting::factory::CreateObject<hsc::dom::QencPresetObject>();
    presetObject->Initialize(preset);
    // The order is that of the script call: document, preset, work folder, output file.
    zvscripting::Arguments arguments(4);
    arguments[0].SetObject(Value::ObjectRef(qencqueuetest::gObjects["session"].get()));
    arguments[1].SetObject(Value::ObjectRef(presetObject.get()));
    arguments[2].SetString(zvcore::UTF8to16(work.string()));
    arguments[3].SetString(zvcore::UTF8to16(output.string()));
    Value result;
    // Invoked through the class definition, the way a script call reaches the method. A true
    // result only means that the request was accepted.
    server->GetDefinition()->FindItem("addMultitrackDocumentToQueue")->Invoke(&arguments, &result, server.get());
    EXPECT_TRUE(result.GetBool());
    return server;
}

TEST_F(QencQueue, AServerLetGoBeforeThePresetAnswersExportsNothing)
{
    // The encoder holds back its answer, which gives a point at which the server can go while the
    // request is still open.
    encoder_.GetState().configuration = Answer::Never;
    const int events = EventsQueuedBy([this] {
        zvscripting::ScriptObjectPtr server = QueueMaster(encoder_.MakePreset(u"Stereo"), Work(), Output());
        server.reset();
        encoder_.GiveHeld(true);
        // The held answer must have been given in full before the events are counted, or a late
        // event could be missed.
        encoder_.JoinRepliers();
    });
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(fs::exists(Work()));
    // The calls stop at the configuration: the encoder was neither connected to nor given a job.
    EXPECT_EQ(encoder_.Calls(), std::vector<std::string>{"configuration"});
}

TEST_F(QencQueue, AServerLetGoDuringTheExportLetsItComplete)
{
    // The encoder keeps the queue's reply until the server has gone.
    encoder_.GetState().queue = Answer::Never;
    zvcore::threads::Gate queued(false);
    // Opened when the job reaches the encoder, which means that the exporter has already written
    // its files.
    encoder_.GetState().onQueue = [&queued] { queued.Open(); };
    const int events = EventsQueuedBy([&] {
        zvscripting::ScriptObjectPtr server = QueueMaster(encoder_.MakePreset(u"Stereo"), Work(), Output());
        // The main thread runs the export while this thread waits at the gate.
        EXPECT_TRUE(queued.PassThrough(20000));
        // The server goes first and the encoder accepts the job afterwards, so the answer finds no
        // server to send an event from.
        server.reset();
        encoder_.Pending()(true);
    });
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(encoder_.Calls(), (std::vector<std::string>{"configuration", "connect", "queue", "run"}));
    // The job was accepted, so the exported files stay even though no one hears of it; only a
    // refused job has its folder removed.
    EXPECT_TRUE(fs::exists(Work() / "0.wav"));
}

} // namespace
