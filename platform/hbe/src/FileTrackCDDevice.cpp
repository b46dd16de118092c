/*
 * Presents a list of audio files as a CD, with one file per track in list order. The list alone
 * decides the device state and track count; the files themselves are not looked at until
 * OpenTrack, which accepts only CD-format audio.
 */
#include "hbe/FileTrackCDDevice.h"

#include <string>

#include "hbe/MediaReader.h"

namespace hbe {

namespace {

zvcore::UTF16String Number(unsigned n) { return zvcore::AsciiToUTF16(std::to_string(n)); }

} // namespace

FileTrackCDDevice::FileTrackCDDevice(const zvcore::UTF16String& name, std::vector<std::string> trackFiles)
    : CDDevice(name), tracks_(std::move(trackFiles))
{
}

FileTrackCDDevice::~FileTrackCDDevice() = default;

DeviceState FileTrackCDDevice::GetDeviceState() const
{
    return tracks_.empty() ? kDeviceState_NoMedia : kDeviceState_AudioDisc;
}

int FileTrackCDDevice::GetTrackCount() const { return int(tracks_.size()); }

std::string FileTrackCDDevice::GetTrackFile(unsigned index) const
{
    return index < tracks_.size() ? tracks_[index] : std::string();
}

boost::intrusive_ptr<MediaReader> FileTrackCDDevice::OpenTrack(unsigned index, zvcore::UTF16String* errorText) const
{
    // Returns nullptr, which becomes the empty reader, so each check can report and leave in one
    // statement. The caller's text is optional and is written only on failure.
    auto fail = [&](const zvcore::UTF16String& why) {
        if (errorText)
            *errorText = why;
        return nullptr;
    };
    // Texts count tracks from 1, as the disc's player shows them.
    const zvcore::UTF16String track = u"Track " + Number(index + 1);
    // Checked before the list is accessed: index 12 on a 12-track disc reports "no track 13".
    if (index >= tracks_.size())
        return fail(u"The disc has no track " + Number(index + 1) + u".");
    const std::string& path = tracks_[index];
    zvcore::UTF16String why;
    auto reader = MediaReader::OpenAudioFile(path, &why);
    if (!reader)
        return fail(track + u" cannot be read from \"" + zvcore::UTF8to16(path) + u"\": " + why);
    const AudioFormat format = reader->GetAudioFormat();
    // A mono file at 48,000 Hz is refused here with "holds 1 channels at 48000 Hz"; nothing is
    // converted.
    if (format.GetSampleRate() != 44100 || format.GetChannelCount() != 2)
        return fail(track + u" is not audio-CD audio (44,100 Hz stereo): \"" + zvcore::UTF8to16(path) + u"\" holds " +
                    Number(unsigned(format.GetChannelCount())) + u" channels at " +
                    Number(unsigned(format.GetSampleRate())) + u" Hz.");
    return reader;
}

} // namespace hbe
