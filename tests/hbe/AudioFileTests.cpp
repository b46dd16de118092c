/*
 * Writes audio sequences to temporary files, reads them back and compares samples, raw bytes,
 * metadata and error reports. Typically a test builds a sequence in memory, passes it to
 * WriteAudioFile with a set of settings, opens the result through MediaReader and wraps that
 * reader in a new sequence to compare with the source. Where the reader could repeat a mistake of
 * the writer, a test goes round it by walking the bytes itself or letting libsndfile decode them.
 * The tests of lazy reading depend on order: open the file, damage or inspect it, fetch samples,
 * and only then ask the reader about errors. Each test works in its own temporary folder, so none
 * relies on another having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sndfile.h>

#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"

using namespace hbe;

namespace {

// A signal that uses the whole range, with values that are not on any integer grid.
boost::intrusive_ptr<AudioSourceSequence> Sine(int channels, int64_t length, int rate = 48000)
{
    // Channel c runs c + 1 times as fast as channel 0, so swapped channels show up as a
    // difference. The phase of 0.3 keeps the start away from zero: frame 0 is 0.9 * sin(0.3),
    // about 0.266, in each channel.
    std::vector<std::vector<float>> data(static_cast<size_t>(channels));
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < length; ++i)
            data[size_t(c)].push_back(0.9f * float(std::sin(0.01 * double(i) * (c + 1) + 0.3)));
        // Taken only after the channel is filled: push_back may move the buffer, and a pointer
        // taken earlier would dangle.
        ptrs.push_back(data[size_t(c)].data());
    }
    auto seq = AudioSourceSequence::CreateEmpty(u"sine", AudioFormat::CreateDefaultAudioFormat(channels, rate));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), rate), false);
    return seq;
}

// Opening and wrapping can each refuse a file, and both report through the same error string. A
// caller sees one null result whichever step failed, which the test of damaged files relies on.
boost::intrusive_ptr<AudioSourceSequence> ReadBack(const std::string& path, zvcore::UTF16String* error = nullptr)
{
    auto reader = MediaReader::OpenAudioFile(path, error);
    if (!reader)
        return nullptr;
    return AudioSourceSequence::Create(reader->GetDisplayName(), reader, reader->GetAudioFormatDescription(), error);
}

// Compares over the length and channels of b only, so a must hold at least offsetInA plus b's
// length in samples. With an offset of 100 and 300 frames in b, frames 100 to 399 of a are used.
// Extra frames in a go unnoticed, so callers check the duration separately. The signals must be
// free of NaN, because std::max keeps the old worst when the new difference is NaN.
float MaxDifference(const AudioSourceSequence& a, const AudioSourceSequence& b, int64_t offsetInA = 0)
{
    float worst = 0;
    for (int c = 0; c < b.GetChannelCount(); ++c) {
        auto x = hbetest::Samples(a, c), y = hbetest::Samples(b, c);
        for (size_t i = 0; i < y.size(); ++i)
            worst = std::max(worst, std::fabs(x[i + size_t(offsetInA)] - y[i]));
    }
    return worst;
}

} // namespace

TEST(AudioFile, WrittenFilesReadBackExactlyOrWithinOneStep)
{
    hvtest::TempDir dir;
    // One default block and part of another, so both the writing and the reading cross a block
    // boundary and end on a short block.
    const int64_t N = AudioSourceBlock::kDefaultBlockLength + 777;
    auto seq = Sine(2, N);
    struct {
        const char* file;
        AudioFileType type;
        pliox::AudioSampleType sampleType;
        float tolerance; // one step of the integer grid, or exact
        // The answer expected from CanReadInPlace: yes for the uncompressed rows, no for FLAC,
        // whose compressed frames have to be decoded before a sample has a value.
        bool inPlace;
    } rows[] = {
        {"f.wav", AudioFileType::kWave, pliox::kAudioSampleType_32BitFloat, 0.0f, true},
        {"s16.wav", AudioFileType::kWave, pliox::kAudioSampleType_16Bit, 1.0f / 32768, true},
        {"s24.wav", AudioFileType::kWave, pliox::kAudioSampleType_24Bit, 1.0f / 8388608, true},
        {"s8.wav", AudioFileType::kWave, pliox::kAudioSampleType_8Bit, 1.0f / 128, true},
        {"f.aiff", AudioFileType::kAiff, pliox::kAudioSampleType_32BitFloat, 0.0f, true},
        {"s16.aiff", AudioFileType::kAiff, pliox::kAudioSampleType_16Bit, 1.0f / 32768, true},
        {"s24.flac", AudioFileType::kFlac, pliox::kAudioSampleType_24Bit, 1.0f / 8388608, false},
        {"s16.flac", AudioFileType::kFlac, pliox::kAudioSampleType_16Bit, 1.0f / 32768, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        AudioFileWriteSettings settings;
        settings.type = r.type;
        settings.sampleType = r.sampleType;
        zvcore::UTF16String error;
        std::string path = (dir / r.file).string();
        // Start 0 with length -1 asks for the whole sequence; the duration check below confirms
        // that N frames arrived.
        ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
        auto reader = MediaReader::OpenAudioFile(path, &error);
        ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
        EXPECT_EQ(reader->GetDuration(), N);
        EXPECT_EQ(reader->GetAudioFormat().GetSampleRate(), 48000);
        EXPECT_EQ(reader->GetAudioFormat().GetChannelCount(), 2);
        EXPECT_EQ(reader->GetAudioFormat().GetSampleType(), r.sampleType);
        EXPECT_EQ(reader->CanReadInPlace() == ReadInPlace::kYes, r.inPlace);
        EXPECT_EQ(reader->GetDisplayName(), zvcore::UTF8to16(r.file));
        EXPECT_FALSE(reader->GetAudioFormatDescription().empty());
        // The sequence is built on the reader already in hand, not on a second one, so reads made
        // by the comparison below are recorded where HasReadError can see them.
        auto back = AudioSourceSequence::Create(u"back", reader, reader->GetAudioFormatDescription(), &error);
        ASSERT_TRUE(back) << zvcore::UTF16to8(error);
        EXPECT_EQ(back->GetDuration(), N);
        EXPECT_LE(MaxDifference(*seq, *back), r.tolerance);
        // Asked last, because the comparison is what fetches the samples. A failed read hands out
        // silence and is known for certain only from this flag.
        EXPECT_FALSE(reader->HasReadError());
    }
}

// The chunks of a WAV file as a reader expecting the standard layout walks them: every non-PCM
// format chunk carries the size of its extension, a float file its frame count, and the sizes add
// up to the file's.
TEST(AudioFile, WaveFilesHaveTheStandardChunks)
{
    hvtest::TempDir dir;
    const struct {
        const char* file;
        pliox::AudioSampleType type;
        int channels;
        int64_t frames;
        // The sizes add up from the parts: 16 bytes for plain PCM, 18 with a two-byte extension
        // size, and 40 with that size field and an extension of 22 bytes.
        uint32_t fmtSize, formatTag, bits;
        uint32_t mask; // of the extensible format chunk, for more than two channels
    } rows[] = {
        {"f.wav", pliox::kAudioSampleType_32BitFloat, 2, 1001, 18, 3, 32, 0},
        {"s24.wav", pliox::kAudioSampleType_24Bit, 2, 1001, 16, 1, 24, 0},
        {"u8.wav", pliox::kAudioSampleType_8Bit, 1, 1001, 16, 1, 8, 0}, // odd data: a pad byte follows
        // More than two channels: the extensible form, with the layout's loudspeakers.
        {"s16.wav", pliox::kAudioSampleType_16Bit, 3, 1001, 40, 0xFFFE, 16, 0}, // discrete channels
        {"s24-51.wav", pliox::kAudioSampleType_24Bit, 6, 1001, 40, 0xFFFE, 24, 0x3F},
        {"f-51.wav", pliox::kAudioSampleType_32BitFloat, 6, 1001, 40, 0xFFFE, 32, 0x3F},
        {"u8-51.wav", pliox::kAudioSampleType_8Bit, 6, 1001, 40, 0xFFFE, 8, 0x3F},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string path = (dir / r.file).string();
        AudioFileWriteSettings settings;
        settings.sampleType = r.type;
        ASSERT_TRUE(WriteAudioFile(path, *Sine(r.channels, r.frames), 0, -1, settings));
        std::ifstream in(path, std::ios::binary);
        // Kept as unsigned bytes: a signed char of 0x80 or more would be sign-extended when
        // widened and spoil the sums below.
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Builds a little-endian number byte by byte, so the result depends neither on the byte
        // order of the machine nor on the alignment of the offset. The bytes 80 BB 00 00 give
        // 0xBB80, which is 48000.
        const auto u32 = [&](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24;
        };
        const auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
        const auto id = [&](size_t at) { return std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4); };
        // 44 bytes are the least a WAV file of this form can have: 12 for the RIFF header, 24 for
        // the smallest format chunk and 8 for the data chunk's header. Stopping here keeps the
        // fixed offsets below inside the buffer.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(id(0), "RIFF");
        // The RIFF size leaves out its own id and size field, 8 bytes together.
        EXPECT_EQ(u32(4), bytes.size() - 8);
        // Chunks are padded to an even length. The 8-bit mono row has 44 + 1001 = 1045 bytes
        // before the pad and 1046 with it, and its RIFF size is then 1038.
        EXPECT_EQ(bytes.size() % 2, 0u);
        EXPECT_EQ(id(8), "WAVE");
        ASSERT_EQ(id(12), "fmt ");
        EXPECT_EQ(u32(16), r.fmtSize);
        EXPECT_EQ(u16(20), r.formatTag);
        EXPECT_EQ(u16(22), uint32_t(r.channels));
        EXPECT_EQ(u32(24), 48000u);
        // Bytes per frame over all channels: six channels of 24 bits make 18.
        EXPECT_EQ(u16(32), uint32_t(r.channels) * r.bits / 8);
        EXPECT_EQ(u16(34), r.bits);
        // The format chunk's body starts at 20, after the RIFF header and the chunk's own id and
        // size, so the next chunk lies at 36 for plain PCM, 38 for plain float and 60 for the
        // extensible form.
        size_t at = 20 + r.fmtSize;
        const bool isFloat = r.type == pliox::kAudioSampleType_32BitFloat;
        if (r.formatTag == 0xFFFE) {
            EXPECT_EQ(u16(36), 22u) << "the extension's size";
            EXPECT_EQ(u16(38), r.bits) << "valid bits";
            EXPECT_EQ(u32(40), r.mask);
            EXPECT_EQ(u16(44), isFloat ? 3u : 1u) << "the sample format";
            // The sample format at 44 is the start of a 16-byte identifier that closes the 40-byte
            // chunk. These 14 bytes are the rest of it, at 46 to 59, and are the same for integer
            // and float samples.
            const unsigned char tail[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
            EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), bytes.begin() + 46));
        } else if (isFloat) {
            EXPECT_EQ(u16(36), 0u) << "no extension, and its size says so";
        }
        if (isFloat) {
            ASSERT_EQ(id(at), "fact");
            EXPECT_EQ(u32(at + 8), uint32_t(r.frames));
            // Step over the fact chunk, 8 bytes of header and 4 of frame count, to the chunk after
            // it.
            at += 12;
        }
        ASSERT_EQ(id(at), "data");
        // The pad byte does not count: the 8-bit mono row must say 1001 here although 1002 bytes
        // follow.
        EXPECT_EQ(u32(at + 4), uint64_t(r.frames) * uint64_t(r.channels) * r.bits / 8);
        auto back = ReadBack(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetDuration(), r.frames);
    }
}

// Planar reads decode the file's own bytes (vector code for one and two channels, plain code for
// more, and for the few frames a vector leaves); they must give exactly what the sound-file
// library's own conversion gives, extremes included, from any frame and for any count.
TEST(AudioFile, PlanarReadsMatchTheLibrarysOwnConversionExactly)
{
    hvtest::TempDir dir;
    // An odd count, so a loop that takes an even number of frames at a time has some left over at
    // the end of the whole-file read.
    const int64_t frames = 5003;
    const struct {
        const char* file;
        int format;
    } rows[] = {
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},  {"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    };
    for (const auto& row : rows)
        for (int channels : {1, 2, 3}) {
            SCOPED_TRACE(std::string(row.file) + " channels " + std::to_string(channels));
            const std::string path = (dir / (std::to_string(channels) + row.file)).string();
            {
                // Integers over the whole range, the extremes first.
                std::vector<int> samples(size_t(frames * channels));
                // A fixed seed and wrapping unsigned arithmetic give the same samples on each run,
                // so a mismatch can be reproduced.
                uint32_t x = 12345;
                for (size_t i = 0; i < samples.size(); ++i) {
                    x = x * 1664525u + 1013904223u;
                    // With one channel the extremes fall in frames 0 and 1; with two or three
                    // channels they are the first two samples of frame 0.
                    samples[i] = i == 0 ? INT32_MIN : i == 1 ? INT32_MAX : int(x);
                }
                SF_INFO info{};
                info.channels = channels;
                info.samplerate = 48000;
                info.format = row.format;
                SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
                ASSERT_NE(out, nullptr);
                ASSERT_EQ(sf_writef_int(out, samples.data(), frames), frames);
                // Closing completes the header and flushes the data, so it has to happen before
                // the file is opened again below.
                sf_close(out);
            }
            // The reference: the same file as libsndfile itself turns it into floats, interleaved
            // by channel.
            std::vector<float> expected(size_t(frames * channels));
            {
                // Must be zeroed: libsndfile wants the format field to be 0 when it opens a file
                // of this kind for reading, and fills in the rest.
                SF_INFO info{};
                SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
                ASSERT_NE(in, nullptr);
                ASSERT_EQ(sf_readf_float(in, expected.data(), frames), frames);
                sf_close(in);
            }
            auto reader = MediaReader::OpenAudioFile(path);
            ASSERT_TRUE(reader);
            // The whole file, a few frames from an odd start, a long run one frame over 4096, and
            // the last five frames exactly. In a 24-bit mono file frame 1 starts three bytes into
            // the data, so a decoder cannot count on aligned samples.
            for (auto [start, count] : {std::pair<int64_t, int64_t>{0, frames}, {1, 7}, {3, 4097}, {frames - 5, 5}}) {
                // The planes start at 9.0, not at zero, so a frame the read never wrote does not
                // pass for silence.
                std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(size_t(count), 9.0f));
                std::vector<float*> pointers;
                for (auto& p : planes)
                    pointers.push_back(p.data());
                // Reads that end exactly on the last frame must still succeed; only going beyond
                // it counts as short.
                ASSERT_TRUE(reader->ReadFramesPlanar(start, count, pointers.data())) << start;
                for (int c = 0; c < channels; ++c)
                    for (int64_t i = 0; i < count; ++i)
                        ASSERT_EQ(planes[size_t(c)][size_t(i)], expected[size_t((start + i) * channels + c)])
                            << "channel " << c << " frame " << start + i;
            }
            // Past the end: what is there, then silence, and the read says it came up short.
            std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(10, 9.0f));
            std::vector<float*> pointers;
            for (auto& p : planes)
                pointers.push_back(p.data());
            // Starts at frame 5000 of 5003 and asks for 10: entries 0 to 2 hold the last three
            // frames, entries 3 to 9 must be zero. The checks below look at both sides of that
            // edge and at the very last entry.
            EXPECT_FALSE(reader->ReadFramesPlanar(frames - 3, 10, pointers.data()));
            for (int c = 0; c < channels; ++c) {
                EXPECT_EQ(planes[size_t(c)][2], expected[size_t((frames - 1) * channels + c)]);
                EXPECT_EQ(planes[size_t(c)][3], 0.0f);
                EXPECT_EQ(planes[size_t(c)][9], 0.0f);
            }
        }
}

TEST(AudioFile, OggVorbisRoundTripIsClose)
{
    hvtest::TempDir dir;
    auto seq = Sine(1, 48000);
    AudioFileWriteSettings settings;
    settings.type = AudioFileType::kOggVorbis;
    std::string path = (dir / "v.ogg").string();
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings));
    auto back = ReadBack(path);
    ASSERT_TRUE(back);
    // The codec changes sample values but not the length, so the frame count is still compared
    // exactly.
    EXPECT_EQ(back->GetDuration(), 48000);
    EXPECT_LT(MaxDifference(*seq, *back), 0.05f); // lossy
}

TEST(AudioFile, UncompressedFilesAreReadLazilyBlockByBlock)
{
    hvtest::TempDir dir;
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    // Exactly three whole blocks, so the sequence should hold three block references, with the
    // middle one untouched by reads of its neighbours.
    auto seq = hbetest::MakeSequence(2, 3 * B);
    std::string path = (dir / "lazy.wav").string();
    AudioFileWriteSettings settings;
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings));

    auto back = ReadBack(path);
    ASSERT_TRUE(back);
    // Copies the selection's block references for channel 0 without asking for samples, so looking
    // does not load anything. An end of -1 stands for the end of the sequence. The lambda returns
    // the list by value, which lets it outlive the local selection.
    auto blocksOf = [&](int64_t from, int64_t to) {
        AudioSelection sel;
        back->CopyAllBlocksInTimeRange(sel, from, to);
        return sel[0].GetBlocks();
    };
    // Taken once, before any sample is read, so the same blocks can be examined again after the
    // read.
    auto all = blocksOf(0, -1);
    ASSERT_EQ(all.size(), 3u);
    for (const auto& ref : all)
        EXPECT_FALSE(ref.block->IsResident());
    // Reading one sample of the middle block reads that region only, for both channels.
    float one[1];
    float* bufs[1] = {one};
    // B + 5 lies in the second block, and only one channel of one frame is requested.
    back->GetAudioData(B + 5, 1, 1, bufs, false);
    EXPECT_EQ(one[0], hbetest::Tag(0, B + 5));
    EXPECT_FALSE(all[0].block->IsResident());
    EXPECT_TRUE(all[1].block->IsResident());
    // Fetched anew from the sequence, the block is resident too: loading is remembered by the
    // block the sequence holds, not only by the list copied earlier.
    EXPECT_TRUE(blocksOf(B, B + 1)[0].block->IsResident());
    EXPECT_FALSE(all[2].block->IsResident());
    // Has to stay last, since comparing the whole signal reads the blocks that were just checked
    // for not being loaded.
    EXPECT_EQ(MaxDifference(*seq, *back), 0.0f);
}

namespace {

// The integer of `bits` bits a sample must be written as: the nearest step (ties to the even one)
// clipped to the depth's range; a NaN is silence.
int32_t NearestStep(float x, int bits)
{
    // Steps per unit of amplitude: 128 for 8 bits, 32768 for 16 bits. Multiplying a float by this
    // power of two in double is exact, so a value halfway between steps is still exactly halfway
    // when it is rounded.
    const double scale = double(int64_t(1) << (bits - 1));
    if (std::isnan(x))
        return 0;
    // The positive side ends one step earlier: at 16 bits 1.0 becomes 32767 and -1.0 becomes
    // -32768. Infinities end at the same limits. NaN has to be gone by now, because clamp would
    // let it through and converting it to an integer is undefined. In the default rounding mode
    // nearbyint then takes 2.5 to 2 and 3.5 to 4.
    const double t = std::clamp(double(x) * scale, -scale, scale - 1.0);
    return int32_t(std::nearbyint(t));
}

// Every sample of the file as the sound-file library reads it, as integers of `bits` bits.
std::vector<int32_t> IntegerSamples(const std::string& path, int bits)
{
    // If the file does not open, the result is empty, which callers notice by comparing the size
    // with the number of samples they wrote.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<int32_t> samples(size_t(info.frames) * size_t(info.channels));
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_FALSE);
    sf_readf_int(file, samples.data(), info.frames);
    sf_close(file);
    // libsndfile hands out integer samples at the top of 32 bits. A 16-bit -1 arrives as -65536,
    // and shifting right by 16 brings back -1 with its sign.
    for (int32_t& v : samples)
        v >>= 32 - bits;
    return samples;
}

} // namespace

// Every writer of integer samples rounds them to the nearest step of the file's depth and clips
// them there: our own WAV writer on several threads, the dithered and 8-bit WAV writer, and the
// AIFF and FLAC files of the sound-file library, ties, clipping, infinities and NaN included, for
// any channel count, past a unit and at an odd length.
TEST(AudioFile, IntegerSamplesAreRoundedToTheNearestStepOnEveryPath)
{
    hvtest::TempDir dir;
    // Signed zeros, exact and slightly exceeded full scale, infinities, NaN, numbers too small for
    // a normal float, and the floats next to 1 and -1.
    std::vector<float> tricky = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.0001f, -1.0001f, 7.0f, -7.0f,
                                 INFINITY, -INFINITY, NAN, 1e-40f, -1e-40f, 0.99999994f, -0.99999994f};
    for (int k = -3; k <= 3; ++k)
        for (float step : {128.0f, 32768.0f, 8388608.0f}) {
            const float tie = (float(k) + 0.5f) / step; // halfway between two steps of the grid
            // The tie and its two float neighbours have to land differently. At k = 0 and 16 bits
            // the tie is 0.5 step and goes to the even 0, the float above goes to 1 and the float
            // below to 0. Rounding halves away from zero would fail on the tie.
            tricky.insert(tricky.end(), {tie, std::nextafter(tie, 2.0f), std::nextafter(tie, -2.0f)});
        }
    const int64_t frames = AudioSourceBlock::kDefaultBlockLength + 1001;
    // Set outside the loop over channel counts, so each count continues the series and gets
    // different noise.
    uint32_t x = 99;
    for (int channels : {1, 2, 3}) {
        std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
        std::vector<const float*> pointers;
        for (int c = 0; c < channels; ++c) {
            for (int64_t i = 0; i < frames; ++i) {
                x = x * 1664525u + 1013904223u;
                // A 32-bit integer reaches about 2.147e9, so the quotient runs to about 1.19 on
                // either side.
                const float random = float(int32_t(x)) / 1.8e9f; // a little past full scale at times
                // The first frames take the special values, shifted by one place per channel:
                // frame 0 has tricky[0] in channel 0 and tricky[1] in channel 1. A value therefore
                // meets different positions in the interleaved data.
                planes[size_t(c)][size_t(i)] = size_t(i) < tricky.size() ? tricky[size_t(i + c) % tricky.size()] : random;
            }
            pointers.push_back(planes[size_t(c)].data());
        }
        auto seq = AudioSourceSequence::CreateEmpty(u"s", AudioFormat::CreateDefaultAudioFormat(channels, 48000));
        seq->AddAudio(CreateAudioSelectionFromBuffers(0, frames, channels, pointers.data(), 48000), false);
        std::vector<float> interleaved;
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved.push_back(planes[size_t(c)][size_t(i)]);
        // Counted on the floats, so the number is the same for each depth. Exactly 1.0 is not
        // counted although it is written one step lower; infinities are counted, and NaN is not,
        // since both comparisons are false for it.
        const int64_t over = std::count_if(interleaved.begin(), interleaved.end(),
                                           [](float v) { return v > 1.0f || v < -1.0f; });
        // Without samples past full scale the clip count below would be compared with zero and
        // prove little.
        ASSERT_GT(over, 0);
        const struct {
            AudioFileType type;
            pliox::AudioSampleType sampleType;
            int bits;
            bool dither; // a dither that adds nothing: the writer that goes front to back
            const char* name;
        } rows[] = {
            {AudioFileType::kWave, pliox::kAudioSampleType_16Bit, 16, false, "s16.wav"},
            {AudioFileType::kWave, pliox::kAudioSampleType_24Bit, 24, false, "s24.wav"},
            {AudioFileType::kWave, pliox::kAudioSampleType_16Bit, 16, true, "d16.wav"},
            {AudioFileType::kWave, pliox::kAudioSampleType_24Bit, 24, true, "d24.wav"},
            {AudioFileType::kWave, pliox::kAudioSampleType_8Bit, 8, false, "u8.wav"},
            {AudioFileType::kAiff, pliox::kAudioSampleType_16Bit, 16, false, "s16.aiff"},
            {AudioFileType::kAiff, pliox::kAudioSampleType_24Bit, 24, false, "s24.aiff"},
            {AudioFileType::kFlac, pliox::kAudioSampleType_16Bit, 16, false, "s16.flac"},
            {AudioFileType::kFlac, pliox::kAudioSampleType_24Bit, 24, false, "s24.flac"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE("channels " + std::to_string(channels) + ", " + row.name);
            AudioFileWriteSettings settings;
            settings.type = row.type;
            settings.sampleType = row.sampleType;
            if (row.dither)
                settings.dither = [](float*, int64_t, int, int) {};
            // Starts at a value no count can have, so a writer that leaves it untouched fails the
            // comparison.
            int64_t clipped = -1;
            settings.clippedSamples = &clipped;
            const std::string path = (dir / row.name).string();
            zvcore::UTF16String error;
            ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings, &error)) << zvcore::UTF16to8(error);
            const std::vector<int32_t> written = IntegerSamples(path, row.bits);
            ASSERT_EQ(written.size(), interleaved.size());
            // Only the first mismatch is kept, but all are counted: the increment runs just for
            // samples that differ, and first is set while the old count is still 0.
            size_t wrong = 0, first = written.size();
            for (size_t i = 0; i < written.size(); ++i)
                if (written[i] != NearestStep(interleaved[i], row.bits) && wrong++ == 0)
                    first = i;
            // The message is evaluated only when the check fails, and then first is the index of a
            // real mismatch. With no mismatch it equals the size and must not be used as an index.
            EXPECT_EQ(wrong, 0u) << "first at sample " << first << " (" << interleaved[first] << " written as "
                                 << written[first] << ")";
            EXPECT_EQ(clipped, over);
        }
    }
}

// Rounding, not truncating: the error of a reduction to 16 or 24 bits averages to nothing, and
// a file of that depth read and written again keeps its samples.
TEST(AudioFile, ReducingToAnIntegerDepthHasNoBiasAndKeepsThatDepthsSamples)
{
    hvtest::TempDir dir;
    const int64_t frames = 48000;
    std::vector<float> ramp(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        ramp[size_t(i)] = 0.8f * float(std::sin(0.0137 * double(i)));
    const float* pointers[] = {ramp.data()};
    auto seq = AudioSourceSequence::CreateEmpty(u"s", AudioFormat::CreateDefaultAudioFormat(1, 48000));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, frames, 1, pointers, 48000), false);
    for (const auto& [type, bits] : {std::pair{pliox::kAudioSampleType_16Bit, 16}, std::pair{pliox::kAudioSampleType_24Bit, 24}}) {
        SCOPED_TRACE(bits);
        // Made anew for each depth, because the loop body switches the type to AIFF for its second
        // write.
        AudioFileWriteSettings settings;
        settings.sampleType = type;
        const std::string first = (dir / "first.wav").string(), again = (dir / "again.aiff").string();
        ASSERT_TRUE(WriteAudioFile(first, *seq, 0, -1, settings));
        const std::vector<int32_t> steps = IntegerSamples(first, bits);
        ASSERT_EQ(steps.size(), ramp.size());
        // The errors are summed with their signs so that they can cancel. Rounding to the nearest
        // step leaves a mean near 0, while always rounding down would leave it near -0.5 step, ten
        // times the limit below.
        double error = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            error += double(steps[i]) - double(ramp[i]) * double(int64_t(1) << (bits - 1));
        EXPECT_LT(std::fabs(error / double(frames)), 0.05) << "mean error in steps";
        // Read back and written again, by the library's writer this time: the same samples.
        auto back = ReadBack(first);
        ASSERT_TRUE(back);
        settings.type = AudioFileType::kAiff;
        ASSERT_TRUE(WriteAudioFile(again, *back, 0, -1, settings));
        // A step n of either depth is exactly n / 32768 or n / 8388608 as a float, so scaling it
        // up again gives n itself and rounding has nothing to change.
        EXPECT_EQ(IntegerSamples(again, bits), steps);
    }
}

TEST(AudioFile, FilesOfTheLibrarysWritersCountTheSamplesTheyClip)
{
    // Past full scale every 7th sample; exactly full scale is not.
    hvtest::TempDir dir;
    // The write covers frames 1000 to 71535 of 80000. Loud samples also lie before and after that
    // range, so counting outside it would give too large a number.
    const int64_t frames = 80000, start = 1000, length = 65536 + 5000;
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(frames)));
    int64_t over = 0;
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < frames; ++i) {
            float& v = planes[size_t(c)][size_t(i)];
            // The test for 7 comes first, so frame 77, a multiple of both, is past full scale.
            // Channel 0 goes over on the positive side and channel 1 on the negative.
            v = i % 7 == 0 ? (c ? -1.5f : 1.25f) : i % 11 == 0 ? (c ? -1.0f : 1.0f) : 0.25f;
            // Counts samples, not frames: 10077 multiples of 7 lie in the range, which makes 20154
            // over the two channels.
            over += i >= start && i < start + length && i % 7 == 0;
        }
    const float* pointers[] = {planes[0].data(), planes[1].data()};
    auto seq = AudioSourceSequence::CreateEmpty(u"s", AudioFormat::CreateDefaultAudioFormat(2, 48000));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, frames, 2, pointers, 48000), false);
    const struct {
        AudioFileType type;
        pliox::AudioSampleType sampleType;
        const char* name;
        // False only for the float row: float samples can hold values past full scale, so nothing
        // is cut off there.
        bool clips;
    } rows[] = {
        {AudioFileType::kAiff, pliox::kAudioSampleType_16Bit, "a.aiff", true},
        {AudioFileType::kAiff, pliox::kAudioSampleType_32BitFloat, "f.aiff", false},
        {AudioFileType::kFlac, pliox::kAudioSampleType_24Bit, "a.flac", true},
        {AudioFileType::kWave, pliox::kAudioSampleType_8Bit, "8.wav", true},
        {AudioFileType::kOggVorbis, pliox::kAudioSampleType_Unknown, "a.ogg", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AudioFileWriteSettings settings;
        settings.type = row.type;
        settings.sampleType = row.sampleType;
        // The float row expects 0, and starting from -1 shows that the write really stored it.
        int64_t clipped = -1;
        settings.clippedSamples = &clipped;
        zvcore::UTF16String error;
        ASSERT_TRUE(WriteAudioFile((dir / row.name).string(), *seq, start, length, settings, &error))
            << zvcore::UTF16to8(error);
        EXPECT_EQ(clipped, row.clips ? over : 0);
    }
}

TEST(AudioFile, WritesARangeAndCallsTheDitherOnlyForIntegerTypes)
{
    hvtest::TempDir dir;
    auto seq = hbetest::MakeSequence(2, 1000);
    int64_t dithered = 0;
    AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat;
    // Adds up frames instead of calls, so the test does not depend on how many pieces the writer
    // hands over. The expected 16 bits also catch a call made during the float write, as does the
    // zero total checked after it.
    settings.dither = [&](float*, int64_t frames, int channels, int bits) {
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(bits, 16);
        dithered += frames;
    };
    std::string path = (dir / "range.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *seq, 100, 300, settings));
    EXPECT_EQ(dithered, 0);
    auto back = ReadBack(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDuration(), 300);
    // Frame 0 of the file is frame 100 of the source, hence the offset.
    EXPECT_EQ(MaxDifference(*seq, *back, 100), 0.0f);

    // The same settings, dither included, now with an integer type: the callback must see each of
    // the 1000 frames once.
    settings.sampleType = pliox::kAudioSampleType_16Bit;
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, settings));
    EXPECT_EQ(dithered, 1000);
}

TEST(AudioFile, RefusedWritesLeaveTheDestinationAlone)
{
    hvtest::TempDir dir;
    auto seq = hbetest::MakeSequence(1, 100);
    std::string path = (dir / "keep.flac").string();
    // Known content at the destination, so a refused write that touched the file would show at the
    // end.
    hvtest::WriteFile(path, "old");
    AudioFileWriteSettings settings;
    settings.type = AudioFileType::kFlac;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat; // FLAC holds no float
    zvcore::UTF16String error;
    EXPECT_FALSE(WriteAudioFile(path, *seq, 0, -1, settings, &error));
    EXPECT_FALSE(error.empty());
    // The sample type stays float, which WAV accepts, so the range is what gets refused next: 50 +
    // 100 frames is past the 100 there are.
    settings.type = AudioFileType::kWave;
    EXPECT_FALSE(WriteAudioFile(path, *seq, 50, 100, settings, &error)); // past the end
    // The parent folders do not exist, so no file can be created at that path.
    EXPECT_FALSE(WriteAudioFile((dir / "no" / "such" / "x.wav").string(), *seq, 0, -1, settings, &error));
    EXPECT_EQ(hvtest::ReadFile(path), "old");
    // Nothing but the untouched file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(AudioFile, ReplacingAFileKeepsItsPermissionsAndLeavesNoTemporaryFile)
{
    namespace fs = std::filesystem;
    hvtest::TempDir dir;
    const std::string path = (dir / "shared.wav").string();
    hvtest::WriteFile(path, "old");
    // Set on the old file before the write, with group access but none for others, so permissions
    // given to a newly created file by default are unlikely to match by chance.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto seq = hbetest::MakeSequence(1, 100);
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, AudioFileWriteSettings{}));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto back = ReadBack(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDuration(), 100);
    // One entry in the folder means the replaced file alone; a leftover temporary file would make
    // it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

TEST(AudioFile, DamagedAndTruncatedFilesFailClearly)
{
    hvtest::TempDir dir;
    auto seq = hbetest::MakeSequence(2, 20000);
    AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_16Bit;
    std::string good = (dir / "good.wav").string();
    ASSERT_TRUE(WriteAudioFile(good, *seq, 0, -1, settings));
    settings.type = AudioFileType::kFlac;
    std::string flac = (dir / "good.flac").string();
    ASSERT_TRUE(WriteAudioFile(flac, *seq, 0, -1, settings));
    settings.type = AudioFileType::kAiff;
    std::string aiff = (dir / "good.aiff").string();
    ASSERT_TRUE(WriteAudioFile(aiff, *seq, 0, -1, settings));
    // The intact bytes are taken into memory first, and the damaged variants are cut or altered
    // from these copies.
    std::string wav = hvtest::ReadFile(good);
    std::string aiffBytes = hvtest::ReadFile(aiff);
    std::string flacBytes = hvtest::ReadFile(flac);

    std::string badFmt = wav;
    // Bytes 20 to 35 are the body of the 16-byte format chunk. The ids and sizes around it stay
    // valid, so the chunks can still be walked, but channels, rate and bits all read as zero.
    std::fill(badFmt.begin() + 20, badFmt.begin() + 36, '\0');
    std::string badFlac = flacBytes;
    // Changes each seventh byte of the second half; XOR with a nonzero value never leaves a byte
    // as it was. The start of the stream stays intact, so the damage may come to light only when
    // the audio is decoded.
    for (size_t i = flacBytes.size() / 2; i < flacBytes.size(); i += 7)
        badFlac[i] = char(badFlac[i] ^ 0x5A);
    struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty.wav", ""},
        {"text.wav", "this is not audio"},
        {"header-only.wav", wav.substr(0, 30)},
        {"truncated.wav", wav.substr(0, wav.size() / 2)},
        {"bad-format-chunk.wav", badFmt},
        {"corrupt-stream.flac", badFlac},
        {"truncated.flac", flacBytes.substr(0, flacBytes.size() / 3)},
        {"truncated.aiff", aiffBytes.substr(0, aiffBytes.size() / 2)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = (dir / r.name).string();
        hvtest::WriteFile(path, r.bytes);
        zvcore::UTF16String error;
        // Goes through both opening and wrapping, because a file with an intact header may be
        // refused only at the second step.
        EXPECT_FALSE(ReadBack(path, &error));
        std::string text = zvcore::UTF16to8(error);
        // Either wording will do, since the kind of damage decides which one fits. A missing file,
        // checked after the loop, has a message of its own.
        EXPECT_TRUE(text.find("damaged") != std::string::npos || text.find("cannot be read") != std::string::npos)
            << text;
    }
    zvcore::UTF16String error;
    EXPECT_FALSE(MediaReader::OpenAudioFile((dir / "missing.wav").string(), &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("does not exist"), std::string::npos);
}

TEST(AudioFile, ALazyReadOfAFileDamagedLaterGivesSilenceAndSaysSo)
{
    hvtest::TempDir dir;
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    auto seq = hbetest::MakeSequence(1, 2 * B);
    std::string path = (dir / "later.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, AudioFileWriteSettings{}));
    // Opened while the file is still whole, so the reader's idea of its length and layout comes
    // from before the damage.
    auto reader = MediaReader::OpenAudioFile(path);
    ASSERT_TRUE(reader);
    auto back = AudioSourceSequence::Create(u"later", reader, u"");
    ASSERT_TRUE(back);
    // The file loses its second half after it was opened. It is no longer the file described, so
    // even the half still there is not taken as its audio.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - uintmax_t(B) * 4);
    // The first request for samples, made after the file was cut. Had they been fetched earlier,
    // the blocks could have been resident and the damage would not have mattered.
    auto samples = hbetest::Samples(*back, 0);
    EXPECT_EQ(samples[10], 0.0f);
    EXPECT_EQ(samples[size_t(B + 10)], 0.0f);
    // Silence alone could be genuine audio, so the flag on the reader is what tells a caller that
    // the read failed.
    EXPECT_TRUE(reader->HasReadError());
}

TEST(AudioFile, AFileRewrittenInPlaceReadsAsAnErrorNeverAsOtherSamples)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    hvtest::TempDir dir;
    std::string path = (dir / "a.wav").string(), other = (dir / "b.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *hbetest::MakeSequence(2, 2 * B), 0, -1, AudioFileWriteSettings{}));
    // Same channels, length and settings as the first file, so the two differ in their samples but
    // not in size.
    ASSERT_TRUE(WriteAudioFile(other, *Sine(2, 2 * B), 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(path);
    ASSERT_TRUE(reader);
    auto seq = AudioSourceSequence::Create(u"a", reader, u"");
    ASSERT_TRUE(seq);

    // Another program writes different audio of the same length into the same file.
    const auto time = std::filesystem::last_write_time(path);
    {
        std::ifstream in(other, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Opening for both input and output keeps the existing file and overwrites its bytes;
        // output alone would truncate it first. The enclosing braces close the stream before the
        // time is set, as a late flush would change the time again.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // File times are coarse: a rewrite within the same tick as our own write would keep the time.
    // Another program's rewrite comes later; say so explicitly.
    std::filesystem::last_write_time(path, time + std::chrono::seconds(2));
    // Makes sure the size gives no hint, which leaves the file's time as the visible sign of the
    // change.
    ASSERT_EQ(std::filesystem::file_size(path), std::filesystem::file_size(other));

    for (int c = 0; c < 2; ++c) {
        auto samples = hbetest::Samples(*seq, c);
        // Each sample has to be exactly zero, in both channels: neither the old audio nor any of
        // the new may come through.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), int64_t(samples.size()));
    }
    EXPECT_TRUE(reader->HasReadError());
}

// A WAV write hands the file each unit's samples from the blocks or file regions where they lie,
// in several parts where cuts leave a unit straddling two of them (every unit after a cut that is
// not a whole number of regions long): the file is byte for byte the file of the same samples laid
// out afresh, in every sample type.
TEST(AudioFile, AWriteOfUnitsStraddlingBlocksAfterCutsIsTheFileOfTheSameSamplesMadeAfresh)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    // Several whole blocks and a short remainder, so cuts can fall inside, across and at the edge
    // of blocks with audio left after them.
    const int64_t length = 5 * B + 321;
    hvtest::TempDir dir;
    const std::string source = (dir / "source.wav").string();
    ASSERT_TRUE(WriteAudioFile(source, *hbetest::MakeSequence(2, length), 0, -1, AudioFileWriteSettings{}));
    struct {
        const char* name;
        bool fromFile; // the file read in place, else blocks in memory
        // Applied in order, so the positions of a second cut count in the sequence as the first
        // one left it. The lengths, such as B + 10, 51 or 1 frames, are mostly no whole number of
        // blocks, which shifts what follows against the block grid.
        std::vector<std::pair<int64_t, int64_t>> cuts;
        pliox::AudioSampleType type;
    } rows[] = {
        {"file, one cut", true, {{B + 10, 2 * B + 20}}, pliox::kAudioSampleType_32BitFloat},
        {"file, two cuts", true, {{100, 151}, {3 * B, 3 * B + B / 3}}, pliox::kAudioSampleType_16Bit},
        {"file, a cut of one frame", true, {{2 * B - 1, 2 * B}}, pliox::kAudioSampleType_24Bit},
        {"memory, one cut", false, {{B / 2, B / 2 + 999}}, pliox::kAudioSampleType_32BitFloat},
        {"memory, two cuts", false, {{7, 8}, {B, 2 * B + 5}}, pliox::kAudioSampleType_16Bit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boost::intrusive_ptr<AudioSourceSequence> seq;
        if (row.fromFile) {
            auto reader = MediaReader::OpenAudioFile(source);
            ASSERT_TRUE(reader);
            // Without this the rows named for a file could pass by way of decoded copies and never
            // touch the in-place path.
            ASSERT_EQ(reader->CanReadInPlace(), ReadInPlace::kYes);
            seq = AudioSourceSequence::Create(u"source", reader, reader->GetAudioFormatDescription());
        } else {
            seq = hbetest::MakeSequence(2, length);
        }
        ASSERT_TRUE(seq);
        for (const auto& [from, to] : row.cuts)
            ASSERT_TRUE(seq->RemoveAudio(from, to, true));
        // Read after the cuts, so these samples define what the edited file must contain. The
        // length is taken from them too, not worked out from the cuts.
        std::vector<std::vector<float>> samples = {hbetest::Samples(*seq, 0), hbetest::Samples(*seq, 1)};
        const float* planes[] = {samples[0].data(), samples[1].data()};
        const int64_t frames = int64_t(samples[0].size());
        auto fresh = AudioSourceSequence::CreateEmpty(u"fresh", AudioFormat::CreateDefaultAudioFormat(2, 48000));
        fresh->AddAudio(CreateAudioSelectionFromBuffers(0, frames, 2, planes, 48000), false);

        AudioFileWriteSettings settings;
        settings.sampleType = row.type;
        const std::string edited = (dir / "edited.wav").string(), made = (dir / "fresh.wav").string();
        ASSERT_TRUE(WriteAudioFile(edited, *seq, 0, -1, settings));
        ASSERT_TRUE(WriteAudioFile(made, *fresh, 0, -1, settings));
        std::ifstream a(edited, std::ios::binary), b(made, std::ios::binary);
        const std::string ab((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string bb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        // Two empty files would also be equal. The smallest type here takes 2 bytes for each of 2
        // channels, and the header makes the file strictly larger than that.
        EXPECT_GT(ab.size(), size_t(frames) * 2 * 2);
        // Compared inside EXPECT_TRUE, so a failure prints a short message and not the bytes of
        // both files.
        EXPECT_TRUE(ab == bb) << "the files differ";
    }
}

namespace {

// Several units of a render, and a shorter last one: values on and off the grids, past full
// scale on both sides, and a NaN.
boost::intrusive_ptr<AudioSourceSequence> UnitsWithHotSamples(int channels, int64_t length)
{
    std::vector<std::vector<float>> data(static_cast<size_t>(channels));
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < length; ++i) {
            // The amplitude of 1.4 takes the sine past full scale on both sides.
            const float x = 1.4f * float(std::sin(0.003 * double(i) * (c + 1) + 0.2));
            // NaN is decided first, so frame 9978 is NaN although it is also a multiple of 3.
            // Other multiples of 3 are rounded to whole 16-bit steps, and the rest stay between
            // steps.
            data[size_t(c)].push_back(i % 9973 == 5 ? NAN : i % 3 == 0 ? std::round(x * 32768.0f) / 32768.0f : x);
        }
        ptrs.push_back(data[size_t(c)].data());
    }
    auto seq = AudioSourceSequence::CreateEmpty(u"hot", AudioFormat::CreateDefaultAudioFormat(channels, 48000));
    seq->AddAudio(CreateAudioSelectionFromBuffers(0, length, channels, ptrs.data(), 48000), false);
    return seq;
}

} // namespace

// A disk that fills while the render pass writes a WAV file's units (at its first unit, or some
// units in): the write fails with the folder full, and leaves neither the file nor its temporary
// file.
TEST(AudioFile, AWaveFileThatFillsTheDiskOnSomeCoreLeavesNothing)
{
    hvtest::TempDir dir;
    const auto seq = UnitsWithHotSamples(2, 6 * AudioSourceBlock::kDefaultBlockLength);
    for (const int64_t limit : {int64_t(100), int64_t(3) << 20}) {
        SCOPED_TRACE(limit);
        // Made inside the loop, so each limit ends with its own pass and the next begins with a
        // fresh one.
        ScopedWriteLimit full(limit);
        AudioFileWriteSettings settings;
        settings.sampleType = pliox::kAudioSampleType_16Bit;
        const std::string path = (dir / "full.wav").string();
        zvcore::UTF16String error;
        EXPECT_FALSE(WriteAudioFile(path, *seq, 0, -1, settings, &error));
        EXPECT_NE(zvcore::UTF16to8(error).find("is full"), std::string::npos) << zvcore::UTF16to8(error);
        // An entirely empty folder covers the destination and the temporary file at once, whatever
        // the latter is called, and it gives the second limit the same clean start.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}
