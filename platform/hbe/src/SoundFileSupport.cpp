/*
 * Classifies libsndfile format codes and checks opened files for lost audio. A format code joins a
 * container type and a sample encoding, so the functions mask out the part they need before
 * comparing. The byte count relies on the uncompressed test to reject other encodings first. The
 * completeness check works on the text of the library's log, not on the audio itself.
 */
#include "SoundFileSupport.h"

#include <string_view>
#include <vector>

namespace hbe::soundfile {

pliox::AudioSampleType SampleTypeOf(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return pliox::kAudioSampleType_8Bit;
    case SF_FORMAT_PCM_16: return pliox::kAudioSampleType_16Bit;
    case SF_FORMAT_PCM_24: return pliox::kAudioSampleType_24Bit;
    // Everything else lands here: 32-bit PCM, float and double, and also the compressed encodings.
    default: return pliox::kAudioSampleType_32BitFloat;
    }
}

bool IsUncompressed(int format)
{
    // The container has to be tested first: a FLAC file also carries an encoding such as
    // SF_FORMAT_PCM_16, which the second switch alone would call uncompressed.
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
        return false;
    default:
        break;
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

int BytesPerSample(int format)
{
    if (!IsUncompressed(format))
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    // Only 32-bit PCM and float get this far, since IsUncompressed has turned away the encodings
    // not listed there.
    default: return 4;
    }
}

std::string DescribeFormat(int format)
{
    SF_FORMAT_INFO major{};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO sub{};
    sub.format = format & SF_FORMAT_SUBMASK;
    std::string text;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof(major)) == 0 && major.name)
        text = major.name;
    // The separator depends on whether the container was found, so a lone encoding name gets no
    // leading comma.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &sub, sizeof(sub)) == 0 && sub.name)
        text += (text.empty() ? "" : ", ") + std::string(sub.name);
    return text.empty() ? "Audio" : text;
}

std::string CheckDataComplete(SNDFILE* file, const SF_INFO& info)
{
    // The library shortens a sample-data chunk that runs past the end of the file and notes the
    // size it expected in its log; such a file lost the end of its audio. Every file opened is
    // checked, so the log is scanned in place.
    thread_local std::vector<char> log(16384);
    // The buffer outlives the call, so without this a query that writes nothing would leave the
    // previous file's log to be scanned.
    log.front() = '\0';
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size() - 1));
    log.back() = '\0';
    std::string_view text(log.data());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            continue;
        line.remove_prefix(start);
        // Chunk names of WAV and AIFF sample data; a "should be" on another chunk's line does not
        // count as lost audio.
        const bool dataChunk = line.starts_with("data") || line.starts_with("SSND");
        if (dataChunk && line.find("should be") != std::string_view::npos)
            return "it is truncated (" + std::to_string(info.frames) + " sample frames remain of its audio).";
    }
    return {};
}

} // namespace hbe::soundfile
