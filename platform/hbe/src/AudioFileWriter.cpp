#include "hbe/AudioFileWriter.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "hbe/AudioSourceSequence.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

namespace {

int MajorOf(AudioFileType type)
{
    switch (type) {
    case AudioFileType::kWave: return SF_FORMAT_WAV;
    case AudioFileType::kAiff: return SF_FORMAT_AIFF;
    case AudioFileType::kFlac: return SF_FORMAT_FLAC;
    case AudioFileType::kOggVorbis: return SF_FORMAT_OGG;
    }
    return 0;
}

int SubtypeOf(AudioFileType type, pliox::AudioSampleType sampleType)
{
    if (type == AudioFileType::kOggVorbis)
        return SF_FORMAT_VORBIS;
    switch (sampleType) {
    case pliox::kAudioSampleType_8Bit: return type == AudioFileType::kWave ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case pliox::kAudioSampleType_16Bit: return SF_FORMAT_PCM_16;
    case pliox::kAudioSampleType_24Bit: return SF_FORMAT_PCM_24;
    case pliox::kAudioSampleType_32BitFloat: return SF_FORMAT_FLOAT;
    default: return 0;
    }
}

int BitDepthOf(pliox::AudioSampleType sampleType)
{
    switch (sampleType) {
    case pliox::kAudioSampleType_8Bit: return 8;
    case pliox::kAudioSampleType_16Bit: return 16;
    case pliox::kAudioSampleType_24Bit: return 24;
    default: return 32;
    }
}

} // namespace

bool CanWriteAudioFileUnchanged(AudioFileType type, const AudioFormat& format)
{
    if (type == AudioFileType::kOggVorbis || format.GetChannelCount() <= 0 || format.GetSampleRate() <= 0)
        return false;
    SF_INFO info{};
    info.channels = format.GetChannelCount();
    info.samplerate = format.GetSampleRate();
    info.format = MajorOf(type) | SubtypeOf(type, format.GetSampleType());
    return (info.format & SF_FORMAT_SUBMASK) != 0 && sf_format_check(&info);
}

bool WriteAudioFile(const std::string& path, const AudioSourceSequence& sequence, int64_t start, int64_t length,
                    const AudioFileWriteSettings& settings, zvcore::UTF16String* errorText)
{
    auto fail = [&](const std::string& why) {
        if (errorText)
            *errorText = zvcore::UTF8to16(why);
        return false;
    };
    const int channels = sequence.GetChannelCount();
    const int64_t duration = sequence.GetDuration();
    if (length < 0)
        length = duration - start;
    if (start < 0 || length < 0 || start + length > duration)
        return fail("The range to write lies outside the audio.");
    if (channels <= 0 || sequence.GetSampleRate() <= 0)
        return fail("The audio has no channels or no sample rate.");
    pliox::AudioSampleType sampleType = settings.sampleType == pliox::kAudioSampleType_Unknown
                                            ? sequence.GetAudioFormat().GetSampleType()
                                            : settings.sampleType;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sequence.GetSampleRate();
    info.format = MajorOf(settings.type) | SubtypeOf(settings.type, sampleType);
    if ((info.format & SF_FORMAT_SUBMASK) == 0 || !sf_format_check(&info))
        return fail("The file type cannot hold this audio in that sample type.");

    // Written beside the destination, then renamed over it.
    const zvcore::UTF16String targetPath = zvcore::UTF8to16(path);
    if (zvcore::UTF16to8(targetPath) != path)
        return fail("The file name \"" + path + "\" is not valid UTF-8.");
    zvcore::filesupport::SafeSave save{zvcore::filesupport::File(targetPath)};
    int fd = -1;
    try {
        fd = ::open(save.GetTempFile().NativePath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } catch (const zvcore::filesupport::file_exception&) {
    }
    if (fd < 0)
        return fail("The file \"" + path + "\" cannot be created.");
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        ::close(fd);
        return fail(std::string("The file cannot be written: ") + sf_strerror(nullptr));
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const bool integer = settings.type != AudioFileType::kOggVorbis && sampleType != pliox::kAudioSampleType_32BitFloat;
    const int64_t chunk = 65536;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(chunk)));
    std::vector<float*> pointers;
    for (auto& p : planes)
        pointers.push_back(p.data());
    std::vector<float> interleaved(static_cast<size_t>(chunk * channels));
    bool ok = true;
    for (int64_t done = 0; ok && done < length; done += chunk) {
        int64_t n = std::min(chunk, length - done);
        sequence.GetAudioData(start + done, n, channels, pointers.data(), false);
        float* out = interleaved.data();
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                *out++ = planes[size_t(c)][size_t(i)];
        if (integer && settings.dither)
            settings.dither(interleaved.data(), n, channels, BitDepthOf(sampleType));
        ok = sf_writef_float(file, interleaved.data(), n) == n;
    }
    // The header is complete only once the file is closed; the save flushes it to the disk.
    ok = sf_close(file) == 0 && ok;
    if (!ok)
        return fail("Writing the file \"" + path + "\" failed (is the disk full?).");
    try {
        save.Commit();
    } catch (const zvcore::filesupport::file_exception& e) {
        return fail(e.what());
    }
    return true;
}

} // namespace hbe
