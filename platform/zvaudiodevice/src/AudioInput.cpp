/*
 * Passes frames of a sound file to the clock thread without that thread taking a lock.
 * SetInputFile checks and opens the file on the caller's thread, then publishes it through an
 * atomic pointer. ReadInputFrames raises a flag before it loads that pointer, and Replace waits
 * for the flag to drop before the old file is freed. The control mutex only orders the other
 * threads among themselves. For the input side an open file comes before the device, both for the
 * channel count and for whether there is an input.
 */
#include "zvaudiodevice/AudioInput.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvmediatypes/SoundFileChunks.h"

namespace zvaudiodevice {

namespace {

// The most frames read from the file in one go; it sizes the buffer, and longer requests take
// several rounds.
constexpr int32_t kMaxFrames = 16384;

struct InputFile {
    SNDFILE* file = nullptr;
    int32_t channels = 0;
    std::vector<float> interleaved; // one period, made when the file is opened
    // Set by the reading side and not cleared again, so a file that has run out is not tried
    // again; setting an input file makes a new InputFile.
    bool ended = false;
    ~InputFile()
    {
        if (file)
            sf_close(file);
    }
};

struct Input {
    std::mutex controlMutex; // set and clear: never taken by the clock thread
    std::unique_ptr<InputFile> owned;
    std::atomic<InputFile*> file{nullptr};
    std::atomic<bool> inside{false};
    std::atomic<int64_t> framesRead{0};

    /// Swaps the file in use, waiting until the clock thread no longer reads the old one.
    void Replace(std::unique_ptr<InputFile> next)
    {
        // The caller holds controlMutex. The store must come before the wait: a reader then either
        // shows its flag to the loop or loads the new pointer. Waiting first would let a reader
        // pick up the old file just before it is freed.
        file.store(next.get());
        while (inside.load())
            std::this_thread::yield();
        // Destroys the previous InputFile, which closes its handle, on the calling thread.
        owned = std::move(next);
        framesRead = 0;
    }
};

Input& TheInput()
{
    static Input input;
    return input;
}

} // namespace

bool SetInputFile(const std::string& path, std::string* error)
{
    // Only a regular file is read, through the descriptor that was checked: a pipe would block for
    // ever and a folder is no audio.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is saved at once, since later calls may overwrite it. It stays 0 when the open
        // succeeded, which picks the second message.
        const int why = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = why ? "\"" + path + "\" cannot be opened: " + std::strerror(why)
                         : "\"" + path + "\" is not a regular file";
        return false;
    }
    const zvmediatypes::SoundFileChunkCheck chunks = zvmediatypes::CheckSoundFileChunks(fd, uint64_t(st.st_size));
    // The usable part must be the whole file: 996 usable bytes out of 1000 are refused.
    if (!chunks.usable || chunks.usableSize != uint64_t(st.st_size)) {
        ::close(fd);
        if (error)
            *error = "\"" + path + "\" is damaged: " +
                     (chunks.why.empty() ? std::string("it ends in bytes that are no chunk") : chunks.why);
        return false;
    }
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it too.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        if (error)
            *error = "\"" + path + "\" cannot be read: " + sf_strerror(nullptr);
        return false;
    }
    // The upper limit bounds the buffer made below: 16384 frames of 256 channels are 4194304
    // floats.
    if (info.channels < 1 || info.channels > 256) {
        sf_close(file);
        if (error)
            *error = "the file has no usable channels";
        return false;
    }
    auto next = std::make_unique<InputFile>();
    next->file = file;
    next->channels = info.channels;
    // Made before the file is published, so the clock thread finds its buffer ready and need not
    // allocate.
    next->interleaved.assign(size_t(kMaxFrames) * size_t(info.channels), 0.0f);
    Input& input = TheInput();
    std::lock_guard guard(input.controlMutex);
    input.Replace(std::move(next));
    return true;
}

void ClearInputFile()
{
    Input& input = TheInput();
    std::lock_guard guard(input.controlMutex);
    input.Replace(nullptr);
}

int32_t GetInputChannelCount()
{
    Input& input = TheInput();
    {
        // The lock ends with this block, so it is not held while GetCurrentDevice takes the
        // device's own mutex.
        std::lock_guard guard(input.controlMutex);
        if (input.owned)
            return input.owned->channels;
    }
    const std::shared_ptr<const AudioDevice> device = GetCurrentDevice();
    return device ? std::max(device->GetChannelCount(true), 0) : 0;
}

int64_t GetInputFramesRead() { return TheInput().framesRead.load(); }

void ReadInputFrames(float* const* planes, int32_t channelCount, int32_t frames)
{
    Input& input = TheInput();
    // Must come before the pointer is loaded, or Replace could free the file between the load and
    // the flag.
    input.inside.store(true);
    InputFile* file = input.file.load();
    int32_t done = 0;
    while (file && !file->ended && done < frames) {
        // A request for 20000 frames is read as 16384 and then 3616.
        const int32_t want = std::min(frames - done, kMaxFrames);
        const sf_count_t got = sf_readf_float(file->file, file->interleaved.data(), want);
        // A short read does not end the file by itself; the next round gets nothing and sets the
        // mark.
        if (got <= 0) {
            file->ended = true;
            break;
        }
        // Samples lie frame by frame: in a stereo file, frame 5 of channel 1 is at 5 * 2 + 1 = 11.
        for (int32_t c = 0; c < channelCount; ++c) {
            float* to = planes[c] + done;
            if (c < file->channels)
                for (sf_count_t i = 0; i < got; ++i)
                    to[i] = file->interleaved[size_t(i) * size_t(file->channels) + size_t(c)];
            else
                std::fill_n(to, got, 0.0f);
        }
        done += int32_t(got);
        input.framesRead.fetch_add(got);
    }
    // Lowered only after the last use of the file; the fill below touches just the caller's
    // planes.
    input.inside.store(false);
    // If 300 of 512 frames were read, the last 212 become silence; without a file the whole plane
    // does.
    for (int32_t c = 0; c < channelCount; ++c)
        std::fill(planes[c] + done, planes[c] + frames, 0.0f);
}

bool IsNullAudioDevice(bool input)
{
    if (input) {
        Input& in = TheInput();
        std::lock_guard guard(in.controlMutex);
        if (in.owned)
            return false;
    }
    const std::shared_ptr<const AudioDevice> device = GetCurrentDevice();
    return !device || device->GetChannelCount(input) <= 0;
}

int32_t ReloadCurrentDevice()
{
    const std::shared_ptr<const AudioDevice> device = GetCurrentDevice();
    if (!device)
        return kError_NoDevice;
    // The stand-in's device is a stored description: opening it again is installing it again,
    // which keeps the channel maps in use.
    const DeviceChannelMap inputMap = GetDeviceChannelMap(true);
    // Both maps are copied before InstallDevice runs, because it resets them to all channels.
    const DeviceChannelMap outputMap = GetDeviceChannelMap(false);
    const DeviceDescription description = device->GetDescription();
    InstallDevice(&description);
    SetDeviceChannelMap(true, inputMap);
    SetDeviceChannelMap(false, outputMap);
    return kError_None;
}

bool IsAudioDeviceWorking(bool input) { return !IsNullAudioDevice(input); }

} // namespace zvaudiodevice
