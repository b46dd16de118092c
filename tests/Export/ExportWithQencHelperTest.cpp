// Handing a session to the encoder application: the checks of the work folder and destination,
// the handler the debug entry picks, the session description's tracks, channels and layout, the
// chain end to end with a stand-in encoder, and what a failed or cancelled chain leaves.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EncoderDouble.h"
#include "Export/ExportWithQencHelper.h"
#include "MediaTestFiles.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/ClipRecords.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/TrackRecords.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "TrackNumbers.h"
#include "WaveDocumentTestSupport.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

namespace fs = std::filesystem;
using app::ExportWithQencHelper;
using app::SessionHost;
using qenctest::Answer;
constexpr const char* kFlag = "ExportWithQenc.ExportAsHvsx";

std::u16string U(const fs::path& path) { return zvcore::UTF8to16(path.string()); }
zvcore::filesupport::Dir DirOf(const fs::path& path) { return zvcore::filesupport::Dir(U(path)); }
zvcore::filesupport::File FileOf(const fs::path& path) { return zvcore::filesupport::File(U(path)); }

/// The record the running chain's session export wrote (null when none runs).
boost::intrusive_ptr<app::session::SessionInfo> WrittenRecord(const hbe::AsyncOperationPtr& operation)
{
    if (const auto* write = dynamic_cast<const app::ExportMultitrackOperation*>(operation.get()))
        return write->GetSessionInfo();
    if (const auto* chain = dynamic_cast<const hbe::MultiAsyncOperation*>(operation.get()))
        for (size_t i = 0; i < chain->GetOperationCount(); ++i)
            if (const auto record = WrittenRecord(chain->GetOperation(i)))
                return record;
    return nullptr;
}

class ExportWithQencTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // The native session module, from an application folder of the test's own.
        if (const char* app = std::getenv("HV_APP_DIR"))
            savedAppDir_ = app;
        const fs::path modules = root_ / "app" / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
        ::setenv("HV_APP_DIR", (root_ / "app").c_str(), 1);
        ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, {}));

        session_ = sessiontest::NewSession(0, u"Film.hvsx");
        stereo_ = sessiontest::AddTrack(session_);
        stereo_->SetName(u"A");
        sessiontest::AddClip(session_, stereo_, 0, kLength, Tone(2, 0.5f));
        mono_ = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), u"B");
        session_->GetMultitrackSequence()->InsertAudioClipTrack(mono_, 1000, false);
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(
            0, kLength / 2, 0, hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), Tone(1, 0.25f));
        session_->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, mono_, true, false);
    }
    void TearDown() override
    {
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kFlag);
        if (session_)
            session_->SetDocumentReadyForClose();
        session_.reset();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        SessionHost::Instance().Terminate();
        if (savedAppDir_)
            ::setenv("HV_APP_DIR", savedAppDir_->c_str(), 1);
        else
            ::unsetenv("HV_APP_DIR");
        WaveDocumentTest::TearDown();
    }

    static boost::intrusive_ptr<hbe::AudioSourceSequence> Tone(int channels, float scale)
    {
        const auto sequence =
            hbe::AudioSourceSequence::CreateEmpty(u"tone", hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000));
        wavedoctest::AppendAudio(*sequence, kLength, scale);
        return sequence;
    }

    struct Outcome {
        bool started = false;
        std::u16string error;
        int completions = 0;
        bool success = false;
    };
    /// Exports `tracks` to work/ for out/Film.mp4 and waits for the chain's end.
    Outcome Export(const ExportWithQencHelper::TrackList& tracks, int presetChannels = 2)
    {
        Outcome outcome;
        outcome.started = ExportWithQencHelper::ExportWithQenc(
            session_, tracks, DirOf(Work()), FileOf(Destination()),
            new hmc::qencsupport::Preset(u"Preset", presetChannels), outcome.error, [&outcome](bool success) {
                ++outcome.completions;
                outcome.success = success;
            });
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        return outcome;
    }
    /// The description written in the work folder, read back through the native module.
    boost::intrusive_ptr<app::session::SessionInfo> Description() const
    {
        boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
        hbe::ExtendedErrorInfo errors;
        const int32_t code = SessionHost::Instance().ImportFile(
            new app::AssetSpecifier(U(Work() / "Film.hvsx")),
            SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native), info, errors, {}, {});
        EXPECT_EQ(code, 0) << zvcore::UTF16to8(errors.GetErrorText());
        return info;
    }

    fs::path Work() const { return root_ / "work"; }
    fs::path Destination() const { return root_ / "out" / "Film.mp4"; }

    static constexpr int64_t kLength = 9600;
    hvtest::TempDir root_;
    std::optional<std::string> savedAppDir_;
    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr stereo_, mono_;
};

TEST_F(ExportWithQencTest, TheLocationsAreCheckedInOrder)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> prepare;
        fs::path work, destination; // relative to the root
        std::string message;        // @ stands for the root
        bool workMade;
    };
    const Case cases[] = {
        {"an existing work folder", [](const fs::path& r) { hvtest::WriteFile(r / "w" / "kept.txt", "kept"); }, "w",
         "out/D.mp4", "The directory \"@/w\" already exists.", true},
        {"a work folder under a file", [](const fs::path& r) { hvtest::WriteFile(r / "f", "x"); }, "f/w", "out/D.mp4",
         "Cannot create directory \"@/f/w\".", false},
        {"an existing destination", [](const fs::path& r) { hvtest::WriteFile(r / "out" / "D.mp4", "x"); }, "w",
         "out/D.mp4", "The file \"@/out/D.mp4\" already exists.", true},
        {"an uncreatable destination folder", [](const fs::path& r) { hvtest::WriteFile(r / "f", "x"); }, "w",
         "f/sub/D.mp4", "Cannot create directory \"@/f/sub\".", true},
        {"a read-only destination folder",
         [](const fs::path& r) {
             fs::create_directories(r / "ro");
             fs::permissions(r / "ro", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "w", "ro/D.mp4", "The directory \"@/ro\" is not writable.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hvtest::TempDir root;
        c.prepare(root.Path());
        if (std::string(c.what).find("read-only") != std::string::npos && ::geteuid() == 0)
            continue; // permissions do not hold the super-user back
        std::u16string error;
        EXPECT_FALSE(ExportWithQencHelper::CheckQencExportLocations(DirOf(root / c.work.string()),
                                                                     FileOf(root / c.destination.string()), error));
        std::string expected = c.message;
        expected.replace(expected.find('@'), 1, root.Path().string());
        EXPECT_EQ(zvcore::UTF16to8(error), expected);
        EXPECT_EQ(fs::is_directory(root / c.work.string()), c.workMade);
        std::error_code ignored;
        fs::permissions(root.Path() / "ro", fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The existing work folder keeps what it held.
    hvtest::TempDir root;
    hvtest::WriteFile(root / "w" / "kept.txt", "kept");
    std::u16string error;
    EXPECT_FALSE(ExportWithQencHelper::ExportWithQenc(session_, {stereo_}, DirOf(root / "w"), FileOf(root / "D.mp4"),
                                                      new hmc::qencsupport::Preset(u"P", 2), error, {}));
    EXPECT_EQ(hvtest::ReadFile(root / "w" / "kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(root / "D.mp4"));
}

TEST_F(ExportWithQencTest, TheDebugEntryPicksTheSessionHandler)
{
    struct Case {
        const char* entry; // null: none
        SessionHost::NativePluginIndex handler;
        std::u16string extension;
    };
    const Case cases[] = {
        {"true", SessionHost::kNativePluginIndex_Native, u"hvsx"},
        {"True", SessionHost::kNativePluginIndex_4, u""},
        {"1", SessionHost::kNativePluginIndex_4, u""},
        {nullptr, SessionHost::kNativePluginIndex_4, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "(none)");
        if (c.entry)
            zvcore::debug::DebugDatabase::Instance().SetValue(kFlag, c.entry);
        else
            zvcore::debug::DebugDatabase::Instance().RemoveValue(kFlag);
        EXPECT_EQ(ExportWithQencHelper::GetQencSessionHandlerID(), SessionHost::GetNativeHandlerID(c.handler));
        EXPECT_EQ(ExportWithQencHelper::GetFileExtension(), c.extension);
    }
}

TEST_F(ExportWithQencTest, WithoutAWriterForTheProjectFormatNothingStarts)
{
    qenctest::EncoderDouble encoder(Answer::Yes, Answer::Yes);
    const Outcome outcome = Export({stereo_});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.error, u"No session writer for the encoder's project format.");
    EXPECT_EQ(outcome.completions, 0);
    EXPECT_TRUE(encoder.Calls().empty());
    EXPECT_FALSE(fs::exists(Work()));
}

TEST_F(ExportWithQencTest, TheDescriptionPlacesEachTrackOnItsChannels)
{
    zvcore::debug::DebugDatabase::Instance().SetValue(kFlag, "true");
    // A video track comes before the audio in the description.
    session_->GetMultitrackSequence()->GetVideoTrackGroup()->InsertVideoClipTrack(
        hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Picture"), 0);
    qenctest::EncoderDouble encoder(Answer::Yes, Answer::Yes);
    // The record as written: the file format keeps neither a layout of four discrete channels nor
    // the tracks' first channels.
    boost::intrusive_ptr<app::session::SessionInfo> written;
    encoder.GetState().onQueue = [&written] {
        for (const auto& running : hbe::AsyncQueueManager::GetRunningOperations())
            if (!written)
                written = WrittenRecord(running);
    };
    const Outcome outcome = Export({stereo_, nullptr, mono_}, 4);
    ASSERT_TRUE(outcome.started) << zvcore::UTF16to8(outcome.error);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_TRUE(outcome.success);

    EXPECT_TRUE(fs::exists(Work() / "0.wav"));
    EXPECT_TRUE(fs::exists(Work() / "1.wav"));
    EXPECT_FALSE(fs::exists(Work() / "2.wav"));
    EXPECT_EQ(mediatest::ReadSoundFile((Work() / "0.wav").string()).channels, 2);
    EXPECT_GT(mediatest::ReadSoundFile((Work() / "1.wav").string()).frames, 0);
    // The encoder got the description, the destination and the preset, then ran its batch.
    EXPECT_EQ(encoder.Calls(), (std::vector<std::string>{"connect", "queue", "run"}));
    EXPECT_EQ(encoder.GetState().queuedFile.FullPath(), U(Work() / "Film.hvsx"));
    EXPECT_EQ(encoder.GetState().destination.FullPath(), U(Destination()));
    EXPECT_EQ(encoder.GetState().preset->GetChannelCount(), 4);

    ASSERT_TRUE(written);
    EXPECT_EQ(written->masterChannels, zvmediatypes::CreateMultichannelLayout(4));
    const auto info = Description();
    const std::vector<uint32_t> numbers = exporttest::WrittenTrackNumbers(session_, 4);
    ASSERT_EQ(info->videoTracks.size(), 1u);
    EXPECT_EQ(info->videoTracks[0]->id, numbers[0]);
    struct Expected {
        std::u16string name;
        uint32_t id, channels;
        int64_t firstChannel;
        std::u16string file; // empty: no clip
    };
    const Expected expected[] = {
        {u"A", numbers[1], 2, 0, U(Work() / "0.wav")},
        {u"Empty Track", numbers[2], 1, 2, u""},
        {u"B", numbers[3], 1, 3, U(Work() / "1.wav")},
    };
    ASSERT_GE(info->audioTracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& track = *info->audioTracks[i];
        EXPECT_EQ(track.parameter.name, expected[i].name);
        EXPECT_EQ(track.id, expected[i].id);
        EXPECT_EQ(track.audio.channelCount, expected[i].channels);
        ASSERT_GT(written->audioTracks.size(), i);
        EXPECT_EQ(written->audioTracks[i]->id, expected[i].id);
        EXPECT_EQ(written->audioTracks[i]->audio.reserved64, expected[i].firstChannel);
        if (expected[i].file.empty()) {
            EXPECT_TRUE(track.clips.empty());
            continue;
        }
        ASSERT_EQ(track.clips.size(), 1u);
        const auto file = std::find_if(info->files.begin(), info->files.end(),
                                       [&](const auto& f) { return f->fileId == track.clips[0]->fileId; });
        ASSERT_NE(file, info->files.end());
        EXPECT_EQ((*file)->path, expected[i].file);
    }
}

TEST_F(ExportWithQencTest, TheLayoutOfOneEntryIsItsOwn)
{
    zvcore::debug::DebugDatabase::Instance().SetValue(kFlag, "true");
    struct Case {
        const char* what;
        bool stereo;
        zvmediatypes::AudioChannelLayout layout;
    };
    const Case cases[] = {
        {"one stereo track", true, zvmediatypes::CreateStereoChannelLayout()},
        {"one empty entry", false, zvmediatypes::CreateMonoChannelLayout()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qenctest::EncoderDouble encoder(Answer::Yes, Answer::Yes);
        const Outcome outcome = Export({c.stereo ? stereo_ : nullptr});
        ASSERT_TRUE(outcome.started) << zvcore::UTF16to8(outcome.error);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(Description()->masterChannels, c.layout);
        fs::remove_all(Work());
    }
    // Nothing at all: nothing starts, the work folder made by the checks stays.
    std::u16string error;
    EXPECT_FALSE(ExportWithQencHelper::ExportWithQenc(session_, {}, DirOf(Work()), FileOf(Destination()),
                                                      new hmc::qencsupport::Preset(u"P", 1), error, {}));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(fs::is_directory(Work()));
}

TEST_F(ExportWithQencTest, AFailedChainDeletesTheWorkFolderAndSaysSoOnce)
{
    zvcore::debug::DebugDatabase::Instance().SetValue(kFlag, "true");
    struct Case {
        const char* what;
        Answer connect;
        bool cancel;
    };
    const Case cases[] = {
        {"no encoder", Answer::No, false},
        {"cancelled while connecting", Answer::Never, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qenctest::EncoderDouble encoder(c.connect, Answer::Yes);
        qenctest::ManualClock clock([&](int slice) {
            if (c.cancel && slice == 2)
                for (const auto& running : hbe::AsyncQueueManager::GetRunningOperations())
                    running->Cancel();
        });
        const Outcome outcome = Export({stereo_, mono_});
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_FALSE(fs::exists(Work()));
        EXPECT_FALSE(fs::exists(Destination()));
    }
}

/// Ends as failed, yet without an error record.
class FailedWithoutRecord : public hbe::AsyncOperation {
public:
    FailedWithoutRecord() : AsyncOperation(u"", u"") {}
    int GetOperationStatus() const override { return hbe::kAsyncOperationStatus_Failed; }

protected:
    void Process() override {}
};

TEST_F(ExportWithQencTest, TheEndOfTheChainByItsStatus)
{
    struct Case {
        const char* what;
        boost::intrusive_ptr<hbe::AsyncOperation> operation;
        bool success;
    };
    const Case cases[] = {
        {"failed without an error record", new FailedWithoutRecord, false},
        {"no operation", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hvtest::TempDir root;
        hvtest::WriteFile(root / "w" / "0.wav", "x");
        int calls = 0;
        bool success = !c.success;
        ExportWithQencHelper::OnQencExportFinished(c.operation, DirOf(root / "w"), [&](bool ok) {
            ++calls;
            success = ok;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(fs::exists(root / "w"), c.success);
        // An empty completion is not called (calling one would throw).
        hvtest::WriteFile(root / "w" / "0.wav", "x");
        EXPECT_NO_THROW(ExportWithQencHelper::OnQencExportFinished(c.operation, DirOf(root / "w"), {}));
    }
}

} // namespace
