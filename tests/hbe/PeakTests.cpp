// Peaks of sequences: min/max equal to the samples' whatever the blocks and ranges, scans that
// read only blocks without peaks, their signals, peak files, peak channels, and the pitch walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <sndfile.h>
#include <sys/stat.h>

#include "AudioTestSignals.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hbe/AppConstants.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/filesupport/File.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "hbe/pk/PeakFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;
namespace fs = std::filesystem;

namespace {

const int64_t kRegion = AudioSourceBlock::kDefaultBlockLength;

class Peaks : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
    }
    std::string Wav(const std::string& name, int64_t frames, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24)
    {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, format, 2, 48000, frames));
        return path;
    }
    static boost::intrusive_ptr<AudioSourceSequence> Open(const std::string& path)
    {
        auto reader = MediaReader::OpenAudioFile(path);
        return reader ? AudioSourceSequence::Create(u"seq", reader, u"") : nullptr;
    }
    static void Finish(const boost::intrusive_ptr<AudioSourceSequence>& seq)
    {
        ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return !seq->IsGeneratingPeaks() && !seq->IsScanningPitchProfile(); }, std::chrono::seconds(120)));
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }
    // The peaks agree with the samples over every range of the table.
    static void ExpectPeaksOfSamples(const AudioSourceSequence& seq)
    {
        const int64_t d = seq.GetDuration();
        const std::pair<int64_t, int64_t> ranges[] = {
            {0, d}, {0, 1}, {d - 1, d}, {255, 257}, {1000, 1000 + 256}, {kRegion - 7, kRegion + 900},
            {d / 3, 2 * d / 3}, {12345, 12346 + 4096 * 3}, {-50, 100}, {d - 100, d + 100},
        };
        for (int c = 0; c < seq.GetChannelCount(); ++c) {
            const std::vector<float> samples = hbetest::Samples(seq, c);
            for (auto [from, to] : ranges) {
                if (std::max<int64_t>(from, 0) >= std::min(to, d))
                    continue; // beyond a short sequence
                SCOPED_TRACE(testing::Message() << "channel " << c << " [" << from << ", " << to << ")");
                float lo = 9, hi = -9;
                ASSERT_TRUE(seq.GetPeakMinMax(c, from, to, lo, hi));
                const auto b = samples.begin() + std::max<int64_t>(from, 0), e = samples.begin() + std::min(to, d);
                EXPECT_EQ(lo, *std::min_element(b, e));
                EXPECT_EQ(hi, *std::max_element(b, e));
            }
        }
        float lo, hi;
        EXPECT_FALSE(seq.GetPeakMinMax(seq.GetChannelCount(), 0, 10, lo, hi));
        EXPECT_FALSE(seq.GetPeakMinMax(0, 10, 10, lo, hi));
    }

    hvtest::TempDir dir_;
};

// A sequence whose blocks are of every kind: a file read in place, new audio, silence, and a
// piece of another file.
boost::intrusive_ptr<AudioSourceSequence> Mixed(const std::string& wav, const std::string& other)
{
    auto seq = AudioSourceSequence::Create(u"seq", MediaReader::OpenAudioFile(wav), u"");
    auto second = AudioSourceSequence::Create(u"b", MediaReader::OpenAudioFile(other), u"");
    seq->AddAudio(hbetest::Constant({0, 1}, 3000, 5000, 0.75f), true);
    seq->RemoveAudio(kRegion - 10, kRegion + 10, false); // silence across a region boundary
    AudioSelection piece;
    second->CopyAllBlocksInTimeRange(piece, 333, 333 + 40000);
    SetStartOffsetOfSelection(piece, 70001);
    seq->AddAudio(piece, false);
    return seq;
}

} // namespace

TEST_F(Peaks, EqualTheMinimumAndMaximumOfTheSamplesOverAnyRange)
{
    auto seq = Mixed(Wav("a.wav", 2 * kRegion + 3001), Wav("b.wav", 50000));
    ExpectPeaksOfSamples(*seq); // before any scan: from the samples where the blocks have none
    EXPECT_FALSE(seq->IsGeneratingPeaks());
    ASSERT_TRUE(seq->TryRescanPeak(false));
    EXPECT_TRUE(seq->IsGeneratingPeaks());
    EXPECT_FALSE(seq->GetPeakProgressText().empty());
    Finish(seq);
    EXPECT_EQ(seq->GetPeakGenerationProgress(), 0u); // asked when not generating
    EXPECT_TRUE(seq->GetPeakProgressText().empty());
    ExpectPeaksOfSamples(*seq);
}

TEST_F(Peaks, AnEditRescansOnlyTheBlocksThatHaveNoPeaks)
{
    const std::string wav = Wav("a.wav", kRegion + 5000), other = Wav("b.wav", 3 * kRegion);
    auto seq = Open(wav);
    ASSERT_TRUE(seq->TryRescanPeak(false));
    Finish(seq);
    EXPECT_EQ(seq->GetPeakFramesScanned(), kRegion + 5000);

    // Moving blocks about, writing new audio (its peaks are made as it is written) and audio that
    // was conformed (likewise) bring no block without peaks.
    AudioSelection cut;
    seq->CopyAllBlocksInTimeRange(cut, 100, 900);
    seq->RemoveAudio(100, 900, true);
    SetStartOffsetOfSelection(cut, 5000);
    seq->AddAudio(cut, false);
    seq->AddAudio(hbetest::Constant({0, 1}, 10, 3000, -0.5f), true);
    auto conformed = Open(Wav("c.flac", 20000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    AudioSelection decoded;
    conformed->CopyAllBlocksInTimeRange(decoded, 0, -1);
    SetStartOffsetOfSelection(decoded, 50);
    seq->AddAudio(decoded, false);
    EXPECT_FALSE(seq->TryRescanPeak(false));

    // Blocks of another file: only the cells they lie in are read.
    auto second = Open(other);
    AudioSelection piece;
    second->CopyAllBlocksInTimeRange(piece, kRegion + 1000, kRegion + 1000 + 2 * 4096);
    SetStartOffsetOfSelection(piece, 7);
    seq->AddAudio(piece, false);
    ASSERT_TRUE(seq->TryRescanPeak(false));
    Finish(seq);
    const int64_t B = seq->GetBestPeakBlockSize();
    const int64_t cells = (kRegion + 1000 + 2 * 4096 - 1) / B - (kRegion + 1000) / B + 1;
    EXPECT_EQ(seq->GetPeakFramesScanned(), cells * B);
    ExpectPeaksOfSamples(*seq);

    // Forced, every block is read again.
    ASSERT_TRUE(seq->TryRescanPeak(true));
    Finish(seq);
    EXPECT_GT(seq->GetPeakFramesScanned(), kRegion + 5000);
}

TEST_F(Peaks, EachSignalComesOnceOnTheMainThread)
{
    auto seq = Open(Wav("a.wav", 3 * kRegion));
    std::vector<std::string> heard;
    bool offMain = false;
    auto note = [&](const char* what) {
        return [&, what](boost::intrusive_ptr<AudioSequence> s) {
            offMain = offMain || !zvcore::threads::CurrentThreadIsRegisteredMainThread() || s != seq;
            heard.push_back(what);
        };
    };
    boost::signals2::scoped_connection a = seq->GetPeakGenerationStartedSignal().connect(note("started"));
    boost::signals2::scoped_connection b = seq->GetPeakGenerationFinishedSignal().connect(note("finished"));

    ASSERT_TRUE(seq->TryRescanPeak(false));
    EXPECT_TRUE(heard.empty()); // announced from the main thread's queue, after the caller's work
    // Asked again while it runs: once it has ended, it scans again.
    EXPECT_FALSE(seq->TryRescanPeak(true));
    Finish(seq);
    EXPECT_EQ(heard, (std::vector<std::string>{"started", "finished", "started", "finished"}));
    EXPECT_FALSE(offMain);

    // A stopped scan still says it ended, once.
    heard.clear();
    ASSERT_TRUE(seq->TryRescanPeak(true));
    seq->StopGeneratePeakData();
    Finish(seq);
    EXPECT_EQ(heard, (std::vector<std::string>{"started", "finished"}));
    // Nothing to scan: nothing said.
    heard.clear();
    EXPECT_FALSE(seq->TryRescanPeak(false));
    Finish(seq);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(offMain);
}

TEST_F(Peaks, AnExportedFileKeepsItsPeaksSoItsOpenScansNothing)
{
    ASSERT_TRUE(PlioxHost::Instance().Initialize(nullptr, {}, {}));
    // Float samples: the written file holds exactly the audio the peaks were taken from.
    const auto source = hbetest::MakeSequence(2, kRegion + 5000);
    struct Case {
        const char* what;
        bool save;
        int64_t start, length; // length 0: the whole
    };
    // The peaks are gathered as the units are written: over two units, and a range not starting
    // at a unit's start.
    const Case cases[] = {
        {"with peak files", true, 0, 0},
        {"without", false, 0, 0},
        {"a range, with peak files", true, 3001, kRegion + 1000},
    };
    for (const Case& c : cases) {
        const bool save = c.save;
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / (std::string(c.what) + ".wav")).string();
        const PlioxHandlerID handler(PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_Wave));
        PlioxFileWrapper file;
        ASSERT_TRUE(PlioxHost::Instance().NewFile(handler, file));
        AudioFormat format = source->GetAudioFormat();
        format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
        boost::intrusive_ptr<PlioxAudioFileSettings> settings(new PlioxAudioFileSettings(format, source->GetDuration(), handler));
        PlioxPlugin::ExtendedExportSettingsInfo info;
        ASSERT_TRUE(file.GetAudioWriter()->GetExtendedExportSettingsInfo(*settings, info));
        const zvcore::filesupport::File target(zvcore::UTF8to16(path));
        boost::intrusive_ptr<ExportAudioOperation> write(new ExportAudioOperation(
            u"Saving...", u"Save", source, u"", zvcore::filesupport::File(), target, target, file.GetAudioWriter(),
            settings, nullptr, info.flags1, info.flags2, save, ExportConstants::kExportType_SaveAs, false, c.start, c.length,
            c.length > 0));
        ASSERT_TRUE(write->ProcessStart(true));
        ASSERT_TRUE(write->DidSaveComplete()) << zvcore::UTF16to8(write->GetOperationError().GetErrorText());
        EXPECT_EQ(fs::exists(pk::PeakFile::GetDefaultPath(path)), save);

        auto seq = Open(path);
        ASSERT_TRUE(seq);
        EXPECT_EQ(seq->GetDuration(), c.length > 0 ? c.length : source->GetDuration());
        seq->TryRescanPeak(false);
        Finish(seq);
        EXPECT_EQ(seq->GetPeakFramesScanned() == 0, save) << seq->GetPeakFramesScanned();
        ExpectPeaksOfSamples(*seq);
    }
    PlioxHost::Instance().Terminate();
}

TEST_F(Peaks, AMatchingPeakFileIsLoadedInsteadOfAScanAndIgnoredOnceTheSourceChanged)
{
    const std::string wav = Wav("a.wav", kRegion + 777);
    auto seq = Open(wav);
    EXPECT_FALSE(seq->SavePeakFile(u"")); // its peaks are not made yet
    ASSERT_TRUE(seq->TryRescanPeak(false));
    Finish(seq);
    ASSERT_TRUE(seq->SavePeakFile(u""));
    const std::string saved = pk::PeakFile::GetDefaultPath(wav);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(fs::path(saved).parent_path().filename(), "Peaks");
    EXPECT_EQ(zvcore::UTF8to16(fs::path(saved).parent_path().parent_path().string() + "/"),
              hbe::AppConstants::GetApplicationSpecificTempFolder());
    const std::string elsewhere = (dir_ / "elsewhere.hvpk").string();
    ASSERT_TRUE(seq->SavePeakFile(zvcore::UTF8to16(elsewhere)));
    EXPECT_EQ(hvtest::ReadFile(elsewhere), hvtest::ReadFile(saved));

    // Mark the file, so what is loaded shows.
    pk::PeakFile file;
    ASSERT_TRUE(pk::PeakFile::Load(saved, file));
    file.values[0] = -0.875f;
    file.values[1] = 0.875f;
    ASSERT_TRUE(file.Save(saved));
    auto again = Open(wav);
    ASSERT_TRUE(again->TryRescanPeak(false));
    Finish(again);
    EXPECT_EQ(again->GetPeakFramesScanned(), 0);
    float lo, hi;
    ASSERT_TRUE(again->GetPeakMinMax(0, 0, again->GetBestPeakBlockSize(), lo, hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-0.875f, 0.875f));
    // Saved where it was read from whole, the peak file stays the file it was (a save would put a
    // new one in its place); saved elsewhere, it is written out as loaded.
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t loadedFrom = inode(saved);
    ASSERT_TRUE(again->SavePeakFile(u""));
    EXPECT_EQ(inode(saved), loadedFrom);
    ASSERT_TRUE(again->SavePeakFile(zvcore::UTF8to16(elsewhere)));
    EXPECT_EQ(hvtest::ReadFile(elsewhere), hvtest::ReadFile(saved));

    // A peak file a crash left cut short or with a changed bit is never read: the file is scanned.
    const std::string whole = hvtest::ReadFile(saved);
    std::string flipped = whole;
    flipped[whole.size() / 2] ^= 0x04;
    for (const std::string& damaged : {whole.substr(0, whole.size() - 100), flipped}) {
        hvtest::WriteFile(saved, damaged);
        auto rescanned = Open(wav);
        ASSERT_TRUE(rescanned->TryRescanPeak(false));
        Finish(rescanned);
        EXPECT_EQ(rescanned->GetPeakFramesScanned(), kRegion + 777);
        ExpectPeaksOfSamples(*rescanned);
    }

    // The same audio written again is another state of the file: its peaks are scanned.
    fs::last_write_time(wav, fs::last_write_time(wav) + std::chrono::seconds(3));
    auto changed = Open(wav);
    ASSERT_TRUE(changed->TryRescanPeak(false));
    Finish(changed);
    EXPECT_EQ(changed->GetPeakFramesScanned(), kRegion + 777);
    ExpectPeaksOfSamples(*changed);

    // A sequence of no media file has no peak file.
    auto made = hbetest::MakeSequence(2, 100);
    EXPECT_FALSE(made->SavePeakFile(u""));
}

TEST_F(Peaks, ALongFilesPeaksLeaveMemoryAndComeBackTheSame)
{
    // At 8 kHz a cell is 64 frames: 6 M frames are about 90 pages of cells, more than are kept in
    // memory, so most pages go to the spill file and every read below brings some back.
    const int64_t frames = 6'000'000;
    const std::string path = (dir_ / "long.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, frames,
                                          [](int64_t i, int) { return float((i * 7919) % 65521) / 65521.0f - 0.5f; }));
    auto seq = Open(path);
    const int64_t B = seq->GetBestPeakBlockSize();
    ASSERT_EQ(B, 64);
    ASSERT_TRUE(seq->TryRescanPeak(false));
    Finish(seq);
    ExpectPeaksOfSamples(*seq);

    // The peak file is written from the pages wherever they are: every cell as the samples say.
    ASSERT_TRUE(seq->SavePeakFile(u""));
    pk::PeakFile file;
    ASSERT_TRUE(pk::PeakFile::Load(pk::PeakFile::GetDefaultPath(path), file));
    const std::vector<float> samples = hbetest::Samples(*seq, 0);
    ASSERT_EQ(file.values.size(), size_t((frames + B - 1) / B * 2));
    for (int64_t k = 0; k * B < frames; ++k) {
        const auto b = samples.begin() + k * B, e = samples.begin() + std::min(frames, (k + 1) * B);
        ASSERT_EQ(file.values[size_t(2 * k)], *std::min_element(b, e)) << "cell " << k;
        ASSERT_EQ(file.values[size_t(2 * k + 1)], *std::max_element(b, e)) << "cell " << k;
    }

    // Taken from the peak file instead of a scan, page by page, the same.
    auto again = Open(path);
    ASSERT_TRUE(again->TryRescanPeak(false));
    Finish(again);
    EXPECT_EQ(again->GetPeakFramesScanned(), 0);
    ExpectPeaksOfSamples(*again);
    EXPECT_FALSE(again->TryRescanPeak(false));

    // Peaks taken from a peak file that does not match the samples: a forced rescan puts the
    // samples' own in their place, in a page that went to the spill file (the first) and in one
    // still in memory (a late one), and the first comes back from the spill file so.
    const int64_t late = frames / B - 2000;
    for (const int64_t k : {int64_t(0), late}) {
        file.values[size_t(2 * k)] = -0.875f;
        file.values[size_t(2 * k + 1)] = 0.875f;
    }
    ASSERT_TRUE(file.Save(pk::PeakFile::GetDefaultPath(path)));
    auto marked = Open(path);
    ASSERT_TRUE(marked->TryRescanPeak(false));
    Finish(marked);
    float lo = 0, hi = 0;
    ASSERT_TRUE(marked->GetPeakMinMax(0, late * B, (late + 1) * B, lo, hi));
    ASSERT_EQ(std::make_pair(lo, hi), std::make_pair(-0.875f, 0.875f)) << "the marked peak file is used";
    ASSERT_TRUE(marked->TryRescanPeak(true));
    Finish(marked);
    ExpectPeaksOfSamples(*marked);
    for (const int64_t k : {int64_t(0), late}) {
        ASSERT_TRUE(marked->GetPeakMinMax(0, k * B, (k + 1) * B, lo, hi));
        const auto b = samples.begin() + k * B, e = b + B;
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(*std::min_element(b, e), *std::max_element(b, e)))
            << "cell " << k;
    }
}

TEST_F(Peaks, PeakChannelsHandTheirPeaksToTheBlocksOfWhatWasWritten)
{
    const int64_t frames = 3 * 4096 + 100;
    auto reader = MediaReader::OpenAudioFile(Wav("a.wav", frames));
    auto file = CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(reader->GetPath()), reader);
    auto seq0 = AudioSourceSequence::Create(u"x", file, u"");
    const int64_t B = seq0->GetBestPeakBlockSize();
    auto peaks = pk::CreatePeakChannels(2, B);
    ASSERT_EQ(peaks.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> s = hbetest::Samples(*seq0, c);
        // Written in pieces that do not end on block boundaries.
        for (int64_t at = 0; at < frames; at += 1000)
            peaks[size_t(c)]->AddSamples(s.data() + at, std::min<int64_t>(1000, frames - at));
    }
    EXPECT_EQ(peaks[0]->GetSampleCount(), frames);
    EXPECT_EQ(peaks[0]->GetPeakCount(), (frames + B - 1) / B);
    float lo, hi;
    EXPECT_FALSE(peaks[0]->GetPeak(peaks[0]->GetPeakCount(), lo, hi));

    auto blocks = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, frames, 0, file);
    AudioSelection audio = AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, peaks, 48000);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[1].GetStart(), 0);
    EXPECT_EQ(audio[1].GetLength(), frames);
    auto seq = AudioSourceSequence::Create(u"y", audio, pliox::kAudioSampleType_32BitFloat);
    EXPECT_FALSE(seq->TryRescanPeak(false)); // nothing left to scan
    ExpectPeaksOfSamples(*seq);

    EXPECT_TRUE(pk::CreatePeakChannels(0, 256).empty());
    EXPECT_TRUE(pk::CreatePeakChannels(2, 0).empty());
    EXPECT_FALSE(pk::PeakChannel::Create(pk::PeakChannel::kMaxBlockSize + 1));
}

TEST(PeakChannel, EachBlockHoldsTheLeastAndGreatestOfItsSamplesWhereverTheyLie)
{
    // Blocks shorter and longer than the lanes the range is taken in, the extremes in the first
    // sample, in the middle and in the tail after the last whole lane.
    struct Case {
        int64_t block;
        int64_t low, high; // where the extremes are in the block
    };
    const Case cases[] = {{1, 0, 0},    {7, 6, 0},     {8, 3, 7},      {16, 0, 15},   {17, 16, 1},
                          {24, 23, 9},  {25, 24, 0},   {256, 0, 255},  {256, 130, 1}, {1000, 999, 997}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block);
        std::vector<float> s(size_t(3 * k.block));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(int(i * 37 % 101) - 50) / 100.0f;
        for (int64_t b = 0; b < 3; ++b) {
            s[size_t(b * k.block + k.low)] = -2.0f - float(b);
            s[size_t(b * k.block + k.high)] = k.low == k.high ? -2.0f - float(b) : 2.0f + float(b);
        }
        auto peaks = pk::PeakChannel::Create(k.block);
        peaks->AddSamples(s.data(), int64_t(s.size()));
        ASSERT_EQ(peaks->GetPeakCount(), 3);
        for (int64_t b = 0; b < 3; ++b) {
            float lo = 0.0f, hi = 0.0f;
            ASSERT_TRUE(peaks->GetPeak(b, lo, hi));
            const auto [least, greatest] = std::minmax_element(s.begin() + b * k.block, s.begin() + (b + 1) * k.block);
            EXPECT_EQ(lo, *least);
            EXPECT_EQ(hi, *greatest);
        }
    }
}

TEST_F(Peaks, ThePitchWalkReportsAndStopsLikeAScan)
{
    auto seq = Open(Wav("a.wav", 4 * kRegion));
    int started = 0, finished = 0;
    boost::signals2::scoped_connection a =
        seq->GetPitchProfileScanStartedSignal().connect([&](boost::intrusive_ptr<AudioSequence>) { ++started; });
    boost::signals2::scoped_connection b =
        seq->GetPitchProfileScanFinishedSignal().connect([&](boost::intrusive_ptr<AudioSequence>) { ++finished; });
    ASSERT_TRUE(seq->StartPitchProfileScanForTesting());
    EXPECT_TRUE(seq->IsScanningPitchProfile());
    EXPECT_FALSE(seq->StartPitchProfileScanForTesting()); // one at a time
    EXPECT_FALSE(seq->GetPitchProfileProgressText().empty());
    EXPECT_LE(seq->GetPitchProfileProgress(), 100u);
    EXPECT_GE(seq->GetTimeLeftForScanningPitchProfileInSeconds(), 0.0);
    Finish(seq);
    EXPECT_EQ(std::make_pair(started, finished), std::make_pair(1, 1));
    EXPECT_FALSE(seq->IsScanningPitchProfile());

    ASSERT_TRUE(seq->StartPitchProfileScanForTesting());
    seq->StopScanPitchProfile();
    Finish(seq);
    EXPECT_EQ(std::make_pair(started, finished), std::make_pair(2, 2));
    EXPECT_FALSE(AudioSourceSequence::CreateEmpty(u"e", seq->GetAudioFormat())->StartPitchProfileScanForTesting());
}

// Load reads the header and then the values straight into place; it must take and refuse exactly
// what Read does, and Save, which writes a piece at a time, must write the bytes of Write.
TEST_F(Peaks, APeakFileLoadsAndIsRefusedAsItsBytesAreReadAndSavesAsItIsWritten)
{
    pk::PeakFile file;
    file.sourcePath = std::string(300, 'p');
    file.identity = {1, 2, 3, 4};
    file.channels = 2;
    file.sampleRate = 48000;
    file.blockSize = 256;
    file.frames = 256 * 40000 + 17; // more blocks than Save writes at once
    file.values.resize(size_t(file.GetBlockCount()) * 4);
    for (size_t i = 0; i < file.values.size(); i += 2) {
        file.values[i] = -float(i % 1000) / 1000;
        file.values[i + 1] = float(i % 777) / 777;
    }
    const std::string path = (dir_ / "p.hvpk").string();
    ASSERT_TRUE(file.Save(path));
    const std::string bytes = file.Write();
    ASSERT_EQ(hvtest::ReadFile(path), bytes);

    const size_t header = bytes.size() - file.values.size() * 4 - 8;
    pk::PeakFile bad = file;
    bad.values[2] = 2.0f; // the second block's minimum
    const std::string badPair = bad.Write();
    // What a crash may leave of a write: a bit changed anywhere, or the end missing.
    std::string flippedValue = bytes, flippedChecksum = bytes, olderVersion = bytes;
    flippedValue[header + 4 * 1001] ^= 0x10;
    flippedChecksum[bytes.size() - 3] ^= 0x01;
    olderVersion[4] = 1;
    const struct {
        const char* what;
        std::string bytes;
        const char* why = nullptr; // the reason, where it matters
    } cases[] = {
        {"whole", bytes},
        {"cut in the header", bytes.substr(0, header - 3)},
        {"cut in the values", bytes.substr(0, bytes.size() - 12)},
        {"cut in the checksum", bytes.substr(0, bytes.size() - 4)},
        {"a value too many", bytes + std::string(4, '\0')},
        {"a minimum above its maximum", badPair, "The peak file is damaged: a minimum lies above its maximum."},
        {"a bit flipped in the values", flippedValue, "The peak file is damaged: its content does not match its checksum."},
        {"a bit flipped in the checksum", flippedChecksum, "The peak file is damaged: its content does not match its checksum."},
        {"of the older version, without a checksum", olderVersion, "The peak file is damaged: it is of another version."},
        {"only the magic", bytes.substr(0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hvtest::WriteFile(path, c.bytes);
        pk::PeakFile read, loaded;
        std::string whyRead, whyLoaded;
        const bool readOk = pk::PeakFile::Read(c.bytes, read, &whyRead);
        EXPECT_EQ(pk::PeakFile::Load(path, loaded, &whyLoaded), readOk);
        EXPECT_EQ(whyLoaded, whyRead);
        EXPECT_EQ(readOk, c.bytes == bytes);
        if (c.why)
            EXPECT_EQ(whyRead, c.why);
        if (readOk) {
            EXPECT_EQ(loaded.values, file.values);
            EXPECT_EQ(loaded.sourcePath, file.sourcePath);
            EXPECT_EQ(loaded.frames, file.frames);
        }
    }
}

// A long file's peaks are handed over a piece at a time, never whole, and only once the whole
// file has passed its checks: a damaged file hands over nothing.
TEST_F(Peaks, APeakFileIsHandedOverInBoundedPiecesOnlyOnceItsBytesAreChecked)
{
    pk::PeakFile file;
    file.sourcePath = "s.wav";
    file.channels = 2;
    file.sampleRate = 48000;
    file.blockSize = 256;
    file.frames = 256 * 70000 + 5;
    file.values.resize(size_t(file.GetBlockCount()) * 4);
    for (size_t i = 0; i < file.values.size(); i += 2) {
        file.values[i] = -float(i % 999) / 999;
        file.values[i + 1] = float(i % 555) / 555;
    }
    const std::string path = (dir_ / "q.hvpk").string();
    std::string flipped = file.Write();
    flipped[flipped.size() - 100] ^= 0x04; // in the last piece's values
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        hvtest::WriteFile(path, damaged ? flipped : file.Write());
        for (const bool accepted : {true, false}) {
            int headers = 0;
            size_t largest = 0;
            std::vector<float> taken;
            std::string why;
            const bool loaded = pk::PeakFile::Load(
                path,
                [&](const pk::PeakFile& header) {
                    ++headers;
                    EXPECT_EQ(header.frames, file.frames);
                    EXPECT_TRUE(header.values.empty());
                    return accepted;
                },
                [&](int64_t first, const std::vector<float>& values) {
                    EXPECT_EQ(size_t(first) * 4, taken.size()); // in order, none left out
                    largest = std::max(largest, values.size());
                    taken.insert(taken.end(), values.begin(), values.end());
                },
                &why);
            EXPECT_EQ(loaded, !damaged && accepted);
            EXPECT_EQ(headers, damaged ? 0 : 1);
            if (loaded) {
                EXPECT_EQ(taken, file.values);
                EXPECT_LE(largest * 4, size_t(256) << 10);
            } else {
                EXPECT_TRUE(taken.empty());
            }
            if (damaged) {
                EXPECT_EQ(why, "The peak file is damaged: its content does not match its checksum.");
            }
        }
    }
}
