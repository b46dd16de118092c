#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"

using namespace hbe;
using hbe::afs::AudioFileSystem;
using hbe::afs::VirtualAudioFile;
namespace fs = std::filesystem;

namespace {

std::string PathOf(const VirtualAudioFile& file) { return zvcore::UTF16to8(file.GetVirtualFilename()); }

// Channel c of frame i of the files written here.
float Value(int c, int64_t i) { return hbetest::Tag(c, i % 200000) + float(i / 200000); }

boost::intrusive_ptr<VirtualAudioFile> StereoFile(int64_t frames)
{
    auto file = AudioFileSystem::AudioFileCreateNormal(48000, AudioFormat::CreateDefaultAudioFormat(2, 48000).GetChannelLayout());
    if (!file)
        return nullptr;
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        l[size_t(i)] = Value(0, i);
        r[size_t(i)] = Value(1, i);
    }
    const float* planes[2] = {l.data(), r.data()};
    // Two writes: the second appends.
    EXPECT_TRUE(file->WriteChannels(planes, frames / 2));
    const float* rest[2] = {l.data() + frames / 2, r.data() + frames / 2};
    EXPECT_TRUE(file->WriteChannels(rest, frames - frames / 2));
    return file;
}

// Restores the cache's bound after a test that lowers it.
struct CacheLimit {
    explicit CacheLimit(int64_t bytes) : saved(AudioSourceBlock::GetBlockCacheLimit())
    {
        AudioSourceBlock::SetBlockCacheLimit(bytes);
    }
    ~CacheLimit() { AudioSourceBlock::SetBlockCacheLimit(saved); }
    int64_t saved;
};

} // namespace

TEST(TempAudioFile, HoldsWhatWasWrittenAndGoesWithItsLastReference)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    auto file = StereoFile(B + 1000);
    ASSERT_TRUE(file);
    const std::string path = PathOf(*file);
    EXPECT_EQ(file->GetSampleCount(), B + 1000);
    EXPECT_EQ(file->GetFormat().GetSampleRate(), 48000);
    EXPECT_EQ(zvcore::UTF16to8(AudioFileSystem::GetRunFolder()), fs::path(path).parent_path().string() + "/");
    // A small header, then the float frames: the length is in the size.
    EXPECT_EQ(fs::file_size(path), 28 + uint64_t(B + 1000) * 8);
    EXPECT_FALSE(file->SetFormat(AudioFormat::CreateDefaultAudioFormat(1, 44100)));

    auto seq = AudioSourceSequence::Create(u"temp", file, u"take.mp3");
    ASSERT_TRUE(seq);
    EXPECT_EQ(seq->GetMediaName(), u"take.mp3");
    EXPECT_EQ(seq->GetDuration(), B + 1000);
    AudioSourceBlock::SetBlockCacheLimit(0); // nothing stays in memory: every read goes to the file
    for (int c = 0; c < 2; ++c) {
        auto samples = hbetest::Samples(*seq, c);
        EXPECT_EQ(samples[0], Value(c, 0));
        EXPECT_EQ(samples[size_t(B + 999)], Value(c, B + 999));
    }
    AudioSourceBlock::SetBlockCacheLimit(AudioSourceBlock::kDefaultBlockCacheLimit);

    // Part of a file, at another position: the references start inside the file's regions.
    auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(5000, 5000 + B, 700, file);
    ASSERT_EQ(refs.size(), 2u);
    std::vector<float> part(static_cast<size_t>(B));
    ReadBlockReferences(refs[1], 0, B, part.data());
    EXPECT_EQ(part[0], Value(1, 700));
    EXPECT_EQ(part[size_t(B - 1)], Value(1, 700 + B - 1));
    EXPECT_TRUE(AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, 10, B + 995, file).empty());

    file.reset();
    EXPECT_TRUE(fs::exists(path)); // the blocks hold it
    seq.reset();
    refs.clear();
    EXPECT_FALSE(fs::exists(path));

    // A large file is gone from the folder as soon as its last holder lets go of it too.
    auto large = StereoFile(10);
    const std::string largePath = PathOf(*large);
    fs::resize_file(largePath, std::uintmax_t(256) << 20);
    large.reset();
    EXPECT_FALSE(fs::exists(largePath));

    auto kept = StereoFile(10);
    const std::string keptPath = PathOf(*kept);
    kept->SetAutoDeleteFileOnDisk(false);
    kept.reset();
    EXPECT_TRUE(fs::exists(keptPath));
    fs::remove(keptPath);
}

TEST(TempAudioFile, BlocksMadeInMemoryLiveInFiles)
{
    const fs::path folder = zvcore::UTF16to8(AudioFileSystem::GetRunFolder());
    auto count = [&] { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); };
    const auto before = count();
    auto seq = hbetest::MakeSequence(2, 1000);
    EXPECT_EQ(count(), before + 1); // one file for both channels
    AudioSourceBlock::SetBlockCacheLimit(0);
    EXPECT_EQ(hbetest::Samples(*seq, 1), hbetest::Ramp(1, 0, 1000));
    AudioSourceBlock::SetBlockCacheLimit(AudioSourceBlock::kDefaultBlockCacheLimit);
    seq.reset();
    EXPECT_EQ(count(), before);
}

TEST(TempAudioFile, FileBlocksKeepSamplesOnlyInTheBoundedCache)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    const int64_t regionBytes = B * 2 * 4;
    CacheLimit limit(3 * regionBytes);
    hvtest::TempDir dir;
    // An uncompressed file read in place and a temporary file, eight regions each.
    const std::string wav = (dir / "long.wav").string();
    ASSERT_TRUE(WriteAudioFile(wav, *hbetest::MakeSequence(2, 8 * B), 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(wav);
    ASSERT_TRUE(reader);
    auto inPlace = AudioSourceSequence::Create(u"wav", reader, u"");
    auto temp = AudioSourceSequence::Create(u"temp", StereoFile(8 * B), u"");
    for (const auto& seq : {inPlace, temp}) {
        for (int pass = 0; pass < 2; ++pass) { // the second pass reads again what the cache let go
            std::vector<float> l(static_cast<size_t>(B)), r(static_cast<size_t>(B));
            float* planes[2] = {l.data(), r.data()};
            for (int64_t at = 0; at < 8 * B; at += B) {
                ASSERT_TRUE(seq->GetAudioData(at, B, 2, planes, false));
                EXPECT_LE(AudioSourceBlock::GetBlockCacheBytes(), 3 * regionBytes);
                const float expected = seq == inPlace ? hbetest::Tag(1, at + 17) : Value(1, at + 17);
                EXPECT_EQ(r[17], expected);
            }
        }
    }
    EXPECT_FALSE(reader->HasReadError());
}

TEST(TempAudioFile, APassOverAFileLeavesTheRegionsInUseInTheCache)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    const int64_t regionBytes = B * 2 * 4; // probation holds two
    CacheLimit limit(6 * regionBytes);
    auto file = StereoFile(12 * B);
    ASSERT_TRUE(file);
    const auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, 12 * B, 0, file);
    ASSERT_EQ(refs.size(), 2u);
    ASSERT_EQ(refs[0].size(), 12u);
    const auto read = [&](size_t region) {
        for (size_t c = 0; c < 2; ++c)
            EXPECT_EQ(refs[c][region].block->GetSamples()[17], Value(int(c), int64_t(region) * B + 17)) << region;
    };
    const auto resident = [&](size_t region) { return refs[0][region].block->IsResident(); };

    // Region 0 is read, pushed out of probation by two others, and read again: it is in use.
    read(0);
    read(1);
    read(2);
    EXPECT_FALSE(resident(0));
    read(0);
    // A pass over the rest goes through probation, within the bound, and leaves region 0 alone.
    for (size_t region = 3; region < 12; ++region) {
        read(region);
        EXPECT_LE(AudioSourceBlock::GetBlockCacheBytes(), 6 * regionBytes);
    }
    EXPECT_TRUE(resident(0));
    EXPECT_TRUE(refs[1][0].block->IsResident());
    EXPECT_FALSE(resident(1)); // read once, long ago
    EXPECT_FALSE(resident(5));
    EXPECT_TRUE(resident(11)); // the pass's latest
}

TEST(TempAudioFile, ProbationKeepsTheRegionsReadersHoldWithinTheLimit)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    const int64_t regionBytes = B * 2 * 4;
    CacheLimit limit(4 * regionBytes);
    auto file = StereoFile(7 * B);
    ASSERT_TRUE(file);
    const auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, 7 * B, 0, file);
    ASSERT_EQ(refs.size(), 2u);
    const auto resident = [&](size_t region) { return refs[0][region].block->IsResident(); };
    // Three readers, each in the middle of its region, and a fourth region read: probation (two
    // regions) keeps them all, within the limit (four).
    std::vector<BlockSamples> held;
    for (size_t region = 0; region < 3; ++region)
        held.push_back(refs[0][region].block->GetSamples());
    refs[0][3].block->GetSamples();
    for (size_t region = 0; region < 4; ++region)
        EXPECT_TRUE(resident(region)) << region;
    // The next one pushes out the region no reader holds.
    refs[0][4].block->GetSamples();
    EXPECT_TRUE(resident(0) && resident(1) && resident(2) && resident(4));
    EXPECT_FALSE(resident(3));
    // With four held, the limit lets the oldest go all the same; its reader keeps the samples.
    held.push_back(refs[0][4].block->GetSamples());
    refs[0][5].block->GetSamples();
    EXPECT_FALSE(resident(0));
    EXPECT_LE(AudioSourceBlock::GetBlockCacheBytes(), 4 * regionBytes);
    EXPECT_EQ(held[0][9], Value(0, 9));
    // Once the readers are done, probation is back within its own bound.
    held.clear();
    refs[0][6].block->GetSamples();
    EXPECT_EQ(AudioSourceBlock::GetBlockCacheBytes(), 2 * regionBytes);
    EXPECT_TRUE(resident(5) && resident(6));
}

TEST(TempAudioFile, ReadersOnSeveralThreadsShareTheBoundedCache)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    const int64_t regionBytes = B * 2 * 4;
    CacheLimit limit(3 * regionBytes);
    auto file = StereoFile(8 * B);
    ASSERT_TRUE(file);
    const auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, 8 * B, 0, file);
    ASSERT_EQ(refs.size(), 2u);
    // Each thread reads every region twice, channel after channel, starting at its own.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (size_t t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (size_t n = 0; n < 16; ++n) {
                const size_t region = (t * 2 + n) % 8;
                for (size_t c = 0; c < 2; ++c) {
                    const BlockSamples samples = refs[c][region].block->GetSamples();
                    const int64_t at = int64_t(n * 997 % size_t(B));
                    if (samples[at] != Value(int(c), int64_t(region) * B + at))
                        ++wrong;
                }
            }
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(AudioSourceBlock::GetBlockCacheBytes(), 3 * regionBytes);
}

TEST(TempAudioFile, ARegionLetGoWhileAReaderHoldsItIsTakenBackNotReadAgain)
{
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    CacheLimit limit(0); // a region leaves the cache as soon as another is read
    auto file = StereoFile(2 * B);
    ASSERT_TRUE(file);
    const auto refs = AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, 2 * B, 0, file);
    ASSERT_EQ(refs.size(), 2u);
    const BlockSamples held = refs[0][0].block->GetSamples();
    EXPECT_EQ(refs[0][1].block->GetSamples()[3], Value(0, B + 3));
    EXPECT_FALSE(refs[0][0].block->IsResident());
    // The other channel of the held region: the same buffer, not a new read.
    const BlockSamples again = refs[1][0].block->GetSamples();
    EXPECT_EQ(again.data(), held.data() + B);
    EXPECT_EQ(again[5], Value(1, 5));
    EXPECT_EQ(held[5], Value(0, 5));
}

TEST(TempAudioFile, FilesReadInPlaceAreNeverWrittenNorDeleted)
{
    hvtest::TempDir dir;
    const std::string wav = (dir / "a.wav").string();
    ASSERT_TRUE(WriteAudioFile(wav, *hbetest::MakeSequence(1, 500), 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(wav);
    auto file = CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(wav), reader);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->IsReadInPlace());
    EXPECT_EQ(file->GetSampleCount(), 500);
    const float one = 1.0f;
    const float* planes[1] = {&one};
    EXPECT_FALSE(file->WriteChannels(planes, 1));
    EXPECT_FALSE(file->SetFormat(AudioFormat::CreateDefaultAudioFormat(1, 8000)));
    file->SetAutoDeleteFileOnDisk(true);
    file.reset();
    EXPECT_TRUE(fs::exists(wav));
}

class RunFolders : public hvtest::IsolatedFolders {};

TEST_F(RunFolders, ShutDownRemovesTheRunsFolderAndEarlierOnesNobodyHoldsOrProtects)
{
    AudioFileSystem::Terminate(); // the run folder made for earlier tests, elsewhere
    const fs::path own = zvcore::UTF16to8(AudioFileSystem::GetRunFolder());
    ASSERT_FALSE(own.empty());
    const fs::path root = own.parent_path().parent_path();
    EXPECT_TRUE(own.string().rfind(TempFolder().string(), 0) == 0) << own;
    auto earlier = [&](const std::string& name) {
        fs::create_directories(root / name);
        hvtest::WriteFile(root / name / "run.lock", "");
        hvtest::WriteFile(root / name / "audio-00000001.hvaf", "HVAF");
        return root / name;
    };
    const fs::path crashed = earlier("Run-1-crashed");
    const fs::path held = earlier("Run-2-held");
    const fs::path named = earlier("Run-3-recovery");
    const fs::path other = earlier("Settings-not-a-run");
    // Another running program holds its lock.
    int fd = ::open((held / "run.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    AudioFileSystem::AddProtectedRunFolder(zvcore::UTF8to16(named.string() + "/"));
    EXPECT_TRUE(AudioFileSystem::IsProtectedRunFolder(zvcore::UTF8to16(named.string())));

    // While this run lives, another program's sweep leaves its folder alone.
    {
        int probe = ::open((own / "run.lock").c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
    }
    auto file = StereoFile(100);
    const std::string path = PathOf(*file);

    EXPECT_EQ(AudioFileSystem::Terminate(), 2); // the run's own folder and the crashed run's
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(held / "audio-00000001.hvaf"));
    EXPECT_TRUE(fs::exists(named / "audio-00000001.hvaf"));
    EXPECT_TRUE(fs::exists(other));
    file.reset(); // a file outliving shut-down is simply gone

    // Once released and no longer named, the next shut-down takes them.
    ::close(fd);
    AudioFileSystem::RemoveProtectedRunFolder(zvcore::UTF8to16(named.string()));
    EXPECT_EQ(AudioFileSystem::Terminate(), 2);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_FALSE(fs::exists(named));

    // A new file after shut-down makes a new run folder.
    auto again = StereoFile(10);
    ASSERT_TRUE(again);
    EXPECT_NE(fs::path(PathOf(*again)).parent_path(), own);
    again.reset();
    AudioFileSystem::Terminate();
}

TEST_F(RunFolders, StartUpRemovesWhatKilledRunsLeftAndKeepsItsOwnAndLiveOnes)
{
    AudioFileSystem::Terminate(); // the run folder made for earlier tests, elsewhere
    auto file = StereoFile(100);
    const fs::path own = fs::path(PathOf(*file)).parent_path();
    const fs::path root = own.parent_path();
    const auto earlier = [&](const std::string& name) {
        fs::create_directories(root / name);
        hvtest::WriteFile(root / name / "run.lock", "");
        hvtest::WriteFile(root / name / "audio-00000001.hvaf", std::string(4096, 'x'));
        return root / name;
    };
    const fs::path killed = earlier("Run-1-killed"), held = earlier("Run-2-held"), named = earlier("Run-3-recovery");
    int fd = ::open((held / "run.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    AudioFileSystem::AddProtectedRunFolder(zvcore::UTF8to16(named.string()));

    EXPECT_EQ(AudioFileSystem::RemoveEarlierRuns(), 1);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(held / "audio-00000001.hvaf")) << "a live run's";
    EXPECT_TRUE(fs::exists(named / "audio-00000001.hvaf")) << "crash recovery's";
    EXPECT_TRUE(fs::exists(PathOf(*file))) << "this run's own audio stays";
    EXPECT_EQ(AudioFileSystem::RemoveEarlierRuns(), 0) << "nothing left to sweep";

    ::close(fd);
    AudioFileSystem::RemoveProtectedRunFolder(zvcore::UTF8to16(named.string()));
    file.reset();
    EXPECT_EQ(AudioFileSystem::Terminate(), 3);
}
