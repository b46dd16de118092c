// Whatever the bytes, a recovery file reads to a list or to nothing, and what the list describes
// rebuilds or is refused: the sequence and every audio file named in it stay within the files'
// frames, and no file but the run's own temporary ones is ever taken over (and deleted).
//
// The inputs are recovery files in the property-list form. Before an input is read, these marks in
// it become the fixture files this program makes at start, so that inputs can name files that
// exist: @RUN@ (the run folder, holding audio-00000001.hvaf, stereo, 48 kHz), @TMPDEV@ and
// @TMPINO@ (that file's device and inode), @WAV@ (a stereo WAV file read in place), @WAVDEV@,
// @WAVINO@, @WAVSIZE@, @WAVTIME@ (its identity) and @OUTSIDE@ (a file outside the store that must
// survive every input).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSource.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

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
    std::string run, wav, outside, input;
    boost::intrusive_ptr<afs::VirtualAudioFile> temporary;
    std::vector<std::pair<std::string, std::string>> marks;

    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "hvfuzz-recovery-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        // Everything the back end keeps goes under this folder, never the user's.
        ::setenv("HV_TEMP_DIR", (root / "temp").c_str(), 1);
        temporary = afs::AudioFileSystem::AudioFileCreateNormal(
            48000, AudioFormat::CreateDefaultAudioFormat(2, 48000).GetChannelLayout());
        Check(temporary != nullptr);
        std::vector<float> l(4096), r(4096);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] = float(i) / 4096.0f;
            r[i] = -l[i];
        }
        const float* planes[2] = {l.data(), r.data()};
        Check(temporary->WriteChannels(planes, 4096));
        const std::string tmp = zvcore::UTF16to8(temporary->GetVirtualFilename());
        run = fs::path(tmp).parent_path().string();

        auto audio = AudioSourceSequence::CreateByCopy(AudioSourceSequence::Create(u"f", temporary, u"f"), u"", false, false);
        wav = (root / "media.wav").string();
        Check(WriteAudioFile(wav, *audio, 0, -1, AudioFileWriteSettings{}));
        outside = (root / "audio-00000001.hvaf").string();
        fs::copy_file(tmp, outside);
        input = (root / "input.hvrecovery").string();

        struct stat t {}, w {};
        Check(::stat(tmp.c_str(), &t) == 0 && ::stat(wav.c_str(), &w) == 0);
        marks = {{"@RUN@", run},
                 {"@TMPDEV@", std::to_string(t.st_dev)},
                 {"@TMPINO@", std::to_string(t.st_ino)},
                 {"@WAVDEV@", std::to_string(w.st_dev)},
                 {"@WAVINO@", std::to_string(w.st_ino)},
                 {"@WAVSIZE@", std::to_string(w.st_size)},
                 {"@WAVTIME@", std::to_string(int64_t(w.st_mtim.tv_sec) * 1000000000 + w.st_mtim.tv_nsec)},
                 {"@WAV@", wav},
                 {"@OUTSIDE@", outside}};
    }
    ~Fixture()
    {
        temporary.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string Substitute(std::string text) const
    {
        for (const auto& [mark, value] : marks)
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        return text;
    }
};

// Every sequence and audio file described in the list (a bounded number), rebuilt and used.
void RebuildAll(const zvcore::proplist::PropList& list, int& budget)
{
    if (--budget < 0)
        return;
    if (list.HasProperty("Channels")) {
        zvcore::UTF16String error;
        auto seq = AudioSourceSequence::CreateFromSerialized(list, &error);
        Check(seq || !error.empty());
        if (seq) {
            // Within the files: read a bounded stretch of every channel, and the list it writes
            // rebuilds again.
            const int channels = seq->GetChannelCount();
            std::vector<std::vector<float>> buffers(size_t(channels), std::vector<float>(8192));
            std::vector<float*> planes;
            for (auto& b : buffers)
                planes.push_back(b.data());
            Check(seq->GetAudioData(0, 8192, channels, planes.data(), false));
            zvcore::proplist::PropList again;
            seq->SerializeOut(again);
            auto back = AudioSourceSequence::CreateFromSerialized(again);
            Check(back && back->GetDuration() == seq->GetDuration());
        }
    }
    if (list.HasProperty("Kind")) {
        if (auto file = afs::AudioFileSystem::AudioFileCreateFromSerialized(list)) {
            const int64_t before = file->GetSampleCount();
            Check(file->UpdateLengthToMaxAvailable() >= before);
            auto source = AudioSource::Create(file, before / 2);
            Check(source && source->GetLength() <= file->GetSampleCount());
            auto seq = AudioSourceSequence::CreateEmpty(u"r", file->GetFormat());
            seq->ReplaceAudio(source, 3);
            Check(seq->GetDuration() == (source->GetLength() > 0 ? 3 + source->GetLength() : 0));
        }
    }
    std::vector<std::string> names;
    list.GetPropertyNames(names);
    for (const auto& name : names)
        if (const zvcore::proplist::PropList* sub = list.GetSubList(name))
            RebuildAll(*sub, budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    {
        std::ofstream out(fixture.input, std::ios::binary | std::ios::trunc);
        const std::string text = fixture.Substitute(std::string(reinterpret_cast<const char*>(data), size));
        out.write(text.data(), std::streamsize(text.size()));
    }
    {
        afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(fixture.input)));
        const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
        Check((list == nullptr) == reader.GetTypeIdentifier().empty());
        Check((list == nullptr) != reader.GetErrorText().empty());
        if (list) {
            int budget = 64;
            RebuildAll(*list, budget);
        }
    }
    // Nothing outside the run's own files was taken over, and the run's own file is intact.
    Check(fs::exists(fixture.outside) && fs::exists(fixture.wav));
    Check(fs::exists(zvcore::UTF16to8(fixture.temporary->GetVirtualFilename())));
    Check(fixture.temporary->GetSampleCount() == 4096);
    return 0;
}
