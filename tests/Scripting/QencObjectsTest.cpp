// The encoder objects for scripts over the encoder double: their items, what a script hears on a
// server, a format and a preset for each kind of answer (at once, from other threads, negative,
// empty, kept for later), objects the factory made without an encoder object, objects let go of
// before their answers, a release racing answers from other threads, and scripts that ask in a
// loop.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderDouble.h"
#include "ScriptRunner.h"
#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Encoder/QencFormatObject.h"
#include "Scripting/Encoder/QencPresetObject.h"
#include "Scripting/Encoder/QencServerObject.h"
#include "hbe/scripting/TandrelConnectionEvent.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace qencobjectstest {

using namespace zvscripting;

/// The double the harness answers for; set by each test.
qenctest::EncoderDouble* gEncoder = nullptr;

/// "TestQencHarness": new encoder objects for a script, and the double's kept answers.
class Harness : public ScriptObject {
public:
    Harness() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "TestQencHarness"; }
    static const char* GetDescription() { return "Makes encoder objects for the encoder objects' tests."; }
    static void DefineObject()
    {
        using H = Harness;
        definition::Items<H> items;
        // The script takes over the returned object, so dropping its variable can let the object
        // go. The declared class is QencServer, though the tests also ask for formats and presets
        // through this method.
        items.Method("server", PropertyType_TransferOwnership<ScriptObjectPtr>("QencServer"), &H::Make,
                     kAccess_ScriptingThread, "", ParameterType<std::string>("className"));
        items.Method("giveHeld", &H::GiveHeld, kAccess_ScriptingThread, "", ParameterType<bool>("fromThreads"));
        items.Method("held", &H::Held, kAccess_ScriptingThread, "");
    }

    /// A new object of the class, as the factory makes it.
    ScriptObjectPtr Make(const std::string& className)
    {
        // Making the object by class name gives it nothing from the encoder. A format or preset
        // made this way is therefore the empty kind that one of the tests examines.
        return factory::ScriptObjectFactory::GetInstance().CreateObject(className.c_str());
    }
    bool GiveHeld(bool fromThreads)
    {
        // The pointer is used without a check, so a script may call this only while a QencObjects
        // fixture is alive. The constant true just gives the script a value.
        gEncoder->GiveHeld(fromThreads);
        return true;
    }
    // Scripts use this to see that a request has reached the double and that its answer is still
    // being kept back.
    int Held() { return static_cast<int>(gEncoder->HeldCount()); }
};

} // namespace qencobjectstest

ZVSCRIPTING_REGISTER_CLASS(qencobjectstest::Harness);

namespace {

using qenctest::Answer;
using qenctest::EncoderDouble;
using qenctest::FormatInfo;
using qenctest::PresetInfo;
using zvmediatypes::kAudioChannel_Center;
using zvmediatypes::kAudioChannel_Left;
using zvmediatypes::kAudioChannel_Right;

/// An encoder of two formats: "Wave" of 2, 1 and 3 presets, "Flac" of none.
std::vector<FormatInfo> TwoFormats()
{
    // Stereo and LR+C are put in the user list and again in the system list, so that a test can
    // check that equal entries still become separate objects. LR+C has two channel groups, which
    // the script reads as "L,R;C".
    const PresetInfo stereo{u"Stereo", {{kAudioChannel_Left, kAudioChannel_Right}}, u"PCM, 2 channels"};
    const PresetInfo lrc{u"LR+C", {{kAudioChannel_Left, kAudioChannel_Right}, {kAudioChannel_Center}}, u"3 channels"};
    const PresetInfo mono{u"Mono", {{zvmediatypes::kAudioChannel_Mono}}, u"PCM, 1 channel"};
    const PresetInfo match{u"Match", {{kAudioChannel_Left, kAudioChannel_Right}}, u"as the source"};
    return {
        {u"Wave", u"wav", {stereo, lrc}, {match}, {mono, stereo, lrc}},
        {u"Flac", u"flac", {}, {}, {}},
    };
}

class QencObjects : public ::testing::Test {
protected:
    // The double is a member, so each test starts with a fresh one that answers at once and has an
    // empty call log. The harness reaches it through the global pointer, which is set before a
    // script can run.
    QencObjects() : encoder_(Answer::Yes, Answer::Yes)
    {
        qencobjectstest::gEncoder = &encoder_;
        encoder_.GetState().formats = TwoFormats();
    }
    // The body of a destructor runs before the members are destroyed, so the pointer is cleared
    // while the double still exists.
    ~QencObjects() override { qencobjectstest::gEncoder = nullptr; }

    /// Runs `source` with the excluded items published, after the helpers every script here uses:
    /// "h" the harness, "names" of a list of objects, "server" a new server object.
    std::vector<std::string> Run(const std::string& source, int milliseconds = 20000)
    {
        zvscripting::ScriptRunSettings settings = scripttest::Limits(milliseconds);
        // Without this the items marked as excluded would not be published to the scripts, and
        // these tests use such items.
        settings.ignoreExclusion = true;
        // The whole result is kept in the fixture, because the tests print ran_.outcome.error when
        // a comparison of the returned lines fails.
        ran_ = scripttest::RunSource(
            "var h = TestQencHarness;\n"
            "function names(list) { return list.map(function (o) { return o.name; }).join(','); }\n"
            "function server() { return h.server('QencServer'); }\n" +
                source,
            settings, "qenc.js");
        return ran_.lines;
    }
    /// The state of the double (its answers are set before a run).
    EncoderDouble::State& Encoder() { return encoder_.GetState(); }

    EncoderDouble encoder_;
    scripttest::Ran ran_;
};

const zvscripting::definition::ScriptObjectDefinitionBase* DefinitionOf(const char* className)
{
    // The definition tests run no script, so scripting has to be brought up here before the
    // definitions can be looked up.
    scripttest::EnsureScripting();
    // The caller gets a plain pointer that owns nothing; the definition has to be kept alive by
    // the store it came from.
    return zvscripting::definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(className).get();
}

std::vector<std::string> ItemNames(const zvscripting::definition::ScriptObjectDefinitionBase& definition)
{
    // The order of GetItems() is kept, so comparing the result checks the order of the items as
    // well as their names.
    std::vector<std::string> names;
    for (const auto& item : definition.GetItems())
        names.push_back(item->GetName());
    return names;
}

TEST(QencObjectDefinitions, ItemsInOrderWithTheirWordsAndTexts)
{
    struct Item {
        const char* className;
        const char* name;
        unsigned int flags;
        const char* help;
    };
    // The flag words and help texts are compared whole, so a change to either has to be made here
    // as well.
    const Item items[] = {
        {"QencServer", "isInstalled", 0x24041, "Check whether Qenc is installed on your system."},
        {"QencServer", "connect", 0x20004, "Connect to Qenc."},
        {"QencServer", "disconnect", 0x20004, "Disconnect from Qenc."},
        {"QencServer", "requestFormats", 0x20004, "Request the available formats from Qenc."},
        {"QencServer", "addMultitrackDocumentToQueue", 0x24004,
         "Add the master track of a multitrack document to the Qenc queue."},
        {"QencServer", "addMultitrackDocumentAndRoutingToQueue", 0x20004,
         "Add the selected tracks of a multitrack document to the Qenc queue."},
        {"QencFormat", "name", 0x20001, "The name of this format."},
        {"QencFormat", "extension", 0x20001, "The file name extension used by this format."},
        {"QencFormat", "requestPresets", 0x20004, "Request the available presets for this format from Qenc."},
        {"QencPreset", "name", 0x20001, "The name of this preset."},
        {"QencPreset", "requestAudioChannelConfiguration", 0x20004,
         "Request the audio channel configuration of this preset from Qenc."},
        {"QencPreset", "requestExporterSettingsSummary", 0x20004,
         "Request the exporter settings summary of this preset from Qenc.Request the exporter settings summary of "
         "this preset from Qenc. An event with type "
         "QencExporterSettingsSummaryEvent.EVENT_RequestExporterSettingsSummarySuccess or "
         "QencExporterSettingsSummaryEvent.EVENT_RequestExporterSettingsSummaryError will be sent to notify about "
         "success or failure."},
    };
    for (const Item& expected : items) {
        // Both lookups are asserted because their results are dereferenced right after. The name
        // in the message tells which row failed.
        const auto* definition = DefinitionOf(expected.className);
        ASSERT_TRUE(definition) << expected.className;
        const auto* item = definition->FindItem(expected.name);
        ASSERT_TRUE(item) << expected.name;
        EXPECT_EQ(item->GetFlags().Get(), expected.flags) << expected.name;
        EXPECT_EQ(item->GetHelp(), expected.help) << expected.name;
    }
    // The table alone would not notice an item that was added or moved, since it looks up only the
    // names it knows. These three full lists would.
    EXPECT_EQ(ItemNames(*DefinitionOf("QencServer")),
              (std::vector<std::string>{"isInstalled", "connect", "disconnect", "requestFormats",
                                        "addMultitrackDocumentToQueue", "addMultitrackDocumentAndRoutingToQueue"}));
    EXPECT_EQ(ItemNames(*DefinitionOf("QencFormat")), (std::vector<std::string>{"name", "extension", "requestPresets"}));
    EXPECT_EQ(ItemNames(*DefinitionOf("QencPreset")),
              (std::vector<std::string>{"name", "requestAudioChannelConfiguration", "requestExporterSettingsSummary"}));

    // The long help texts as they stand: empty, none, or the full text.
    EXPECT_STREQ(DefinitionOf("QencServer")->FindItem("isInstalled")->GetRemarks(), "");
    EXPECT_STREQ(DefinitionOf("QencServer")->FindItem("disconnect")->GetRemarks(), "");
    // No text at all is kept apart from an empty text here: a null pointer is expected, where the
    // two items above give "".
    EXPECT_EQ(DefinitionOf("QencPreset")->FindItem("requestExporterSettingsSummary")->GetRemarks(), nullptr);
    EXPECT_STREQ(DefinitionOf("QencServer")->FindItem("connect")->GetRemarks(),
                 "Connect to Qenc. An event with type TandrelConnectionEvent.EVENT_CONNECTION will be sent to notify "
                 "about success or failure.");
    // Building a std::string needs a pointer that is not null, so this item must have remarks.
    const std::string routing = DefinitionOf("QencServer")->FindItem("addMultitrackDocumentAndRoutingToQueue")->GetRemarks();
    EXPECT_NE(routing.find("adding null to the array \"trackRouting\". Beside"), std::string::npos) << routing;
    EXPECT_STREQ(DefinitionOf("QencFormat")->FindItem("requestPresets")->GetRemarks(),
                 "Request the available user, match source and system presets for this format from Orvane Qenc "
                 "Encoder. An event with type QencPresetsEvent.EVENT_RequestPresetsSuccess or "
                 "QencPresetsEvent.EVENT_RequestPresetsError will be sent to notify about success or failure.");

    // The queueing methods' object parameters name the classes they take; the folder comes first.
    const auto& parameters = DefinitionOf("QencServer")->FindItem("addMultitrackDocumentAndRoutingToQueue")->GetParameters();
    // This has to be an assertion, because the lines below index up to element 4.
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_EQ(parameters[0]->GetClassName(), "Document");
    EXPECT_EQ(parameters[1]->GetClassName(), "");
    EXPECT_EQ(parameters[2]->GetClassName(), "QencPreset");
    EXPECT_EQ(parameters[3]->GetName(), "temporaryFilesDir");
    EXPECT_EQ(parameters[4]->GetName(), "outputFile");

    for (const char* className : {"QencServer", "QencFormat", "QencPreset"}) {
        EXPECT_EQ(DefinitionOf(className)->GetObjectFlags().Get(), 0x200u) << className;
        // The flag word is checked on the definition and its effect on a real object, since
        // scripts call addEventListener on the object.
        const zvscripting::ScriptObjectPtr made = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject(className);
        ASSERT_TRUE(made) << className;
        EXPECT_TRUE(made->IsEventTarget()) << className;
    }
}

TEST(QencObjectDefinitions, TheConnectionEventIsNamedByTheTwoPartRule)
{
    // This type has only two parts, a class and one word, so its constant is formed from the
    // second part alone: "Connection" gives EVENT_CONNECTION. The encoder's own events use
    // three-part types and the other naming function.
    const std::string& type = hsc::dom::TandrelConnectionEvent::kEventType_ServerConnectionStateChanged;
    EXPECT_EQ(type, "TandrelConnectionEvent.Connection");
    EXPECT_EQ(hsc::dom::EventTypeConstantName(type), "EVENT_CONNECTION");
    const auto* definition = DefinitionOf("TandrelConnectionEvent");
    ASSERT_TRUE(definition);
    EXPECT_EQ(ItemNames(*definition), (std::vector<std::string>{"connected", "name", "EVENT_CONNECTION"}));
}

TEST_F(QencObjects, IsInstalledIsTheEncodersAnswerWithoutAConnection)
{
    for (const bool installed : {true, false}) {
        Encoder().installed = installed;
        // The property is read from a new server object and from the global QencServer itself, and
        // both have to follow the double's setting.
        EXPECT_EQ(Run("console.log(server().isInstalled, QencServer.isInstalled);\n"),
                  std::vector<std::string>{installed ? "true true" : "false false"})
            << ran_.outcome.error;
    }
    // Reading the property must not connect or send a request, and the double's call log shows
    // that neither happened.
    EXPECT_TRUE(encoder_.Calls().empty());
}

TEST_F(QencObjects, ConnectAndDisconnectEachGiveAConnectionEvent)
{
    // Both calls return before either event is heard, so "true true" is printed first. The events
    // then follow in the order of the calls, and e.connected tells the connection from the
    // disconnection, as the type is the same for both.
    const std::vector<std::string> lines = Run(
        "var s = server();\n"
        "s.addEventListener(TandrelConnectionEvent.EVENT_CONNECTION, function (e) {\n"
        "    console.log(e.type, e.connected, e.name, e.target === s); });\n"
        "console.log(s.connect(), s.disconnect());\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"true true", "TandrelConnectionEvent.Connection true Qenc Double true",
                                               "TandrelConnectionEvent.Connection false Qenc Double true"}))
        << ran_.outcome.error;
    EXPECT_EQ(encoder_.Calls(), (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(QencObjects, AConnectionRefusedIsAnEventWithConnectedFalse)
{
    // A refusal has no error type of its own. The listener hears the same event type as for a
    // success and has to look at e.connected.
    Encoder().connect = Answer::No;
    EXPECT_EQ(Run("var s = server();\n"
                  "s.addEventListener(TandrelConnectionEvent.EVENT_CONNECTION, function (e) {\n"
                  "    console.log(e.connected); });\n"
                  "s.connect();\n"),
              std::vector<std::string>{"false"})
        << ran_.outcome.error;
}

TEST_F(QencObjects, EachFormatsRequestGivesNewFormatObjects)
{
    // The same lines are expected whether the answer comes during the call or from another thread,
    // so a script cannot tell the two apart.
    for (const Answer answer : {Answer::Yes, Answer::YesFromThread}) {
        Encoder().listing = answer;
        // Two requests are made before the first answer is heard. The listener keeps both lists
        // and compares their first entries once it has the second: each answer wraps the formats
        // anew, so objects from different answers are never identical, even for the same format.
        const std::vector<std::string> lines = Run(
            "var s = server(), heard = [];\n"
            "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) {\n"
            "    heard.push(e.formats);\n"
            "    console.log(e.target === s, names(e.formats), e.formats.map(function (f) { return f.extension; }));\n"
            "    if (heard.length == 2) console.log(heard[0][0] !== heard[1][0], heard[0][0] === heard[0][0]); });\n"
            "console.log(s.requestFormats(), s.requestFormats());\n");
        EXPECT_EQ(lines, (std::vector<std::string>{"true true", "true Wave,Flac wav,flac", "true Wave,Flac wav,flac",
                                                   "true true"}))
            << ran_.outcome.error;
        // The answering threads have to be finished before the next round changes the double's
        // settings.
        encoder_.JoinRepliers();
    }
}

TEST_F(QencObjects, AnEmptyFormatsAnswerIsAnEmptyListOfItsType)
{
    // With no formats to list, the outcome shows only in the event type. In both cases e.formats
    // is a real list of length 0, so a script may read its length without a test.
    Encoder().formats.clear();
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        Encoder().listing = answer;
        // One function listens for both types and prints the type it was given, so an event of the
        // wrong outcome would show up in the line.
        EXPECT_EQ(Run("var s = server();\n"
                      "function heard(e) { console.log(e.type, e.formats.length); }\n"
                      "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, heard);\n"
                      "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR, heard);\n"
                      "s.requestFormats();\n"),
                  std::vector<std::string>{answer == Answer::Yes ? "QencFormatsEvent.RequestFormats.Success 0"
                                                                 : "QencFormatsEvent.RequestFormats.Error 0"})
            << ran_.outcome.error;
    }
}

/// The script's lines until a format named Wave is at hand as `wave`.
const char* const kWithWave =
    "var s = server();\n"
    "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) { withWave(e.formats[0]); });\n"
    "s.requestFormats();\n";

TEST_F(QencObjects, APresetsRequestGivesTheFormatsPresetsInOrder)
{
    // The first part calls withWave, which is defined after it. That works because JavaScript
    // hoists function declarations, and the call comes only when the formats event is delivered.
    const std::vector<std::string> lines = Run(std::string(kWithWave) +
        "function withWave(wave) {\n"
        "    wave.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, function (e) {\n"
        "        console.log(e.target === wave, e.userPresets.length, e.matchSourcePresets.length,\n"
        "                    e.systemPresets.length, names(e.userPresets), names(e.matchSourcePresets),\n"
        "                    names(e.systemPresets), e.userPresets[0] !== e.systemPresets[1]); });\n"
        "    console.log(wave.requestPresets());\n"
        "}\n");
    // The final "true" compares the first user preset with the second system preset. Both are
    // "Stereo", yet they are two objects, so a listener added to one is not added to the other.
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "true 2 1 3 Stereo,LR+C Match Mono,Stereo,LR+C true"}))
        << ran_.outcome.error;
}

TEST_F(QencObjects, APresetAnswersEachRequestWithAnEventOfItsClass)
{
    // The script goes down the whole chain: the server gives the format Wave, Wave gives its
    // presets, and the second user preset, LR+C, is asked for both answers. One function hears all
    // four event types and prints both properties; the one that the event's class does not have
    // reads as undefined.
    const std::string withStereo =
        std::string(kWithWave) +
        "function withWave(wave) {\n"
        "    wave.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, function (e) {\n"
        "        withPreset(e.userPresets[1]); });\n"
        "    wave.requestPresets();\n"
        "}\n"
        "function withPreset(p) {\n"
        "    function heard(e) { console.log(e.type, e.target === p, e.audioChannelConfiguration,\n"
        "                                    e.exporterSettingsSummary); }\n"
        "    p.addEventListener(QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_SUCCESS, heard);\n"
        "    p.addEventListener(QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_ERROR, heard);\n"
        "    p.addEventListener(QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_SUCCESS, heard);\n"
        "    p.addEventListener(QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_ERROR, heard);\n"
        "    console.log(p.name, p.requestAudioChannelConfiguration(), p.requestExporterSettingsSummary());\n"
        "}\n";
    // The first line is printed before either answer is heard. After it the answers come in the
    // order of the requests, each sent to the preset that asked.
    EXPECT_EQ(Run(withStereo), (std::vector<std::string>{
                                   "LR+C true true",
                                   "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Success true "
                                   "L,R;C undefined",
                                   "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Success true "
                                   "undefined 3 channels",
                               }))
        << ran_.outcome.error;

    // A failed summary carries what the encoder said with it.
    Encoder().formats[0].user[1].summary = u"x";
    // Both requests now fail, and still return true, because the return value only says that the
    // request was made. The configuration's error event also keeps its data, "L,R;C".
    Encoder().summary = Answer::No;
    Encoder().configuration = Answer::No;
    EXPECT_EQ(Run(withStereo), (std::vector<std::string>{
                                   "LR+C true true",
                                   "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Error true "
                                   "L,R;C undefined",
                                   "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Error true "
                                   "undefined x",
                               }))
        << ran_.outcome.error;
}

TEST_F(QencObjects, ObjectsWithoutAnEncoderObjectAreEmptyAndAnswerNothing)
{
    // These objects have no encoder object behind them. Their texts read as empty and their
    // requests return false, which tells a script that no event will follow. The reads and the
    // calls must not throw, or the one expected line would be missing.
    EXPECT_EQ(Run("var f = h.server('QencFormat'), p = h.server('QencPreset'), heard = 0;\n"
                  "function hear() { ++heard; }\n"
                  "f.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, hear);\n"
                  "f.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_ERROR, hear);\n"
                  "console.log('[' + f.name + ']', '[' + f.extension + ']', f.requestPresets(), '[' + p.name + ']',\n"
                  "            p.requestAudioChannelConfiguration(), p.requestExporterSettingsSummary());\n"
                  "h.server('QencServer');\n"),
              std::vector<std::string>{"[] [] false [] false false"})
        << ran_.outcome.error;
    // The requests were turned down by the objects themselves and never got as far as the encoder.
    EXPECT_TRUE(encoder_.Calls().empty());
    const auto preset = zvscripting::factory::CreateObject<hsc::dom::QencPresetObject>();
    ASSERT_TRUE(preset);
    // This confirms the cause at the C++ level: the object the factory made holds no preset.
    EXPECT_FALSE(preset->GetPreset());
}

TEST_F(QencObjects, AnswersKeptUntilLaterStillReachTheirObjects)
{
    // The double keeps the answer, so held() prints 1 after the request. giveHeld(true) then hands
    // the answer over from other threads, and the run has to be still waiting for it to print the
    // second line.
    Encoder().listing = Answer::Never;
    const std::vector<std::string> lines = Run(
        "var s = server();\n"
        "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) { console.log(names(e.formats)); });\n"
        "s.requestFormats();\n"
        "console.log(h.held());\n"
        "h.giveHeld(true);\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "Wave,Flac"})) << ran_.outcome.error;
}

TEST_F(QencObjects, AnAnswerNeverGivenHoldsTheRunToItsTimeLimit)
{
    // The request stays open with nobody to answer it. An open request keeps the run waiting, so
    // the run can end only through its time limit.
    Encoder().listing = Answer::Never;
    // The limit is short because the test always waits for all of it; the usual 20000 ms would be
    // spent here in full.
    Run("server().requestFormats();\n", 300);
    EXPECT_FALSE(ran_.outcome.succeeded);
    // The message is looked up by its constant, so the test does not depend on its wording, and
    // other text may stand around it.
    EXPECT_NE(ran_.outcome.error.find(zvscripting::GetExceptionString(zvscripting::kScriptException_TimeLimit)),
              std::string::npos)
        << ran_.outcome.error;
}

/// Runs `body` on the scripting thread of a run of its own, then takes the work queued meanwhile;
/// the number of events taken.
int EventsQueuedBy(const std::function<void()>& body)
{
    // This works without a script source, so scripting is brought up here and the run is driven by
    // hand: Execute provides the scripting thread, the body does its work, and the loop then
    // empties the queue.
    scripttest::EnsureScripting();
    zvscripting::ScriptRun run(scripttest::Limits(20000));
    int events = 0;
    run.Execute([&] {
        body();
        zvscripting::QueuedWork work;
        while (run.TakeNext(work)) {
            // The queue can also hold work that is not an event; such work has no event type and
            // is not counted.
            if (!work.eventType.empty()) {
                // A queued event must still have a live target when it is taken, even if the body
                // has let go of its own reference.
                EXPECT_TRUE(work.target && work.target->IsValid());
                ++events;
            }
            // Clearing the item before the next one is asked for drops its reference to the
            // target, so this loop does not keep an object alive longer than needed.
            work = zvscripting::QueuedWork();
        }
    });
    return events;
}

// Calls a method through its definition, as no script is there to do it. No arguments are passed,
// so it suits only items that take none. The result must be true, meaning that the request was
// accepted; otherwise a count of zero events would prove nothing.
void Invoke(const zvscripting::ScriptObjectPtr& object, const char* item)
{
    zvscripting::Value result;
    object->GetDefinition()->FindItem(item)->Invoke(nullptr, &result, object.get());
    EXPECT_TRUE(result.GetBool()) << item;
}

TEST_F(QencObjects, AnObjectLetGoBeforeItsAnswerHearsNothing)
{
    Encoder().listing = Answer::Never;
    Encoder().connect = Answer::Never;
    const int events = EventsQueuedBy([this] {
        // This is the only reference the test holds, so the reset below really lets the object go
        // while two requests are open.
        zvscripting::ScriptObjectPtr s = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("QencServer");
        Invoke(s, "requestFormats");
        Invoke(s, "connect");
        s.reset();
        // The answers arrive after the release in different ways: the kept ones handed over
        // without threads, the state's callback called directly, and a second round with threads.
        // None of them may find the object or queue an event for it.
        encoder_.GiveHeld(false);
        encoder_.GetState().pending(true);
        encoder_.GiveHeld(true);
    });
    EXPECT_EQ(events, 0);
    // Any answering thread still running uses the double, which is destroyed together with the
    // fixture.
    encoder_.JoinRepliers();
}

TEST_F(QencObjects, AReleaseRacingAnswersFromOtherThreadsIsClean)
{
    Encoder().listing = Answer::YesFromThread;
    int rounds = 0;
    const int events = EventsQueuedBy([&] {
        for (; rounds < 1000; ++rounds) {
            // Each round makes a new server, asks it for formats and lets it go at once, while
            // another thread may be giving the answer. The many rounds are there to meet different
            // timings: the answer before, during and after the release.
            zvscripting::ScriptObjectPtr s =
                zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("QencServer");
            Invoke(s, "requestFormats");
            s.reset();
        }
        // Waiting inside the body means that the last answer has been given before the queue is
        // emptied, so no event can arrive after the count.
        encoder_.JoinRepliers();
    });
    // The counter lives outside the body, so this shows that the loop ran to its end and was not
    // cut short.
    EXPECT_EQ(rounds, 1000);
    // An answer that took its object before the release was its last is heard; none after.
    EXPECT_LE(events, 1000);
}

TEST_F(QencObjects, RequestsInALoopEndAtTheRunsLimits)
{
    Encoder().listing = Answer::Yes;
    // The settings are made here and not by Run(), because this script needs a limit of its own
    // beside the time.
    zvscripting::ScriptRunSettings settings = scripttest::Limits(20000, 8);
    settings.ignoreExclusion = true;
    // The loop queues events far faster than they can be heard, since none is delivered before the
    // script's own lines are done. A million requests should therefore meet a limit long before
    // the loop ends.
    ran_ = scripttest::RunSource("var s = TestQencHarness.server('QencServer');\n"
                                 "s.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function () {});\n"
                                 "for (var i = 0; i < 1000000; ++i) s.requestFormats();\n",
                                 settings, "loop.js");
    EXPECT_FALSE(ran_.outcome.succeeded);
    // The error has to begin with the name given to the source, which places the failure in the
    // script.
    EXPECT_EQ(ran_.outcome.error.rfind("loop.js", 0), 0u) << ran_.outcome.error;
    // Which limit is met first depends on the speed of the machine, so running out of memory and
    // running out of time are both accepted.
    const bool limit =
        ran_.outcome.error.find(zvscripting::GetExceptionString(zvscripting::kScriptException_OutOfMemory)) !=
            std::string::npos ||
        ran_.outcome.error.find(zvscripting::GetExceptionString(zvscripting::kScriptException_TimeLimit)) !=
            std::string::npos;
    EXPECT_TRUE(limit) << ran_.outcome.error;

    // The next run is whole.
    EXPECT_EQ(Run("console.log(server().requestFormats());\n"), std::vector<std::string>{"true"});
}

TEST_F(QencObjects, ReadingPropertiesNeverThrows)
{
    Encoder().summary = Answer::No;
    // The loop reads whatever for-in lists on four objects: a server, an empty format, an empty
    // preset and the global QencServer. A getter that threw would end the script before its only
    // line of output. The test of read > 0 makes sure that the loops visited something.
    EXPECT_EQ(Run("var objects = [server(), h.server('QencFormat'), h.server('QencPreset'), QencServer];\n"
                  "var read = 0;\n"
                  "objects.forEach(function (o) { for (var k in o) { var v = o[k]; ++read; } });\n"
                  "console.log(read > 0, QencServer.isInstalled, h.server('QencPreset').name === '');\n"),
              std::vector<std::string>{"true true true"})
        << ran_.outcome.error;
}

} // namespace
