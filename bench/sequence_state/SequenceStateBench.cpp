// The sequence state that could cost as much as the audio is long.
//
// Peaks: a sequence over an hour of 48 kHz 16-bit stereo WAV read in place scans its peaks (one
// minimum and maximum per block of GetBestPeakBlockSize frames and channel) on its workers; the
// reference is the loop a user would write, sf_readf_float over the file computing the same
// minima and maxima. Each turn opens the file afresh (no peaks kept from the last turn, no peak
// file), the sides alternate, and the first turn checks both found the same peaks. Goal: plain /
// ours at least 0.9. The plain loop works a block at a time in a loop the compiler makes vector code
// of; both sides are kept to the same one CPU (--cpus=LIST to choose others), so the scan's
// workers get what the single-threaded loop gets.
//
// Recovery flush: a sequence over an hour and one over a minute get the same 1,000 edits (moves of
// pieces, removals, and new audio written over it), then each turn clears the recovery list, has
// the sequence write itself into it and writes the recovery file, a batch of times; the hour and
// the minute alternate. Goal: the hour at most 1.5 times the minute.
//
// Arguments: --tiny (a smoke run over 6- and 1-second files and 30 edits), then Google
// Benchmark's own. Prints the peak memory.
//
// Ends with one RESULT line per goal (hvbench::Finish): peaks_hour_plain_vs_ours,
// recovery_flush_hour_vs_minute.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MediaTestFiles.h"
#include "common/BenchCommon.h"
#include "common/RunFolder.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "hbe/pk/PeakFile.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 48000;
constexpr int kFlushBatch = 5;

std::filesystem::path gFolder;
std::string gHourWav, gMinuteWav;
int64_t gHourFrames = 0, gMinuteFrames = 0, gEdits = 0;

// --- peaks

using PeakValues = std::vector<float>; // per block, per channel: minimum, maximum

PeakValues PlainPeaks(const std::string& path, int64_t blockSize)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || info.channels != kChannels) {
        if (file)
            sf_close(file);
        return {};
    }
    PeakValues peaks;
    peaks.reserve(size_t((info.frames + blockSize - 1) / blockSize * kChannels * 2));
    // Whole blocks at a time, so that the loop over a block's samples is a tight one the compiler
    // makes vector code of: lanes of frames, each lane's minimum and maximum, folded per channel.
    constexpr int kLanes = 8 * kChannels;
    std::vector<float> buffer(static_cast<size_t>(blockSize * 256 * kChannels));
    for (;;) {
        const sf_count_t n = sf_readf_float(file, buffer.data(), blockSize * 256);
        if (n <= 0)
            break;
        for (sf_count_t first = 0; first < n; first += blockSize) {
            const int64_t frames = std::min<int64_t>(blockSize, n - first);
            const float* p = buffer.data() + size_t(first * kChannels);
            float lo[kLanes], hi[kLanes];
            for (int l = 0; l < kLanes; ++l)
                lo[l] = hi[l] = p[l % kChannels];
            const int64_t samples = frames * kChannels, whole = samples / kLanes * kLanes;
            for (int64_t i = 0; i < whole; i += kLanes)
                for (int l = 0; l < kLanes; ++l) {
                    const float v = p[i + l];
                    lo[l] = v < lo[l] ? v : lo[l];
                    hi[l] = v > hi[l] ? v : hi[l];
                }
            for (int64_t i = whole; i < samples; ++i) {
                const int l = int(i % kChannels);
                lo[l] = std::min(lo[l], p[i]);
                hi[l] = std::max(hi[l], p[i]);
            }
            for (int c = 0; c < kChannels; ++c) {
                float a = lo[c], b = hi[c];
                for (int l = c; l < kLanes; l += kChannels) {
                    a = std::min(a, lo[l]);
                    b = std::max(b, hi[l]);
                }
                peaks.push_back(a);
                peaks.push_back(b);
            }
        }
    }
    sf_close(file);
    return peaks;
}

// Our peaks of the file: a fresh sequence over it scans them; with `keep` they are written to a
// peak file beside the bench and read back, to be compared.
boost::intrusive_ptr<hbe::AudioSourceSequence> OurPeaks(const std::string& path)
{
    auto reader = hbe::MediaReader::OpenAudioFile(path);
    auto seq = reader ? hbe::AudioSourceSequence::Create(u"peaks", reader, u"") : nullptr;
    if (!seq || !seq->TryRescanPeak(false))
        return nullptr;
    if (!zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return !seq->IsGeneratingPeaks(); },
                                                          std::chrono::minutes(10)))
        return nullptr;
    return seq;
}

void PeaksOfAnHour(benchmark::State& state)
{
    hvbench::Alternation pairs;
    bool checked = false;
    int64_t blockSize = 0;
    for (auto _ : state) {
        boost::intrusive_ptr<hbe::AudioSourceSequence> ours;
        PeakValues plain;
        if (!blockSize) {
            ours = OurPeaks(gHourWav);
            blockSize = ours ? ours->GetBestPeakBlockSize() : 0;
        }
        pairs.Run([&] { plain = PlainPeaks(gHourWav, blockSize); }, [&] { ours = OurPeaks(gHourWav); });
        if (!ours || plain.empty()) {
            state.SkipWithError("a side found no peaks");
            return;
        }
        if (!checked) {
            const std::string kept = (gFolder / "check.hvpk").string();
            hbe::pk::PeakFile file;
            if (!ours->SavePeakFile(zvcore::UTF8to16(kept)) || !hbe::pk::PeakFile::Load(kept, file) ||
                file.values != plain) {
                state.SkipWithError("the two sides found other peaks");
                return;
            }
            checked = true;
        }
    }
    hvbench::Judge(state, pairs, "peaks_hour_plain_vs_ours", hvbench::AtLeast(0.9));
    state.counters["MB_per_s"] = double(gHourFrames) * kChannels * 2 / pairs.MedianB() / 1e6;
}

// --- recovery flush

// The same edits at the same fractions of the length, whatever the length.
boost::intrusive_ptr<hbe::AudioSourceSequence> Edited(const std::string& path)
{
    auto seq = hbe::AudioSourceSequence::Create(u"edited", hbe::MediaReader::OpenAudioFile(path), u"");
    if (!seq)
        return nullptr;
    std::mt19937_64 random(7);
    std::vector<float> tone(256, 0.125f), other(256, -0.25f);
    const float* planes[2] = {tone.data(), other.data()};
    for (int64_t i = 0; i < gEdits; ++i) {
        const int64_t d = seq->GetDuration();
        const int64_t at = int64_t((random() % 1000000) * uint64_t(d - 4096) / 1000000);
        switch (i % 3) {
        case 0: { // a piece moved elsewhere
            hbe::AudioSelection piece;
            seq->CopyAllBlocksInTimeRange(piece, at, at + 1000);
            seq->RemoveAudio(at, at + 1000, true);
            hbe::SetStartOffsetOfSelection(piece, int64_t((random() % 1000000) * uint64_t(d - 4096) / 1000000));
            seq->AddAudio(piece, false);
            break;
        }
        case 1: // a removal
            seq->RemoveAudio(at, at + 300, true);
            break;
        default: // new audio written over a piece
            seq->AddAudio(hbe::CreateAudioSelectionFromBuffers(at, 256, kChannels, planes, kRate), true);
            break;
        }
    }
    return seq;
}

void Flush(hbe::afs::RecoveryFileWriter& writer, const hbe::AudioSourceSequence& seq)
{
    for (int i = 0; i < kFlushBatch; ++i) {
        zvcore::proplist::PropList* list = writer.GetRecoveryPropList(true);
        list->Clear();
        seq.SerializeOut(*list->NewSubList("AudioSourceSequence"));
        writer.WriteRecoveryDataToFile();
    }
}

void RecoveryFlush(benchmark::State& state)
{
    auto hour = Edited(gHourWav), minute = Edited(gMinuteWav);
    if (!hour || !minute) {
        state.SkipWithError("the sequences cannot be made");
        return;
    }
    const zvcore::filesupport::Dir folder(zvcore::UTF8to16((gFolder / "Recovery").string()));
    folder.Create();
    hbe::afs::RecoveryFileWriter hourWriter(folder, u"WaveDocument"), minuteWriter(folder, u"WaveDocument");
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run([&] { Flush(hourWriter, *hour); }, [&] { Flush(minuteWriter, *minute); });
    state.counters["hour_ms"] = pairs.MedianA() * 1e3 / kFlushBatch;
    state.counters["minute_ms"] = pairs.MedianB() * 1e3 / kFlushBatch;
    state.counters["file_KB"] = double(std::filesystem::file_size(hourWriter.GetFile().NativePath())) / 1024.0;
    hvbench::Judge(state, pairs, "recovery_flush_hour_vs_minute", hvbench::AtMost(1.5));
    hourWriter.AllDone();
    minuteWriter.AllDone();
}

} // namespace

int main(int argc, char** argv)
{
    // The plain loop runs on one thread: the scan gets the same one CPU (its workers are as many as
    // the CPUs the process may use).
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    hvbench::Init(&argc, argv);
    std::printf("on CPUs %s\n", cpus.c_str());
    hvbench::Expect("peaks_hour_plain_vs_ours", hvbench::AtLeast(0.9));
    hvbench::Expect("recovery_flush_hour_vs_minute", hvbench::AtMost(1.5));
    gHourFrames = hvbench::Size<int64_t>(60 * 60 * kRate, 6 * kRate);
    gMinuteFrames = hvbench::Size<int64_t>(60 * kRate, kRate);
    gEdits = hvbench::Size<int64_t>(1000, 30);

    gFolder = hvbench::MakeRunFolder("hv-sequence-state");
    if (gFolder.empty())
        return 1;
    zvcore::threads::RegisterMainThread();
    gHourWav = (gFolder / "hour.wav").string();
    gMinuteWav = (gFolder / "minute.wav").string();
    std::printf("making %.1f and %.1f minutes of 48 kHz 16-bit stereo WAV...\n", double(gHourFrames) / kRate / 60,
                double(gMinuteFrames) / kRate / 60);
    std::fflush(stdout);
    const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!mediatest::WriteSoundFile(gHourWav, format, kChannels, kRate, gHourFrames) ||
        !mediatest::WriteSoundFile(gMinuteWav, format, kChannels, kRate, gMinuteFrames)) {
        std::fprintf(stderr, "cannot write the source files in %s\n", gFolder.c_str());
        std::filesystem::remove_all(gFolder);
        return 1;
    }

    hvbench::RegisterPairs("PeaksOfAnHour", &PeaksOfAnHour, 9, benchmark::kMillisecond);
    hvbench::RegisterPairs("RecoveryFlush", &RecoveryFlush, 21, benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintPeakMemory();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}
