/*
 * Runs ffmpeg through the shell and picks the loudness and peak out of its printed text, with
 * stderr merged into the pipe.
 */
#include "FfmpegMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hvtest {

bool HasFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

FfmpegReading FfmpegEbur128(const std::string& path)
{
    FfmpegReading r;
    const std::string command = "ffmpeg -hide_banner -nostats -i '" + path +
                                "' -af ebur128=peak=true:metadata=1,ametadata=print -f null - 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // A reading returned here keeps its defaults, with `read` false.
    if (!pipe)
        return r;
    double peak = 0.0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line = buffer;
        // One line may hold several matches; the largest value over all channels and lines is
        // kept.
        for (size_t at = line.find("true_peaks_ch"); at != std::string::npos; at = line.find("true_peaks_ch", at + 1))
            if (const size_t equals = line.find('=', at); equals != std::string::npos)
                peak = std::max(peak, std::atof(line.c_str() + equals + 1));
        // The summary's "I:" line comes last.
        if (const size_t at = line.find("I:"); at != std::string::npos && line.find("LUFS") != std::string::npos) {
            // Later matches overwrite earlier ones, so the last stands.
            r.integrated = std::atof(line.c_str() + at + 2);
            r.read = true;
        }
    }
    ::pclose(pipe);
    // The peak is gathered as linear amplitude: 0.5 gives about -6.02 dB, and zero gives the -1000
    // floor.
    r.truePeakDb = peak > 0.0 ? 20.0 * std::log10(peak) : -1000.0;
    return r;
}

} // namespace hvtest
