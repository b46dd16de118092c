// The lossy writers (MP3, M4A, Ogg Vorbis), the reasons a file type refuses audio, writes that
// are cancelled half-way, and writes of every type onto a disk that fills up.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "AudioTestSignals.h"
#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"

using namespace hbe;

namespace {

// A tone per channel (each its own pitch), loud enough to survive coding at any bit rate.
boost::intrusive_ptr<AudioSourceSequence> Tone(int channels, int64_t length, int rate)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels));
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c) {
        // Low enough for a low-frequency channel too (the fourth of 5.1).
        const double hz = 60.0 + 10.0 * c;
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)].push_back(0.5f * float(std::sin(2 * M_PI * hz * double(i) / rate)));
        ptrs.push_back(data[size_t(c)].data());
    }
    auto seq = AudioSourceSequence::CreateEmpty(u"tone", AudioFormat::CreateDefaultAudioFormat(channels, rate));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), rate), false);
    return seq;
}

boost::intrusive_ptr<AudioSourceSequence> ReadBack(const std::string& path)
{
    zvcore::UTF16String error;
    auto reader = MediaReader::OpenAudioFile(path, &error);
    if (!reader)
        reader = MediaReader::OpenContainerFile(path, &error);
    EXPECT_TRUE(reader) << zvcore::UTF16to8(error);
    if (!reader)
        return nullptr;
    return AudioSourceSequence::Create(reader->GetDisplayName(), reader, reader->GetAudioFormatDescription(), &error);
}

double Rms(const AudioSourceSequence& seq, int channel)
{
    const std::vector<float> s = hbetest::Samples(seq, channel);
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / double(s.size()));
}

// How alike channel c of the two is, from -1 to 1, sample against sample over the middle half.
double Likeness(const AudioSourceSequence& a, const AudioSourceSequence& b, int c)
{
    const std::vector<float> x = hbetest::Samples(a, c), y = hbetest::Samples(b, c);
    const size_t n = std::min(x.size(), y.size());
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = n / 4; i < 3 * n / 4; ++i) {
        xy += double(x[i]) * y[i];
        xx += double(x[i]) * x[i];
        yy += double(y[i]) * y[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

size_t FilesIn(const hvtest::TempDir& dir)
{
    return size_t(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

} // namespace

TEST(LossyAudioFile, KeepsRateChannelsLengthAndLoudness)
{
    struct Row {
        const char* name;
        AudioFileType type;
        int channels, rate;
        int bitRate;      // 0: the default or by quality
        double quality;   // below 0: none
        int64_t priming;  // what the codec may add or take at the ends
        bool constantRate; // the file's size follows from the bit rate
    } rows[] = {
        {"a.mp3", AudioFileType::kMp3, 2, 44100, 192, -1, 2 * 1152, true},
        {"b.mp3", AudioFileType::kMp3, 1, 48000, 0, -1, 2 * 1152, true},    // the default, 192
        {"c.mp3", AudioFileType::kMp3, 2, 44100, 0, 0.5, 2 * 1152, false},  // variable, by quality
        {"d.mp3", AudioFileType::kMp3, 1, 22050, 64, -1, 2 * 1152, true},   // an MPEG-2 rate
        {"e.m4a", AudioFileType::kM4a, 2, 48000, 128, -1, 2 * 1024, false},
        {"f.m4a", AudioFileType::kM4a, 6, 44100, 0, -1, 2 * 1024, false},
        {"g.m4a", AudioFileType::kM4a, 1, 32000, 64, -1, 2 * 1024, false},
        {"i.m4a", AudioFileType::kM4a, 8, 48000, 320, -1, 2 * 1024, false}, // 7.1
        {"h.ogg", AudioFileType::kOggVorbis, 2, 44100, 0, 0.2, 0, false},
    };
    hvtest::TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int64_t length = int64_t(r.rate) * 3 / 2 + 77; // not a whole number of codec frames
        auto seq = Tone(r.channels, length, r.rate);
        AudioFileWriteSettings settings;
        settings.type = r.type;
        settings.bitRateKbps = r.bitRate;
        settings.quality = r.quality;
        const std::string path = (dir / r.name).string();
        zvcore::UTF16String error;
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
        auto back = ReadBack(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetSampleRate(), r.rate);
        EXPECT_EQ(back->GetChannelCount(), r.channels);
        EXPECT_LE(std::llabs(back->GetDuration() - length), r.priming);
        for (int c = 0; c < r.channels; ++c) {
            EXPECT_NEAR(Rms(*back, c), Rms(*seq, c), 0.15 * Rms(*seq, c)) << "channel " << c;
            // Each channel in its place and in time: the coder's delay is taken off on reading.
            EXPECT_GT(Likeness(*back, *seq, c), 0.9) << "channel " << c;
        }
        if (r.constantRate) {
            const double kbps = r.bitRate ? r.bitRate : kDefaultLossyBitRateKbps;
            const double expected = kbps * 1000.0 / 8.0 * double(length) / r.rate;
            // The bit rate's frames and a header frame.
            EXPECT_NEAR(double(std::filesystem::file_size(path)), expected, 0.08 * expected);
        }
    }
}

TEST(LossyAudioFile, ALowerBitRateMakesASmallerFile)
{
    hvtest::TempDir dir;
    auto seq = Tone(2, 96000, 48000);
    for (AudioFileType type : {AudioFileType::kMp3, AudioFileType::kM4a}) {
        uintmax_t sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            AudioFileWriteSettings settings;
            settings.type = type;
            settings.bitRateKbps = i == 0 ? 96 : 256;
            const std::string path = (dir / ("r" + std::to_string(i))).string();
            ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings));
            sizes[i] = std::filesystem::file_size(path);
        }
        EXPECT_LT(double(sizes[0]) * 2, double(sizes[1]));
    }
}

TEST(LossyAudioFile, RefusalsSayWhyAndLeaveTheTargetAlone)
{
    struct Row {
        AudioFileType type;
        int channels, rate;
        pliox::AudioSampleType sampleType;
        int bitRate;
        const char16_t* reasonPart; // null: writable
    } rows[] = {
        {AudioFileType::kMp3, 7, 44100, pliox::kAudioSampleType_Unknown, 0, u"one or two channels"},
        {AudioFileType::kMp3, 2, 44100, pliox::kAudioSampleType_Unknown, 400, u"bit rate"},
        {AudioFileType::kMp3, 2, 96000, pliox::kAudioSampleType_Unknown, 0, u"96000 Hz"},
        {AudioFileType::kMp3, 2, 44100, pliox::kAudioSampleType_32BitFloat, 0, nullptr}, // sample type ignored
        {AudioFileType::kM4a, 9, 48000, pliox::kAudioSampleType_Unknown, 0, u"9 channels"},
        {AudioFileType::kM4a, 2, 12345, pliox::kAudioSampleType_Unknown, 0, u"12345 Hz"},
        {AudioFileType::kM4a, 2, 48000, pliox::kAudioSampleType_Unknown, 8, u"bit rate"},
        {AudioFileType::kFlac, 2, 48000, pliox::kAudioSampleType_32BitFloat, 0, u"floating-point"},
        {AudioFileType::kFlac, 2, 48000, pliox::kAudioSampleType_24Bit, 0, nullptr},
    };
    hvtest::TempDir dir;
    const std::string path = (dir / "keep").string();
    hvtest::WriteFile(path, "old");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.channels);
        AudioFileWriteSettings settings;
        settings.type = r.type;
        settings.sampleType = r.sampleType;
        settings.bitRateKbps = r.bitRate;
        const zvcore::UTF16String why = AudioFileRefusal(settings, AudioFormat::CreateDefaultAudioFormat(r.channels, r.rate));
        if (!r.reasonPart) {
            EXPECT_EQ(why, u"") << zvcore::UTF16to8(why);
            continue;
        }
        EXPECT_NE(why.find(r.reasonPart), zvcore::UTF16String::npos) << zvcore::UTF16to8(why);
        zvcore::UTF16String error;
        EXPECT_FALSE(WriteAudioFile(path, *Tone(r.channels, 1000, r.rate), 0, -1, settings, &error));
        EXPECT_EQ(error, why);
    }
    EXPECT_EQ(hvtest::ReadFile(path), "old");
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(LossyAudioFile, AWriteCancelledHalfWayLeavesTheTargetAsItWas)
{
    struct Row {
        AudioFileType type;
        pliox::AudioSampleType sampleType;
        int blocks; // of the sequence, all the same block
    } rows[] = {
        // Our own WAV writer works many blocks at once on every core: enough of them that half
        // is well past those in flight.
        {AudioFileType::kWave, pliox::kAudioSampleType_16Bit, 80},
        {AudioFileType::kFlac, pliox::kAudioSampleType_24Bit, 4},
        {AudioFileType::kMp3, pliox::kAudioSampleType_Unknown, 4},
        {AudioFileType::kM4a, pliox::kAudioSampleType_Unknown, 4},
    };
    hvtest::TempDir dir;
    const std::string path = (dir / "target").string();
    hvtest::WriteFile(path, "old");
    const int64_t block = AudioSourceBlock::kDefaultBlockLength;
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.type));
        auto seq = hbetest::MakeSequence(1, block);
        AudioSelection one;
        ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(one, 0, block));
        for (int b = 1; b < r.blocks; ++b)
            ASSERT_TRUE(seq->AddAudio(one, false));
        ASSERT_EQ(seq->GetDuration(), r.blocks * block);
        std::atomic<float> seen{0.0f};
        std::atomic<int> asked{0};
        AudioFileWriteSettings settings;
        settings.type = r.type;
        settings.sampleType = r.sampleType;
        settings.progress = [&](float percent) {
            float old = seen.load();
            while (percent > old && !seen.compare_exchange_weak(old, percent)) {
            }
        };
        settings.isCancelled = [&] {
            ++asked;
            return seen.load() >= 50.0f;
        };
        zvcore::UTF16String error;
        EXPECT_FALSE(WriteAudioFile(path, *seq, 0, -1, settings, &error));
        EXPECT_EQ(error, u"The write was cancelled.");
        EXPECT_GE(seen.load(), 50.0f);
        EXPECT_LT(seen.load(), 100.0f);
        EXPECT_GT(asked.load(), 1);
        ASSERT_EQ(hvtest::ReadFile(path), "old");
        EXPECT_EQ(FilesIn(dir), 1u);
    }
}

namespace {

/// What a program prints, its errors dropped.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

/// The bytes of a file.
std::string Bytes(const std::filesystem::path& path) { return hvtest::ReadFile(path); }

std::set<std::string> Names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct FullDiskRow {
    const char* name;
    AudioFileType type;
    pliox::AudioSampleType sampleType;
    bool dither;
};

// Every writer's path: our WAV writer, the WAV writer that goes front to back, the sound-file
// library's AIFF, FLAC, Ogg Vorbis and MP3 encoders, and the M4A encoder.
const FullDiskRow kFullDiskRows[] = {
    {"a.wav", AudioFileType::kWave, pliox::kAudioSampleType_16Bit, false},
    {"d.wav", AudioFileType::kWave, pliox::kAudioSampleType_16Bit, true},
    {"u.wav", AudioFileType::kWave, pliox::kAudioSampleType_8Bit, false},
    {"a.aiff", AudioFileType::kAiff, pliox::kAudioSampleType_24Bit, false},
    {"a.flac", AudioFileType::kFlac, pliox::kAudioSampleType_16Bit, false},
    {"a.ogg", AudioFileType::kOggVorbis, pliox::kAudioSampleType_Unknown, false},
    {"a.mp3", AudioFileType::kMp3, pliox::kAudioSampleType_Unknown, false},
    {"a.m4a", AudioFileType::kM4a, pliox::kAudioSampleType_Unknown, false},
};

// Writes each row's file over an old one in `folder` (where `full` makes writes fail past some
// bytes): every write fails saying the folder is full, and leaves the old file byte for byte and
// nothing beside it.
void ExpectEveryWriteFailsWhole(const std::filesystem::path& folder, const std::function<std::unique_ptr<void, void (*)(void*)>()>& full,
                                bool withM4a)
{
    // Ten seconds of noise, which no coder makes small.
    const int64_t length = 441000;
    std::vector<std::vector<float>> noise(2, std::vector<float>(static_cast<size_t>(length)));
    uint32_t x = 7;
    for (auto& plane : noise)
        for (float& v : plane)
            v = float(int32_t(x = x * 1664525u + 1013904223u)) / 4.3e9f;
    const float* pointers[] = {noise[0].data(), noise[1].data()};
    auto seq = AudioSourceSequence::CreateEmpty(u"noise", AudioFormat::CreateDefaultAudioFormat(2, 44100));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, length, 2, pointers, 44100), false);
    for (const FullDiskRow& r : kFullDiskRows) {
        if (r.type == AudioFileType::kM4a && !withM4a)
            continue;
        SCOPED_TRACE(r.name);
        const std::filesystem::path path = folder / r.name;
        const std::string old(20000, 'o');
        hvtest::WriteFile(path, old);
        const std::set<std::string> before = Names(folder);
        AudioFileWriteSettings settings;
        settings.type = r.type;
        settings.sampleType = r.sampleType;
        if (r.dither)
            settings.dither = [](float*, int64_t, int, int) {};
        zvcore::UTF16String error;
        bool written = false;
        {
            const auto limit = full();
            written = WriteAudioFile(path.string(), *seq, 0, -1, settings, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_NE(zvcore::UTF16to8(error).find("is full"), std::string::npos) << zvcore::UTF16to8(error);
        EXPECT_EQ(Bytes(path), old);
        EXPECT_EQ(Names(folder), before);
    }
}

} // namespace

// A disk that fills up during a write, as a test's limit on what the writer may write: no writer
// takes a short write for a whole one (the sound-file library's MP3 and Vorbis encoders do not
// pass it back).
TEST(AudioFileWrite, OnAFullDiskEveryWriterFailsAndTheOldFileStays)
{
    hvtest::TempDir dir;
    ExpectEveryWriteFailsWhole(
        dir.Path(), [] { return std::unique_ptr<void, void (*)(void*)>(new ScopedWriteLimit(64 * 1024), [](void* p) { delete static_cast<ScopedWriteLimit*>(p); }); },
        false);
}

// The same under the process's limit on the size of a file (the signal of a write past it
// ignored, as `ulimit -f` with SIGXFSZ trapped leaves a program).
TEST(AudioFileWrite, PastTheFileSizeLimitEveryWriterFailsAndTheOldFileStays)
{
    hvtest::TempDir dir;
    ExpectEveryWriteFailsWhole(
        dir.Path(), [] { return std::unique_ptr<void, void (*)(void*)>(new hbetest::FileSizeLimit(64 * 1024), [](void* p) { delete static_cast<hbetest::FileSizeLimit*>(p); }); },
        true);
}

// And on a real disk that is full: a small memory file system, when the test may mount one.
TEST(AudioFileWrite, OnARealFullDiskEveryWriterFailsAndTheOldFileStays)
{
    hvtest::TempDir dir;
    const hvtest::SmallTmpfs disk(dir / "disk", 2 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    for (const FullDiskRow& r : kFullDiskRows)
        hvtest::WriteFile(disk.Path() / r.name, std::string(20000, 'o'));
    disk.FillLeaving(96 * 1024);
    ExpectEveryWriteFailsWhole(disk.Path(), [] { return std::unique_ptr<void, void (*)(void*)>(nullptr, [](void*) {}); }, true);
}

namespace {

/// The channels of a file as ffmpeg decodes them (its own channel order, which for a Vorbis file
/// is the order the Vorbis mapping gives), as a sequence.
boost::intrusive_ptr<AudioSourceSequence> DecodedByFfmpeg(const std::string& path, const std::filesystem::path& wav)
{
    Output("ffmpeg -v error -y -i '" + path + "' -c:a pcm_f32le '" + wav.string() + "'");
    return std::filesystem::exists(wav) ? ReadBack(wav.string()) : nullptr;
}

} // namespace

// A Vorbis file of 3 to 8 channels holds them in the Vorbis order of its count: ffmpeg (which
// maps that order to its own, a WAV file's) and our reader read every channel in its place.
TEST(LossyAudioFile, OggVorbisChannelsAreWrittenInTheVorbisOrder)
{
    hvtest::TempDir dir;
    for (int channels : {3, 5, 6, 8}) {
        SCOPED_TRACE(channels);
        auto seq = Tone(channels, 44100, 44100);
        AudioFileWriteSettings settings;
        settings.type = AudioFileType::kOggVorbis;
        settings.quality = 0.6;
        const std::string path = (dir / ("c" + std::to_string(channels) + ".ogg")).string();
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings));
        for (const auto& back : {DecodedByFfmpeg(path, dir / ("c" + std::to_string(channels) + ".wav")), ReadBack(path)}) {
            ASSERT_TRUE(back);
            ASSERT_EQ(back->GetChannelCount(), channels);
            for (int c = 0; c < channels; ++c)
                EXPECT_GT(Likeness(*back, *seq, c), 0.9) << "channel " << c;
        }
    }
}

// The bit rate an MP3 file is written with is one its MPEG version has, the nearest to the one
// asked, and the summary says that one (ffprobe reads it from the file's frames).
TEST(LossyAudioFile, AnMp3FileHasTheBitRateItsSummarySays)
{
    hvtest::TempDir dir;
    const struct {
        int rate, asked, written;
    } rows[] = {
        {44100, 96, 96}, {44100, 100, 96}, {48000, 320, 320}, {44100, 8, 32},   // MPEG-1: 32 to 320
        {22050, 144, 144}, {16000, 192, 160}, {24000, 8, 8},                     // MPEG-2: 8 to 160
        {8000, 192, 64}, {11025, 20, 16}, {12000, 64, 64},                       // MPEG-2.5: to 64
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.rate) + " Hz at " + std::to_string(r.asked));
        auto seq = Tone(2, r.rate, r.rate);
        AudioFileWriteSettings settings;
        settings.type = AudioFileType::kMp3;
        settings.bitRateKbps = r.asked;
        EXPECT_EQ(EncodedBitRateKbps(settings, seq->GetAudioFormat()), r.written);
        const std::string summary = zvcore::UTF16to8(AudioFileSummary(settings, seq->GetAudioFormat()));
        EXPECT_NE(summary.find(", " + std::to_string(r.written) + " kbit/s,"), std::string::npos) << summary;
        const std::string path = (dir / "r.mp3").string();
        zvcore::UTF16String error;
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
        EXPECT_EQ(Output("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 '" + path + "'"),
                  std::to_string(r.written * 1000) + "\n");
    }
}

// A quality of 0, the lowest of the documented 0 to 1, makes the smallest file of a variable
// rate, and the best the largest.
TEST(LossyAudioFile, AnMp3QualityOfZeroIsTheSmallestVariableRate)
{
    hvtest::TempDir dir;
    auto seq = Tone(2, 88200, 44100);
    uintmax_t sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        AudioFileWriteSettings settings;
        settings.type = AudioFileType::kMp3;
        settings.quality = i;
        const std::string path = (dir / ("q" + std::to_string(i) + ".mp3")).string();
        zvcore::UTF16String error;
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
        sizes[i] = std::filesystem::file_size(path);
        ASSERT_TRUE(ReadBack(path));
    }
    EXPECT_LT(sizes[0], sizes[1]);
}

// The coded types carry the title, artist, album and date: Vorbis comments in FLAC and Ogg
// Vorbis files, an ID3v2 tag in MP3 files, the tags of M4A files, as ffprobe reads them.
TEST(LossyAudioFile, CodedFilesCarryTheirTags)
{
    hvtest::TempDir dir;
    auto seq = Tone(2, 44100, 44100);
    for (const auto& [name, type] : {std::pair{"t.flac", AudioFileType::kFlac}, std::pair{"t.ogg", AudioFileType::kOggVorbis},
                                     std::pair{"t.mp3", AudioFileType::kMp3}, std::pair{"t.m4a", AudioFileType::kM4a}}) {
        SCOPED_TRACE(name);
        AudioFileWriteSettings settings;
        settings.type = type;
        settings.sampleType = type == AudioFileType::kFlac ? pliox::kAudioSampleType_16Bit : pliox::kAudioSampleType_Unknown;
        settings.tags = {"Über Title", "An Artist", "The Album", "2026-05-04"};
        const std::string path = (dir / name).string();
        zvcore::UTF16String error;
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
        // Ogg keeps its comments with the stream, in capitals, the others with the file.
        const auto lower = [](std::string text) {
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        const std::string tags =
            lower(Output("ffprobe -v error -show_entries format_tags:stream_tags -of flat '" + path + "'"));
        // An ID3v2 tag of the MP3 encoder holds the year of a date.
        const char* date = type == AudioFileType::kMp3 ? "date=\"2026\"" : "date=\"2026-05-04\"";
        for (const char* expected : {"title=\"Über Title\"", "artist=\"An Artist\"", "album=\"The Album\"", date})
            EXPECT_NE(tags.find(lower(expected)), std::string::npos) << expected << "\n" << tags;
    }
}
