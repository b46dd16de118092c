// The encoder's event classes: their constants (the three-part names and what gives none), what a
// script listening on the requesting object reads of each (arrays of the objects the set-up made,
// the configuration's text, the message), an event whose set-up gets another class, an event
// raised on another thread, and writes to the read-only properties.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>

#include "ScriptRunner.h"
#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Encoder/QencEvents.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace qenceventstest {

using namespace zvscripting;
using hsc::dom::ScriptObjectList;
using EventPtr = boost::intrusive_ptr<ScriptEventObject>;

/// "TestQencItem": stands in for a format or a preset; "name" is what the set-up gave it.
class Item : public ScriptObject {
public:
    Item() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "TestQencItem"; }
    static const char* GetDescription() { return "A format or preset of the encoder events' tests."; }
    static void DefineObject()
    {
        // The script helper names() reads this property of the list entries, so its output shows
        // which objects arrived and in what order.
        definition::Items<Item> items;
        items.Property("name", &Item::GetName, kAccess_ScriptingThread, "The name");
    }
    zvcore::UTF16String GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

private:
    zvcore::UTF16String name_;
};

/// Whether every set-up ran on the run's scripting thread.
std::atomic<bool> gSetUpOffThread{false};

// The flag only ever goes up here, so a test that relies on it has to lower it first. It is atomic
// because a set-up running on a wrong thread would write it from there.
void NoteThread()
{
    // A missing run counts as the wrong thread too, and testing for it first keeps the second call
    // from going through a null pointer.
    if (!ScriptRun::Current() || !ScriptRun::Current()->IsScriptingThread())
        gSetUpOffThread = true;
}

/// New items named prefix0, prefix1, ...: made in the set-up, as the encoder objects make theirs.
ScriptObjectList MakeItems(const std::string& prefix, int count)
{
    // A count of 0 skips the loop and gives an empty list, while prefix "u" with 2 gives u0 and
    // u1.
    ScriptObjectList items;
    for (int i = 0; i < count; ++i) {
        auto item = factory::CreateObject<Item>();
        item->SetName(zvcore::UTF8to16(prefix + std::to_string(i)));
        items.push_back(item);
    }
    return items;
}

// The counts are bound when the event is raised, and the event itself arrives as the last argument
// when the set-up is called. The items are therefore made at delivery time, on whatever thread
// runs the set-up.
void SetUpPresets(int user, int match, int system, const EventPtr& event)
{
    NoteThread();
    // For an event of another class the cast gives null and the event stays as it was made.
    if (auto* e = dynamic_cast<hsc::dom::QencPresetsEvent*>(event.get())) {
        e->SetUserPresets(MakeItems("u", user));
        e->SetMatchSourcePresets(MakeItems("m", match));
        e->SetSystemPresets(MakeItems("s", system));
    }
}

// This also serves as the wrong set-up in Misdirected(): given a presets event, the cast fails and
// no list is filled.
void SetUpFormats(int count, const EventPtr& event)
{
    NoteThread();
    if (auto* e = dynamic_cast<hsc::dom::QencFormatsEvent*>(event.get()))
        e->SetFormats(MakeItems("f", count));
}

// boost::bind keeps its own copy of the bound configuration, so the caller's local one may be gone
// by the time this runs.
void SetUpConfiguration(const zvmediatypes::AudioChannelConfiguration& configuration, const EventPtr& event)
{
    NoteThread();
    if (auto* e = dynamic_cast<hsc::dom::QencAudioChannelConfigurationEvent*>(event.get()))
        e->SetAudioChannelConfiguration(configuration);
}

// The message is carried in the bound function as a copy, because the event is filled only after
// the raising method may have returned.
void SetUpMessage(const zvcore::UTF16String& message, const EventPtr& event)
{
    NoteThread();
    if (auto* e = dynamic_cast<hsc::dom::AddMultitrackDocumentToQueueEvent*>(event.get()))
        e->SetMessage(message);
}

/// "TestQencRequester": an event target whose methods raise the encoder events on itself.
class Requester : public ScriptObject {
public:
    Requester() : ScriptObject(GetClassname()) {}
    static const char* GetClassname() { return "TestQencRequester"; }
    static const char* GetDescription() { return "Raises the encoder events on itself."; }
    static void DefineObject()
    {
        using R = Requester;
        definition::Items<R> items;
        // The scripts call addEventListener on this object, which needs the class to be an event
        // target.
        items.AddObjectFlag(kObjectFlag_EventTarget);
        // The parameters are matched to the C++ method by position, so their order here has to
        // follow the signature: user, match, system, success.
        items.Method("presets", &R::Presets, kAccess_ScriptingThread, "", ParameterType<int>("user"),
                     ParameterType<int>("match"), ParameterType<int>("system"), ParameterType<bool>("success"));
        items.Method("formats", &R::Formats, kAccess_ScriptingThread, "", ParameterType<int>("count"),
                     ParameterType<bool>("success"));
        items.Method("configuration", &R::Configuration, kAccess_ScriptingThread, "", ParameterType<bool>("set"));
        items.Method("queue", &R::Queue, kAccess_ScriptingThread, "", ParameterType<bool>("success"),
                     ParameterType<zvcore::UTF16String>("message"));
        items.Method("misdirected", &R::Misdirected, kAccess_ScriptingThread, "");
        items.Method("fromThread", &R::FromThread, kAccess_ScriptingThread, "");
    }

    // The result says whether the event was queued, not whether a listener has heard it. `success`
    // picks only the event type; the three lists are filled either way.
    bool Presets(int user, int match, int system, bool success)
    {
        using E = hsc::dom::QencPresetsEvent;
        return Raise(E::GetClassname(),
                     success ? E::kEventType_QencFormatRequestPresetsSuccess : E::kEventType_QencFormatRequestPresetsError,
                     boost::bind(&SetUpPresets, user, match, system, boost::placeholders::_1));
    }
    // The error type also carries its formats: formats(2, false) reaches the listener as an error
    // event with f0 and f1.
    bool Formats(int count, bool success)
    {
        using E = hsc::dom::QencFormatsEvent;
        return Raise(E::GetClassname(),
                     success ? E::kEventType_QencServerRequestFormatsSuccess : E::kEventType_QencServerRequestFormatsError,
                     boost::bind(&SetUpFormats, count, boost::placeholders::_1));
    }
    // With `set` false the initializer stays empty, so the event goes out with the configuration
    // it was made with, which the script reads as an empty text.
    bool Configuration(bool set)
    {
        using E = hsc::dom::QencAudioChannelConfigurationEvent;
        // There are two groups, left with right and then centre. The script reads them as "L,R;C":
        // commas inside a group and a semicolon between groups.
        const zvmediatypes::AudioChannelConfiguration lr_c = {
            {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right}, {zvmediatypes::kAudioChannel_Center}};
        events::EventInitializer setUp;
        if (set)
            setUp = boost::bind(&SetUpConfiguration, lr_c, boost::placeholders::_1);
        return Raise(E::GetClassname(), E::kEventType_QencPresetRequestAudioChannelConfigurationSuccess, setUp);
    }
    // An empty message is passed on like any other, and the listener then prints "[]".
    bool Queue(bool success, const zvcore::UTF16String& message)
    {
        using E = hsc::dom::AddMultitrackDocumentToQueueEvent;
        return Raise(E::GetClassname(),
                     success ? E::kEventType_QencServerAddMultitrackDocumentToQueueSuccess
                             : E::kEventType_QencServerAddMultitrackDocumentToQueueError,
                     boost::bind(&SetUpMessage, message, boost::placeholders::_1));
    }
    /// A presets event whose set-up is the formats event's.
    bool Misdirected()
    {
        // The class and the type agree with each other, so the listener for presets is called.
        // Only the set-up does not fit, and the listener finds three empty lists.
        return Raise(hsc::dom::QencPresetsEvent::GetClassname(),
                     hsc::dom::QencPresetsEvent::kEventType_QencFormatRequestPresetsSuccess,
                     boost::bind(&SetUpFormats, 2, boost::placeholders::_1));
    }
    /// A formats answer from a thread of its own, as the encoder link's reply thread gives it.
    bool FromThread()
    {
        bool queued = false;
        // The reply thread holds a counted reference of its own, so the object cannot go away
        // while that thread is still using it.
        boost::intrusive_ptr<Requester> self(this);
        std::thread reply([&queued, self] { queued = self->Formats(2, true); });
        // The thread writes `queued` through a reference into this frame, so the join has to come
        // before the value is read and before the frame ends. The join also blocks the scripting
        // thread: if queueing waited for the event to be delivered, the two threads would wait for
        // each other for ever.
        reply.join();
        return queued;
    }

private:
    // The raising methods meet here, so the object is always the target of its own events. The
    // counted pointer made from `this` lets the queue hold on to the target until delivery.
    bool Raise(const char* eventClass, const std::string& type, const events::EventInitializer& setUp)
    {
        return events::QueueEvent(ScriptObjectPtr(this), eventClass, type, setUp);
    }
};

} // namespace qenceventstest

ZVSCRIPTING_REGISTER_CLASS(qenceventstest::Item);
// Registered under the name from GetClassname(), which is how the scripts come to use
// TestQencRequester as a global.
ZVSCRIPTING_REGISTER_CLASS(qenceventstest::Requester);

namespace {

using scripttest::RunSource;

// The source is run after two helper lines: `r`, the requester, and names(), which joins the names
// in a list with commas. A failed run is reported but its lines are still returned, so the
// caller's comparison shows how far the script came. EXPECT is needed here because gtest's ASSERT
// macros do not fit a function that returns a value.
std::vector<std::string> RunRequester(const std::string& source)
{
    const scripttest::Ran ran = RunSource("var r = TestQencRequester;\n"
                                          "function names(list) { return list.map(function (p) { return p.name; }).join(','); }\n" +
                                          source);
    EXPECT_TRUE(ran.outcome.succeeded) << ran.outcome.error;
    return ran.lines;
}

TEST(QencEventTypeConstants, ThreePartsGiveTheOperationAndTheOutcome)
{
    // The first part is dropped, and the second and third are upper-cased and joined behind
    // "EVENT_". An empty result means the type gives no constant, which happens as soon as one of
    // the first three parts is missing or empty.
    const std::pair<std::string, std::string> cases[] = {
        {"QencPresetsEvent.RequestPresets.Success", "EVENT_REQUESTPRESETS_SUCCESS"},
        {"A.b.c.d", "EVENT_B_C"},  // parts after the third are left out
        {"A.b", ""},               // two parts
        {"A..B", ""},              // an empty part
        {"A.b.", ""},
        {".b.c", ""},
        {"", ""},
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(hsc::dom::OperationOutcomeConstantName(type), name) << type;
}

TEST(QencEvents, EachClassPublishesItsTwoTypes)
{
    // The last line asks for a name built from the first two parts of the type. Its "undefined"
    // shows that the class part does not enter a constant's name.
    const std::vector<std::string> lines = RunRequester(
        "var classes = [QencPresetsEvent, QencFormatsEvent, QencAudioChannelConfigurationEvent,\n"
        "               QencExporterSettingsSummaryEvent, QencAddMultitrackDocumentToQueueEvent];\n"
        "console.log(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, QencPresetsEvent.EVENT_REQUESTPRESETS_ERROR);\n"
        "console.log(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR);\n"
        "console.log(QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_SUCCESS,\n"
        "            QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_ERROR);\n"
        "console.log(QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_SUCCESS,\n"
        "            QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_ERROR);\n"
        "console.log(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS,\n"
        "            QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR);\n"
        "console.log(typeof QencPresetsEvent.EVENT_QENCPRESETSEVENT_REQUESTPRESETS);\n");
    using namespace hsc::dom;
    // console.log puts a space between its arguments, so each expected line joins the success and
    // the error type with one.
    const std::vector<std::string> expected = {
        QencPresetsEvent::kEventType_QencFormatRequestPresetsSuccess + " " +
            QencPresetsEvent::kEventType_QencFormatRequestPresetsError,
        QencFormatsEvent::kEventType_QencServerRequestFormatsSuccess + " " +
            QencFormatsEvent::kEventType_QencServerRequestFormatsError,
        QencAudioChannelConfigurationEvent::kEventType_QencPresetRequestAudioChannelConfigurationSuccess + " " +
            QencAudioChannelConfigurationEvent::kEventType_QencPresetRequestAudioChannelConfigurationError,
        QencExporterSettingsSummaryEvent::kEventType_QencPresetRequestExporterSettingsSummarySuccess + " " +
            QencExporterSettingsSummaryEvent::kEventType_QencPresetRequestExporterSettingsSummaryError,
        AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueSuccess + " " +
            AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueError,
        "undefined"};
    EXPECT_EQ(lines, expected);
    // The script knows this class by a name with the prefix "Qenc", while its event types start
    // with the name without it. Both spellings are held here, since listeners compare against the
    // type text.
    EXPECT_EQ(std::string(AddMultitrackDocumentToQueueEvent::GetClassname()), "QencAddMultitrackDocumentToQueueEvent");
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueSuccess.rfind(
                  "AddMultitrackDocumentToQueueEvent.", 0),
              0u);
}

TEST(QencEvents, TheItemsFlagsAndTexts)
{
    // No script is run in this test, so scripting has to be brought up before the factory is asked
    // for an object.
    scripttest::EnsureScripting();
    const zvscripting::ScriptObjectPtr presets = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("QencPresetsEvent");
    ASSERT_TRUE(presets && presets->GetDefinition());
    const auto* users = presets->GetDefinition()->FindItem("userPresets");
    ASSERT_TRUE(users);
    // The whole flag word is compared, so a flag that is added fails the test just as one that is
    // lost does.
    EXPECT_EQ(users->GetFlags().Get(), 0x20001u);
    const auto* success = presets->GetDefinition()->FindItem("EVENT_REQUESTPRESETS_SUCCESS");
    ASSERT_TRUE(success);
    EXPECT_EQ(success->GetFlags().Get(), 0x141u);
    // Events are sent to targets and are not targets themselves; the requester above sets its
    // object flag for that explicitly.
    EXPECT_FALSE(presets->IsEventTarget()) << "no object flag";
}

TEST(QencEvents, AListenerOnTheRequesterReadsEachAnswer)
{
    // The listeners are registered before the first request, so the eight calls at the end give
    // eight lines in the order of the calls. The formats listener reads the property twice and
    // compares the entries, which shows that both reads hand out the same item objects and do not
    // make new ones.
    const std::vector<std::string> lines = RunRequester(
        "r.addEventListener(QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS, function (e) {\n"
        "    console.log('presets', e.userPresets.length, e.matchSourcePresets.length, e.systemPresets.length,\n"
        "                names(e.userPresets), names(e.matchSourcePresets), names(e.systemPresets)); });\n"
        "r.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR, function (e) {\n"
        "    var first = e.formats, second = e.formats;\n"
        "    console.log('formats error', names(first), first[0] === second[0] && first[1] === second[1]); });\n"
        "r.addEventListener(QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_SUCCESS,\n"
        "    function (e) { console.log('configuration', typeof e.audioChannelConfiguration,\n"
        "                               '[' + e.audioChannelConfiguration + ']'); });\n"
        "r.addEventListener(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS,\n"
        "    function (e) { console.log('queued', e.type, '[' + e.message + ']'); });\n"
        "r.addEventListener(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR,\n"
        "    function (e) { console.log('not queued', '[' + e.message + ']'); });\n"
        "r.presets(0, 0, 0, true);\n"
        "r.presets(2, 1, 3, true);\n"
        "r.formats(2, false);\n"
        "r.configuration(true);\n"
        "r.configuration(false);\n"
        "r.queue(true, '');\n"
        "r.queue(false, 'x');\n"
        "r.misdirected();\n");
    // With empty lists names() returns an empty text three times, and console.log still writes a
    // space before each, hence the three spaces at the end of the first line. The last line looks
    // the same because the misdirected set-up filled nothing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "presets 0 0 0   ",
                         "presets 2 1 3 u0,u1 m0 s0,s1,s2",
                         "formats error f0,f1 true",
                         "configuration string [L,R;C]",
                         "configuration string []",
                         "queued AddMultitrackDocumentToQueueEvent.AddMultitrackDocumentToQueue.Success []",
                         "not queued [x]",
                         "presets 0 0 0   ",
                     }));
}

TEST(QencEvents, AnAnswerFromAnotherThreadIsDeliveredOnceOnTheScriptingThread)
{
    // The flag is shared by the tests of this process, so one set by an earlier test would
    // otherwise be taken for a result of this one.
    qenceventstest::gSetUpOffThread = false;
    const std::vector<std::string> lines =
        RunRequester("var heard = 0;\n"
            "r.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) {\n"
            "    ++heard; console.log('formats', names(e.formats), heard); });\n"
            "console.log(r.fromThread());\n");
    // "true" comes first although the reply thread had finished before fromThread() returned: the
    // event waits in the queue until the script's own lines are done. The count of 1 rules out a
    // second delivery.
    EXPECT_EQ(lines, (std::vector<std::string>{"true", "formats f0,f1 1"}));
    EXPECT_FALSE(qenceventstest::gSetUpOffThread);
}

TEST(QencEvents, WritesToThePropertiesChangeNothing)
{
    // Assigning to a property is ignored without an error, so the listener goes on to print the
    // old value. Writing null into e.formats[0] changes only the array which that one read
    // returned; the next read again gives one entry, f0.
    const std::vector<std::string> lines =
        RunRequester("r.addEventListener(QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR,\n"
            "    function (e) { e.message = 'changed'; console.log('[' + e.message + ']'); });\n"
            "r.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, function (e) {\n"
            "    e.formats = []; e.formats[0] = null; console.log(e.formats.length, e.formats[0].name); });\n"
            "r.queue(false, 'kept');\n"
            "r.formats(1, true);\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"[kept]", "1 f0"}));
}

} // namespace
