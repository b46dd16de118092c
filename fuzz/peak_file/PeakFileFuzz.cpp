// Whatever the bytes, the peak-file reader refuses them or reads a file whose written form is the
// same bytes. An input of the fixture's shape (stereo, 48 kHz, 9000 frames, blocks of 256) is
// made to name the fixture WAV, put where its peak file belongs and loaded by a sequence over it:
// its peaks then answer the sequence's queries, in order (minimum not above maximum). The same
// bytes in a file are taken or refused by the file reader as by the bytes' reader.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/pk/PeakFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;
namespace fs = std::filesystem;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Fixture {
    fs::path root;
    std::string wav;
    boost::intrusive_ptr<MediaReader> reader;

    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "hvfuzz-peaks-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        ::setenv("HV_TEMP_DIR", (root / "temp").c_str(), 1);
        zvcore::threads::RegisterMainThread();
        std::vector<float> l(9000), r(9000);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] = float(i % 500) / 500.0f - 0.5f;
            r[i] = -l[i];
        }
        const float* planes[2] = {l.data(), r.data()};
        auto audio = AudioSourceSequence::CreateEmpty(u"f", AudioFormat::CreateDefaultAudioFormat(2, 48000));
        audio->AddAudio(CreateAudioSelectionFromBuffers(0, 9000, 2, planes, 48000), false);
        wav = (root / "media.wav").string();
        Check(WriteAudioFile(wav, *audio, 0, -1, AudioFileWriteSettings{}));
        reader = MediaReader::OpenAudioFile(wav);
        Check(reader != nullptr);
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pk::PeakFile file;
    std::string why;
    const bool read = pk::PeakFile::Read(bytes, file, &why);
    // The file reader, which reads the values a piece at a time, takes and refuses as the bytes'.
    {
        const fs::path path = fixture.root / "input.hvpk";
        FILE* out = std::fopen(path.c_str(), "wb");
        Check(out != nullptr);
        Check(std::fwrite(data, 1, size, out) == size);
        Check(std::fclose(out) == 0);
        pk::PeakFile loaded;
        std::string whyLoaded;
        Check(pk::PeakFile::Load(path.string(), loaded, &whyLoaded) == read && whyLoaded == why);
        Check(!read || loaded.values == file.values);
    }
    if (!read) {
        Check(!why.empty());
        return 0;
    }
    Check(file.Write() == bytes);
    Check(file.values.size() == size_t(file.GetBlockCount() * file.channels * 2));

    if (file.channels != 2 || file.sampleRate != 48000 || file.frames != 9000 || file.blockSize != 256)
        return 0;
    file.sourcePath = fixture.reader->GetPath();
    file.identity = fixture.reader->GetFileIdentity();
    Check(file.Save(pk::PeakFile::GetDefaultPath(file.sourcePath)));
    auto seq = AudioSourceSequence::Create(u"s", MediaReader::OpenAudioFile(fixture.wav), u"");
    Check(seq && seq->GetBestPeakBlockSize() == 256);
    Check(seq->TryRescanPeak(false));
    Check(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return !seq->IsGeneratingPeaks(); },
                                                           std::chrono::seconds(60)));
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    Check(seq->GetPeakFramesScanned() == 0); // loaded, not scanned
    for (int c = 0; c < 2; ++c)
        for (int64_t k = 0; k < file.GetBlockCount(); ++k) {
            float lo = 0, hi = 0;
            Check(seq->GetPeakMinMax(c, k * 256, (k + 1) * 256, lo, hi));
            const size_t at = size_t((k * 2 + c) * 2);
            Check(lo == file.values[at] && hi == file.values[at + 1]);
        }
    return 0;
}
