// Exporting chosen tracks of a session one by one: the chain's weights with and without a session
// export, the track and file numbers of the session record (split files, empty and video tracks),
// the names of the stems (unique within the export, the master after the document), and a started
// export whose files and record describe each track's render.

#include <string>
#include <vector>

#include "AsyncTestOperations.h"
#include "Asset/Asset.h"
#include "Export/SimpleExporter.h"
#include "Export/TrackExporter.h"
#include "MediaTestFiles.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/TrackRecords.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "TrackNumbers.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/VideoClipTrack.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

// Debug database key that LimitFilesTo sets and TearDown removes. The database is one process-wide
// instance, so an entry left behind would still be there for the tests that run after.
constexpr const char* kLimitEntry = "app.SimpleExporter.MaximumDataSizeInBytes";

// Gives each test a session with two clip tracks that both end at frame kLength, and a temporary
// folder for the files. Googletest builds a new fixture object per test, so the same file names
// can recur from test to test.
class TrackExporterTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // The document's name matters: the master's stem takes its base from it, so Stems.hvsx
        // with the suffix _Mix becomes Stems_Mix.wav.
        session_ = sessiontest::NewSession(0, u"Stems.hvsx");
        first_ = sessiontest::AddTrack(session_);
        second_ = sessiontest::AddTrack(session_);
        sessiontest::AddClip(session_, first_, 0, kLength, Tone(kLength, 0.5f));
        // The second clip starts 1000 frames late, and its tone is shorter by the same 1000
        // frames, so both tracks end at frame 12000. The different scales, 0.5 and 0.25, keep the
        // two renders apart.
        sessiontest::AddClip(session_, second_, 1000, kLength, Tone(kLength - 1000, 0.25f));
    }
    void TearDown() override
    {
        // Removed first and without a condition, so that the limit goes even when a test stopped
        // early at a failed assertion.
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);
        // SetUp may have failed before the session was made, hence the test for null. The document
        // is marked ready for closing before its last reference here is dropped.
        if (session_)
            session_->SetDocumentReadyForClose();
        session_.reset();
        // Operations may still be queued when a test ends early. The queue is drained before the
        // base class takes down what it set up.
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        WaveDocumentTest::TearDown();
    }

    // Makes a stereo 48 kHz source holding the given number of frames. The scale is handed on to
    // AppendAudio.
    static boost::intrusive_ptr<hbe::AudioSourceSequence> Tone(int64_t frames, float scale)
    {
        const auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"tone", wavedoctest::Stereo48k());
        wavedoctest::AppendAudio(*sequence, frames, scale);
        return sequence;
    }

    // A 48 kHz format with 32-bit float samples, so a frame takes 4 bytes per channel.
    // LimitFilesTo relies on that size, and the sample-for-sample comparison of files with renders
    // relies on the float type.
    static hbe::AudioFormat Float(int channels)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000);
        format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
        return format;
    }

    zvcore::filesupport::Dir Folder() const { return zvcore::filesupport::Dir(zvcore::UTF8to16(dir_.Path().string())); }
    zvcore::filesupport::File FileOf(const std::string& name) const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16((dir_ / name).string()));
    }

    // Sets the size limit so that a stereo float file holds at most the given number of frames.
    // The limit covers more than sample data, so the part the exporter keeps back is measured
    // first, as 4 GiB less the data size it allows, and added again. For 4800 frames the data part
    // is 4800 * 8 = 38400 bytes, 8 being two channels of 4 bytes. The subtraction takes the limit
    // to be 4 GiB at that moment, so call this before any other limit is set.
    static void LimitFilesTo(int64_t frames)
    {
        const hbe::AudioFormat format = Float(2);
        const int64_t header = (int64_t(1) << 32) - app::SimpleExporter::GetMaximumDataSizeInBytes(format);
        zvcore::debug::DebugDatabase::Instance().SetValue(kLimitEntry, std::to_string(header + frames * 8));
    }

    // Gives a view of the operation as a chain, or null if it is of another type. The pointer owns
    // nothing: the caller's reference has to outlive its use.
    static hbe::MultiAsyncOperation* Chain(const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
    {
        return dynamic_cast<hbe::MultiAsyncOperation*>(operation.get());
    }

    static constexpr int64_t kLength = 12000;
    hvtest::TempDir dir_;
    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr first_, second_;
};

TEST_F(TrackExporterTest, TheChainWeighsTheTracksAgainstTheSessionExportAndFollowUps)
{
    // In single precision 1.0f - 0.9f is 0.100000024f, not 0.1f. The tracks take 0.9, and with one
    // follow-up the rest is halved between it and the session export.
    EXPECT_FLOAT_EQ(app::TrackExporter::FollowUpShare(1), 0.100000024f / 2);
    // The first weight stands for all the tracks together, however many were added. In the second
    // row the session export's 0.05 is not given to anyone else, so the weights add up to 0.95.
    const struct {
        const char* what;
        bool sessionExport;
        std::vector<float> weights;
    } rows[] = {
        {"with a session export", true, {0.9f, 0.05f, 0.05f}},
        {"without one the follow-up keeps its share", false, {0.9f, 0.05f}},
    };
    for (const auto& r : rows) {
        app::TrackExporter exporter(session_, false, u"Exporting...", u"Export");
        exporter.AddClipTrack(first_, Float(2), FileOf("a.wav"), 0);
        exporter.AddClipTrack(second_, Float(2), FileOf("b.wav"), 0);
        boost::intrusive_ptr<hbe::AsyncOperation> sessionExport(new asynctest::TestOperation("session"));
        if (r.sessionExport)
            exporter.SetSessionExportOperation(sessionExport, nullptr);
        exporter.AddFollowUpOperation(new asynctest::TestOperation("follow-up"));
        // A null follow-up is passed over: it neither takes a place in the chain nor makes the
        // share of the real one smaller.
        exporter.AddFollowUpOperation(nullptr);

        app::TrackExporter::OperationList operations;
        // The flag asks for the session export to be listed too. Each track brings two operations,
        // so two tracks give 4, and the session export makes 5. The follow-up is not in this list,
        // though it has its place in the chain.
        exporter.GetOperations(operations, true);
        EXPECT_EQ(operations.size(), r.sessionExport ? 5u : 4u) << r.what;

        const boost::intrusive_ptr<hbe::AsyncOperation> chain = exporter.CreateOperation();
        ASSERT_TRUE(Chain(chain)) << r.what;
        ASSERT_EQ(Chain(chain)->GetOperationCount(), r.weights.size()) << r.what;
        for (size_t i = 0; i < r.weights.size(); ++i)
            EXPECT_FLOAT_EQ(Chain(chain)->GetWeight(i), r.weights[i]) << r.what << " place " << i;
        // The weights need not sum to 1: a finished chain is at 100 % all the same.
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(chain, 0)) << r.what;
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); })) << r.what;
        EXPECT_EQ(chain->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed) << r.what;
        EXPECT_FLOAT_EQ(chain->GetProgress(), 100.0f) << r.what;
    }
}

TEST_F(TrackExporterTest, TracksAndFilesAreNumberedInTheOrderOfAdding)
{
    // 12000 * 2 / 5 is 4800 frames per file, so each 12000-frame render falls into files of 4800,
    // 4800 and 2400 frames.
    LimitFilesTo(kLength * 2 / 5); // each track in three files
    app::TrackExporter exporter(session_, false, u"Exporting...", u"Export");
    exporter.AddVideoTrack(hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video"));
    exporter.AddClipTrack(first_, Float(2), FileOf("a.wav"), 0);
    // The arguments are the channel count, the name and the first channel, which come back below
    // as channelCount, parameter.name and reserved64.
    exporter.AddEmptyTrack(1, u"Nothing", 2);
    // This overload takes a sample rate in place of a format; the record still shows the two
    // channels of the track.
    exporter.AddClipTrack(second_, 48000, FileOf("b.wav"), 4);

    std::vector<boost::intrusive_ptr<app::session::AudioTrackInfo>> audio;
    std::vector<boost::intrusive_ptr<app::session::VideoTrackInfo>> video;
    std::vector<boost::intrusive_ptr<app::session::WaveFileInfo>> files;
    exporter.CollectSessionRecords(audio, video, files);
    // Numbered in the order of adding, passing over the numbers of the session's own tracks; in
    // their places in that order.
    const std::vector<uint32_t> numbers = exporttest::WrittenTrackNumbers(session_, 4);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]->id, numbers[0]);
    EXPECT_EQ(video[0]->index, 0u);
    EXPECT_EQ(video[0]->parameter.name, u"Video");
    ASSERT_EQ(audio.size(), 3u);
    // The expected audio records. Video and audio share one count of places, so the video track at
    // place 0 makes these begin at 1. The empty track has a number and a place like the others,
    // but no clips.
    const struct {
        uint32_t number, index;
        const char16_t* name;
        uint32_t channels;
        int64_t firstChannel;
        size_t clips;
    } tracks[] = {{numbers[1], 1, u"Track", 2, 0, 3}, {numbers[2], 2, u"Nothing", 1, 2, 0}, {numbers[3], 3, u"Track", 2, 4, 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(audio[i]->id, tracks[i].number) << i;
        EXPECT_EQ(audio[i]->index, tracks[i].index) << i;
        EXPECT_EQ(audio[i]->trackType, app::session::kTrackType_AudioClip) << i;
        EXPECT_EQ(audio[i]->parameter.name, tracks[i].name) << i;
        EXPECT_EQ(audio[i]->audio.channelCount, tracks[i].channels) << i;
        EXPECT_EQ(audio[i]->audio.reserved64, tracks[i].firstChannel) << i;
        EXPECT_EQ(audio[i]->clips.size(), tracks[i].clips) << i;
    }
    // The split track's clips lie end to end, one per file; the empty track takes no file number.
    const int64_t l1 = kLength * 2 / 5, l2 = kLength * 2 / 5;
    // With 4800 frames per file these are 0, 4800 and 9600.
    const int64_t starts[] = {0, l1, l1 + l2};
    ASSERT_EQ(files.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        // The clip's place can also index the files here, because the first clip track added owns
        // files 0 to 2.
        const auto& clip = audio[0]->clips[i];
        EXPECT_EQ(clip->startTime, starts[i]) << i;
        EXPECT_EQ(clip->fileId, uint32_t(i)) << i;
        EXPECT_EQ(clip->sourceStart, 0) << i;
        EXPECT_EQ(clip->duration, files[i]->duration) << i;
        EXPECT_EQ(clip->channelMap, (std::map<uint32_t, uint32_t>{{0, 0}, {1, 1}})) << i;
        EXPECT_EQ(files[i]->fileId, uint32_t(i)) << i;
    }
    EXPECT_EQ(files[0]->path, FileOf("a.wav").FullPath());
    // In a split, the third file is the one that ends in _2. This differs from the suffix that
    // keeps stem names apart, where the second Track becomes Track_2.
    EXPECT_EQ(files[2]->path, FileOf("a_2.wav").FullPath());
    EXPECT_EQ(audio[0]->clips[2]->name, u"a_2");
    // File numbers run on across tracks: the first track used 0 to 2, so the second starts at 3.
    EXPECT_EQ(audio[2]->clips[0]->fileId, 3u);
    EXPECT_EQ(files[3]->path, FileOf("b.wav").FullPath());

    // Reset starts the numbers afresh.
    exporter.Reset();
    exporter.AddEmptyTrack(2, u"Again", 0);
    // Emptied so that the count below speaks only for what was added after Reset.
    audio.clear(), video.clear(), files.clear();
    exporter.CollectSessionRecords(audio, video, files);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]->id, 0u);
}

TEST_F(TrackExporterTest, StemsAreNamedUniquelyAndTheMasterAfterTheDocument)
{
    app::TrackExporter exporter(session_, false, u"Exporting...", u"Export");
    // With no track added both forms of Start refuse and return false, so a caller must not wait
    // for the callback in that case.
    EXPECT_FALSE(exporter.Start()) << "nothing added";
    EXPECT_FALSE(exporter.Start([](boost::intrusive_ptr<hbe::AsyncOperation>) {}, 0));
    EXPECT_EQ(app::TrackExporter::GetTrackFileExtension(), u"wav");

    const zvcore::UTF16String suffix = u"_Mix";
    // Kind 1 brings the session's two clip tracks. Both are called Track, so the second stem has
    // to be told apart by a suffix.
    exporter.AddTracksOfKind(1, nullptr, 48000, Folder(), nullptr, nullptr, nullptr);
    // Kind 3 brings the master, with the suffix put after the document's name.
    exporter.AddTracksOfKind(3, nullptr, 44100, Folder(), nullptr, nullptr, &suffix);
    exporter.AddTracksOfKind(2, nullptr, 48000, Folder(), nullptr, nullptr, nullptr); // no buses
    // A kind that matches nothing adds no track: the total below stays at three, two clip tracks
    // and the master.
    exporter.AddTracksOfKind(7, nullptr, 48000, Folder(), nullptr, nullptr, nullptr);
    std::vector<boost::intrusive_ptr<app::session::AudioTrackInfo>> audio;
    std::vector<boost::intrusive_ptr<app::session::VideoTrackInfo>> video;
    std::vector<boost::intrusive_ptr<app::session::WaveFileInfo>> files;
    exporter.CollectSessionRecords(audio, video, files);
    ASSERT_EQ(audio.size(), 3u);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0]->path, FileOf("Track.wav").FullPath());
    EXPECT_EQ(files[1]->path, FileOf("Track_2.wav").FullPath());
    EXPECT_EQ(files[2]->path, FileOf("Stems_Mix.wav").FullPath());
    EXPECT_EQ(audio[2]->parameter.name, u"Master");

    // A null track has no file; a name handed out already is not handed out again.
    EXPECT_TRUE(exporter.MakeTrackFile(nullptr, Folder(), nullptr).FullPath().empty());
    // Nothing has been rendered in this test, so Track_3 comes from the names this exporter has
    // handed out, not from files found in the folder.
    EXPECT_EQ(exporter.MakeTrackFile(first_, Folder(), nullptr).FullPath(), FileOf("Track_3.wav").FullPath());
}

TEST_F(TrackExporterTest, AStartedExportWritesEachTracksRenderAndDescribesItInTheRecord)
{
    app::TrackExporter exporter(session_, false, u"Exporting...", u"Export");
    exporter.AddClipTrack(first_, Float(2), FileOf("a.wav"), 0);
    exporter.AddClipTrack(second_, Float(2), FileOf("b.wav"), 0);
    boost::intrusive_ptr<app::session::SessionInfo> record(new app::session::SessionInfo);
    record->files.push_back(new app::session::WaveFileInfo); // replaced
    boost::intrusive_ptr<app::session::AudioTrackInfo> master(new app::session::AudioTrackInfo);
    master->trackType = app::session::kTrackType_Master;
    const std::vector<uint32_t> numbers = exporttest::WrittenTrackNumbers(session_, 2);
    // The clash is deliberate: the second stem will get this very number, so the master has to be
    // renumbered for the stems' outputTrackId to point to one track only.
    master->id = numbers[1]; // one of the exported tracks' numbers
    // The plain track in front of the master is dropped when the record is filled, while the
    // master object itself is kept and comes after the stems.
    record->audioTracks = {new app::session::AudioTrackInfo, master};
    exporter.SetSessionExportOperation(new asynctest::TestOperation("session"), record.get());
    app::TrackExporter::OperationList operations;
    // Fetched before the start, so that the test still holds the mixdowns when the chain is done
    // and can read them again. With the flag false the session export is left out, leaving two
    // operations for each of the two tracks.
    exporter.GetOperations(operations, false);
    ASSERT_EQ(operations.size(), 4u);

    int finished = 0;
    boost::intrusive_ptr<hbe::AsyncOperation> chain;
    ASSERT_TRUE(exporter.Start(
        [&](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
            ++finished;
            chain = operation;
        },
        0));
    // The callback writes to locals by reference and is the only place where chain is set, so it
    // must have run before the status is read. Waiting for exactly 1 and an idle queue also
    // catches a second call.
    ASSERT_TRUE(assettest::PumpUntil([&] { return finished == 1 && hbe::AsyncQueueManager::IsIdle(); }));
    ASSERT_EQ(chain->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(chain->GetOperationError().GetErrorText());

    // The stems, then the session's master they feed, moved above their numbers.
    ASSERT_EQ(record->audioTracks.size(), 3u);
    EXPECT_EQ(record->audioTracks[2], master);
    EXPECT_GT(master->id, numbers[1]);
    EXPECT_NE(master->id, record->audioTracks[0]->id);
    EXPECT_EQ(record->audioTracks[0]->audio.outputTrackId, master->id);
    EXPECT_EQ(record->audioTracks[1]->audio.outputTrackId, master->id);
    ASSERT_EQ(record->files.size(), 2u);
    // Each file holds its track's render: the mixdown of that track alone.
    for (size_t t = 0; t < 2; ++t) {
        // Each track's pair of operations starts with its mixdown, so the mixdowns are at places 0
        // and 2.
        const auto* mixdown = dynamic_cast<hbe::MultitrackMixdownOperation*>(operations[2 * t].get());
        ASSERT_TRUE(mixdown) << t;
        const mediatest::SoundFile read = mediatest::ReadSoundFile(zvcore::UTF16to8(record->files[t]->path));
        ASSERT_EQ(read.frames, record->files[t]->duration) << t;
        const auto rendered = app::ReadMixdownAudio(const_cast<hbe::MultitrackMixdownOperation*>(mixdown), 0, read.frames);
        std::vector<float> left(size_t(read.frames)), right(size_t(read.frames));
        float* planes[] = {left.data(), right.data()};
        ASSERT_TRUE(rendered && rendered->GetAudioData(0, read.frames, 2, planes, false)) << t;
        for (size_t i = 0; i < left.size(); ++i) {
            // The file's samples are interleaved while the render comes as one plane per channel:
            // frame i is at 2 * i for left and 2 * i + 1 for right. Exact equality is fair because
            // the files are 32-bit float.
            ASSERT_EQ(read.samples[2 * i], left[i]) << t << " frame " << i;
            ASSERT_EQ(read.samples[2 * i + 1], right[i]) << t << " frame " << i;
        }
    }
    // Two silent renders would also compare equal, so this makes sure there is sound. Sample 200
    // is the left channel of frame 100, inside the first clip.
    EXPECT_NE(mediatest::ReadSoundFile((dir_ / "a.wav").string()).samples[200], 0.0f);
}

TEST_F(TrackExporterTest, AStemHasItsTracksOwnLayoutInTheFileAndTheRecord)
{
    // The session is stereo: a mono track's stem is one channel, as its record says, holding its
    // clip's samples; a stereo track's is two.
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const hbe::AudioFormat layout = hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000);
        // The track and its clip are made in the layout under test, unlike the fixture's stereo
        // tracks.
        const sessiontest::TrackPtr track = hbe::AudioClipTrack::Create(layout, u"Own");
        ASSERT_TRUE(session_->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false));
        const auto source = hbe::AudioSourceSequence::CreateEmpty(u"tone", layout);
        wavedoctest::AppendAudio(*source, kLength, 0.5f);
        const sessiontest::ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(0, kLength, 0, layout, source);
        ASSERT_TRUE(session_->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false));

        app::TrackExporter exporter(session_, false, u"Exporting...", u"Export");
        const std::string name = "own" + std::to_string(channels) + ".wav";
        // No format is given here, only the rate, so the channel count of the file has to come
        // from the track.
        exporter.AddClipTrack(track, 48000, FileOf(name), 0);
        int finished = 0;
        boost::intrusive_ptr<hbe::AsyncOperation> chain;
        ASSERT_TRUE(exporter.Start(
            [&](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
                ++finished;
                chain = operation;
            },
            0));
        ASSERT_TRUE(assettest::PumpUntil([&] { return finished == 1 && hbe::AsyncQueueManager::IsIdle(); }));
        ASSERT_EQ(chain->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
            << zvcore::UTF16to8(chain->GetOperationError().GetErrorText());

        std::vector<boost::intrusive_ptr<app::session::AudioTrackInfo>> audio;
        std::vector<boost::intrusive_ptr<app::session::VideoTrackInfo>> video;
        std::vector<boost::intrusive_ptr<app::session::WaveFileInfo>> files;
        exporter.CollectSessionRecords(audio, video, files);
        ASSERT_EQ(audio.size(), 1u);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(audio[0]->audio.channelCount, uint32_t(channels));
        const mediatest::SoundFile read = mediatest::ReadSoundFile((dir_ / name).string());
        EXPECT_EQ(read.channels, int(audio[0]->audio.channelCount));
        ASSERT_EQ(read.frames, kLength);
        std::vector<std::vector<float>> expected(size_t(channels), std::vector<float>(static_cast<size_t>(kLength)));
        std::vector<float*> planes;
        for (auto& plane : expected)
            planes.push_back(plane.data());
        // The expected samples are read from the clip's source and not from a mixdown, so a change
        // of level on the way from a mono clip through the stereo session would show as a
        // difference.
        ASSERT_TRUE(source->GetAudioData(0, kLength, channels, planes.data(), false));
        const std::vector<std::vector<float>> written = read.Planes();
        ASSERT_EQ(written.size(), size_t(channels));
        // A few frames are enough: the first, two inside and the last, 11999. The tolerance allows
        // for rounding in the mix.
        for (size_t c = 0; c < size_t(channels); ++c)
            for (int64_t i : {int64_t(0), int64_t(7), int64_t(1500), int64_t(kLength - 1)})
                EXPECT_NEAR(written[c][size_t(i)], expected[c][size_t(i)], 1e-6f) << "channel " << c << " frame " << i;
        // Takes the track out again by its current index, so the second pass begins with just the
        // fixture's two tracks.
        ASSERT_TRUE(session_->GetMultitrackSequence()->RemoveAudioClipTrack(track->GetIndex()));
    }
}

} // namespace
