// hvhost end to end beside sox, on a generated 48 kHz stereo 24-bit WAV with 10 dB of headroom
// (one hour by default; --seconds=N, --pairs=N, --cpus=LIST for taskset, 0-5 by default;
// --cases=NAME,... runs only the goals named below, "memory" naming the normalize's two). Each
// case is one whole process on each side writing a float file (16 bits for the sample-type case),
// run alternately; the figure is the median over the pairs of sox's time over ours. sox runs with
// -D (no dither) and its defaults otherwise. After each of our runs the output is compared with
// sox's: the length, and for reverse, gain and normalize the samples.
//
// Goals, one RESULT line each:
//   normalize, gain_6db, fade_in_10s, cut_20_30_min, open_write, convert_rate_44100, reverse,
//   convert_type_16: sox / ours >= 1.0, and for reverse and convert_type_16 >= 1.5 on a source of an
//   hour or more (the default);
//   short_edit_16bit: the 16-bit conversion of the source's first minute, where a run's fixed cost
//   (start-up, the memory it touches, shut-down) weighs, beside sox followed by "sync OUT": ours
//   writes through the safe save, whose flush is most of a short run's time on a disk; sox / ours
//   >= 1.0;
//   memory_60_over_1_min: hvhost's peak resident memory normalizing the whole source over
//   normalizing its first minute, <= 1.25;
//   memory_over_cache: that peak over the block cache (512 MiB) plus 128 MiB, <= 1.0;
//   memory_reverse_60_over_1_min: the same for reversing the whole source, <= 1.25;
//   e2e_memory_10_over_1: the peak normalizing the source's first ten minutes over that of its
//   first minute, <= 1.25 (below the block cache's bound, where a pass that kept what it read would
//   hold the whole file);
//   mixdown_8x1_min: a session of eight stereo tracks, one minute-long float file at unity and
//   centre on each, made and mixed down to a float WAV file by one hvhost run ("new", "add-track",
//   "add-clip", "mixdown-new all PATH"), beside "sox -D -m -v 1 a.wav ... -v 1 h.wav" writing
//   float, the samples within 1e-6: sox / ours >= 1.0;
//   empty_run_ms: the median wall time of an hvhost run that opens nothing (start-up and shut-down
//   with settings already in its preferences folder), in milliseconds, <= 40; beside it, for
//   information, sox's own empty run (`sox -n -n trim 0 0`), the two alternated.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"

namespace {

namespace fs = std::filesystem;

struct Samples {
    int64_t frames = 0;
    int channels = 0;
    std::vector<float> data; // interleaved; empty when only the length was read
};

/// The file's length and, with `read`, its samples as float.
Samples ReadFile(const fs::path& path, bool read)
{
    Samples s;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return s;
    s.frames = info.frames;
    s.channels = info.channels;
    if (read) {
        s.data.resize(size_t(info.frames) * size_t(info.channels));
        s.frames = sf_readf_float(file, s.data.data(), info.frames);
    }
    sf_close(file);
    return s;
}

/// How the outputs must agree.
enum class Agree { kLength, kExact, kWithin1e6 };

bool Agrees(const fs::path& ours, const fs::path& sox, Agree agree)
{
    const bool read = agree != Agree::kLength;
    const Samples a = ReadFile(ours, read), b = ReadFile(sox, read);
    if (a.frames <= 0 || a.frames != b.frames || a.channels != b.channels)
        return false;
    if (!read)
        return true;
    for (size_t i = 0; i < a.data.size(); ++i) {
        const float d = std::fabs(a.data[i] - b.data[i]);
        if (agree == Agree::kExact ? d != 0.0f : d > 1e-6f)
            return false;
    }
    return true;
}

struct Case {
    const char* name;
    std::vector<std::string> edits; // hvhost --edit lines before the write
    std::string writeType;          // of hvhost's write
    std::vector<std::string> sox;   // after "sox -D IN", before the output's format
    std::vector<std::string> soxOutput;
    std::vector<std::string> effects; // sox effects after the output file
    Agree agree;
    double wholeHourGoal = 1.0; // sox / ours asked of a source of an hour or more
    bool firstMinute = false;   // run on the source's first minute
};

std::vector<std::string> HostCommand(const std::string& cpus, const fs::path& folder, const fs::path& in,
                                     const Case& c, const fs::path& out)
{
    std::vector<std::string> command = {HVHOST_PATH, "--prefs", (folder / "prefs").string(), "--open", in.string()};
    for (const std::string& edit : c.edits)
        command.insert(command.end(), {"--edit", edit});
    command.insert(command.end(), {"--edit", "write " + out.string() + " " + c.writeType});
    command = hvbench::Pinned(cpus, command);
    // The tool runner started before the run folder: its temporary audio goes there all the same.
    command.insert(command.begin(), {"env", "HV_TEMP_DIR=" + (folder / "temp").string()});
    return command;
}

std::vector<std::string> SoxCommand(const std::string& cpus, const fs::path& in, const Case& c, const fs::path& out)
{
    std::vector<std::string> command = {"sox", "-D", "-V1", in.string()};
    command.insert(command.end(), c.soxOutput.begin(), c.soxOutput.end());
    command.push_back(out.string());
    command.insert(command.end(), c.effects.begin(), c.effects.end());
    // The output on the disk when the command ends, as ours is.
    if (c.firstMinute)
        command.insert(command.begin(), {"sh", "-c", "out=$1; shift; \"$@\" && sync \"$out\"", "sh", out.string()});
    return hvbench::Pinned(cpus, command);
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 3600;
    int pairs = 3;
    std::string cpus = "0-5";
    std::vector<std::string> only; // the goals to run, all when empty
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--cpus=", 7) == 0)
            cpus = argv[i] + 7;
        if (std::strncmp(argv[i], "--cases=", 8) == 0)
            for (std::string rest = argv[i] + 8; !rest.empty();) {
                const size_t comma = rest.find(',');
                only.push_back(rest.substr(0, comma));
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
    }
    const auto runs = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const fs::path folder = hvbench::StartBesideSox(argc, argv, "hv-host-end-to-end", seconds, pairs);
    if (folder.empty())
        return 2;
    // The fixed cost of a run first, before the long source loads the disk: a first run writes the
    // preferences folder's files, then each pair is one empty run of ours and one of sox's.
    if (runs("empty_run_ms")) {
        const std::vector<std::string> ours =
            hvbench::Pinned(cpus, {"env", "HV_TEMP_DIR=" + (folder / "temp").string(), HVHOST_PATH, "--prefs",
                                   (folder / "prefs").string()});
        const std::vector<std::string> sox = hvbench::Pinned(cpus, {"sox", "-n", "-n", "trim", "0", "0"});
        bool ok = hvbench::RunTool(ours).ok;
        std::vector<double> oursMs, soxMs;
        for (int p = 0; p < std::max(pairs, 5) * 2; ++p) {
            const auto runOurs = [&] {
                const hvbench::Measured m = hvbench::RunTool(ours);
                ok = ok && m.ok;
                oursMs.push_back(m.seconds * 1000.0);
            };
            const auto runSox = [&] { soxMs.push_back(hvbench::RunTool(sox).seconds * 1000.0); };
            if (p % 2 == 0) {
                runOurs();
                runSox();
            } else {
                runSox();
                runOurs();
            }
        }
        const double oursMedian = hvbench::Median(oursMs), soxMedian = hvbench::Median(soxMs);
        std::printf("empty run: ours %.1f ms, sox %.1f ms (medians of %zu alternated pairs)\n", oursMedian, soxMedian,
                    oursMs.size());
        hvbench::Record("empty_run_ms", ok ? oursMedian : std::nan(""), hvbench::AtMost(40.0));
    }
    const fs::path source = folder / "source.wav", minute = folder / "minute.wav", ten = folder / "ten.wav";
    const std::string length = Seconds(seconds);
    // Pink noise and a tone, normalized to -10 dB: sox's integer path and our float one agree.
    if (!hvbench::RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", source.string(), "synth", length,
                           "pinknoise", "sine", "440", "gain", "-n", "-10"})
             .ok ||
        !hvbench::RunTool({"sox", source.string(), minute.string(), "trim", "0", Seconds(std::min(60.0, seconds))}).ok ||
        !hvbench::RunTool({"sox", source.string(), ten.string(), "trim", "0", Seconds(std::min(600.0, seconds))}).ok) {
        std::fprintf(stderr, "cannot make the source with sox\n");
        return 2;
    }
    const std::vector<std::string> toFloat = {"-e", "floating-point", "-b", "32"};
    // The cut takes the second third's first half away (20 to 30 minutes of an hour).
    const int64_t frames = int64_t(seconds * 48000);
    const int64_t cutFrom = frames / 3, cutLength = frames / 6;
    const std::vector<Case> cases = {
        {"normalize", {"normalize 100"}, "float", {}, toFloat, {"gain", "-n"}, Agree::kWithin1e6},
        {"gain_6db", {"gain 6"}, "float", {}, toFloat, {"gain", "6"}, Agree::kWithin1e6},
        {"fade_in_10s",
         {"fade in 0 " + std::to_string(std::min<int64_t>(480000, frames))},
         "float",
         {},
         toFloat,
         {"fade", "l", Seconds(std::min(10.0, seconds))},
         Agree::kLength},
        {"cut_20_30_min",
         {"select " + std::to_string(cutFrom) + " " + std::to_string(cutLength), "cut"},
         "float",
         {},
         toFloat,
         {"trim", "0", std::to_string(cutFrom) + "s", "=" + std::to_string(cutFrom + cutLength) + "s"},
         Agree::kLength},
        {"open_write", {}, "float", {}, toFloat, {}, Agree::kExact},
        {"convert_rate_44100", {"convert-rate 44100"}, "float", {}, toFloat, {"rate", "44100"}, Agree::kLength},
        {"reverse", {"reverse"}, "float", {}, toFloat, {"reverse"}, Agree::kExact, 1.5},
        {"convert_type_16", {"convert-type 16"}, "16", {}, {"-b", "16"}, {}, Agree::kLength, 1.5},
        {"short_edit_16bit", {"convert-type 16"}, "16", {}, {"-b", "16"}, {}, Agree::kLength, 1.0, true},
    };
    std::printf("source: %s s of 48 kHz stereo 24-bit (%.0f MB); both sides pinned to CPUs %s\n", length.c_str(),
                double(fs::file_size(source)) / (1 << 20), cpus.c_str());

    for (const Case& c : cases) {
        if (!runs(c.name))
            continue;
        hvbench::SoxCase result{c.name, {}, {}, {}};
        const fs::path ours = folder / (std::string(c.name) + "-ours.wav");
        const fs::path sox = folder / (std::string(c.name) + "-sox.wav");
        const fs::path& in = c.firstMinute ? minute : source;
        // A short run is timed more often: its turns are short and the machine's noise is not.
        const int casePairs = c.firstMinute ? std::max(pairs, 3) * 3 : pairs;
        for (int p = 0; p < casePairs; ++p) {
            const auto runOurs = [&] {
                result.oursRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, in, c, ours)));
                result.correct = result.correct && result.oursRuns.back().ok;
            };
            const auto runSox = [&] { result.soxRuns.push_back(hvbench::RunTool(SoxCommand(cpus, in, c, sox))); };
            if (p % 2 == 0) {
                runOurs();
                runSox();
            } else {
                runSox();
                runOurs();
            }
            result.correct = result.correct && result.soxRuns.back().ok && Agrees(ours, sox, c.agree);
        }
        hvbench::ReportCase(result, hvbench::AtLeast(seconds >= 3600 && !c.firstMinute ? c.wholeHourGoal : 1.0));
        fs::remove(ours);
        fs::remove(sox);
    }

    // The mixdown of a session as a user runs it: the session made and mixed in one hvhost run.
    if (runs("mixdown_8x1_min")) {
        const double mixSeconds = std::min(60.0, seconds);
        std::vector<fs::path> tracks;
        for (int k = 0; k < 8; ++k) {
            tracks.push_back(folder / ("track" + std::to_string(k + 1) + ".wav"));
            if (!hvbench::RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32",
                                   tracks.back().string(), "synth", Seconds(mixSeconds), "pinknoise", "sine",
                                   std::to_string(220 * (k + 1)), "gain", "-24"})
                     .ok) {
                std::fprintf(stderr, "cannot make the mixdown's tracks with sox\n");
                return 2;
            }
        }
        const fs::path ours = folder / "mixdown-ours.wav", sox = folder / "mixdown-sox.wav";
        std::vector<std::string> host = {"env",    "HV_TEMP_DIR=" + (folder / "temp").string(),
                                         HVHOST_PATH, "--prefs",
                                         (folder / "prefs").string(), "--session",
                                         "new " + (folder / "mix.hvsx").string() + " 48000 stereo tracks=none"};
        std::vector<std::string> mix = {"sox", "-D", "-V1", "-m"};
        for (size_t k = 0; k < tracks.size(); ++k) {
            host.insert(host.end(), {"--session", "add-track stereo", "--session",
                                     "add-clip " + tracks[k].string() + " track=" + std::to_string(k + 1)});
            mix.insert(mix.end(), {"-v", "1", tracks[k].string()});
        }
        host.insert(host.end(), {"--session", "mixdown-new all " + ours.string()});
        mix.insert(mix.end(), {"-e", "floating-point", "-b", "32", sox.string()});
        hvbench::SoxCase result{"mixdown_8x1_min", {}, {}, {}};
        for (int p = 0; p < pairs; ++p) {
            const auto runOurs = [&] {
                result.oursRuns.push_back(hvbench::RunTool(hvbench::Pinned(cpus, host)));
                result.correct = result.correct && result.oursRuns.back().ok;
            };
            const auto runSox = [&] { result.soxRuns.push_back(hvbench::RunTool(hvbench::Pinned(cpus, mix))); };
            if (p % 2 == 0) {
                runOurs();
                runSox();
            } else {
                runSox();
                runOurs();
            }
            result.correct = result.correct && result.soxRuns.back().ok && Agrees(ours, sox, Agree::kWithin1e6);
        }
        hvbench::ReportCase(result, hvbench::AtLeast(1.0));
        fs::remove(ours);
        fs::remove(sox);
        for (const fs::path& track : tracks)
            fs::remove(track);
    }

    // Memory: the whole source against its first minute, normalized (and reversed). A process's
    // peak moves by 10-20 MB from run to run (how far the scan's workers and the write's units
    // overlap), so each side is the median of three runs, taken alternately.
    const fs::path out = folder / "memory.wav";
    const auto median = [](const std::vector<hvbench::Measured>& measured) {
        std::vector<double> peaks;
        for (const hvbench::Measured& r : measured)
            peaks.push_back(r.peakMB);
        hvbench::Measured m;
        m.peakMB = hvbench::Median(std::move(peaks));
        m.ok = std::all_of(measured.begin(), measured.end(), [](const auto& r) { return r.ok; });
        return m;
    };
    if (runs("memory")) {
        const Case& normalize = cases.front();
        std::vector<hvbench::Measured> wholeRuns, tenRuns, minuteRuns;
        for (int run = 0; run < 3; ++run) {
            wholeRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, source, normalize, out)));
            if (run % 2) {
                minuteRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, minute, normalize, out)));
                tenRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, ten, normalize, out)));
            } else {
                tenRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, ten, normalize, out)));
                minuteRuns.push_back(hvbench::RunTool(HostCommand(cpus, folder, minute, normalize, out)));
            }
        }
        const hvbench::Measured whole = median(wholeRuns), ten10 = median(tenRuns);
        const hvbench::Measured short1 = median(minuteRuns);
        std::printf(
            "memory: normalize of %s s %.1f MB, of one minute %.1f MB (medians of %.1f/%.1f/%.1f and %.1f/%.1f/%.1f)\n",
            length.c_str(), whole.peakMB, short1.peakMB, wholeRuns[0].peakMB, wholeRuns[1].peakMB, wholeRuns[2].peakMB,
            minuteRuns[0].peakMB, minuteRuns[1].peakMB, minuteRuns[2].peakMB);
        std::printf("memory: normalize of the first %s s %.1f MB (median of %.1f/%.1f/%.1f)\n",
                    Seconds(std::min(600.0, seconds)).c_str(), ten10.peakMB, tenRuns[0].peakMB, tenRuns[1].peakMB,
                    tenRuns[2].peakMB);
        const bool measured = whole.ok && short1.ok && short1.peakMB > 0;
        hvbench::Record("e2e_memory_10_over_1",
                        ten10.ok && short1.ok && short1.peakMB > 0 ? ten10.peakMB / short1.peakMB : std::nan(""),
                        hvbench::AtMost(1.25));
        hvbench::Record("memory_60_over_1_min", measured ? whole.peakMB / short1.peakMB : std::nan(""),
                        hvbench::AtMost(1.25));
        hvbench::Record("memory_over_cache", whole.ok ? whole.peakMB / (512.0 + 128.0) : std::nan(""),
                        hvbench::AtMost(1.0));
    }
    if (runs("memory_reverse_60_over_1_min")) {
        const Case& reverse = *std::find_if(cases.begin(), cases.end(),
                                            [](const Case& c) { return std::strcmp(c.name, "reverse") == 0; });
        std::vector<hvbench::Measured> wholeReversed, minuteReversed;
        for (int run = 0; run < 3; ++run) {
            wholeReversed.push_back(hvbench::RunTool(HostCommand(cpus, folder, source, reverse, out)));
            minuteReversed.push_back(hvbench::RunTool(HostCommand(cpus, folder, minute, reverse, out)));
        }
        const hvbench::Measured reversedWhole = median(wholeReversed), reversedMinute = median(minuteReversed);
        std::printf("memory: reverse of %s s %.1f MB, of one minute %.1f MB (medians of three)\n", length.c_str(),
                    reversedWhole.peakMB, reversedMinute.peakMB);
        hvbench::Record("memory_reverse_60_over_1_min",
                        reversedWhole.ok && reversedMinute.ok && reversedMinute.peakMB > 0
                            ? reversedWhole.peakMB / reversedMinute.peakMB
                            : std::nan(""),
                        hvbench::AtMost(1.25));
    }
    hvbench::StopToolRunner();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return hvbench::Finish();
}
