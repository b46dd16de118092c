// The mixdown of a multitrack session, beside sox mixing the same files, on generated ten-minute
// 48 kHz stereo float WAV files at -24 dBFS:
// - speed: eight tracks, one clip each at unity and centre, mixed to a float WAV file by
//   hbe::BounceToTrackOperation (the master's output, from clips read in place from the files),
//   beside "sox -D -m -v 1 a.wav ... -v 1 h.wav -e floating-point -b 32 out.wav", the two sides
//   alternated (ours, sox, sox, ours, ...). Our file is compared with sox's after each turn,
//   untimed: every sample within 1e-6. Goal: the median of the pair ratios sox time / ours at or
//   above 2.0 (wall time; CPU time of both printed beside it).
// - memory: 32 tracks (four over each of the eight files) mixed over one minute and over ten;
//   the peak resident memory of a process that does only that (this program again), ten minutes
//   over one. Goal: at most 1.25, the mix streaming whatever its length.
// - as a user runs it: one hvhost process making the session ("new", then "add-track" and
//   "add-clip" per file) and mixing it down ("mixdown-new all PATH") to a float WAV file, beside
//   the sox command above, both pinned to the same six CPUs (--host-cpus=LIST, 0-5 by default),
//   alternated, our file compared with sox's after each run. Eight tracks over the ten-minute
//   files: sox / ours at or above 2.5, and our own run on the first of those CPUs alone over our
//   run on all of them at or above 1.5. Sixty-four tracks over three-minute files (eight files at
//   an eighth of the level, each on eight tracks): sox / ours at or above 4.0.
// The rest of the program, sox and the memory runs included, is kept to one CPU (--cpus=LIST for
// others): the back end's pools take as many threads as the process has CPUs, and sox mixes on one.
//
// Options: --seconds=N (length of the files and of the long memory case; the 64-track files are
// the shorter of it and three minutes), --pairs=N, --cpus=LIST, --host-cpus=LIST; --tiny: two
// seconds, one pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): session_mix, session_mix_memory,
// session_mix_host_8x10, session_mix_host_cpus, session_mix_host_64x3.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/QueuedOperation.h"
#include "common/RunFolder.h"
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kFiles = 8;
constexpr int kMemoryTracks = 32;

double gSeconds = 600;
int gPairs = 3;
std::vector<boost::intrusive_ptr<hbe::AudioSourceSequence>> gSources; // over the WAV files, read in place

// A stereo session of `tracks` tracks, track k playing `frames` of file k % 8 from time 0.
boost::intrusive_ptr<hbe::MultitrackSequence> Session(int tracks, int64_t frames)
{
    auto session = hbe::MultitrackSequence::Create(u"bench", zvmediatypes::CreateStereoChannelLayout(), kRate);
    for (int k = 0; k < tracks; ++k) {
        const auto& source = gSources[size_t(k % kFiles)];
        auto track = hbe::AudioClipTrack::Create(source->GetAudioFormat(), u"T" + zvcore::UTF8to16(std::to_string(k)));
        session->AppendAudioClipTrack(track);
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, frames, 0, source->GetAudioFormat(), source);
        session->AddAudioSourceSequenceClip(clip, track, false, true);
    }
    return session;
}

bool MixDown(const boost::intrusive_ptr<hbe::MultitrackSequence>& session, int64_t frames, const std::string& path)
{
    std::filesystem::remove(path);
    const boost::intrusive_ptr<hbe::BounceToTrackOperation> op = new hbe::BounceToTrackOperation(
        u"Mixing Down...", u"Mix Down", session, 0, frames, pliox::kAudioSampleType_32BitFloat,
        zvcore::filesupport::File(zvcore::UTF8to16(path)), true, session->GetAudioFormat());
    if (!hvbench::RunQueued(op))
        return false;
    op->ReleaseFile();
    return true;
}

// Every sample of the two float files within 1e-6, and as many frames.
bool SameMix(const std::string& ours, const std::string& theirs)
{
    SF_INFO a{}, b{};
    SNDFILE* fa = sf_open(ours.c_str(), SFM_READ, &a);
    SNDFILE* fb = sf_open(theirs.c_str(), SFM_READ, &b);
    bool same = fa && fb && a.frames == b.frames && a.channels == b.channels && a.samplerate == b.samplerate;
    double worst = 0.0;
    std::vector<float> x(65536 * size_t(kChannels)), y(x.size());
    while (same) {
        const sf_count_t n = sf_readf_float(fa, x.data(), 65536);
        if (n <= 0 || sf_readf_float(fb, y.data(), n) != n)
            break;
        for (size_t i = 0; i < size_t(n) * size_t(a.channels); ++i)
            worst = std::max(worst, double(std::abs(x[i] - y[i])));
    }
    if (fa)
        sf_close(fa);
    if (fb)
        sf_close(fb);
    if (!same || worst > 1e-6)
        std::fprintf(stderr, "our mix differs from sox's (largest difference %g)\n", worst);
    return same && worst <= 1e-6;
}

namespace fs = std::filesystem;

// One hvhost run making a session of one track per file, each at unity and centre, and mixing it
// down to `out`, on `cpus`.
std::vector<std::string> HostMix(const std::string& cpus, const fs::path& folder, const std::vector<std::string>& files,
                                 const std::string& out)
{
    std::vector<std::string> command = {"taskset", "-c", cpus, "env", "HV_TEMP_DIR=" + (folder / "temp").string(),
                                        HVHOST_PATH, "--prefs", (folder / "prefs").string(), "--session",
                                        "new " + (folder / "mix.hvsx").string() + " 48000 stereo tracks=none"};
    for (size_t k = 0; k < files.size(); ++k)
        command.insert(command.end(), {"--session", "add-track stereo", "--session",
                                       "add-clip " + files[k] + " track=" + std::to_string(k + 1)});
    command.insert(command.end(), {"--session", "mixdown-new all " + out});
    return command;
}

// Sox mixing the files at unity to a float file, on `cpus`.
std::vector<std::string> SoxMix(const std::string& cpus, const std::vector<std::string>& files, const std::string& out)
{
    std::vector<std::string> command = {"taskset", "-c", cpus, "sox", "-D", "-V1", "-m"};
    for (const std::string& file : files)
        command.insert(command.end(), {"-v", "1", file});
    command.insert(command.end(), {"-e", "floating-point", "-b", "32", out});
    return command;
}

// Our run beside sox's over `files`, `pairs` times alternated, our output compared with sox's after
// each pair; with `oneCpu` also our run on that CPU alone (its runs returned in `single`).
hvbench::SoxCase HostCase(const char* name, const fs::path& folder, const std::string& cpus,
                          const std::vector<std::string>& files, int pairs, const std::string& oneCpu,
                          std::vector<hvbench::Measured>* single)
{
    const std::string ours = (folder / "host-ours.wav").string(), theirs = (folder / "host-sox.wav").string();
    const auto host = HostMix(cpus, folder, files, ours), alone = HostMix(oneCpu, folder, files, ours);
    const auto sox = SoxMix(cpus, files, theirs);
    hvbench::SoxCase result{name, {}, {}, {}};
    for (int p = 0; p < pairs; ++p) {
        const auto runOurs = [&] {
            fs::remove(ours);
            result.oursRuns.push_back(hvbench::RunTool(host));
            result.correct = result.correct && result.oursRuns.back().ok;
        };
        const auto runSox = [&] { result.soxRuns.push_back(hvbench::RunTool(sox)); };
        const auto runAlone = [&] {
            if (!single)
                return;
            fs::remove(ours);
            single->push_back(hvbench::RunTool(alone));
            result.correct = result.correct && single->back().ok && SameMix(ours, theirs);
        };
        if (p % 2 == 0) {
            runOurs();
            runSox();
            result.correct = result.correct && result.soxRuns.back().ok && SameMix(ours, theirs);
            runAlone();
        } else {
            runAlone();
            runSox();
            runOurs();
            result.correct = result.correct && result.soxRuns.back().ok && SameMix(ours, theirs);
        }
    }
    fs::remove(ours);
    fs::remove(theirs);
    return result;
}

// Takes --host-cpus=LIST off the command line; 0-5 without it.
std::string HostCpus(int* argc, char** argv)
{
    std::string list = "0-5";
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::string(argv[i]).rfind("--host-cpus=", 0) == 0)
            list = argv[i] + 12;
        else
            argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
    return list;
}

} // namespace

// The memory case's own process: the 32-track mix of `frames` of the files in `folder`.
int MemoryChild(const std::string& folder, int64_t frames)
{
    zvcore::threads::RegisterMainThread();
    for (int k = 0; k < kFiles; ++k) {
        gSources.push_back(hvbench::OpenFileSequence(folder + "/" + std::string(1, char('a' + k)) + ".wav"));
        if (!gSources.back())
            return 2;
    }
    const bool mixed = MixDown(Session(kMemoryTracks, frames), frames, folder + "/memory.wav");
    gSources.clear();
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    return mixed ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--memory-child")
        return MemoryChild(argv[2], std::atoll(argv[3]));
    const std::string hostCpus = HostCpus(&argc, argv);
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    const std::filesystem::path folder = hvbench::StartBesideSox(argc, argv, "hv-session-mix-bench", gSeconds, gPairs);
    if (folder.empty())
        return 2;
    zvcore::threads::RegisterMainThread();
    const int64_t frames = int64_t(std::llround(gSeconds * kRate));
    std::vector<std::string> files;
    for (int k = 0; k < kFiles; ++k) {
        files.push_back((folder / (std::string(1, char('a' + k)) + ".wav")).string());
        // About -24 dBFS at its peak, each file a little different; written, then dropped.
        const double scale = 1.0 - 0.05 * k;
        const hvbench::ChannelBuffers source =
            hvbench::MakeTones(kChannels, frames, kRate, {0.035 * scale, 0.02 * scale, 0.008});
        if (!hvbench::WriteFloatWav(files.back(), source, kRate, frames)) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            std::filesystem::remove_all(folder);
            return 2;
        }
    }
    for (const std::string& file : files) {
        gSources.push_back(hvbench::OpenFileSequence(file));
        if (!gSources.back()) {
            std::filesystem::remove_all(folder);
            return 2;
        }
    }
    const std::string ours = (folder / "ours.wav").string(), theirs = (folder / "sox.wav").string();
    std::vector<std::string> soxArguments = {"-D", "-V1", "-m"};
    for (const std::string& file : files) {
        soxArguments.insert(soxArguments.end(), {"-v", "1", file});
    }
    soxArguments.insert(soxArguments.end(), {"-e", "floating-point", "-b", "32", theirs});
    // Sox's mix, made once before the timing, is what ours is compared with.
    hvbench::RunSox(soxArguments); // ends the program when sox cannot run
    const std::string soxCopy = (folder / "sox-first.wav").string();
    std::filesystem::rename(theirs, soxCopy);

    const auto session = Session(kFiles, frames);
    hvbench::SoxCase mixCase{"session_mix", [&] { return MixDown(session, frames, ours); }, soxArguments,
                             [&] { return SameMix(ours, soxCopy); }};

    benchmark::RegisterBenchmark("session_mix", [&mixCase](benchmark::State& state) {
        for (auto _ : state) {
            if (mixCase.oursRuns.size() % 2 == 0) {
                hvbench::RunOurs(mixCase);
                hvbench::RunSox(mixCase);
            } else {
                hvbench::RunSox(mixCase);
                hvbench::RunOurs(mixCase);
            }
            state.SetIterationTime(mixCase.oursRuns.back().seconds);
        }
        state.counters["ours_ms"] = 1000 * hvbench::MedianOf(mixCase.oursRuns, &hvbench::Measured::seconds);
        state.counters["sox_ms"] = 1000 * hvbench::MedianOf(mixCase.soxRuns, &hvbench::Measured::seconds);
    })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);
    hvbench::PrintSource(gSeconds, kChannels, kRate, frames, 0.0);
    hvbench::ReportCase(mixCase, hvbench::AtLeast(2.0));

    // Memory: the same 32-track mix over one minute and over ten, each in a process of its own (this
    // program again) as a person's run would be, measured as sox is; the two alternated.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int64_t shortFrames = hvbench::Tiny() ? kRate : std::min<int64_t>(frames, 60 * kRate);
    std::vector<hvbench::Measured> runs[2]; // short, long
    for (int pair = 0; pair < std::max(1, gPairs - 1); ++pair)
        for (int k : {pair % 2, 1 - pair % 2}) {
            const int64_t length = k == 0 ? shortFrames : frames;
            runs[k].push_back(
                hvbench::RunTool({self, "--memory-child", folder.string(), std::to_string(length)}));
        }
    bool mixed = true;
    for (int k = 0; k < 2; ++k) {
        for (const hvbench::Measured& m : runs[k])
            mixed = mixed && m.ok;
        std::printf("%d tracks over %.0f s: %.0f ms, peak %.1f MB\n", kMemoryTracks,
                    double(k == 0 ? shortFrames : frames) / kRate, 1000 * hvbench::MedianOf(runs[k], &hvbench::Measured::seconds),
                    hvbench::PeakMBOf(runs[k]));
    }
    const double shortPeak = hvbench::PeakMBOf(runs[0]);
    hvbench::Record("session_mix_memory", mixed && shortPeak > 0.0 ? hvbench::PeakMBOf(runs[1]) / shortPeak : std::nan(""),
                    hvbench::AtMost(1.25));

    // As a user runs it: whole hvhost processes beside sox on the same six CPUs.
    const std::string oneCpu = hostCpus.substr(0, hostCpus.find_first_of(",-"));
    std::printf("hvhost and sox on CPUs %s (one CPU: %s)\n", hostCpus.c_str(), oneCpu.c_str());
    std::vector<hvbench::Measured> alone;
    const hvbench::SoxCase eight = HostCase("session_mix_host_8x10", folder, hostCpus, files, gPairs, oneCpu, &alone);
    hvbench::ReportCase(eight, hvbench::AtLeast(2.5));
    std::printf("session_mix_host_8x10 on CPU %s alone: %.0f ms (%.0f ms of CPU)\n", oneCpu.c_str(),
                1000 * hvbench::MedianOf(alone, &hvbench::Measured::seconds),
                1000 * hvbench::MedianOf(alone, &hvbench::Measured::cpuSeconds));
    hvbench::Record("session_mix_host_cpus",
                    eight.correct ? hvbench::SoxOverOurs(eight.oursRuns, alone) : std::nan(""), hvbench::AtLeast(1.5));
    for (const std::string& file : files)
        fs::remove(file);

    const double shortSeconds = std::min(gSeconds, 180.0);
    const int64_t shortLength = int64_t(std::llround(shortSeconds * kRate));
    std::vector<std::string> shortFiles, sixtyFour;
    for (int k = 0; k < kFiles; ++k) {
        shortFiles.push_back((folder / ("short-" + std::string(1, char('a' + k)) + ".wav")).string());
        // An eighth of the level: sixty-four tracks stay below full scale, which sox would clip.
        const double scale = (1.0 - 0.05 * k) / 8.0;
        const hvbench::ChannelBuffers source =
            hvbench::MakeTones(kChannels, shortLength, kRate, {0.035 * scale, 0.02 * scale, 0.008 / 8.0});
        if (!hvbench::WriteFloatWav(shortFiles.back(), source, kRate, shortLength)) {
            std::fprintf(stderr, "cannot write %s\n", shortFiles.back().c_str());
            fs::remove_all(folder);
            return 2;
        }
    }
    for (int t = 0; t < 64; ++t)
        sixtyFour.push_back(shortFiles[size_t(t % kFiles)]);
    const hvbench::SoxCase many = HostCase("session_mix_host_64x3", folder, hostCpus, sixtyFour, gPairs, oneCpu, nullptr);
    hvbench::ReportCase(many, hvbench::AtLeast(4.0));

    hvbench::StopToolRunner();
    gSources.clear();
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(folder);
    return hvbench::Finish();
}
