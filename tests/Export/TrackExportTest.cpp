// Exporting one track of a session to WAVE files: the split into segments and their names, the
// segmented write of a render (its files' weights, their audio end to end equal to the render),
// the master and clip-track builders, the empty clip track, a write that cannot be split, and the
// metadata a mixdown file carries.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sndfile.h>

#include "Asset/Asset.h"
#include "Export/SimpleExporter.h"
#include "Export/TrackExport.h"
#include "MediaTestFiles.h"
#include "Metadata/Metadata.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

// Exports single tracks, the master and a bus to WAVE files and compares the files, joined end to
// end, with the audio of the render behind them. An export result holds a render operation, a
// write operation and the list of files with their frame counts; RunInOrder finishes the render
// before it queues the write. When one file in the render's own format suffices, the render writes
// it and the write is left empty. Tests force a split by lowering the file size limit in the
// process-wide debug database, so the entry has to be removed again.
constexpr const char* kLimitEntry = "app.SimpleExporter.MaximumDataSizeInBytes";

// Starts from the default format for the channel count, so the channel layout is filled in, and
// then sets the sample type.
hbe::AudioFormat Format(int channels, int rate, pliox::AudioSampleType type)
{
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
    format.SetSampleType(type);
    return format;
}

// Covers the pure splitting and naming functions, so it needs neither a session nor the fixture.
TEST(TrackExportSegments, EachSegmentHoldsWhatOneFileMay)
{
    const hbe::AudioFormat stereo16 = Format(2, 48000, pliox::kAudioSampleType_16Bit);
    using Segments = std::vector<std::pair<int64_t, int64_t>>;
    // Pairs are start and length in frames. A frame takes channels times sample bytes and a file
    // holds whole frames, so 24-bit mono at 3 bytes a frame puts 3 frames into 9 bytes, and 10
    // frames become 3, 3, 3 and 1. Where no whole frame fits or the frame size cannot be told, the
    // list is empty.
    const struct {
        const char* what;
        int64_t length;
        int64_t largest;
        hbe::AudioFormat format;
        Segments segments;
    } rows[] = {
        // 400 bytes hold 100 stereo 16-bit frames.
        {"two and a half", 250, 400, stereo16, {{0, 100}, {100, 100}, {200, 50}}},
        {"exactly one", 100, 400, stereo16, {{0, 100}}},
        {"one frame over", 101, 400, stereo16, {{0, 100}, {100, 1}}},
        {"nothing to write", 0, 400, stereo16, {}},
        {"a limit below one frame", 250, 3, stereo16, {}},
        {"24-bit mono", 10, 9, Format(1, 48000, pliox::kAudioSampleType_24Bit), {{0, 3}, {3, 3}, {6, 3}, {9, 1}}},
        {"an unknown sample type", 250, 400, Format(2, 48000, pliox::AudioSampleType(25)), {}},
        {"no channels", 250, 400, hbe::AudioFormat(), {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(app::SplitIntoSegments(r.length, r.largest, r.format), r.segments) << r.what;

    const zvcore::filesupport::File file(u"/out/x.wav");
    // Segment 0 keeps the plain name, so an export that needs one file gets exactly the name asked
    // for; later ones get their index before the extension.
    EXPECT_EQ(app::MakeSegmentFile(file, 0).FullPath(), u"/out/x.wav");
    EXPECT_EQ(app::MakeSegmentFile(file, 1).FullPath(), u"/out/x_1.wav");
    EXPECT_EQ(app::MakeSegmentFile(file, 12).FullPath(), u"/out/x_12.wav");
}

// Holds a session with two overlapping tracks, the first at half volume, so a wrong track, a
// missing gain or a wrong offset shows in the samples.
class TrackExportTest : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // Peak files beside the written files are the writers' concern, tested with them.
        app::ApplicationSettings::Get().SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, false,
                                                 nullptr, kFile);
        session_ = sessiontest::NewSession(0, u"Tracks.hvsx");
        first_ = sessiontest::AddTrack(session_);
        second_ = sessiontest::AddTrack(session_);
        // Both clips end at kLength, which makes the whole render kLength frames long. The second
        // starts at 1000, so its tone is 1000 frames shorter.
        sessiontest::AddClip(session_, first_, 0, kLength, Tone(kLength, 0.5f));
        sessiontest::AddClip(session_, second_, 1000, kLength, Tone(kLength - 1000, 0.25f));
        // A volume other than full lets the clip-track test see that the fader is applied.
        first_->GetFaderComp()->SetParam(hbe::AudioFaderComp::kVolume, 0.5f);
    }
    // Clears the process-wide entries that tests may have left behind, also after an assertion
    // ended one early. The session is then closed, released and its queued work drained before the
    // base fixture is torn down.
    void TearDown() override
    {
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);
        app::ApplicationSettings::Get().RemoveAllContentsOfSection(app::kSection_RootPrefsData, nullptr, kFile);
        app::ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, nullptr,
                                                  kFile);
        if (session_)
            session_->SetDocumentReadyForClose();
        session_.reset();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        WaveDocumentTest::TearDown();
    }

    static boost::intrusive_ptr<hbe::AudioSourceSequence> Tone(int64_t frames, float scale)
    {
        const auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"tone", wavedoctest::Stereo48k());
        wavedoctest::AppendAudio(*sequence, frames, scale);
        return sequence;
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    zvcore::filesupport::File FileOf(const std::string& name) const { return zvcore::filesupport::File(zvcore::UTF8to16(Path(name))); }

    /// Forces files of at most `frames` stereo float frames of audio.
    static void LimitFilesTo(int64_t frames)
    {
        const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
        // With no entry set the limit is 2^32 bytes, so the difference to the reported maximum is
        // the space taken by an empty file. Call this with no entry in place, or the difference is
        // measured from the wrong limit.
        const int64_t header = (int64_t(1) << 32) - app::SimpleExporter::GetMaximumDataSizeInBytes(format);
        // A stereo float frame takes 2 * 4 = 8 bytes. For 4800 frames the limit becomes the header
        // plus 38400 bytes.
        zvcore::debug::DebugDatabase::Instance().SetValue(kLimitEntry, std::to_string(header + frames * 8));
    }

    static bool RunInOrder(const app::TrackExportResult& result)
    {
        // The write takes its audio from the render, so the render is queued first and has to
        // finish before the write is queued. A missing operation also gives false, which is why an
        // empty track's result cannot be run with this.
        for (const auto& operation : {result.renderOperation, result.writeOperation}) {
            if (!operation || !hbe::AsyncQueueManager::Queue(operation, 0) ||
                !assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }))
                return false;
            if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
                ADD_FAILURE() << zvcore::UTF16to8(operation->GetOperationError().GetErrorText());
                return false;
            }
        }
        return true;
    }

    /// Whether the export's render writes its one file, `name`, itself, the write left with
    /// nothing to do; and that the export then runs.
    ::testing::AssertionResult RunWrittenByTheRender(const app::TrackExportResult& result, const std::string& name) const
    {
        const auto* render = dynamic_cast<hbe::MultitrackMixdownOperation*>(result.renderOperation.get());
        if (!render || render->GetDestinationFile() != Path(name))
            return ::testing::AssertionFailure() << "the render does not write " << name;
        // The write must exist even though it has no operations in it, because RunInOrder still
        // queues it after the render.
        const auto* write = dynamic_cast<hbe::MultiAsyncOperation*>(result.writeOperation.get());
        if (!write || write->GetOperationCount() != 0)
            return ::testing::AssertionFailure() << "the write of " << name << " has work left";
        if (!RunInOrder(result))
            return ::testing::AssertionFailure() << "the export of " << name << " did not complete";
        return ::testing::AssertionSuccess();
    }

    /// The files' frames end to end, left channel then right of each frame.
    static std::vector<float> Joined(const app::TrackExportResult& result)
    {
        std::vector<float> all;
        for (const auto& [file, frames] : result.files) {
            const mediatest::SoundFile read = mediatest::ReadSoundFile(file.NativePath());
            // The frame count promised in the result is checked against the file, so a wrong split
            // is reported here and not only as differing samples.
            EXPECT_EQ(read.frames, frames) << file.NativePath();
            all.insert(all.end(), read.samples.begin(), read.samples.end());
        }
        return all;
    }

    /// The render's audio, interleaved as the files hold it.
    static std::vector<float> Rendered(const hbe::AsyncOperation& render)
    {
        // Expects a finished mixdown render; a bus render is a different type and is read on its
        // own in the bus test. The const_cast is there because the reading function takes a
        // non-const operation.
        const auto* mixdown = dynamic_cast<const hbe::MultitrackMixdownOperation*>(&render);
        const auto sequence = app::ReadMixdownAudio(const_cast<hbe::MultitrackMixdownOperation*>(mixdown), 0, kLength);
        std::vector<float> left(kLength), right(kLength), all;
        // The sequence delivers one buffer per channel, while the files interleave them, so frame
        // i goes to places 2i and 2i + 1.
        float* planes[] = {left.data(), right.data()};
        EXPECT_TRUE(sequence && sequence->GetAudioData(0, kLength, 2, planes, false));
        for (int64_t i = 0; i < kLength; ++i) {
            all.push_back(left[size_t(i)]);
            all.push_back(right[size_t(i)]);
        }
        return all;
    }

    /// The chunks of a RIFF file in their order: id and bytes.
    static std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::pair<std::string, std::string>> chunks;
        // The first 12 bytes are the RIFF id, the size and the WAVE id. The loop needs a full
        // 8-byte chunk header to go on, so a shorter remainder ends it.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            // Read as unsigned bytes, since a plain char of 0x80 or more could be sign-extended
            // and spoil the size, which is stored with the low byte first.
            const auto* size = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
            const size_t n = size_t(size[0]) | size_t(size[1]) << 8 | size_t(size[2]) << 16 | size_t(size[3]) << 24;
            // A size that points past the end is reported and ends the walk, so the chunks found
            // so far are still returned.
            if (at + 8 + n > bytes.size()) {
                ADD_FAILURE() << "a chunk runs past " << path;
                break;
            }
            chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, n));
            // Chunks start at even offsets and the pad byte is not counted in the size: a chunk of
            // 5 bytes moves on by 8 + 5 + 1 = 14.
            at += 8 + n + (n & 1);
        }
        return chunks;
    }

    // Divisible by 2 and by 5, so the limits used in the tests fall on whole frames: two fifths
    // are 4800 and one fifth is 2400.
    static constexpr int64_t kLength = 12000;
    hvtest::TempDir dir_;
    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr first_, second_;
};

TEST_F(TrackExportTest, TheMasterIsWrittenInSegmentsThatJoinIntoTheMixdown)
{
    // At most 4800 frames a file splits the 12000 into 4800, 4800 and 2400.
    LimitFilesTo(kLength * 2 / 5); // 2.5 files
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const app::TrackExportResult result = app::CreateTrackExport(
        session_, session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack(), format, FileOf("x.wav"),
        false, u"Mixing...", u"Mixdown");
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files[0].first.NativePath(), Path("x.wav"));
    EXPECT_EQ(result.files[1].first.NativePath(), Path("x_1.wav"));
    EXPECT_EQ(result.files[2].first.NativePath(), Path("x_2.wav"));
    EXPECT_EQ(result.files[2].second, kLength / 5);
    const auto* write = dynamic_cast<hbe::MultiAsyncOperation*>(result.writeOperation.get());
    ASSERT_TRUE(write);
    // The weights are shares of the frames: 4800 / 12000 = 0.4 for the full files and 2400 / 12000
    // = 0.2 for the last.
    EXPECT_FLOAT_EQ(write->GetWeight(0), 0.4f);
    EXPECT_FLOAT_EQ(write->GetWeight(1), 0.4f);
    EXPECT_FLOAT_EQ(write->GetWeight(2), 0.2f);
    ASSERT_TRUE(RunInOrder(result));
    const std::vector<float> rendered = Rendered(*result.renderOperation);
    // Exact equality is possible because file and render are both float at the same rate, so no
    // sample is converted.
    EXPECT_EQ(Joined(result), rendered);
    // Both tracks are heard in the master.
    EXPECT_NE(rendered[2 * 5003], 0.0f);
}

// A WAVE file holds its metadata beside its audio: a full segment with the session's metadata
// stays within the largest size one file may have (a file at 4 GB would otherwise become RF64),
// and each segment holds the markers of its own range, from its own start.
TEST_F(TrackExportTest, ASegmentWithMetadataStaysWithinTheLargestFileSize)
{
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = session_->GetAsset()->GetMetadata()->GetMarkerContainer();
    ASSERT_TRUE(markers);
    // The markers are placed for the split: 100 falls into the first file and 6000 into the
    // second.
    markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"Early", 100),
                         new hbe::Marker(hbe::kMarkerType_Cue, u"Later on, with a name of some length", 6000)});
    LimitFilesTo(kLength * 2 / 5);
    // The limit as set, read back to compare it with whole file sizes, headers and metadata
    // included.
    const int64_t largest = std::stoll(zvcore::debug::DebugDatabase::Instance().GetValue(kLimitEntry, "0"));
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const app::TrackExportResult result = app::CreateTrackExport(
        session_, session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack(), format, FileOf("m.wav"),
        true, u"Mixing...", u"Mixdown");
    ASSERT_TRUE(RunInOrder(result));
    // The limit leaves room for 4800 frames beside a bare header. Metadata takes some of that
    // room, so the files may hold fewer frames and there may be more than three of them.
    ASSERT_GE(result.files.size(), 3u);
    int64_t frames = 0;
    for (const auto& [file, length] : result.files) {
        SCOPED_TRACE(file.NativePath());
        EXPECT_LE(int64_t(std::filesystem::file_size(file.NativePath())), largest);
        frames += length;
    }
    // The lengths must add up to the whole render, so that making room for metadata neither drops
    // nor repeats frames.
    EXPECT_EQ(frames, kLength);
    EXPECT_EQ(Joined(result), Rendered(*result.renderOperation));
    // The second marker lies in the second file, at its place there.
    const int64_t first = result.files[0].second;
    // These two checks make sure that the split really puts frame 6000 inside the second file;
    // otherwise the cue check below would look in the wrong one.
    ASSERT_GT(6000, first);
    ASSERT_LT(6000, first + result.files[1].second);
    SF_INFO info{};
    SNDFILE* file = sf_open(result.files[1].first.NativePath().c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    SF_CUES cues{};
    EXPECT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    sf_close(file);
    // One cue, because the marker at 100 belongs to the first file. Its offset counts from the
    // start of this file: had the first file held 4700 frames, it would be 1300.
    ASSERT_EQ(cues.cue_count, 1u);
    EXPECT_EQ(int64_t(cues.cue_points[0].sample_offset), 6000 - first);
}

TEST_F(TrackExportTest, AFloatStemOneFileHoldsIsWrittenByTheRenderItself)
{
    // Each track and the master: written in the render's own pass, with the samples the
    // segmented write gives them.
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const boost::intrusive_ptr<hbe::AudioTrack> tracks[] = {
        first_, second_, session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()};
    for (size_t t = 0; t < std::size(tracks); ++t) {
        SCOPED_TRACE(t);
        const std::string name = "one" + std::to_string(t) + ".wav";
        // No limit is set at this point, so the track fits one file in the render's own format.
        const app::TrackExportResult direct =
            app::CreateTrackExport(session_, tracks[t], format, FileOf(name), false, u"Mixing...", u"Mixdown");
        ASSERT_TRUE(RunWrittenByTheRender(direct, name));

        // Half the length a file forces two files of 6000 frames, which the render cannot write
        // itself.
        LimitFilesTo(kLength / 2);
        const app::TrackExportResult segmented = app::CreateTrackExport(
            session_, tracks[t], format, FileOf("two" + std::to_string(t) + ".wav"), false, u"Mixing...", u"Mixdown");
        // The split was decided when the export was created, so the entry can go before it is run.
        // It has to go before the next round, whose direct export needs the default limit and
        // whose LimitFilesTo measures from it.
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);
        ASSERT_EQ(segmented.files.size(), 2u);
        // A render without a destination file leaves the files to the write.
        EXPECT_TRUE(dynamic_cast<hbe::MultitrackMixdownOperation*>(segmented.renderOperation.get())
                        ->GetDestinationFile()
                        .empty());
        ASSERT_TRUE(RunInOrder(segmented));
        const std::vector<float> one = Joined(direct);
        ASSERT_EQ(one.size(), size_t(2 * kLength));
        EXPECT_EQ(one, Joined(segmented));
    }
    // At another rate the write makes the file.
    const app::TrackExportResult resampled = app::CreateTrackExport(
        session_, first_, Format(2, 44100, pliox::kAudioSampleType_32BitFloat), FileOf("r.wav"), false, u"Mixing...", u"Mixdown");
    EXPECT_TRUE(dynamic_cast<hbe::MultitrackMixdownOperation*>(resampled.renderOperation.get())
                    ->GetDestinationFile()
                    .empty());
}

// A stem carrying the session's metadata (its markers, the session it came from) is written by the
// render too, its header holding the chunks the write would have given it, in the same order:
// the write that made the file from the render beforehand is the reference.
TEST_F(TrackExportTest, AStemWithMetadataIsWrittenByTheRenderWithTheWritesChunks)
{
    session_->GetAsset()->GetMetadata()->GetMarkerContainer()->AddMarkers(
        {new hbe::Marker(hbe::kMarkerType_Cue, u"Early", 100),
         new hbe::Marker(hbe::kMarkerType_Cue, u"Later on, with a name of some length", 6000)});
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const boost::intrusive_ptr<hbe::AudioTrack> tracks[] = {
        first_, session_->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()};
    for (size_t t = 0; t < std::size(tracks); ++t) {
        SCOPED_TRACE(t);
        const std::string name = "meta" + std::to_string(t) + ".wav";
        const app::TrackExportResult direct =
            app::CreateTrackExport(session_, tracks[t], format, FileOf(name), true, u"Mixing...", u"Mixdown");
        ASSERT_TRUE(RunWrittenByTheRender(direct, name));
        const auto* render = dynamic_cast<hbe::MultitrackMixdownOperation*>(direct.renderOperation.get());

        // The same render written by the write.
        const boost::intrusive_ptr<hbe::MultitrackMixdownOperation> plain(new hbe::MultitrackMixdownOperation(
            u"", u"", render->GetMultitrackSequence(), 0, render->GetLength(), true));
        // The getter is handed a start and a length and reads that range from the render. It
        // captures the pointer by value, which keeps the render alive for as long as the getter
        // exists.
        app::TrackExportResult reference = app::CreateSegmentedWriteOperation(
            session_, tracks[t], [plain](int64_t start, int64_t length) { return app::ReadMixdownAudio(plain, start, length); },
            format, FileOf("ref" + std::to_string(t) + ".wav"), true);
        // The segmented write does not know which render feeds its getter, so the render is filled
        // in here for RunInOrder to run first.
        reference.renderOperation = plain;
        ASSERT_TRUE(RunInOrder(reference));

        EXPECT_EQ(Joined(direct), Joined(reference));
        const std::vector<std::pair<std::string, std::string>> ours = ChunksOf(Path(name));
        const std::vector<std::pair<std::string, std::string>> theirs = ChunksOf(reference.files.front().first.NativePath());
        // The loop below indexes both lists with one counter, so unequal counts have to stop the
        // test here.
        ASSERT_EQ(ours.size(), theirs.size());
        bool packet = false;
        for (size_t c = 0; c < ours.size(); ++c) {
            SCOPED_TRACE(ours[c].first);
            EXPECT_EQ(ours[c].first, theirs[c].first);
            if (ours[c].first == "_PMX") {
                // Each write stamps its packet anew; both name the session they came from.
                packet = true;
                EXPECT_NE(ours[c].second.find("Tracks.hvsx"), std::string::npos);
            } else if (ours[c].first != "bext" && ours[c].first != "data") {
                EXPECT_EQ(ours[c].second, theirs[c].second);
            }
        }
        // Without this a file lacking the packet could pass, as the branch that looks into it
        // would not be entered.
        EXPECT_TRUE(packet);
        SF_INFO info{};
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_READ, &info);
        ASSERT_TRUE(file);
        SF_CUES cues{};
        EXPECT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
        sf_close(file);
        // One file covers the whole render from frame 0, so both markers are in it at their
        // session positions.
        ASSERT_EQ(cues.cue_count, 2u);
        EXPECT_EQ(cues.cue_points[1].sample_offset, 6000u);
    }
}

TEST_F(TrackExportTest, AClipTrackAloneAndAnEmptyOne)
{
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const app::TrackExportResult result =
        app::CreateTrackExport(session_, first_, format, FileOf("first.wav"), false, u"Mixing...", u"Mixdown");
    ASSERT_EQ(result.files.size(), 1u);
    ASSERT_TRUE(RunInOrder(result));
    const std::vector<float> joined = Joined(result);
    EXPECT_EQ(joined, Rendered(*result.renderOperation));
    // The first track alone at half its level: its clip's samples, not the second track's.
    // One gain over the whole track, before and after the second track's clip begins.
    const auto tone = Tone(kLength, 0.5f);
    // The clip's source tone, read back as the reference the exported samples are measured
    // against.
    std::vector<float> left(kLength), right(kLength);
    float* planes[] = {left.data(), right.data()};
    ASSERT_TRUE(tone->GetAudioData(0, kLength, 2, planes, false));
    // Frame 7 is the divisor for the gain, so it must not be silent.
    ASSERT_NE(left[7], 0.0f);
    // The gain is measured and not assumed, then has to hold at other places. Frames 1500 and 9001
    // lie after frame 1000, where the second track's clip begins, so any of its sound leaking in
    // would break the ratio.
    const float gain = joined[2 * 7] / left[7];
    EXPECT_GT(gain, 0.0f);
    EXPECT_LT(gain, 0.75f) << "at half its level";
    for (int64_t i : {int64_t(13), int64_t(1500), int64_t(9001)})
        EXPECT_NEAR(joined[size_t(2 * i)], left[size_t(i)] * gain, 1e-5f) << i;

    // A track without clips gives a result with no files and two null operations, so callers have
    // to check before queueing. The segmented write, called directly for such a track, behaves
    // differently and returns an operation with nothing to do.
    const auto empty = sessiontest::AddTrack(session_);
    EXPECT_TRUE(app::IsClipTrackEmpty(empty));
    EXPECT_FALSE(app::IsClipTrackEmpty(first_));
    const app::TrackExportResult none =
        app::CreateTrackExport(session_, empty, format, FileOf("empty.wav"), false, u"Mixing...", u"Mixdown");
    EXPECT_TRUE(none.files.empty());
    EXPECT_FALSE(none.renderOperation);
    EXPECT_FALSE(none.writeOperation);
}

TEST_F(TrackExportTest, ABusIsWrittenAsItsBounce)
{
    const auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
    // The bus is inserted before the second track is routed to it, as the routing refers to the
    // bus by its id. The first track keeps its output and so must not be heard in the bus.
    ASSERT_TRUE(session_->GetMultitrackSequence()->InsertBusTrack(bus, 0, false));
    ASSERT_TRUE(session_->GetMultitrackSequence()->AssignAudioOutput(second_, bus->GetID(), false, false));
    const hbe::AudioFormat format = Format(2, 48000, pliox::kAudioSampleType_32BitFloat);
    const app::TrackExportResult result =
        app::CreateTrackExport(session_, bus, format, FileOf("bus.wav"), false, u"Bouncing...", u"Bounce");
    ASSERT_EQ(result.files.size(), 1u);
    ASSERT_TRUE(RunInOrder(result));
    // A bus is rendered by a bounce and not by a mixdown, so its audio is read with
    // ReadBounceAudio instead of the Rendered helper.
    const auto bounce = boost::dynamic_pointer_cast<hbe::BounceToTrackOperation>(result.renderOperation);
    ASSERT_TRUE(bounce);
    const auto rendered = app::ReadBounceAudio(bounce, 0, kLength);
    ASSERT_TRUE(rendered);
    std::vector<float> left(kLength), right(kLength);
    float* planes[] = {left.data(), right.data()};
    ASSERT_TRUE(rendered->GetAudioData(0, kLength, 2, planes, false));
    const std::vector<float> joined = Joined(result);
    // The loop indexes the joined samples by frame, so the size is made certain first.
    ASSERT_EQ(joined.size(), size_t(2 * kLength));
    // The left channel of the file, at the even places, must equal the bounce sample for sample.
    for (int64_t i = 0; i < kLength; ++i)
        ASSERT_EQ(joined[size_t(2 * i)], left[size_t(i)]) << i;
    // Only the second track feeds the bus: silence before its clip, sound after.
    EXPECT_EQ(joined[2 * 500], 0.0f);
    EXPECT_NE(joined[2 * 5003], 0.0f);
}

TEST_F(TrackExportTest, AnOutputRateChangesTheLengthAndAFormatNoFileHoldsFails)
{
    // No getter is passed, and the operation is not run; just the planned files are looked at.
    const app::TrackExportResult resampled = app::CreateSegmentedWriteOperation(
        session_, first_, {}, Format(2, 44100, pliox::kAudioSampleType_16Bit), FileOf("r.wav"), false);
    ASSERT_EQ(resampled.files.size(), 1u);
    // The frame count is given at the output rate: 12000 * 44100 / 48000 = 11025.
    EXPECT_EQ(resampled.files[0].second, hbe::UpdateValueFromSampleRateChange(kLength, 48000, 44100));

    // No file can hold the audio: an output sample type no WAVE file has, a limit within the header.
    for (const bool smallLimit : {false, true}) {
        SCOPED_TRACE(smallLimit ? "a limit within the header" : "an unknown sample type");
        if (smallLimit)
            zvcore::debug::DebugDatabase::Instance().SetValue(kLimitEntry, "8");
        const app::TrackExportResult refused = app::CreateSegmentedWriteOperation(
            session_, first_, {}, Format(2, 48000, smallLimit ? pliox::kAudioSampleType_16Bit : pliox::AudioSampleType(25)),
            FileOf("n.wav"), false);
        EXPECT_TRUE(refused.files.empty());
        // A refusal still returns an operation, one that fails with an error text when it runs, so
        // the user-facing error takes the same path as that of a failed write.
        ASSERT_TRUE(refused.writeOperation);
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(refused.writeOperation, 0));
        ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        EXPECT_EQ(refused.writeOperation->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
        EXPECT_FALSE(refused.writeOperation->GetOperationError().GetErrorText().empty());
    }
    // The silent session below must be planned with the default limit; with 8 bytes in place its
    // empty result could be taken for a refusal.
    zvcore::debug::DebugDatabase::Instance().RemoveValue(kLimitEntry);

    // Nothing to write: no files, and a write that has nothing to do.
    const sessiontest::SessionPtr silent = sessiontest::NewSession(0, u"Silent.hvsx");
    const auto track = sessiontest::AddTrack(silent);
    const app::TrackExportResult none = app::CreateSegmentedWriteOperation(
        silent, track, {}, Format(2, 48000, pliox::kAudioSampleType_16Bit), FileOf("z.wav"), false);
    EXPECT_TRUE(none.files.empty());
    // No frames to write is no error: the operation exists, completes, and creates no file.
    ASSERT_TRUE(none.writeOperation);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(none.writeOperation, 0));
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_EQ(none.writeOperation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(std::filesystem::exists(Path("z.wav")));
    // TearDown closes the fixture's own session and does not know this one, so it is closed here.
    silent->SetDocumentReadyForClose();
}

TEST_F(TrackExportTest, TheMixdownMetadataFollowsTheTwoPreferences)
{
    auto& settings = app::ApplicationSettings::Get();
    // Either preference is enough to get metadata, and with both off the result is null. The
    // project path follows the embed preference alone, so including the metadata must not bring
    // the path in.
    const struct {
        bool include;
        bool embed;
        bool made;
        bool projectPath;
    } rows[] = {
        {false, false, false, false},
        {false, true, true, true},
        {true, false, true, false},
    };
    zvcore::UTF16String origin;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.include) + std::to_string(r.embed));
        // Both preferences are set in each round, so no value carries over from the row before;
        // TearDown clears the whole section afterwards.
        ASSERT_TRUE(settings.SetValue(app::kSection_RootPrefsData, app::kPref_Data_IncludeMetadataInMixdown, r.include,
                                      nullptr, kFile));
        ASSERT_TRUE(settings.SetValue(app::kSection_RootPrefsData, app::kPref_Data_EmbedEditOriginalInMixdown, r.embed,
                                      nullptr, kFile));
        const boost::intrusive_ptr<app::Metadata> metadata = app::MakeMixdownMetadata(session_);
        ASSERT_EQ(metadata != nullptr, r.made);
        if (!metadata)
            continue;
        EXPECT_NE(metadata, session_->GetAsset()->GetMetadata()) << "a copy, or a new one";
        std::string packet;
        metadata->GetXmpMetadata()->GetPayload(packet);
        EXPECT_EQ(packet.find("Tracks.hvsx") != std::string::npos, r.projectPath);
        // Embedding the path also has to record an originating application, so both are checked in
        // the same row.
        if (r.projectPath)
            EXPECT_TRUE(metadata->GetXmpMetadata()->GetOriginationApp(origin) && !origin.empty());
    }
}

} // namespace
