/*
 * Tests the plug-in host and the conforming of what its readers deliver. A host test opens a file
 * by handler identifier into a wrapper, which then holds a reader and settings or else an error;
 * private settings, export abilities, replaced handlers and an open listener are checked around
 * that path. The host is one shared instance brought up and taken down for each test, so whatever
 * a test registers on it has to be removed again. The conform tests feed fake readers to an
 * operation on a background queue and have to pump the main thread's queue to hear that it
 * finished.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <sndfile.h>
#include <sys/resource.h>
#include <csignal>

#include "ChunkFiles.h"
#include "FakeMedia.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ConformOperation.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResource.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxPrivateSettings.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;
using zvcore::utility::Guid;

namespace {

Guid Native(int n) { return PlioxHost::GetNativeHandlerID(n); }

// The media files are made once and shared by all tests, which read them and add new ones under
// other names; the host itself is started afresh for each test.
class Host : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the folder lives exactly from the suite's set-up to its
        // tear-down, not until static objects are destroyed.
        dir_ = new hvtest::TempDir;
        ASSERT_TRUE(mediatest::WriteSoundFile(FsPath("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 4800));
        ASSERT_TRUE(mediatest::WriteSoundFile(FsPath("a.aif"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, 4410));
        ASSERT_TRUE(mediatest::WriteSoundFile(FsPath("a.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 4410));
        ASSERT_TRUE(mediatest::WriteSoundFile(FsPath("a.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 44100));
        ASSERT_TRUE(mediatest::WriteContainer(FsPath("a.mp4"), {"mp4", 30, true}));
        ASSERT_TRUE(mediatest::WriteContainer(FsPath("a.mov"), {"mov", 30, true}));
        // The length is given because the text contains zero bytes and would otherwise end after
        // five. The header announces 0x24 = 36 bytes but the file stops at the name of its first
        // chunk, so it is recognisably a WAV and still unusable.
        hvtest::WriteFile(*dir_ / "damaged.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(PlioxHost::Instance().Initialize(nullptr, {}, {})); }
    void TearDown() override { PlioxHost::Instance().Terminate(); }

    static std::string FsPath(const std::string& name) { return (*dir_ / name).string(); }
    static zvcore::UTF16String Path(const std::string& name) { return zvcore::UTF8to16(FsPath(name)); }

    // Opens one of the suite's files with one native handler. Empty private settings mean the
    // defaults. The result is in the caller's wrapper, which may be used again for a later open.
    static bool Open(const std::string& name, int native, PlioxFileWrapper& wrapper,
                     const zvcore::UTF16String& privateSettings = {})
    {
        PlioxReaderOpenOptions options;
        options.privateSettings = privateSettings;
        return PlioxHost::Instance().OpenFileWithOptions(Path(name), Native(native), wrapper, options);
    }

    static inline hvtest::TempDir* dir_ = nullptr;
};

// Joins the extensions of all the input types of a handler; a set, so that neither their order nor
// a repeat between types matters.
std::set<std::u16string> ImportExtensions(const PlioxInfo& info)
{
    std::set<std::u16string> all;
    for (const auto& type : info.Inputs)
        all.insert(type.Extensions.begin(), type.Extensions.end());
    return all;
}

} // namespace

TEST_F(Host, ListsTheNativesWithTheirImportTypes)
{
    std::vector<PlioxInfo> list;
    PlioxHost::Instance().GetPlugInInfo(list);
    struct {
        int native;
        std::set<std::u16string> extensions;
    } rows[] = {
        {PlioxHost::kNativePlugin_Wave, {u"wav", u"bwf"}},
        {PlioxHost::kNativePlugin_Aiff, {u"aif", u"aiff", u"aifc"}},
        {PlioxHost::kNativePlugin_Mp3, {u"mp3"}},
        {PlioxHost::kNativePlugin_Mp2, {u"mp2"}},
        {PlioxHost::kNativePlugin_LSF, {u"flac", u"ogg", u"oga", u"opus", u"caf", u"w64", u"au"}},
        {PlioxHost::kNativePlugin_MF, {u"mp4", u"m4a", u"m4v", u"aac", u"3gp"}},
        {PlioxHost::kNativePlugin_ImportBridge, {u"mov", u"avi", u"mkv", u"webm", u"mpg", u"mpeg"}},
        {PlioxHost::kNativePlugin_Dolby, {}},
        {PlioxHost::kNativePlugin_QuickTime, {}},
    };
    // The equal count, with every row found below, means that the list holds these handlers and no
    // others. Dolby and QuickTime are listed too, though they declare no extensions.
    ASSERT_EQ(list.size(), std::size(rows));
    std::set<Guid> ids;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.native);
        const Guid id = Native(r.native);
        EXPECT_FALSE(id.IsNil());
        ids.insert(id);
        auto it = std::find_if(list.begin(), list.end(), [&](const PlioxInfo& i) { return i.ID == id; });
        ASSERT_NE(it, list.end());
        EXPECT_EQ(ImportExtensions(*it), r.extensions);
    }
    // A set drops repeats, so two natives sharing an identifier would make it smaller than the
    // table.
    EXPECT_EQ(ids.size(), std::size(rows));
    EXPECT_EQ(Native(2), Guid::FromString("0ee3b7a0-5c4e-4c52-9f27-61a0c1a1e003")); // stored in files: fixed
    // A number that belongs to no native gives the nil identifier.
    EXPECT_TRUE(PlioxHost::GetNativeHandlerID(99).IsNil());

    PlioxHost::Instance().Terminate();
    // The vector still holds the nine entries from above, so this also shows that the call
    // replaces its contents rather than adding to them.
    PlioxHost::Instance().GetPlugInInfo(list);
    EXPECT_TRUE(list.empty());
    PlioxFileWrapper wrapper;
    EXPECT_FALSE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper));
}

// Opens by content through a named handler, whatever the file's extension, and checks that a
// refusal gives the right reason.
TEST_F(Host, NativesOpenTheirOwnKindAndSayWhyNotOtherwise)
{
    struct {
        const char* file;
        int native;
        bool opens;
        // The type is the handler's own view of the file: a.mov is MOV through the import bridge
        // but MP4 through the MF handler.
        const char16_t* fileType; // of the settings' handler identifier
        // Tells apart content of another kind, the right kind but damaged, a path that cannot be
        // opened, and a handler that is not available. Callers can go by the code and need not
        // read the text.
        int32_t code;             // when it does not open
        // Set when the handler does not list the file's extension. The Wave handler lists wav, so
        // damaged.wav and missing.wav fail without it, while a.flac fails there with it.
        bool notDeclared;         // flag bit 0
    } rows[] = {
        {"a.wav", PlioxHost::kNativePlugin_Wave, true, u"WAV", 0, false},
        {"a.aif", PlioxHost::kNativePlugin_Aiff, true, u"AIFF", 0, false},
        {"a.flac", PlioxHost::kNativePlugin_LSF, true, u"FLAC", 0, false},
        {"a.mp3", PlioxHost::kNativePlugin_Mp3, true, u"MP3", 0, false},
        {"a.mp4", PlioxHost::kNativePlugin_MF, true, u"MP4", 0, false},
        {"a.mov", PlioxHost::kNativePlugin_ImportBridge, true, u"MOV", 0, false},
        {"a.mov", PlioxHost::kNativePlugin_MF, true, u"MP4", 0, true}, // tried by content, as the all phase does
        {"a.wav", PlioxHost::kNativePlugin_Aiff, false, u"", kPlioxError_NotRecognized, true},
        {"a.flac", PlioxHost::kNativePlugin_Wave, false, u"", kPlioxError_NotRecognized, true},
        {"a.mp4", PlioxHost::kNativePlugin_Wave, false, u"", kPlioxError_NotRecognized, true},
        {"damaged.wav", PlioxHost::kNativePlugin_Wave, false, u"", kPlioxError_Damaged, false},
        {"missing.wav", PlioxHost::kNativePlugin_Wave, false, u"", kPlioxError_CannotOpen, false},
        {"a.wav", PlioxHost::kNativePlugin_Dolby, false, u"", kPlioxError_NotAvailable, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " with native " + std::to_string(r.native));
        PlioxFileWrapper wrapper;
        ASSERT_EQ(Open(r.file, r.native, wrapper), r.opens) << zvcore::UTF16to8(wrapper.GetErrorInfo().GetErrorText());
        boost::intrusive_ptr<PlioxAudioFileSettings> settings;
        if (!r.opens) {
            EXPECT_EQ(wrapper.GetErrorInfo().GetErrorCode(), r.code);
            EXPECT_FALSE(wrapper.GetErrorInfo().GetErrorText().empty());
            EXPECT_EQ((wrapper.GetErrorInfo().GetFlags() & kPlioxErrorFlag_TypeNotDeclared) != 0, r.notDeclared);
            // A failed open may leave neither a reader nor settings in the wrapper, so a caller
            // cannot mistake it for a partial success.
            EXPECT_FALSE(wrapper.GetMediaReader());
            EXPECT_FALSE(wrapper.GetSettings(settings));
            continue;
        }
        EXPECT_FALSE(wrapper.GetErrorInfo().HasError());
        ASSERT_TRUE(wrapper.GetMediaReader());
        ASSERT_TRUE(wrapper.GetSettings(settings));
        EXPECT_EQ(settings->GetHandlerID(), PlioxHandlerID(Native(r.native), r.fileType));
        // The settings describe the opened file, so format and length have to agree with what the
        // reader itself says.
        EXPECT_EQ(settings->GetAudioFormat(), wrapper.GetMediaReader()->GetAudioFormat());
        EXPECT_EQ(settings->GetSampleCount(), wrapper.GetMediaReader()->GetDuration());
    }
}

// When a reader's settings are opened, the text is lines of key=value, unlike the key:0:value;
// entries of the writers. It is taken whole or not at all.
TEST_F(Host, PrivateSettingsAreReadStrictlyAndUnreadableTextMeansTheDefaults)
{
    const PlioxHandlerID container(Native(PlioxHost::kNativePlugin_MF));
    struct {
        const char16_t* text;
        bool readable;
        // The variable below starts at -1, so it keeps that value just when no stream was set and
        // GetValue left it alone.
        int64_t stream; // -1: the default
    } rows[] = {
        {u"", true, -1},
        {u"AudioStream=1", true, 1},
        {u"AudioStream=1\n", true, 1},
        {u"AudioStream=01", true, 1},
        {u"AudioStream=-1", false, -1},
        {u"AudioStream=1024", false, -1},
        {u"AudioStream=1\nAudioStream=2", false, -1},
        {u"AudioStream 1", false, -1},
        {u"=1", false, -1},
        {u"Unknown=1", false, -1},
        {u"AudioStream=1x", false, -1},
        {u"AudioStream=99999999999999999999", false, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(r.text));
        // A new object for each row, so nothing carries over. In the row with two AudioStream
        // lines even the first, good one is dropped; the twenty-digit number does not fit 64 bits
        // and has to be refused rather than wrapped round.
        PlioxPrivateSettings settings(container);
        EXPECT_EQ(settings.SetSerialized(r.text), r.readable);
        int64_t stream = -1;
        settings.GetValue("AudioStream", stream);
        EXPECT_EQ(stream, r.stream);
    }
    PlioxPrivateSettings settings(container);
    // Zero is a real stream number and not the same as unset, so it has to be written out.
    ASSERT_TRUE(settings.SetValue("AudioStream", 0));
    EXPECT_EQ(settings.GetSerialized(), u"AudioStream=0");
    // Handlers without settings read only the empty text.
    PlioxPrivateSettings wave{PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave))};
    EXPECT_FALSE(wave.SetValue("AudioStream", 0));
    EXPECT_FALSE(wave.SetSerialized(u"AudioStream=0"));
    EXPECT_EQ(wave.GetSerialized(), u"");

    // At an open: a stream that is no audio stream fails; unreadable text opens with the defaults.
    PlioxFileWrapper wrapper;
    // Readable text that asks for the wrong stream is an error and does not fall back to the
    // defaults; text that cannot be read does, as the garbage below shows.
    EXPECT_FALSE(Open("a.mp4", PlioxHost::kNativePlugin_MF, wrapper, u"AudioStream=0")); // stream 0 is the video
    // The settings also take the file's coded bit rate, which a save keeps.
    EXPECT_TRUE(Open("a.mp4", PlioxHost::kNativePlugin_MF, wrapper, u"AudioStream=1"));
    boost::intrusive_ptr<PlioxAudioFileSettings> opened;
    ASSERT_TRUE(wrapper.GetSettings(opened));
    int64_t value = -1;
    EXPECT_TRUE(opened->GetPrivateSettings().GetValue("AudioStream", value));
    EXPECT_EQ(value, 1);
    // Only its presence is checked, because the rate itself depends on how the encoder coded the
    // test file.
    EXPECT_TRUE(opened->GetPrivateSettings().GetValue("BitRate", value));
    // The same wrapper is used again, so the stream chosen before also has to be gone from the
    // settings it gives now.
    EXPECT_TRUE(Open("a.mp4", PlioxHost::kNativePlugin_MF, wrapper, u"garbage"));
    ASSERT_TRUE(wrapper.GetSettings(opened));
    EXPECT_FALSE(opened->GetPrivateSettings().GetValue("AudioStream", value));
}

// Two questions for each handler and type: whether it can write at all, and whether a given format
// would go through unchanged. The second is false wherever the first is, and for every lossy type.
TEST_F(Host, ExportIsWhatTheFileWriterWrites)
{
    AudioFormat s16 = AudioFormat::CreateDefaultAudioFormat(2, 44100);
    s16.SetSampleType(pliox::kAudioSampleType_16Bit);
    // No sample type is set: the float column rests on the default format being float. FLAC tells
    // the two apart, since it keeps 16-bit samples but has no floating-point ones.
    const AudioFormat f32 = AudioFormat::CreateDefaultAudioFormat(2, 44100);
    struct {
        PlioxHandlerID handler;
        bool canExport;
        bool unchanged16;
        bool unchangedFloat;
    } rows[] = {
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_Wave)), true, true, true},
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_Aiff), u"AIFF"), true, true, true},
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_LSF), u"FLAC"), true, true, false},
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_LSF), u"OGG"), true, false, false}, // lossy
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_LSF), u"CAF"), false, false, false},
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_Mp3), u"MP3"), true, false, false}, // lossy
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_MF), u"M4A"), true, false, false},  // lossy
        // The MPEG-4 handler writes audio alone, never a video container.
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_MF), u"MP4"), false, false, false},
        {PlioxHandlerID(Native(PlioxHost::kNativePlugin_Mp2), u"MP2"), false, false, false},
        {PlioxHandlerID(Guid::Create()), false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(zvcore::UTF16to8(r.handler.fileTypeID));
        EXPECT_EQ(PlioxHost::Instance().CanExport(r.handler), r.canExport);
        EXPECT_EQ(PlioxHost::Instance().CanExportWithoutChangingFormat(r.handler, s16), r.unchanged16);
        EXPECT_EQ(PlioxHost::Instance().CanExportWithoutChangingFormat(r.handler, f32), r.unchangedFloat);
    }
}

// A registered fake takes opens for its identifier, whether that is new or belongs to a native,
// and the native is back once the fake is removed.
TEST_F(Host, TestHandlersTakeAnyIdentifierOverANativeToo)
{
    auto reader = boost::intrusive_ptr<fakemedia::FakeReader>(new fakemedia::FakeReader(2, 5000));
    auto fake = std::make_shared<fakemedia::FakeHandler>();
    fake->info.ModuleName = u"Fake";
    fake->info.Inputs = {PlioxFileTypeInfo{u"FAKE", u"Fake", u"", {u"fak"}}};
    fake->reader = reader;
    const Guid id = Guid::Create();
    PlioxHost& host = PlioxHost::Instance();
    // The host keeps the same shared object, so the fields changed on `fake` further down take
    // effect without registering it again.
    host.SetTestHandler(id, fake);
    std::vector<PlioxInfo> list;
    host.GetPlugInInfo(list);
    // A new identifier is added after the natives; one laid over a native takes that native's
    // place in the list, as list[0] shows later.
    ASSERT_EQ(list.back().ID, id);
    EXPECT_EQ(list.back().ModuleName, u"Fake");
    EXPECT_EQ(ImportExtensions(list.back()), std::set<std::u16string>{u"fak"});

    struct {
        bool result;
        bool cancel;
        int32_t code;
    } rows[] = {{true, false, 0}, {false, false, 7}, {false, true, 0}};
    // A cancelled open also returns false, but with no error code; options.cancelled is what
    // separates it from a failure such as code 7.
    for (const auto& r : rows) {
        fake->result = r.result;
        fake->cancel = r.cancel;
        fake->error = r.code ? ExtendedErrorInfo(r.code, u"fake failure") : ExtendedErrorInfo();
        PlioxFileWrapper wrapper;
        PlioxReaderOpenOptions options;
        EXPECT_EQ(host.OpenFileWithOptions(u"/any/file.fak", id, wrapper, options), r.result);
        EXPECT_EQ(options.cancelled, r.cancel);
        EXPECT_EQ(wrapper.GetErrorInfo().GetErrorCode(), r.code);
        // Compares whether the wrapper holds the reader with whether it should, so a failed or
        // cancelled open has to leave the fake's reader out.
        EXPECT_EQ(wrapper.GetMediaReader() == reader, r.result);
    }

    // Over the native Wave handler: the fake opens what the native would have.
    const Guid wave = Native(PlioxHost::kNativePlugin_Wave);
    fake->result = true;
    fake->cancel = false;
    host.SetTestHandler(wave, fake);
    host.GetPlugInInfo(list);
    EXPECT_EQ(list[0].ID, wave);
    EXPECT_EQ(list[0].ModuleName, u"Fake");
    PlioxFileWrapper wrapper;
    ASSERT_TRUE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper));
    EXPECT_EQ(wrapper.GetMediaReader(), reader);
    // Both registrations are removed, since the test checks that the native opens again and that
    // the list is back to its nine entries.
    host.RemoveTestHandler(wave);
    host.RemoveTestHandler(id);
    ASSERT_TRUE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper));
    EXPECT_NE(wrapper.GetMediaReader(), reader);
    host.GetPlugInInfo(list);
    EXPECT_EQ(list.size(), 9u);
}

TEST_F(Host, TheSharedListIsMadeAgainOnlyWhenTheHandlersChange)
{
    PlioxHost& host = PlioxHost::Instance();
    const auto before = host.GetPlugInInfoList();
    // Compares pointers: with no change in the handlers the same list object is handed out again,
    // not an equal copy.
    EXPECT_EQ(host.GetPlugInInfoList(), before);
    std::vector<PlioxInfo> copy;
    host.GetPlugInInfo(copy);
    EXPECT_EQ(copy, *before);

    const Guid id = Guid::Create();
    host.SetTestHandler(id, std::make_shared<fakemedia::FakeHandler>());
    const auto with = host.GetPlugInInfoList();
    // Pointers again. `before` still holds the old list, so its address cannot have been reused
    // for the new one and the comparison is sound.
    EXPECT_NE(with, before);
    EXPECT_EQ(with->size(), before->size() + 1);
    // The list handed out earlier stays as it was.
    EXPECT_EQ(before->size(), copy.size());
    host.RemoveTestHandler(id);
    // By content this time: the list is made anew after the removal but has to say the same as at
    // the start.
    EXPECT_EQ(*host.GetPlugInInfoList(), *before);

    host.Terminate();
    // A host that is down still gives a list that can be read, with nothing in it.
    EXPECT_TRUE(host.GetPlugInInfoList()->empty());
    ASSERT_TRUE(host.Initialize(nullptr, {}, {}));
    EXPECT_EQ(*host.GetPlugInInfoList(), *before);
}

// The listener is told the path and the identifier of every open asked for, including those that
// fail, those for an unknown handler and those made while the host is down.
TEST_F(Host, TheOpenListenerHearsEveryOpenBeforeItsHandler)
{
    PlioxHost& host = PlioxHost::Instance();
    std::vector<std::pair<zvcore::UTF16String, Guid>> heard;
    // The listener writes into a local vector by reference and stays set across Terminate, as the
    // open below shows, so the test has to remove it itself before the vector goes.
    host.SetOpenListener([&](const zvcore::UTF16String& path, const Guid& id) { heard.emplace_back(path, id); });
    PlioxFileWrapper wrapper;
    EXPECT_TRUE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper));
    EXPECT_FALSE(Open("a.wav", PlioxHost::kNativePlugin_Mp3, wrapper));
    const Guid unknown = Guid::Create();
    PlioxReaderOpenOptions options;
    EXPECT_FALSE(host.OpenFileWithOptions(u"/no/such.wav", unknown, wrapper, options));
    host.Terminate();
    EXPECT_FALSE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper)); // heard while the host is down too
    ASSERT_TRUE(host.Initialize(nullptr, {}, {}));
    host.SetOpenListener(nullptr);
    // Not heard, because the listener is gone: five opens were made, and four are expected in the
    // list.
    EXPECT_TRUE(Open("a.wav", PlioxHost::kNativePlugin_Wave, wrapper));

    const std::vector<std::pair<zvcore::UTF16String, Guid>> expected = {
        {Path("a.wav"), Native(PlioxHost::kNativePlugin_Wave)},
        {Path("a.wav"), Native(PlioxHost::kNativePlugin_Mp3)},
        {u"/no/such.wav", unknown},
        {Path("a.wav"), Native(PlioxHost::kNativePlugin_Wave)},
    };
    EXPECT_EQ(heard, expected);
}

// Mixes handlers across threads, so that different files are opened at the same moment while the
// list of plug-ins is read as well.
TEST_F(Host, EightThreadsOpenAtOnce)
{
    const std::pair<const char*, int> files[] = {
        {"a.wav", PlioxHost::kNativePlugin_Wave}, {"a.flac", PlioxHost::kNativePlugin_LSF},
        {"a.mp4", PlioxHost::kNativePlugin_MF},   {"a.mov", PlioxHost::kNativePlugin_ImportBridge},
        {"a.wav", PlioxHost::kNativePlugin_Aiff}, // fails, as it must each time
    };
    // The threads do nothing but count; the totals are checked after the join.
    std::atomic<int> opened{0}, failed{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Each thread starts one file further on, so they do not go through the table in
                // step.
                const auto& [file, native] = files[size_t(t + i) % std::size(files)];
                PlioxFileWrapper wrapper;
                if (!Open(file, native, wrapper)) {
                    // The WAV given to the Aiff handler is the one open that may fail; any other
                    // failure counts as wrong.
                    ++(native == PlioxHost::kNativePlugin_Aiff ? failed : wrong);
                    continue;
                }
                auto reader = wrapper.GetMediaReader();
                // Holds for every file in this table that opens; the mono a.aif is not among them.
                if (reader->GetAudioFormat().GetChannelCount() != 2)
                    ++wrong;
                std::vector<PlioxInfo> list;
                PlioxHost::Instance().GetPlugInInfo(list);
                if (list.size() != 9)
                    ++wrong;
                ++opened;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(opened.load() + failed.load(), 160);
    // Twenty opens in a row pass through the five files four times whatever the start, so each
    // thread fails four times: 8 * 4 = 32 of the 160.
    EXPECT_EQ(failed.load(), 32);
}

// --- conforming what the fakes give

namespace {

// Queues the operation and pumps the main thread's queue until the finished signal arrives there
// or thirty seconds pass. The signal is connected before queueing, as a quick operation could
// otherwise finish unheard. The caller has to have registered the main thread.
boost::intrusive_ptr<ConformOperation> RunConform(const boost::intrusive_ptr<MediaReader>& reader)
{
    boost::intrusive_ptr<ConformOperation> conform(new ConformOperation(u"Reading take.mp3...", u"Read take.mp3", reader));
    bool finished = false;
    conform->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    EXPECT_TRUE(AsyncQueueManager::Queue(conform, AsyncQueueManager::kQueue_Conform));
    EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(30)));
    return conform;
}

// Checks that exactly the first `frames` frames were kept. Each fake sample can be computed from
// its channel and position, so every 997th is compared exactly; the second channel stands for
// both, which also shows that the channels were not swapped.
void ExpectPrefix(const ConformOperation& conform, int64_t frames)
{
    AudioSelection audio;
    conform.GetAudioData(audio);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[1].GetLength(), frames);
    std::vector<float> samples(static_cast<size_t>(frames));
    audio[1].ReadSamples(0, frames, samples.data());
    for (int64_t i = 0; i < frames; i += 997)
        ASSERT_EQ(samples[size_t(i)], fakemedia::Value(1, i)) << i;
}

} // namespace

// Whether a conform is cancelled or breaks off, what was decoded up to then stays available, and
// the status tells the two apart.
TEST(Conform, CancelledOrFailedKeepsTheAudioSoFar)
{
    zvcore::threads::RegisterMainThread();
    // Cancelled while the third packet decodes: that packet is kept, no later one is read.
    boost::intrusive_ptr<fakemedia::FakeReader> reader(new fakemedia::FakeReader(2, 100000));
    // The hook is set on the reader before the operation exists, as the operation is built from
    // the reader. It therefore captures this variable, which is filled in before queueing; for the
    // same reason RunConform cannot be used here.
    ConformOperation* running = nullptr;
    reader->beforePacket = [&](int64_t decoded) {
        // Called with the frames decoded so far, and packets are 1000 frames long: at 2000 the
        // third packet is about to decode. It is still kept, which gives 3000 frames and not 2000.
        if (decoded == 2000)
            running->Cancel();
    };
    boost::intrusive_ptr<ConformOperation> conform(new ConformOperation(u"", u"", reader));
    running = conform.get();
    bool finished = false;
    conform->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(AsyncQueueManager::Queue(conform, AsyncQueueManager::kQueue_Conform));
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(30)));
    EXPECT_EQ(conform->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    ExpectPrefix(*conform, 3000);

    // A stream that breaks after 5000 frames.
    boost::intrusive_ptr<fakemedia::FakeReader> broken(new fakemedia::FakeReader(2, 100000));
    broken->failAfter = 5000;
    auto failed = RunConform(broken);
    EXPECT_EQ(failed->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_NE(zvcore::UTF16to8(failed->GetOperationError().GetErrorText()).find("the fake stream broke"), std::string::npos);
    ExpectPrefix(*failed, 5000);

    // A file without audio conforms to nothing.
    auto silent = RunConform(new fakemedia::FakeReader(0, 0));
    // No audio is not a failure: the operation completes and gives an empty selection, not
    // channels of length zero.
    EXPECT_EQ(silent->GetOperationStatus(), kAsyncOperationStatus_Completed);
    AudioSelection none;
    silent->GetAudioData(none);
    EXPECT_TRUE(none.empty());
}

TEST(Conform, AFullDiskFailsNamingTheTemporaryFolder)
{
    zvcore::threads::RegisterMainThread();
    const std::string folder = zvcore::UTF16to8(afs::AudioFileSystem::GetRunFolder());
    // The file-size limit stands in for a full disk: writes past it fail as they would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises this signal, which by default ends the process; with it ignored
    // the write fails with an error the operation can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. It is 5242880
    // bytes, against 1000000 frames * 2 channels * 4 bytes = 8000000 to be written.
    small.rlim_cur = 5 << 20; // two batches of decoded audio and a little more
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto conform = RunConform(new fakemedia::FakeReader(2, 1000000)); // 8 MB of floats
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handling hold for the whole process, so both are put back before any of the
    // checks below.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(conform->GetOperationStatus(), kAsyncOperationStatus_Failed);
    // The folder is searched for without its last character, so the message may name it with or
    // without a closing separator.
    EXPECT_NE(zvcore::UTF16to8(conform->GetOperationError().GetErrorText()).find(folder.substr(0, folder.size() - 1)),
              std::string::npos)
        << zvcore::UTF16to8(conform->GetOperationError().GetErrorText());
    // What fitted is kept, in whole batches.
    ExpectPrefix(*conform, 2 * AudioSourceBlock::kDefaultBlockLength);
}

TEST_F(Host, AWavesSettingsGiveItsChunksAndTheReaderDeliversItsXmp)
{
    // The length counts the zero bytes too: INFO, INAM and the size field take 4 each and "Title"
    // with its ending zero takes 6, 18 in all. The size field holds those 6.
    hvtest::WriteFile(*dir_ / "chunks.wav", chunktest::Riff({{"LIST", std::string("INFOINAM\x06\0\0\0Title\0", 18)}}));
    PlioxFileWrapper wrapper;
    ASSERT_TRUE(Open("chunks.wav", PlioxHost::kNativePlugin_Wave, wrapper))
        << zvcore::UTF16to8(wrapper.GetErrorInfo().GetErrorText());
    EXPECT_TRUE(wrapper.GetMediaReader()->DeliversXmp());
    boost::intrusive_ptr<PlioxAudioFileSettings> settings;
    ASSERT_TRUE(wrapper.GetSettings(settings));
    MetadataResourceList resources;
    ASSERT_TRUE(settings->GetMetadata(resources));
    ChunkFamily family;
    std::string id;
    // Set when one of the resources is a LIST chunk of the RIFF family; the identifier alone would
    // not do, as the family is part of what a resource type stands for.
    bool list = false;
    for (const auto& r : resources)
        list = list || (GetChunkOfResourceType(r->GetTypeID(), family, id) && id == "LIST" && family == ChunkFamily::Riff);
    EXPECT_TRUE(list);

    // Files of other kinds carry no chunks, and their reader no XMP.
    ASSERT_TRUE(Open("a.flac", PlioxHost::kNativePlugin_LSF, wrapper));
    EXPECT_FALSE(wrapper.GetMediaReader()->DeliversXmp());
    ASSERT_TRUE(wrapper.GetSettings(settings));
    // The null entry, like those left from the WAV, has to disappear: GetMetadata succeeds for a
    // file without chunks and empties the list rather than leaving it as it was.
    resources.push_back(nullptr);
    ASSERT_TRUE(settings->GetMetadata(resources));
    EXPECT_TRUE(resources.empty());
}
