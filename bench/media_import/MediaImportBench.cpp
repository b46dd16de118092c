// Conforming compressed files, an hour of 48 kHz stereo each: FLAC and MP3 beside a plain
// sf_readf_float loop over the same file, an M4A (AAC) beside a plain libavformat/libavcodec loop
// that decodes every frame. The conform decodes on the calling thread into a temporary file of
// the run's folder, as it does on a worker; the plain loops write what they decode, interleaved
// floats, to a file of the run's folder too, so both sides decode and write the same audio (each
// side's file is removed after its turn, untimed). Sides alternate, the median of the per-pair
// ratios plain / ours is judged: at least 0.9.
//
// Arguments: --minutes=N (default 60), --tiny (a smoke run of 20 seconds), then Google
// Benchmark's own. Prints the peak memory and the block cache's bytes after a conform.
//
// Ends with one RESULT line per goal (hvbench::Finish):
// media_import_flac_conform_vs_sf_readf_float, media_import_mp3_conform_vs_sf_readf_float,
// media_import_m4a_conform_vs_libavcodec_loop.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "MediaTestFiles.h"
#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/ConformOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/Threads.h"

namespace {

// Set in main before the sources are written; FileOf and PlainOutput build their paths from it.
std::filesystem::path gFolder;
int64_t gFrames = 0;

std::string FileOf(const char* name) { return (gFolder / name).string(); }

// Reads the first two fields of statm, total and resident size, both counted in pages: 25,600
// resident pages of 4,096 bytes give 100 MB. The result is 0 if the file can't be opened or
// parsed.
double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

/// The file the plain loops write what they decode to, as the conform writes its temporary file.
class PlainOutput {
public:
    PlainOutput()
        : path_((gFolder / "plain.raw").string()), fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
    }
    ~PlainOutput()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The object owns its descriptor, and a copy would close it a second time.
    PlainOutput(const PlainOutput&) = delete;
    PlainOutput& operator=(const PlainOutput&) = delete;
    // Goes on after a short write until all bytes are out. A failed open or write clears ok_ for
    // good, so callers may ignore the result here and ask Ok() once at the end.
    bool Write(const float* samples, size_t count)
    {
        const char* at = reinterpret_cast<const char*>(samples);
        for (size_t left = count * sizeof(float); left > 0;) {
            const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, at, left);
            if (n <= 0)
                return ok_ = false;
            at += n;
            left -= size_t(n);
        }
        return ok_;
    }
    bool Ok() const { return fd_ >= 0 && ok_; }
    // Static, because the file is removed after the loop's PlainOutput has been destroyed and its
    // descriptor closed.
    static void Remove() { std::filesystem::remove(gFolder / "plain.raw"); }

private:
    // Must stay declared before fd_: members are initialized in declaration order, and opening fd_
    // reads this path.
    std::string path_;
    int fd_;
    bool ok_ = true;
};

// Returns the frames decoded, or 0 if the source can't be opened or the output was not fully
// written; Compare rejects 0.
int64_t PlainSoundFileLoop(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    std::vector<float> buffer(size_t(65536) * size_t(info.channels));
    PlainOutput out;
    int64_t frames = 0;
    // sf_readf_float counts frames, not samples, so the buffer and the write are scaled by the
    // channel count: 65,536 stereo frames are 131,072 floats. It returns 0 at the end of the file.
    for (sf_count_t n; (n = sf_readf_float(file, buffer.data(), 65536)) > 0;) {
        frames += n;
        out.Write(buffer.data(), size_t(n) * size_t(info.channels));
    }
    sf_close(file);
    return out.Ok() ? frames : 0;
}

// Each packet of the chosen stream is sent to the decoder, and receive then takes out every frame
// that is ready before the next packet goes in. Without an audio stream the decoding is skipped
// and the result is 0.
int64_t PlainCodecLoop(const std::string& path)
{
    // Must start null so that avformat_open_input allocates the context; it also frees it on
    // failure, so the early return has nothing to close.
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int64_t frames = 0;
    PlainOutput out;
    std::vector<float> interleaved;
    if (stream >= 0) {
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto receive = [&] {
            // Ends on any nonzero result, both when the decoder wants another packet and when it
            // is drained.
            while (avcodec_receive_frame(context, frame) == 0) {
                frames += frame->nb_samples;
                const int channels = frame->ch_layout.nb_channels;
                const size_t count = size_t(frame->nb_samples) * size_t(channels);
                // Planar floats come as one array per channel and are interleaved first: in
                // stereo, sample 3 of channel 1 lands at index 3 * 2 + 1 = 7. Packed floats are
                // already in that order and are written as they are.
                if (frame->format == AV_SAMPLE_FMT_FLTP) {
                    interleaved.resize(count);
                    for (int c = 0; c < channels; ++c) {
                        const auto* plane = reinterpret_cast<const float*>(frame->extended_data[c]);
                        for (int i = 0; i < frame->nb_samples; ++i)
                            interleaved[size_t(i) * size_t(channels) + size_t(c)] = plane[i];
                    }
                    out.Write(interleaved.data(), count);
                } else if (frame->format == AV_SAMPLE_FMT_FLT) {
                    out.Write(reinterpret_cast<const float*>(frame->extended_data[0]), count);
                } else {
                    // Far enough below zero that adding later frame counts can't bring it back up,
                    // so Compare sees a negative total and rejects the run.
                    frames = INT64_MIN; // a sample type this loop does not write
                }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
                receive();
            // Every packet read holds a reference, including those of other streams, and must be
            // released before the next read.
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input has ended; the receive after it collects
        // the frames still held back, which would otherwise be missing from the count and the
        // output.
        avcodec_send_packet(context, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    avformat_close_input(&format);
    return out.Ok() ? frames : 0;
}

// The largest growth over all conforms of the run, whereas gCacheBytes keeps just the value after
// the latest one.
double gResidentGrowthMB = 0;
int64_t gCacheBytes = 0;
// The last conform, kept past its turn: deleting its file is not part of conforming.
boost::intrusive_ptr<hbe::ConformOperation> gLast;

int64_t OurConform(const std::string& path, bool container)
{
    auto reader = container ? hbe::MediaReader::OpenContainerFile(path) : hbe::MediaReader::OpenAudioFile(path);
    if (!reader)
        return 0;
    // Taken once the reader is open, so the growth covers the conform and not the opening of the
    // source.
    const double before = ResidentMB();
    boost::intrusive_ptr<hbe::ConformOperation> conform(new hbe::ConformOperation(u"", u"", reader));
    conform->ProcessStart(true);
    gResidentGrowthMB = std::max(gResidentGrowthMB, ResidentMB() - before);
    gCacheBytes = hbe::AudioSourceBlock::GetBlockCacheBytes();
    auto file = conform->GetAudioFile();
    gLast = conform;
    // The condition is the whole && expression, so the result is 0 if the conform did not complete
    // or has no file.
    return conform->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed && file ? file->GetSampleCount() : 0;
}

// Runs the pairs for one source file. The plain loop is side A and the conform side B, so a ratio
// above 1 means the conform was faster.
void Compare(benchmark::State& state, const char* name, bool container, const char* goal)
{
    const std::string path = FileOf(name);
    hvbench::Alternation pairs;
    int64_t plainFrames = 0, ourFrames = 0;
    for (auto _ : state) {
        pairs.Run([&] { plainFrames = container ? PlainCodecLoop(path) : PlainSoundFileLoop(path); },
                  [&] { ourFrames = OurConform(path, container); });
        gLast.reset();
        PlainOutput::Remove();
    }
    // Checks the counts of the last pair. They may differ by up to 4,096 frames, about 85 ms at 48
    // kHz; beyond that, or if a side returned 0 or less, the benchmark ends without being judged.
    if (plainFrames <= 0 || ourFrames <= 0 || std::llabs(plainFrames - ourFrames) > 4096) {
        state.SkipWithError("the two sides did not decode the same audio");
        return;
    }
    state.counters["frames"] = double(ourFrames);
    hvbench::Judge(state, pairs, goal, hvbench::AtLeast(0.9));
}

void Flac(benchmark::State& state) { Compare(state, "hour.flac", false, "media_import_flac_conform_vs_sf_readf_float"); }
void Mp3(benchmark::State& state) { Compare(state, "hour.mp3", false, "media_import_mp3_conform_vs_sf_readf_float"); }
void M4a(benchmark::State& state) { Compare(state, "hour.m4a", true, "media_import_m4a_conform_vs_libavcodec_loop"); }

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    int64_t minutes = 60;
    // Collects everything but --minutes for Google Benchmark, starting with the program name in
    // argv[0].
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // The prefix is 10 characters long, so the number starts at offset 10. Text that is no
        // number reads as 0 and is raised to 1 minute.
        if (a.rfind("--minutes=", 0) == 0)
            minutes = std::max<int64_t>(1, std::atoll(a.c_str() + 10));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    // A smoke run makes 960,000 frames whatever --minutes says; the default hour is 172,800,000.
    gFrames = hvbench::Tiny() ? 20 * 48000 : minutes * 60 * 48000;

    gFolder = hvbench::MakeRunFolder("hv-media-import");
    if (gFolder.empty())
        return 1;
    zvcore::threads::RegisterMainThread();
    std::printf("making %.1f minutes of 48 kHz stereo as FLAC, MP3 and M4A...\n", double(gFrames) / 48000 / 60);
    std::fflush(stdout);
    mediatest::ContainerSpec m4a{"ipod", 0, true, gFrames};
    // Stops at the first file that can't be written; the folder is then removed with whatever it
    // already holds.
    if (!mediatest::WriteSoundFile(FileOf("hour.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, gFrames) ||
        !mediatest::WriteSoundFile(FileOf("hour.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 48000, gFrames) ||
        !mediatest::WriteContainer(FileOf("hour.m4a"), m4a)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    const int64_t pairs = hvbench::Pairs(5);
    // The first entry is spelled std::pair so that the list's type can be deduced; the braced
    // entries after it convert to that type. One iteration is one pair of turns, so the fixed
    // count sets how many ratios the median is taken from.
    for (auto [name, fn] : {std::pair{"FlacConform", &Flac}, {"Mp3Conform", &Mp3}, {"M4aConform", &M4a}})
        benchmark::RegisterBenchmark(name, fn)->Iterations(pairs)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The peak covers the whole process, including the making of the source files, and is in
    // kilobytes on Linux.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB; a conform grew the resident memory by at most %.1f MB, the block cache "
                "held %.1f MB after it (bound %.0f MB)\n",
                usage.ru_maxrss / 1024.0, gResidentGrowthMB, double(gCacheBytes) / (1 << 20),
                double(hbe::AudioSourceBlock::GetBlockCacheLimit()) / (1 << 20));
    // Compare has released the last conform by now, so gLast no longer holds an audio file when
    // the file system is terminated.
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}
