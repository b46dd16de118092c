// Loudness of many files beside ffmpeg and sox: 500 generated 30 s 48 kHz stereo 24-bit WAVs at
// levels spread over 24 dB (--files=N, --seconds=N, --pairs=N, --cpus=LIST for taskset, 0-5 by
// default).
//   analyze: one hvhost --batch "analyze-loudness list=..." beside xargs running, as many at once
//   as there are CPUs in the list, "ffmpeg -nostats -i F -af ebur128 -f null -" per file;
//   match: one hvhost --batch "match-loudness list=... type=ebu target=-23 out=... bits=24" beside
//   xargs running per file a shell that does the same work. Ours measures each file (the true
//   peak with the loudness), raises it through the true-peak limiter, which acts only where the
//   gain would take the true peak past the standard's -1 dBTP, writes it, and measures the file
//   written to report its reading and fail the line where it missed the target. The shell
//   measures with that ffmpeg line with "ebur128=peak=true" (without the true peak it cannot tell
//   whether a plain gain keeps the file under the ceiling), writes "sox F -b 24 OUT gain G" with
//   G = -23 minus the integrated loudness it printed (where G would take the true peak past
//   -1 dBTP, ffmpeg's limiter after the gain instead: none of these files needs it), and measures
//   OUT with the plain ffmpeg line, failing where it is not within the standard's 0.5 LU of -23.
// Both sides are pinned to the same CPUs and alternated in pairs. The last pair's outputs are
// checked (every tenth file, all in the smoke run): an analyze run reads each side's file within
// 1 LU of -23 LUFS.
//
// Goals, one RESULT line each:
//   analyze_loudness_500, match_loudness_500: peer / ours >= 1.0;
//   match_memory: hvhost's peak resident memory matching the whole list over matching its first
//   tenth, <= 1.25.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/BenchCommon.h"
#include "common/BesideSox.h"
#include "common/ExternalTool.h"
#include "common/RunFolder.h"

namespace {

namespace fs = std::filesystem;

/// The itu= reading of each record an analyze run wrote to `records`, by input path.
std::map<std::string, double> Readings(const fs::path& records)
{
    std::map<std::string, double> readings;
    std::ifstream in(records);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 5 || fields[1] != "done")
            continue;
        const size_t at = fields[4].find("itu=");
        if (at != std::string::npos)
            readings[fields[2]] = std::atof(fields[4].c_str() + at + 4);
    }
    return readings;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 30;
    int pairs = 3;
    std::string cpus = "0-5";
    size_t files = 500;
    hvbench::TakeFileListOptions(argc, argv, cpus, files);
    const fs::path folder = hvbench::StartBesideSox(argc, argv, "hv-match-loudness", seconds, pairs);
    if (folder.empty())
        return 2;
    if (hvbench::Tiny())
        files = 8;
    const fs::path in = folder / "in", ours = folder / "ours", peer = folder / "peer";
    fs::create_directories(in);
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds);
    // Eight levels from -36 to -12 dB, each file a copy of its level's source.
    std::vector<fs::path> sources;
    for (int level = 0; level < 8; ++level) {
        sources.push_back(folder / ("level" + std::to_string(level) + ".wav"));
        if (!hvbench::RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", sources.back().string(), "synth", length,
                               "pinknoise", "gain", "-n", std::to_string(-36 + 3 * level)})
                 .ok) {
            std::fprintf(stderr, "cannot make the sources with sox\n");
            return 2;
        }
    }
    const size_t tenth = std::max<size_t>(1, files / 10);
    {
        std::ofstream list(folder / "files.txt"), few(folder / "tenth.txt"), measure(folder / "measure.txt"),
            match(folder / "match.txt");
        for (size_t i = 0; i < files; ++i) {
            const std::string name = "f" + std::to_string(i) + ".wav";
            fs::copy_file(sources[i % sources.size()], in / name, fs::copy_options::overwrite_existing);
            list << (in / name).string() << "\n";
            if (i < tenth)
                few << (in / name).string() << "\n";
            measure << (in / name).string() << "\n";
            match << (in / name).string() << "\n" << (peer / name).string() << "\n";
        }
    }
    for (const fs::path& source : sources)
        fs::remove(source);

    const auto host = [&](const std::string& line) {
        return hvbench::Pinned(cpus, {"sh", "-c", "exec \"$@\" >/dev/null", "sh", "env", "HV_TEMP_DIR=" + (folder / "temp").string(),
                             HVHOST_PATH, "--quiet", "--prefs", (folder / "prefs").string(), "--batch", line});
    };
    const std::string matchLine = "match-loudness list=" + (folder / "files.txt").string() +
                                  " type=ebu target=-23 out=" + ours.string() + " bits=24";
    const std::string cpuCount = std::to_string(hvbench::TasksetCpuCount(cpus));
    const std::vector<std::string> peerAnalyze =
        hvbench::Pinned(cpus, {"xargs", "-a", (folder / "measure.txt").string(), "-P", cpuCount, "-n", "1", "sh", "-c",
                      "exec ffmpeg -nostats -hide_banner -i \"$0\" -af ebur128 -f null - 2>/dev/null"});
    // The peer's match, as above.
    const std::vector<std::string> peerMatch = hvbench::Pinned(
        cpus, {"xargs", "-a", (folder / "match.txt").string(), "-P", cpuCount, "-n", "2", "sh", "-c", R"sh(
m=$(ffmpeg -nostats -hide_banner -i "$0" -af ebur128=peak=true -f null - 2>&1 |
    sed -n 's/^ *\(I\|Peak\): *\(-*[0-9.]*\) \(LUFS\|dBFS\)/\2/p' | tail -n 2 | tr '\n' ' ')
set -- "$0" "$1" $m
g=$(echo "-23 - ($3)" | bc -l)
if [ "$(echo "$4 + $g > -1" | bc -l)" = 1 ]; then
    ffmpeg -nostats -hide_banner -loglevel error -y -i "$1" -af "volume=${g}dB,alimiter=limit=0.891:level=0" \
        -c:a pcm_s24le "$2" || exit 1
else
    sox -D -V1 "$1" -b 24 "$2" gain $g || exit 1
fi
a=$(ffmpeg -nostats -hide_banner -i "$2" -af ebur128 -f null - 2>&1 | sed -n 's/^ *I: *\(-*[0-9.]*\) LUFS/\1/p' | tail -n 1)
[ "$(echo "($a) + 23 <= 0.5 && -23 - ($a) <= 0.5" | bc -l)" = 1 ])sh"});
    std::printf("%zu files of %s s of 48 kHz stereo 24-bit; both sides pinned to CPUs %s\n", files, length, cpus.c_str());

    hvbench::SoxCase analyze{"analyze_loudness_500", {}, {}, {}};
    hvbench::SoxCase match{"match_loudness_500", {}, {}, {}};
    for (int p = 0; p < pairs; ++p) {
        const auto oursAnalyze = [&] {
            analyze.oursRuns.push_back(hvbench::RunTool(host("analyze-loudness list=" + (folder / "files.txt").string())));
            analyze.correct = analyze.correct && analyze.oursRuns.back().ok;
        };
        const auto theirsAnalyze = [&] { analyze.soxRuns.push_back(hvbench::RunTool(peerAnalyze)); };
        const auto oursMatch = [&] {
            hvbench::EmptyFolder(ours);
            match.oursRuns.push_back(hvbench::RunTool(host(matchLine)));
            match.correct = match.correct && match.oursRuns.back().ok;
        };
        const auto theirsMatch = [&] {
            hvbench::EmptyFolder(peer);
            match.soxRuns.push_back(hvbench::RunTool(peerMatch));
        };
        if (p % 2 == 0) {
            oursAnalyze();
            theirsAnalyze();
            oursMatch();
            theirsMatch();
        } else {
            theirsAnalyze();
            oursAnalyze();
            theirsMatch();
            oursMatch();
        }
        analyze.correct = analyze.correct && analyze.soxRuns.back().ok;
        match.correct = match.correct && match.soxRuns.back().ok;
    }
    // The outputs: our analyze run reads both sides' files; each within 1 LU of -23.
    size_t checked = 0;
    {
        std::ofstream both(folder / "outputs.txt");
        const size_t every = hvbench::Tiny() ? 1 : 10;
        for (size_t i = 0; i < files; i += every, checked += 2)
            both << (ours / ("f" + std::to_string(i) + ".wav")).string() << "\n"
                 << (peer / ("f" + std::to_string(i) + ".wav")).string() << "\n";
    }
    const fs::path records = folder / "records.txt";
    const bool read = hvbench::RunTool({"sh", "-c", "exec \"$@\" > '" + records.string() + "'", "sh", "env",
                                        "HV_TEMP_DIR=" + (folder / "temp").string(), HVHOST_PATH, "--quiet", "--prefs",
                                        (folder / "prefs").string(), "--batch",
                                        "analyze-loudness list=" + (folder / "outputs.txt").string()})
                          .ok;
    const std::map<std::string, double> readings = Readings(records);
    bool agree = read && !readings.empty();
    for (const auto& [path, value] : readings)
        agree = agree && std::fabs(value + 23.0) <= 1.0;
    match.correct = match.correct && agree && readings.size() == checked;
    hvbench::ReportCase(analyze, hvbench::AtLeast(1.0));
    hvbench::ReportCase(match, hvbench::AtLeast(1.0));

    std::vector<double> wholePeaks, tenthPeaks;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        hvbench::EmptyFolder(ours);
        const hvbench::Measured whole = hvbench::RunTool(host(matchLine));
        hvbench::EmptyFolder(ours);
        const hvbench::Measured part = hvbench::RunTool(host("match-loudness list=" + (folder / "tenth.txt").string() +
                                                             " type=ebu target=-23 out=" + ours.string() + " bits=24"));
        ok = ok && whole.ok && part.ok;
        wholePeaks.push_back(whole.peakMB);
        tenthPeaks.push_back(part.peakMB);
    }
    const double wholeMB = hvbench::Median(wholePeaks), tenthMB = hvbench::Median(tenthPeaks);
    std::printf("memory: %zu files %.1f MB, %zu files %.1f MB (medians of three runs each)\n", files, wholeMB, tenth,
                tenthMB);
    hvbench::Record("match_memory", ok && tenthMB > 0 ? wholeMB / tenthMB : std::nan(""), hvbench::AtMost(1.25));
    hvbench::StopToolRunner();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return hvbench::Finish();
}
