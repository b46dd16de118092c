// Effects on a generated one-hour 48 kHz stereo float source, each level beside the reference
// that does the same work, the two sides alternated (ours, reference, reference, ours, ...):
// - the filters, on plain float buffers in memory: Amplify at +6 dB, offline form, beside the
//   plain loop multiplying the samples by the gain, and the stretch at 200 % (twice as long,
//   varispeed) beside the plain libsoxr loop resampling each channel by 2 at sox's default recipe
//   (high quality); ours runs as an offline process reading the range through its source and
//   rendering a block of 2^20 samples per channel at a time into the output; one thread; goal
//   plain / ours at least 0.8;
// - the back end's operations over a sequence read in place from the WAV file, their output then
//   written to a float WAV file (hbe::WriteAudioFile): Amplify +6 dB through
//   hbe::AudioFilterRenderOperation and the x2 stretch through
//   hbe::AudioOfflineProcessRenderOperation beside "sox -D in.wav out.wav gain 6" and
//   "sox -D in.wav out.wav speed 0.5", and a rack of one slot holding Amplify +6 dB through
//   hbe::AudioEffectsRackRenderOperation beside the same gain;
// - a waveform document over the same WAV file: Amplify +6 dB and the x2 stretch applied to the
//   whole file through WaveDocument::ApplyAudioComponent, from the call until the completion has
//   posted the undo entry (the rendering of the operation and the action that puts the rendered
//   blocks into the document), and the document's audio then written to a float WAV file, beside
//   the same two sox commands. What the entry's end-of-change hook sets going (the peaks of the
//   new blocks), and the undo that restores the file between turns, are waited for outside the
//   timed turn.
// - the sound panel's dynamics, high-pass and reverb, each alone in a one-slot rack through
//   hbe::AudioEffectsRackRenderOperation over a ten-minute 44.1 kHz stereo float WAV file (shorter
//   when --seconds is), beside "sox -D in.wav out.wav compand 0.01,0.2
//   -60,-60,-30,-15,-20,-10,0,-7 0 -90 0.05", "highpass 80" and "reverb 50" on that file.
// sox reads the WAV file and writes the output WAV. Goal of the operations and the document: the
// median of the pair ratios sox time / ours at or above 0.8 (wall time; CPU time of both printed
// beside it). The whole program, sox included, is kept to one CPU (--cpus=LIST for others): the
// back end's pools take as many threads as the process has CPUs, and the references are
// single-threaded. Peak memory: the extra resident memory of our run (the filters' source and
// output buffers, held throughout, are reported apart; an operation's figure includes the back
// end's block cache, bounded to 512 MiB, which its reads of the file fill) and sox's peak
// resident memory.
//
// Options: --seconds=N (length of the source), --pairs=N, --cpus=LIST; --tiny: two seconds, one
// pair, a smoke run.
//
// Ends with one RESULT line per goal (hvbench::Finish): amplify_6db_vs_plain_loop,
// stretch_x2_vs_libsoxr, amplify_6db_operation, stretch_x2_operation, rack_amplify_6db_operation,
// amplify_6db_document, stretch_x2_document, rack_dynamics_vs_sox, rack_highpass_vs_sox,
// rack_reverb_vs_sox.

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/OpenWaveDocument.h"
#include "common/QueuedOperation.h"
#include "common/RunFolder.h"
#include "common/SourceAudio.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioEffectsRackRenderOperation.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "hbe/PreRenderState.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int64_t kBlock = int64_t(1) << 20; // samples per channel rendered at a time
constexpr size_t kChunk = 65536;

double gSeconds = 3600;
int gPairs = 3;
std::filesystem::path gFolder;
std::string gWav, gOutWav, gOurWav;
int64_t gFrames = 0;
std::vector<std::vector<float>> gSource;
std::vector<std::vector<float>> gOutput;
int64_t gOutputLength = 0;

// Two tones and a little noise per channel, peaking well below full scale even at +6 dB (sox
// clips at full scale; a clipped reference would not be the same work).
void Generate()
{
    gFrames = int64_t(std::llround(gSeconds * kRate));
    gSource = hvbench::MakeTones(kChannels, gFrames, kRate, {0.2, 0.1, 0.02});
    // The output is allocated and touched once, as memory a running program reuses.
    gOutput.assign(kChannels, std::vector<float>(size_t(2 * gFrames + 16), 0.0f));
}

double BuffersMB() { return hvbench::BuffersMB(gSource) + hvbench::BuffersMB(gOutput); }

// Renders the filter's offline form over the whole source into gOutput.
bool RenderOffline(const zvaudiofilterhost::AudioFilter& filter)
{
    auto process = filter.CreateOfflineProcess(
        {kRate, kChannels, gFrames}, [](int64_t position, float* const* channels, int64_t count) -> int64_t {
            const int64_t n = std::min(count, gFrames - position);
            for (int c = 0; c < kChannels; ++c)
                std::memcpy(channels[c], gSource[size_t(c)].data() + position, size_t(n) * sizeof(float));
            return n;
        });
    if (!process || process->GetOutputLength() > int64_t(gOutput[0].size()))
        return false;
    int64_t at = 0;
    for (;;) {
        float* out[kChannels];
        for (int c = 0; c < kChannels; ++c)
            out[c] = gOutput[size_t(c)].data() + at;
        const int64_t n = process->Render(out, std::min(kBlock, process->GetOutputLength() - at));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        at += n;
    }
    gOutputLength = at;
    return at == process->GetOutputLength();
}

double ToneAmplitude(const std::vector<float>& x, double frequency, int64_t count)
{
    return hvbench::ToneAmplitude(x.data(), frequency, count, kRate);
}

// ---- the plain loops beside the filters ----------------------------------------------------

bool PlainAmplify(float gain)
{
    for (size_t c = 0; c < gSource.size(); ++c)
        for (int64_t i = 0; i < gFrames; ++i)
            gOutput[c][size_t(i)] = gSource[c][size_t(i)] * gain;
    gOutputLength = gFrames;
    return true;
}

// Varispeed to twice the length: each channel resampled by 2, played at the old rate.
bool PlainStretch()
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    for (size_t c = 0; c < gSource.size(); ++c) {
        soxr_error_t error = nullptr;
        soxr_t soxr = soxr_create(kRate, 2 * kRate, 1, &error, &io, &quality, &runtime);
        if (error || !soxr)
            return false;
        float* out = gOutput[c].data();
        const size_t room = size_t(2 * gFrames);
        size_t made = 0;
        for (int64_t at = 0; at < gFrames && !error; at += int64_t(kChunk)) {
            size_t used = 0, done = 0;
            error = soxr_process(soxr, gSource[c].data() + at, size_t(std::min<int64_t>(int64_t(kChunk), gFrames - at)),
                                 &used, out + made, room - made, &done);
            made += done;
        }
        for (size_t done = 1; done > 0 && !error && made < room;) {
            error = soxr_process(soxr, nullptr, 0, nullptr, out + made, room - made, &done);
            made += done;
        }
        soxr_delete(soxr);
        if (error)
            return false;
        gOutputLength = int64_t(made);
    }
    return true;
}

struct FilterCase {
    const char* name;
    std::function<bool()> ours, plain, check;
};

void FilterVsPlain(benchmark::State& state, const FilterCase& c)
{
    hvbench::Alternation pairs;
    bool correct = true;
    for (auto _ : state) {
        bool plainOk = true, oursOk = true;
        pairs.Run([&] { plainOk = c.plain(); }, [&] { oursOk = c.ours(); });
        // Both sides write the same buffers, so the check sees the side that ran last: ours in the
        // first pair and every other one after it.
        correct = correct && plainOk && oursOk && c.check();
    }
    if (!correct) {
        state.SkipWithError("an output is wrong");
        return;
    }
    hvbench::Judge(state, pairs, c.name, hvbench::AtLeast(0.8));
}

// Writes the audio to a float WAV file, as sox writes its own.
bool WriteOurs(const hbe::AudioSourceSequence& audio)
{
    hbe::AudioFileWriteSettings settings;
    settings.sampleType = pliox::kAudioSampleType_32BitFloat;
    const bool written = hbe::WriteAudioFile(gOurWav, audio, 0, -1, settings);
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", gOurWav.c_str());
    return written;
}

// ---- the operations --------------------------------------------------------------------------

boost::intrusive_ptr<hbe::AudioSourceSequence> gSequence; // over the WAV file, read in place
hbe::AudioSelection gRendered;                            // the last operation's output, checked then dropped

// Runs the operation from the queue to its end, keeps its output and writes it to a file.
bool RunOperation(const boost::intrusive_ptr<hbe::AsyncSequenceRenderOperation>& op)
{
    gRendered.clear();
    if (!hvbench::RunQueued(op))
        return false;
    op->GetAudioData(gRendered);
    const auto sequence = hbe::AudioSourceSequence::Create(u"rendered", gRendered, pliox::kAudioSampleType_32BitFloat);
    return sequence && WriteOurs(*sequence);
}

hbe::AudioSourceChannelGroup AllChannels()
{
    return gSequence->GetAudioSourceChannelGroup(std::vector<bool>(kChannels, true));
}

// Every 997th sample of each channel of the rendered audio is the source's times the gain.
bool RenderedIsAmplified(float gain)
{
    bool ok = gRendered.size() == kChannels;
    std::vector<float> chunk(kChunk);
    for (unsigned c = 0; ok && c < kChannels; ++c) {
        const auto& info = gRendered.at(c);
        ok = info.GetLength() == gFrames;
        for (int64_t at = 0; ok && at < gFrames; at += int64_t(kChunk)) {
            const int64_t n = std::min<int64_t>(int64_t(kChunk), gFrames - at);
            info.ReadSamples(at, n, chunk.data());
            for (int64_t i = (997 - at % 997) % 997; ok && i < n; i += 997)
                ok = chunk[size_t(i)] == gSource[c][size_t(at + i)] * gain;
        }
    }
    gRendered.clear(); // the temporary file goes with its last block
    return ok;
}

bool RenderedIsStretched()
{
    bool ok = gRendered.size() == kChannels && gRendered.at(0).GetLength() == 2 * gFrames;
    if (ok) {
        const int64_t n = std::min<int64_t>(kRate, gFrames);
        std::vector<float> x(static_cast<size_t>(n));
        gRendered.at(0).ReadSamples(0, n, x.data());
        ok = std::abs(ToneAmplitude(x, 110.0, n) - 0.2) < 0.01;
    }
    gRendered.clear();
    return ok;
}

// ---- the waveform document ------------------------------------------------------------------

boost::intrusive_ptr<app::WaveDocument> gDocument; // over the WAV file, read in place

bool PumpUntil(const std::function<bool()>& done) { return hvbench::PumpUntil(done, std::chrono::hours(2)); }

bool OpenDocument()
{
    gDocument = hvbench::OpenWaveDocument(gWav);
    return gDocument && gDocument->GetWaveAsset() && gDocument->GetWaveAsset()->GetDuration() == gFrames &&
           gDocument->GetUndoer();
}

hbe::AudioSourceSequence& DocumentAudio()
{
    return *gDocument->GetWaveAsset()->GetAudioSourceSequence(false);
}

bool DocumentIdle()
{
    return PumpUntil([] { return !DocumentAudio().IsGeneratingPeaks() && hbe::AsyncQueueManager::IsIdle(); });
}

// Applies the effect to the whole file and pumps until its entry is in the history.
bool ApplyToDocument(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect)
{
    const auto undoer = gDocument->GetUndoer();
    const int serial = undoer->GetCurSerialNumber();
    gDocument->SetTimeSelection(0, gFrames, app::kCTISync_Always, true);
    gDocument->ApplyAudioComponent(effect);
    const bool posted = PumpUntil([&] {
        return undoer->GetCurSerialNumber() != serial || (hbe::AsyncQueueManager::IsIdle() && !gDocument->IsBusy());
    });
    return posted && undoer->GetCurSerialNumber() != serial && WriteOurs(DocumentAudio());
}

// Every 997th sample of each channel of the document's audio is the source's times the gain. The
// check, and then the undo that brings the source back, are not timed.
bool DocumentIsAmplified(float gain)
{
    DocumentIdle();
    hbe::AudioSourceSequence& audio = DocumentAudio();
    bool ok = audio.GetDuration() == gFrames && audio.GetChannelCount() == kChannels;
    std::vector<std::vector<float>> chunk(kChannels, std::vector<float>(kChunk));
    float* pointers[kChannels] = {chunk[0].data(), chunk[1].data()};
    for (int64_t at = 0; ok && at < gFrames; at += int64_t(kChunk)) {
        const int64_t n = std::min<int64_t>(int64_t(kChunk), gFrames - at);
        ok = audio.GetAudioData(at, n, kChannels, pointers, false);
        for (int c = 0; ok && c < kChannels; ++c)
            for (int64_t i = (997 - at % 997) % 997; ok && i < n; i += 997)
                ok = chunk[size_t(c)][size_t(i)] == gSource[size_t(c)][size_t(at + i)] * gain;
    }
    return gDocument->GetUndoer()->Undo() && DocumentIdle() && DocumentAudio().GetDuration() == gFrames && ok;
}

bool DocumentIsStretched()
{
    DocumentIdle();
    hbe::AudioSourceSequence& audio = DocumentAudio();
    bool ok = audio.GetDuration() == 2 * gFrames;
    if (ok) {
        const int64_t n = std::min<int64_t>(kRate, gFrames);
        std::vector<std::vector<float>> x(kChannels, std::vector<float>(size_t(n)));
        float* pointers[kChannels] = {x[0].data(), x[1].data()};
        ok = audio.GetAudioData(0, n, kChannels, pointers, false) && std::abs(ToneAmplitude(x[0], 110.0, n) - 0.2) < 0.01;
    }
    return gDocument->GetUndoer()->Undo() && DocumentIdle() && DocumentAudio().GetDuration() == gFrames && ok;
}

// ---- the sound panel's effects in a rack ------------------------------------------------------

constexpr int kPanelRate = 44100;
constexpr double kPanelSeconds = 600;
std::string gPanelWav;
int64_t gPanelFrames = 0;
boost::intrusive_ptr<hbe::AudioSourceSequence> gPanelSequence; // over the panel's WAV file

bool MakePanelSource()
{
    gPanelFrames = int64_t(std::llround(std::min(gSeconds, kPanelSeconds) * kPanelRate));
    const auto source = hvbench::MakeTones(kChannels, gPanelFrames, kPanelRate, {0.2, 0.1, 0.02});
    if (!hvbench::WriteFloatWav(gPanelWav, source, kPanelRate, gPanelFrames))
        return false;
    gPanelSequence = hvbench::OpenFileSequence(gPanelWav);
    return bool(gPanelSequence);
}

// The rack holds only `effect` while it renders the whole panel source.
bool RunPanelRack(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect)
{
    gPanelSequence->GetAudioHvCompRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(effect->Clone())});
    return RunOperation(new hbe::AudioEffectsRackRenderOperation(
        u"Applying Effects Rack...", u"Apply Effects Rack", gPanelSequence,
        gPanelSequence->GetAudioSourceChannelGroup(std::vector<bool>(kChannels, true)), 0, gPanelFrames));
}

// As long as the source, every sample a number, and not silent.
bool PanelRenderedIsProcessed()
{
    bool ok = gRendered.size() == kChannels;
    bool changed = false;
    std::vector<float> chunk(kChunk);
    for (unsigned c = 0; ok && c < kChannels; ++c) {
        const auto& info = gRendered.at(c);
        ok = info.GetLength() == gPanelFrames;
        for (int64_t at = 0; ok && at < gPanelFrames; at += int64_t(kChunk) * 16) {
            const int64_t n = std::min<int64_t>(int64_t(kChunk), gPanelFrames - at);
            info.ReadSamples(at, n, chunk.data());
            for (int64_t i = 0; ok && i < n; ++i)
                ok = std::isfinite(chunk[size_t(i)]);
            changed = changed || std::any_of(chunk.begin(), chunk.begin() + n, [](float v) { return v != 0.0f; });
        }
    }
    gRendered.clear();
    return ok && changed;
}

std::vector<hvbench::SoxCase> gCases;

// One pair of turns of the case, ours and sox's, in the order given.
void RunPair(hvbench::SoxCase& c, bool oursFirst)
{
    if (oursFirst) {
        hvbench::RunOurs(c);
        hvbench::RunSox(c);
    } else {
        hvbench::RunSox(c);
        hvbench::RunOurs(c);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cpus = hvbench::PinToCpus(&argc, argv);
    if (cpus.empty())
        return 2;
    gFolder = hvbench::StartBesideSox(argc, argv, "hv-effects-bench", gSeconds, gPairs);
    if (gFolder.empty())
        return 2;
    std::printf("on CPUs %s\n", cpus.c_str());
    gWav = (gFolder / "in.wav").string();
    gOutWav = (gFolder / "out.wav").string();
    gOurWav = (gFolder / "ours.wav").string();
    zvcore::threads::RegisterMainThread();
    Generate();
    if (!hvbench::WriteFloatWav(gWav, gSource, kRate, gFrames)) {
        std::fprintf(stderr, "cannot write %s\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }

    hvc::components::RegisterComponents();
    auto& factory = zvaudiofilterhost::AudioFilterFactory::GetInstance();
    auto amplify = factory.CreateAudioFilter(hvc::components::kAmplifyComponentID);
    auto stretch = factory.CreateAudioFilter(hvc::components::kStretchComponentID);
    if (!amplify || !stretch || !amplify->SetParameter(0, 6.0f) || !stretch->SetParameter(0, 200.0f)) {
        std::fprintf(stderr, "cannot make the effects\n");
        return 2;
    }
    const float gain = float(std::pow(10.0, 6.0 / 20.0));
    static const FilterCase filters[] = {
        {"amplify_6db_vs_plain_loop", [amplify] { return RenderOffline(*amplify); }, [gain] { return PlainAmplify(gain); },
         [gain] {
             if (gOutputLength != gFrames)
                 return false;
             for (int c = 0; c < kChannels; ++c)
                 for (int64_t i = 0; i < gFrames; i += 997)
                     if (gOutput[size_t(c)][size_t(i)] != gSource[size_t(c)][size_t(i)] * gain)
                         return false;
             return true;
         }},
        {"stretch_x2_vs_libsoxr", [stretch] { return RenderOffline(*stretch); }, PlainStretch, [] {
             // Twice as long, and the 220 Hz tone of 0.2 on the left is at 110 Hz.
             if (std::llabs(gOutputLength - 2 * gFrames) > 1)
                 return false;
             const int64_t n = std::min<int64_t>(kRate, gOutputLength / 2);
             return std::abs(ToneAmplitude(gOutput[0], 110.0, n) - 0.2) < 0.01;
         }},
    };
    for (const FilterCase& c : filters)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) { FilterVsPlain(state, c); })
            ->Iterations(gPairs)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);

    // The operations, over the WAV file read in place.
    gSequence = hvbench::OpenFileSequence(gWav);
    if (!gSequence) {
        std::filesystem::remove_all(gFolder);
        return 2;
    }
    gSequence->GetAudioHvCompRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(amplify->Clone())});
    gCases.push_back({"amplify_6db_operation",
                      [amplify] {
                          return RunOperation(new hbe::AudioFilterRenderOperation(
                              amplify, u"Applying Amplify...", u"Apply Amplify", gSequence, AllChannels(), 0, gFrames));
                      },
                      {"-D", "-V1", gWav, gOutWav, "gain", "6"}, [gain] { return RenderedIsAmplified(gain); }});
    gCases.push_back({"stretch_x2_operation",
                      [stretch] {
                          return RunOperation(new hbe::AudioOfflineProcessRenderOperation(
                              stretch, u"Applying Stretch...", u"Apply Stretch", gSequence, AllChannels(), 0, gFrames,
                              false, boost::function<bool()>()));
                      },
                      {"-D", "-V1", gWav, gOutWav, "speed", "0.5"}, RenderedIsStretched});
    gCases.push_back({"rack_amplify_6db_operation",
                      [] {
                          return RunOperation(new hbe::AudioEffectsRackRenderOperation(
                              u"Applying Effects Rack...", u"Apply Effects Rack", gSequence, AllChannels(), 0, gFrames));
                      },
                      {"-D", "-V1", gWav, gOutWav, "gain", "6"}, [gain] { return RenderedIsAmplified(gain); }});

    // The document, over the same file.
    constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}) || !OpenDocument()) {
        std::fprintf(stderr, "cannot open %s as a waveform document\n", gWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }
    // The panel's effects, each alone in a rack, over the 44.1 kHz file.
    gPanelWav = (gFolder / "panel.wav").string();
    if (!MakePanelSource()) {
        std::fprintf(stderr, "cannot write %s\n", gPanelWav.c_str());
        std::filesystem::remove_all(gFolder);
        return 2;
    }
    // Settings near sox's: the compander's 2:1 above -30 dB with its attack and decay, a two-pole
    // high-pass at 80 Hz, a reverb at half its room size.
    auto dynamics = factory.CreateAudioFilter(zvaudiofilters::kDynamicsID);
    auto highPass = factory.CreateAudioFilter(zvaudiofilters::kHighPassID);
    auto reverb = factory.CreateAudioFilter(zvaudiofilters::kReverbID);
    if (!dynamics || !highPass || !reverb || !dynamics->SetParameter("threshold", -30.0) ||
        !dynamics->SetParameter("ratio", 2.0) || !dynamics->SetParameter("attack", 10.0) ||
        !dynamics->SetParameter("release", 200.0) || !highPass->SetParameter("cutoff", 80.0) ||
        !reverb->SetParameter("roomSize", 50.0) || !reverb->SetParameter("wet", 50.0)) {
        std::fprintf(stderr, "cannot make the panel's effects\n");
        return 2;
    }
    gCases.push_back({"rack_dynamics_vs_sox", [dynamics] { return RunPanelRack(dynamics); },
                      {"-D", "-V1", gPanelWav, gOutWav, "compand", "0.01,0.2", "-60,-60,-30,-15,-20,-10,0,-7", "0",
                       "-90", "0.05"},
                      PanelRenderedIsProcessed});
    gCases.push_back({"rack_highpass_vs_sox", [highPass] { return RunPanelRack(highPass); },
                      {"-D", "-V1", gPanelWav, gOutWav, "highpass", "80"}, PanelRenderedIsProcessed});
    gCases.push_back({"rack_reverb_vs_sox", [reverb] { return RunPanelRack(reverb); },
                      {"-D", "-V1", gPanelWav, gOutWav, "reverb", "50"}, PanelRenderedIsProcessed});

    gCases.push_back({"amplify_6db_document", [amplify] { return ApplyToDocument(amplify); },
                      {"-D", "-V1", gWav, gOutWav, "gain", "6"}, [gain] { return DocumentIsAmplified(gain); }});
    gCases.push_back({"stretch_x2_document", [stretch] { return ApplyToDocument(stretch); },
                      {"-D", "-V1", gWav, gOutWav, "speed", "0.5"}, DocumentIsStretched});

    // One benchmark per case; each iteration is one pair, the order alternating from pair to pair.
    for (hvbench::SoxCase& c : gCases)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) {
            for (auto _ : state) {
                RunPair(c, c.oursRuns.size() % 2 == 0);
                state.SetIterationTime(c.oursRuns.back().seconds);
            }
            state.counters["ours_ms"] = 1000 * hvbench::MedianOf(c.oursRuns, &hvbench::Measured::seconds);
            state.counters["sox_ms"] = 1000 * hvbench::MedianOf(c.soxRuns, &hvbench::Measured::seconds);
        })->Iterations(gPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

    hvbench::RunBenchmarks(&argc, argv);

    hvbench::PrintSource(gSeconds, kChannels, kRate, gFrames, BuffersMB());
    for (const hvbench::SoxCase& c : gCases)
        hvbench::ReportCase(c, hvbench::AtLeast(0.8));
    hvbench::StopToolRunner();
    gSequence.reset();
    gPanelSequence.reset();
    if (gDocument)
        gDocument->SetDocumentReadyForClose();
    gDocument.reset();
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    hbe::PlioxHost::Instance().Terminate();
    app::ApplicationSettings::Get().Terminate(kSettings, false);
    hbe::AsyncQueueManager::Shutdown();
    hbe::afs::AudioFileSystem::Terminate();
    std::filesystem::remove_all(gFolder);
    return hvbench::Finish();
}
