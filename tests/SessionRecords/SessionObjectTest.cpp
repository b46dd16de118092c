// The interface objects as a plug-in sees them: strings, reference counts, every interface
// through its raw table, and what happens when memory runs out inside an operation.

#include <cstring>

#include <gtest/gtest.h>

#include "FailingAllocation.h"
#include "SessionRecords/HsdkString.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionTestSupport.h"
#include "hses/ISessionGetPlugInInfo.h"
#include "hses/ISessionOpen.h"
#include "hses/SessionInterface.h"

namespace {

using namespace app::session;
using namespace hses;
using hsdk::InterfacePtr;
using hvtest::CallSlot;
using hvtest::Take;
using hvtest::Text;

template <class T>
using Ptr = boost::intrusive_ptr<T>;

TEST(HsdkString, KeepsAValidBufferAndReusesItForTheSameLength)
{
    hsdk::String* string = new hsdk::String;
    string->AddRef();
    ASSERT_NE(string->GetString(), nullptr);
    EXPECT_EQ(string->GetLength(), 0u);
    EXPECT_EQ(string->GetString()[0], u'\0');

    string->SetString(u"abcdef", 3);
    EXPECT_EQ(std::u16string(string->GetString()), u"abc");
    const char16_t* buffer = string->GetString();
    string->SetString(u"xyz", 3);
    EXPECT_EQ(string->GetString(), buffer); // same length: same buffer
    EXPECT_EQ(std::u16string(string->GetString()), u"xyz");
    string->SetString(u"longer", 6);
    EXPECT_EQ(std::u16string(string->GetString()), u"longer");

    // Text from the string's own buffer, shorter and of the same length.
    string->SetString(string->GetString() + 2, 4);
    EXPECT_EQ(std::u16string(string->GetString()), u"nger");
    string->SetString(string->GetString() + 1, 3);
    EXPECT_EQ(std::u16string(string->GetString()), u"ger");

    string->SetString(nullptr, 5);
    ASSERT_NE(string->GetString(), nullptr);
    EXPECT_EQ(string->GetLength(), 0u);
    EXPECT_EQ(string->GetString()[0], u'\0');
    string->Release(); // the last reference destroys it (ASan sees a leak or a double free)
}

TEST(HsdkString, LongAndShortTextsFollowEachOtherAlsoFromTheirOwnBuffer)
{
    // Short texts live in the object, long ones in a buffer of their own: every step between the
    // two keeps the text, also when it comes from the string itself.
    const std::u16string longText(100, u'x');
    const std::u16string guid = u"0f8fad5b-d9cb-469f-a165-70867728950e";
    hsdk::String* string = new hsdk::String(longText + u"yz");
    string->AddRef();
    EXPECT_EQ(std::u16string(string->GetString()), longText + u"yz");
    string->SetString(string->GetString() + 60, 42); // long to short, from its own buffer
    EXPECT_EQ(std::u16string(string->GetString()), std::u16string(40, u'x') + u"yz");
    EXPECT_EQ(string->GetLength(), 42u);
    string->SetString(string->GetString() + 2, 40);
    EXPECT_EQ(std::u16string(string->GetString()), std::u16string(38, u'x') + u"yz");
    string->SetString(guid.c_str(), uint32_t(guid.size()));
    EXPECT_EQ(std::u16string(string->GetString()), guid);
    string->SetString(longText.c_str(), uint32_t(longText.size())); // short to long
    EXPECT_EQ(std::u16string(string->GetString()), longText);
    string->SetString(string->GetString() + 1, 99);
    EXPECT_EQ(std::u16string(string->GetString()), std::u16string(99, u'x'));
    string->Release();

    for (const std::u16string& text : {std::u16string(), guid, std::u16string(39, u'a'), std::u16string(40, u'b')}) {
        hsdk::String made(text);
        EXPECT_EQ(std::u16string(made.GetString()), text);
        EXPECT_EQ(made.GetLength(), text.size());
    }
}

TEST(HsdkString, AReturnedStringDiesAtTheReceiversRelease)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    info->name = u"Mix";
    const auto query = app::CreateQuerySession(info, {});
    hsdk::IString* name = query->GetSequenceName();
    ASSERT_NE(name, nullptr);
    name->AddRef();
    EXPECT_EQ(static_cast<hsdk::String*>(name)->GetRefCount(), 1);
    name->Release();
}

TEST(SessionObjects, TheSessionHoldsItsOwnErrorAndMetronomeObjects)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    IQuerySession* raw = nullptr;
    {
        const auto query = app::CreateQuerySession(info, {});
        raw = query.Get();
        // One reference, held right after the function table.
        int32_t count = 0;
        std::memcpy(&count, reinterpret_cast<const char*>(raw) + sizeof(void*), sizeof count);
        EXPECT_EQ(count, 1);
        // Slots 0 and 1 count as the plug-in calls them.
        CallSlot<void>(raw, 0);
        std::memcpy(&count, reinterpret_cast<const char*>(raw) + sizeof(void*), sizeof count);
        EXPECT_EQ(count, 2);
        CallSlot<void>(raw, 1);
        // Getting the session's own objects adds no reference, so a plug-in that never takes one
        // leaves them alive for the session.
        query->GetSessionError()->AddWarningText(u"kept");
        EXPECT_EQ(query->GetSessionError()->GetWarningCount(), 1u);
        EXPECT_EQ(info->RefCount(), 3); // ours, the session's and its metronome's
    }
    EXPECT_EQ(info->RefCount(), 1);
}

// A host object of each of the two handshake interfaces, standing in for the session host's, so
// their tables are checked as the others are.
class PlugInInfoProbe final : public hsdk::InterfaceImpl<ISessionGetPlugInInfo, PlugInInfoProbe> {
public:
    void SetPlugInInterfaceVersion(uint32_t, uint32_t) override {}
    void GetHostInterfaceVersion(uint32_t*, uint32_t*) override {}
    void SetPlugInIdentity(const char*, const char16_t*) override {}
    void AddInputFormat(const char16_t*, const char16_t* const*, uint32_t) override {}
    void AddOutputFormat(const char16_t*, const char16_t* const*, uint32_t) override {}
    hsdk::IString* GetPreferencesFolder() override { return new hsdk::String(u"prefs"); }
    hsdk::IString* GetLogFilePath() override { return new hsdk::String(u"log"); }
};
class OpenProbe final : public hsdk::InterfaceImpl<ISessionOpen, OpenProbe> {
public:
    hsdk::IString* GetFilePath() override { return new hsdk::String(u"file"); }
    hsdk::IString* GetPrivateSettings() override { return new hsdk::String(u"settings"); }
};

// Each interface is called at its last slot through the raw table, as a plug-in built by any
// compiler calls it: a table that is one entry off answers with the wrong operation.
TEST(SessionObjects, EveryInterfaceAnswersAtItsLastRawSlot)
{
    const Ptr<SessionInfo> info(new SessionInfo);
    const auto edit = app::CreateEditSession(info, {});
    IEditSession* e = edit.Get();
    const auto properties = Take(CallSlot<IEditProperties*>(e, 34));
    CallSlot<void>(properties.Get(), 3, u"key", u"value");
    const auto track = Take(e->AddAudioTrack(7));
    CallSlot<void>(track.Get(), 32, false);                               // SetVisible
    const auto clip = Take(track->AddClip(0));
    const auto clipProperties = Take(CallSlot<IEditClipProperties*>(clip.Get(), 27));
    CallSlot<void>(clipProperties.Get(), 3, u"{}");                        // SetPropertiesText
    const auto component = Take(clip->GetVolumeComponent());
    CallSlot<void>(component.Get(), 13, u"00000000-0000-0000-0000-000000000007"); // SetComponentGuid
    CallSlot<void>(Take(component->GetParameterKeyframes(0)).Get(), 4, 0.5f, int64_t(10), uint8_t(1),
                   uint8_t(2));                                           // AddKeyframe
    CallSlot<void>(Take(clip->GetStretch()).Get(), 10, true);             // SetPreserveFormants
    CallSlot<void>(Take(clip->GetFadeIn()).Get(), 7, int32_t(0));         // SetSecondCurveFlag
    const auto rack = Take(track->GetEffectsRack());
    const auto effect = Take(CallSlot<IEditEffect*>(rack.Get(), 7));      // AddEffect
    CallSlot<void>(effect.Get(), 8, uint32_t(2));                         // SetChannelValue
    const auto sends = Take(track->GetSendList());
    const auto send = Take(CallSlot<IEditSend*>(sends.Get(), 3));         // AddSend
    CallSlot<void>(send.Get(), 8, uint32_t(5));                           // SetSendChannel
    CallSlot<void>(Take(e->AddFile(1)).Get(), 7, u"private");            // SetImportSettings
    CallSlot<void>(Take(e->AddMarker()).Get(), 7, uint32_t(1));           // SetType
    const auto metronomeTrack = Take(CallSlot<IEditAudioTrack*>(e->GetMetronomeInfo(), 6));
    CallSlot<void>(Take(e->AddClipGroup(3)).Get(), 5, u"group");          // SetName
    const auto videoTrack = Take(e->AddVideoTrack(2));
    const auto videoClip = Take(CallSlot<IEditVideoClip*>(videoTrack.Get(), 9, uint32_t(0))); // AddClip
    const auto format = Take(CallSlot<IEditVideoFormat*>(videoClip.Get(), 14)); // GetVideoFormat
    CallSlot<void>(format.Get(), 5, int32_t(320), int32_t(240));          // SetSize
    ISessionError* error = CallSlot<ISessionError*>(e, 3);
    error->AddWarningText(u"w");
    CallSlot<void>(error, 11);                                            // ClearWarnings
    EXPECT_EQ(error->GetWarningCount(), 0u);

    const auto query = app::CreateQuerySession(info, {});
    IQuerySession* q = query.Get();
    const auto map = Take(CallSlot<IQueryProperties*>(q, 43));
    EXPECT_EQ(Text(CallSlot<hsdk::IString*>(map.Get(), 5, u"key")), u"value");
    const auto qTrack = Take(q->GetAudioTrack(0));
    const auto assignment = Take(CallSlot<IQueryAudioChannelAssignmentInfo*>(qTrack.Get(), 36));
    EXPECT_EQ(CallSlot<uint32_t>(assignment.Get(), 3, uint32_t(0)), 0xFFFFFFFFu); // GetChannel
    EXPECT_FALSE(CallSlot<bool>(qTrack.Get(), 35));                       // IsVisible
    const auto qClip = Take(qTrack->GetClip(0));
    const auto qClipProperties = Take(CallSlot<IQueryClipProperties*>(qClip.Get(), 31));
    EXPECT_FALSE(CallSlot<bool>(qClipProperties.Get(), 4));               // IsEmpty
    const auto qComponent = Take(qClip->GetVolumeComponent());
    EXPECT_EQ(Text(CallSlot<hsdk::IString*>(qComponent.Get(), 15)), u"00000000-0000-0000-0000-000000000007");
    float value = 0;
    int64_t time = 0;
    uint8_t flag1 = 0, flag2 = 0;
    CallSlot<void>(Take(qComponent->GetParameterKeyframes(0)).Get(), 5, uint32_t(0), &value, &time, &flag1, &flag2);
    EXPECT_EQ(time, 10);
    EXPECT_TRUE(CallSlot<bool>(Take(qClip->GetStretch()).Get(), 10));     // GetPreserveFormants
    EXPECT_EQ(CallSlot<int32_t>(Take(qClip->GetFadeIn()).Get(), 7), 0);   // GetSecondCurveFlag
    const auto qRack = Take(qTrack->GetEffectsRack());
    const auto qEffect = Take(CallSlot<IQueryEffect*>(qRack.Get(), 9, uint32_t(0))); // GetEffect
    EXPECT_EQ(CallSlot<uint32_t>(qEffect.Get(), 10), 2u);                 // GetChannelValue
    const auto qSends = Take(qTrack->GetSendList());
    const auto qSend = Take(CallSlot<IQuerySend*>(qSends.Get(), 4, uint32_t(0))); // GetSend
    EXPECT_EQ(CallSlot<uint32_t>(qSend.Get(), 8), 5u);                    // GetSendChannel
    EXPECT_EQ(Text(CallSlot<hsdk::IString*>(Take(q->GetFile(0)).Get(), 8)), u"private");
    EXPECT_EQ(CallSlot<uint32_t>(Take(q->GetMarker(0)).Get(), 7), 1u);    // GetType
    EXPECT_EQ(Take(CallSlot<IQueryAudioTrack*>(q->GetMetronomeInfo(), 7))->GetID(), 40000u);
    EXPECT_EQ(CallSlot<uint32_t>(Take(q->GetClipGroup(0)).Get(), 7), 3u); // GetID
    const auto qVideoTrack = Take(q->GetVideoTrack(0));
    const auto qVideoClip = Take(CallSlot<IQueryVideoClip*>(qVideoTrack.Get(), 11, uint32_t(0))); // GetClip
    const auto qFormat = Take(CallSlot<IQueryVideoFormat*>(qVideoClip.Get(), 15)); // GetVideoFormat
    EXPECT_EQ(CallSlot<int32_t>(qFormat.Get(), 10), 0);                   // GetFieldType
    EXPECT_EQ(qFormat->GetWidth(), 320);
    q->GetSessionError()->AddWarningText(u"w");
    CallSlot<void>(q->GetSessionError(), 11);
    EXPECT_EQ(q->GetSessionError()->GetWarningCount(), 0u);
    edit->SetChannelCount(1);
    EXPECT_EQ(CallSlot<uint32_t>(Take(q->GetChannelLayout()).Get(), 4, uint32_t(0)), 127u);

    const auto string = Take(new hsdk::String(u"abc"));
    CallSlot<void>(string.Get(), 5, u"de", uint32_t(2));                  // SetString
    EXPECT_EQ(std::u16string(string->GetString()), u"de");
    const auto plugInInfo = Take(new PlugInInfoProbe);
    EXPECT_EQ(Text(CallSlot<hsdk::IString*>(plugInInfo.Get(), 9)), u"log");
    const auto open = Take(new OpenProbe);
    EXPECT_EQ(Text(CallSlot<hsdk::IString*>(open.Get(), 4)), u"settings");
}

TEST(SessionObjects, RunningOutOfMemoryInsideAnOperationReturnsNormally)
{
    // Every allocation of each operation fails in turn; the operation returns (null or nothing)
    // and the record holds either nothing new or a whole new item. Between arming and disarming
    // only the operation allocates: what it returns is looked at afterwards.
    const struct {
        const char* operation;
        std::function<hsdk::InterfaceBase*(IEditSession*)> run;
        std::function<size_t(const SessionInfo&)> items;
    } rows[] = {
        {"AddAudioTrack", [](IEditSession* e) -> hsdk::InterfaceBase* { return e->AddAudioTrack(1); },
         [](const SessionInfo& i) { return i.audioTracks.size(); }},
        {"AddFile", [](IEditSession* e) -> hsdk::InterfaceBase* { return e->AddFile(1); },
         [](const SessionInfo& i) { return i.files.size(); }},
        {"SetSequenceName",
         [](IEditSession* e) -> hsdk::InterfaceBase* {
             e->SetSequenceName(u"a name longer than any small-string buffer");
             return nullptr;
         },
         [](const SessionInfo& i) { return size_t(!i.name.empty()); }},
        {"SetProperty",
         [](IEditSession* e) -> hsdk::InterfaceBase* {
             IEditProperties* properties = e->GetProperties();
             if (properties)
                 properties->SetProperty(u"a key longer than a small-string buffer", u"v");
             return properties;
         },
         [](const SessionInfo& i) { return i.properties.size(); }},
        {"PathToFileURL", [](IEditSession* e) -> hsdk::InterfaceBase* { return e->PathToFileURL(u"/a b/c"); },
         [](const SessionInfo&) { return size_t(0); }},
        {"GetMetronomeTrack",
         [](IEditSession* e) -> hsdk::InterfaceBase* { return e->GetMetronomeInfo()->GetMetronomeTrack(); },
         [](const SessionInfo& i) { return size_t(bool(i.metronome.track)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        bool failed = true;
        int allowed = 0;
        for (; failed && allowed < 64; ++allowed) {
            const Ptr<SessionInfo> info(new SessionInfo);
            const auto edit = app::CreateEditSession(info, {});
            ASSERT_TRUE(edit);
            hvtest::FailAllocationAfter(allowed);
            hsdk::InterfaceBase* result = row.run(edit.Get());
            failed = hvtest::StopFailingAllocations();
            const InterfacePtr<hsdk::InterfaceBase> held(result);
            EXPECT_LE(row.items(*info), 1u) << allowed;
        }
        EXPECT_FALSE(failed) << "the operation needs more allocations than the sweep covers";
        EXPECT_GT(allowed, 1) << "no allocation of the operation failed";
    }

    // Making the session objects themselves.
    const Ptr<SessionInfo> info(new SessionInfo);
    for (int allowed = 0; allowed < 8; ++allowed) {
        hvtest::FailAllocationAfter(allowed);
        hsdk::InterfacePtr<IQuerySession> query = app::CreateQuerySession(info, {});
        hvtest::StopFailingAllocations();
    }
    EXPECT_EQ(info->RefCount(), 1);
}

} // namespace
