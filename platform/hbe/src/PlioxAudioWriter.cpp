/*
 * Turns a file's settings into what the audio file writer needs: a file type, then sample type,
 * bit rate and quality. The export information and the format check both start from
 * GetWriteSettings and put its result to AudioFileRefusal, so they agree on what can be written.
 * The format check can also adjust a copy of the settings to the nearest writable format. The
 * settings dialog is answered by a process-wide responder guarded by a mutex.
 */
#include "hbe/PlioxAudioWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "hbe/PlioxAudioFileSettings.h"

namespace hbe {

namespace {

std::mutex gResponderMutex;
PlioxAudioWriter::DialogResponder gResponder;

bool IsNative(const PlioxHandlerID& handler, int native)
{
    return handler.handlerID == PlioxHost::GetNativeHandlerID(native);
}

// The rates a type names, for the nearest one; empty: any rate.
std::vector<int> RatesOf(AudioFileType type)
{
    switch (type) {
    case AudioFileType::kMp3: return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    case AudioFileType::kM4a: return {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
    default: return {};
    }
}

// The list must not be empty, since the search result is dereferenced. On a tie the earlier value
// wins: for MP3, 46050 lies 1950 from both 44100 and 48000 and gives 44100.
int Nearest(const std::vector<int>& values, int value)
{
    return *std::min_element(values.begin(), values.end(),
                             [&](int a, int b) { return std::abs(a - value) < std::abs(b - value); });
}

const char* MediaTypeOf(AudioFileType type)
{
    switch (type) {
    case AudioFileType::kWave: return "audio/x-wav";
    case AudioFileType::kAiff: return "audio/x-aiff";
    case AudioFileType::kFlac: return "audio/flac";
    case AudioFileType::kOggVorbis: return "audio/ogg";
    case AudioFileType::kMp3: return "audio/mpeg";
    case AudioFileType::kM4a: return "audio/mp4";
    }
    return "";
}

std::vector<zvcore::UTF16String> ExtensionsOf(AudioFileType type)
{
    switch (type) {
    case AudioFileType::kWave: return {u"wav"};
    case AudioFileType::kAiff: return {u"aif", u"aiff"};
    case AudioFileType::kFlac: return {u"flac"};
    case AudioFileType::kOggVorbis: return {u"ogg"};
    case AudioFileType::kMp3: return {u"mp3"};
    case AudioFileType::kM4a: return {u"m4a"};
    }
    return {};
}

} // namespace

PlioxAudioWriter::PlioxAudioWriter(const PlioxHandlerID& handler) : handler_(handler) {}
PlioxAudioWriter::~PlioxAudioWriter() = default;

AudioFileType PlioxAudioWriter::GetFileType(const PlioxAudioFileSettings& settings) const
{
    AudioFileType type = AudioFileType::kWave;
    const PlioxHandlerID& asked = settings.GetHandlerID();
    // The settings' own file type comes first, but only if they belong to this writer's handler;
    // after that the type this writer was made with is tried.
    if (asked.handlerID == handler_.handlerID && PlioxHost::Instance().GetExportFileType(asked, type))
        return type;
    if (PlioxHost::Instance().GetExportFileType(handler_, type))
        return type;
    // Reached when neither identifier names a type that can be written. Settings of the MPEG-4
    // handler with the type MP4, for example, end up as M4A.
    if (IsNative(handler_, PlioxHost::kNativePlugin_LSF))
        return AudioFileType::kFlac;
    if (IsNative(handler_, PlioxHost::kNativePlugin_MF))
        return AudioFileType::kM4a;
    return AudioFileType::kWave;
}

AudioFileWriteSettings PlioxAudioWriter::GetWriteSettings(const PlioxAudioFileSettings& settings) const
{
    AudioFileWriteSettings write;
    write.type = GetFileType(settings);
    // The source's sample type is passed on only for lossless files; for lossy ones the field
    // keeps its default.
    if (!IsLossyAudioFileType(write.type))
        write.sampleType = settings.GetAudioFormat().GetSampleType();
    const PlioxPrivateSettings& own = settings.GetPrivateSettings();
    int64_t value = 0;
    if ((write.type == AudioFileType::kMp3 || write.type == AudioFileType::kM4a) && own.GetValue("BitRate", value))
        write.bitRateKbps = int(value);
    // Quality is stored in hundredths and passed on as a fraction: 75 becomes 0.75.
    if ((write.type == AudioFileType::kMp3 || write.type == AudioFileType::kOggVorbis) && own.GetValue("Quality", value))
        write.quality = double(value) / 100.0;
    write.largeFileSupport = write.type == AudioFileType::kWave && own.GetValue("LargeFileSupport", value) && value == 1;
    return write;
}

bool PlioxAudioWriter::GetExtendedExportSettingsInfo(const PlioxAudioFileSettings& settings,
                                                     PlioxPlugin::ExtendedExportSettingsInfo& info) const
{
    info = PlioxPlugin::ExtendedExportSettingsInfo{};
    // False means only that the settings belong to another handler. A format that cannot be
    // written returns true, with the reason in errorInfo and without valid being set.
    if (settings.GetHandlerID().handlerID != handler_.handlerID)
        return false;
    const AudioFileWriteSettings write = GetWriteSettings(settings);
    const AudioFormat format = settings.GetAudioFormat();
    info.lossy = IsLossyAudioFileType(write.type);
    info.formatOptionsAvailable = write.type != AudioFileType::kAiff && write.type != AudioFileType::kFlac;
    info.xmpFormatText = MediaTypeOf(write.type);
    if (write.type == AudioFileType::kWave || write.type == AudioFileType::kAiff)
        info.flags2 |= PlioxPlugin::kExportFlag2_CarriesXmp;
    info.restrictedExtensions = ExtensionsOf(write.type);
    const zvcore::UTF16String refusal = AudioFileRefusal(write, format);
    if (!refusal.empty()) {
        info.errorInfo = ExtendedErrorInfo(kPlioxError_CannotOpen, refusal);
        return true;
    }
    info.formatSummary = AudioFileSummary(write, format);
    // A negative sample count is estimated as an empty file, so it cannot be mistaken for the
    // negative result that reports an overlong one.
    info.estimatedSize = AudioFileSize(write, format, std::max<int64_t>(settings.GetSampleCount(), 0));
    if (info.estimatedSize < 0) {
        // Only a WAV file past 4 GB without large-file support is refused for its length.
        info.errorInfo = ExtendedErrorInfo(kPlioxError_CannotOpen, u"The audio is too long for a WAV file (4 GB at most).");
        info.estimatedSize = 0;
        return true;
    }
    info.valid = true;
    return true;
}

// On success fixed holds a new copy, adjusted or not; on refusal it is reset and the reason is
// filled in if the caller wants one. The settings passed in are not altered.
bool PlioxAudioWriter::IsSupportedFormat(const PlioxAudioFileSettings& settings, int fixMode,
                                         boost::intrusive_ptr<PlioxAudioFileSettings>& fixed,
                                         zvcore::UTF16String* reason) const
{
    auto refuse = [&](const zvcore::UTF16String& why) {
        fixed.reset();
        if (reason)
            *reason = why;
        return false;
    };
    AudioFileWriteSettings write = GetWriteSettings(settings);
    AudioFormat format = settings.GetAudioFormat();
    zvcore::UTF16String why = AudioFileRefusal(write, format);
    if (why.empty()) {
        fixed = new PlioxAudioFileSettings(settings);
        return true;
    }
    if (fixMode != kFixMode_Nearest && fixMode != kFixMode_AfterDialog)
        return refuse(why);
    // No channel is ever dropped: a type that cannot hold them all refuses.
    const int channels = format.GetChannelCount();
    // What no nearest value can cure ends here, before a copy is made: a missing channel count or
    // rate, more than 2 channels for MP3, more than 8 for M4A.
    if (channels <= 0 || format.GetSampleRate() <= 0 || (write.type == AudioFileType::kMp3 && channels > 2) ||
        (write.type == AudioFileType::kM4a && channels > 8))
        return refuse(why);
    boost::intrusive_ptr<PlioxAudioFileSettings> result(new PlioxAudioFileSettings(settings));
    // Only float samples are converted for FLAC; any other sample type is left for the second
    // check to judge.
    if (write.type == AudioFileType::kFlac && format.GetSampleType() == pliox::kAudioSampleType_32BitFloat)
        format.SetSampleType(pliox::kAudioSampleType_24Bit);
    if (const std::vector<int> rates = RatesOf(write.type); !rates.empty())
        format.SetSampleRate(Nearest(rates, format.GetSampleRate()));
    PlioxPrivateSettings& own = result->GetPrivateSettings();
    int64_t bitRate = 0;
    // Only a bit rate the settings already carry is brought into range: for MP3, 500 becomes 320
    // and 4 becomes 8.
    if (own.GetValue("BitRate", bitRate)) {
        const int64_t low = write.type == AudioFileType::kMp3 ? 8 : 16, high = write.type == AudioFileType::kMp3 ? 320 : 512;
        own.SetValue("BitRate", std::clamp(bitRate, low, high));
    }
    result->SetAudioFormat(format);
    // The adjusted copy is checked again, because each step above changes one property and the
    // combination may still be refused.
    why = AudioFileRefusal(GetWriteSettings(*result), format);
    if (!why.empty())
        return refuse(why);
    fixed = result;
    return true;
}

bool PlioxAudioWriter::RunExportSettingsDialog(void*, bool, const PlioxAudioFileSettings& settings,
                                               boost::intrusive_ptr<PlioxAudioFileSettings>& accepted,
                                               bool& stillUnchanged) const
{
    DialogResponder responder;
    {
        // The responder is copied under the lock and called after its release, so it can call
        // SetDialogResponder itself without a deadlock.
        std::lock_guard lock(gResponderMutex);
        responder = gResponder;
    }
    if (responder)
        return responder(settings, accepted, stillUnchanged);
    // With no responder the settings are accepted as they are, and stillUnchanged keeps the
    // caller's value.
    accepted = new PlioxAudioFileSettings(settings);
    return true;
}

void PlioxAudioWriter::SetDialogResponder(DialogResponder responder)
{
    std::lock_guard lock(gResponderMutex);
    gResponder = std::move(responder);
}

} // namespace hbe
