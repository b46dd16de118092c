// Whatever the bytes, under whatever extension: opening fails cleanly or gives a reader whose
// format is plausible, whose audio decodes without running away, and whose reads give the same
// samples the second time.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "hbe/MediaReader.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/VideoFrameContent.h"

namespace {

// The folder is made on the first call and its path kept in a static, so every input of the run
// writes into the same one.
std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "hv-media-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so from here the pattern holds the real
        // path.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // std::atexit takes a plain function, so the handler can't capture the path and reads it
        // from a static. Being constructed before the handler is registered, that string is
        // destroyed only after the handler has run.
        static std::string removed = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return pattern;
    }();
    return folder;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Decodes at most a second's worth of packets; returns the samples.
std::vector<float> Decode(const hbe::MediaReader& reader)
{
    std::vector<float> all;
    auto decoder = reader.CreateAudioDecoder();
    if (!decoder)
        return all;
    const int channels = reader.GetAudioFormat().GetChannelCount();
    std::vector<float> buffer(size_t(4096) * size_t(channels));
    // The size bound is tested before each call, so the last packet may overshoot: full packets
    // stop after 12 calls with 49152 frames. The call limit ends the loop for a decoder that hands
    // out only a few frames at a time.
    for (int calls = 0; calls < 64 && all.size() < size_t(48000) * size_t(channels); ++calls) {
        const int64_t n = decoder->Decode(4096, buffer.data());
        // Tested before the insert, which would read past the buffer with a larger count.
        Check(n <= 4096);
        if (n <= 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + n * channels);
    }
    return all;
}

// The format is checked first because later steps size memory by it: at the limit of 256 channels,
// the buffer in Decode takes 4096 * 256 = 1048576 floats.
void Examine(const hbe::MediaReader& reader)
{
    const hbe::AudioFormat format = reader.GetAudioFormat();
    const int channels = format.GetChannelCount();
    Check(channels >= 0 && channels <= 256);
    Check(channels == 0 || format.GetSampleRate() > 0);
    Check(reader.GetDuration() >= 0);
    Check(reader.GetVideoFrameCount() >= 0);
    const hbe::VideoFormat video = reader.GetVideoFormat();
    if (video.HasVideo())
        Check(video.GetFrameRate() > 0 && video.GetWidth() > 0 && video.GetHeight() > 0);
    // A frame of the video decodes or fails cleanly, the same twice; frames outside it are refused.
    if (const int frames = reader.GetVideoFrameCount(); frames > 0 && video.HasVideo()) {
        hbe::VideoFrameContent a, b;
        if (a.ReserveBuffer(video) && b.ReserveBuffer(video)) {
            // The middle frame, which is frame 0 when there is only one. Both reads must agree on
            // success, and pixels are compared only if they succeeded.
            const bool readA = reader.ReadVideoFrame(frames / 2, a);
            Check(readA == reader.ReadVideoFrame(frames / 2, b));
            if (readA)
                Check(std::memcmp(a.GetVideoFrameBaseAddress(), b.GetVideoFrameBaseAddress(),
                                  size_t(a.GetVideoFrameHeader()->rowBytes) * size_t(video.GetHeight())) == 0);
            // Valid numbers run from 0 to frames - 1, so these are the nearest ones outside on
            // either side.
            Check(!reader.ReadVideoFrame(frames, a) && !reader.ReadVideoFrame(-1, a));
        }
    }
    if (channels == 0)
        return;
    // A second decode gives what the first gave.
    const std::vector<float> first = Decode(reader), second = Decode(reader);
    // The loop below indexes both vectors by the size of the first.
    Check(first.size() == second.size());
    for (size_t i = 0; i < first.size(); ++i)
        Check(std::memcmp(&first[i], &second[i], sizeof(float)) == 0);
    if (reader.CanReadInPlace() == hbe::ReadInPlace::kYes) {
        const int64_t count = std::min<int64_t>(reader.GetDuration(), 1000);
        // The extra float keeps each channel's pointer valid when the count is 0. Both sets start
        // as zeros, so samples that neither read fills compare equal.
        std::vector<std::vector<float>> a(size_t(channels), std::vector<float>(size_t(count) + 1)), b = a;
        std::vector<float*> pa, pb;
        for (int c = 0; c < channels; ++c)
            pa.push_back(a[size_t(c)].data()), pb.push_back(b[size_t(c)].data());
        reader.ReadFramesPlanar(0, count, pa.data());
        reader.ReadFramesPlanar(0, count, pb.data());
        // Bit for bit: a float file may hold NaNs, which equal nothing.
        for (int c = 0; c < channels; ++c)
            Check(std::memcmp(a[size_t(c)].data(), b[size_t(c)].data(), size_t(count) * sizeof(float)) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hbe::PlioxHost& host = hbe::PlioxHost::Instance();
    if (!host.IsInitialized())
        host.Initialize(nullptr, {}, {});
    std::vector<hbe::PlioxInfo> handlers;
    host.GetPlugInInfo(handlers);
    // A set, so an extension that several handlers declare is written and tried in one round.
    std::set<std::u16string> extensions;
    for (const auto& h : handlers)
        for (const auto& type : h.Inputs)
            extensions.insert(type.Extensions.begin(), type.Extensions.end());
    for (const auto& ext : extensions) {
        // The path ends in the extension under test, with the same bytes each time.
        const std::string path = Folder() + "/input." + zvcore::UTF16to8(ext);
        {
            // The inner scope closes the stream, so the bytes are flushed before a handler opens
            // the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
        for (const auto& h : handlers) {
            bool declares = false;
            for (const auto& type : h.Inputs)
                for (const auto& e : type.Extensions)
                    declares = declares || e == ext;
            if (!declares)
                continue;
            hbe::PlioxFileWrapper wrapper;
            hbe::PlioxReaderOpenOptions options;
            // Passing the ID picks the handler, so an extension declared by two of them is opened
            // once by each.
            if (host.OpenFileWithOptions(zvcore::UTF8to16(path), h.ID, wrapper, options)) {
                Check(wrapper.GetMediaReader() != nullptr);
                Examine(*wrapper.GetMediaReader());
            } else {
                Check(wrapper.GetErrorInfo().HasError());
            }
        }
        // By now each wrapper has gone out of scope, so no reader outlives its file.
        std::filesystem::remove(path);
    }
    return 0;
}
