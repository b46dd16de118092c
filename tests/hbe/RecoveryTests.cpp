// Crash recovery in the back end: sequences and temporary audio files rebuilt from their
// serialized form (after a real crash of a run, simulated by a child process that ends without
// cleaning up), the adoption of only the application's own files, recovery files, and the
// shut-down keeping what a recovery record names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AudioTestSignals.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSource.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"
#include "hbe/FileUtils.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

using namespace hbe;
using hbe::afs::AudioFileSystem;
using hbe::afs::RecoveryFileReader;
using hbe::afs::RecoveryFileWriter;
using hbe::afs::VirtualAudioFile;
using zvcore::proplist::PropList;
namespace fs = std::filesystem;

namespace {

zvcore::UTF16String U(const fs::path& p) { return zvcore::UTF8to16(p.string()); }

// Fixture that gives a test its own temporary folders and its own run of the audio file store.
// Terminate runs on both sides of a test, so a run folder left by an earlier test is not carried
// in and the one made here does not outlive the folders it lies in.
class Recovery : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        AudioFileSystem::Terminate(); // the next file makes a run folder in this test's folders
        // The writer does not make this folder itself: writing a record into a folder that does
        // not exist throws, as the round-trip test checks at its end.
        fs::create_directories(RecoveryFolder());
    }
    void TearDown() override
    {
        // Ahead of the base class, because the run folder that the store cleans up lies inside the
        // folders the base class takes down.
        AudioFileSystem::Terminate();
        IsolatedFolders::TearDown();
    }
    fs::path RecoveryFolder() const { return TempFolder() / "Recovery"; }
    // The first parent_path yields the run folder itself, since a path that ends in a separator
    // loses just that separator; the second steps up to the folder holding the "Run-" folders. The
    // crash test depends on the same form when it compares own.parent_path() with these entries.
    fs::path RunsRoot() const { return fs::path(zvcore::UTF16to8(AudioFileSystem::GetRunFolder())).parent_path().parent_path(); }
    std::vector<fs::path> RunFolders() const
    {
        std::vector<fs::path> runs;
        // rfind with position 0 can match at the very start and nowhere else, so it is a prefix
        // test and other entries beside the run folders are passed over.
        for (const auto& e : fs::directory_iterator(RunsRoot()))
            if (e.path().filename().string().rfind("Run-", 0) == 0)
                runs.push_back(e.path());
        return runs;
    }
};

// The same edits, wherever they run: a WAV read in place, with a conformed FLAC pasted into it,
// rendered audio written over part of it, and a ripple delete smoothed by a crossfade.
boost::intrusive_ptr<AudioSourceSequence> EditedSequence(const std::string& wav, const std::string& flac)
{
    // Positions are tied to the block length so that the edits cross a block boundary whatever its
    // value is.
    const int64_t B = AudioSourceBlock::kDefaultBlockLength;
    auto seq = AudioSourceSequence::Create(u"edited", MediaReader::OpenAudioFile(wav), u"WAV");
    auto conformed = AudioSourceSequence::Create(u"flac", MediaReader::OpenAudioFile(flac), u"FLAC");
    if (!seq || !conformed)
        return nullptr;
    AudioSelection pasted;
    conformed->CopyAllBlocksInTimeRange(pasted, 1000, 21000);
    // The 20000 pasted frames (1000 to 21000 of the FLAC) begin 300 frames before the end of the
    // first block, so the paste spans the boundary and the rebuilt references have to be split and
    // joined there.
    SetStartOffsetOfSelection(pasted, B - 300);
    seq->AddAudio(pasted, false);
    seq->AddAudio(hbetest::Constant({0, 1}, 500, 2000, 0.25f), true);
    const auto all = seq->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
    // Must come before the removal, because the fades are made from audio that the ripple delete
    // takes out of the sequence. The range is given here as start and length, and to RemoveAudio
    // as start and end: 5000 + 3000 = 8000.
    AudioSelection fade = CrossfadeUtils::CreateFadesForRippleDelete(seq, all, 5000, 3000, 256);
    seq->RemoveAudio(5000, 8000, true);
    seq->AddAudio(fade, true);
    // A channel state that comparing samples would not show; the crash test checks it separately
    // after the rebuild.
    seq->GetAudioSourceChannel(1)->SetMute(true);
    return seq;
}

// The two input files of EditedSequence. The WAV is two blocks and 777 frames long, so its last
// block is a partial one, and the FLAC's 30000 frames cover the range copied from it. The
// constructor uses EXPECT, since a fatal assertion cannot be used in a constructor.
struct Sources {
    std::string wav, flac;
    explicit Sources(const fs::path& folder)
    {
        wav = (folder / "source.wav").string();
        flac = (folder / "paste.flac").string();
        EXPECT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000,
                                              2 * AudioSourceBlock::kDefaultBlockLength + 777));
        EXPECT_TRUE(mediatest::WriteSoundFile(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 30000));
    }
};

void ExpectSameAudio(const AudioSourceSequence& a, const AudioSourceSequence& b)
{
    // Format and duration come first and are fatal: with them equal, the loop can use the channel
    // count of one sequence for both. An ASSERT leaves just this helper, so the calling test
    // carries on after a failure.
    ASSERT_EQ(a.GetAudioFormat(), b.GetAudioFormat());
    ASSERT_EQ(a.GetDuration(), b.GetDuration());
    for (int c = 0; c < a.GetChannelCount(); ++c)
        EXPECT_EQ(hbetest::Samples(a, c), hbetest::Samples(b, c)) << "channel " << c;
}

} // namespace

TEST_F(Recovery, ACrashedRunsEditedSequenceRebuildsSampleExactFromItsFiles)
{
    hvtest::TempDir media;
    Sources sources(media.Path());
    const zvcore::filesupport::Dir recovery(U(RecoveryFolder()));

    // The run that crashes: it edits, flushes its recovery file, and ends without any clean-up.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The edits happen after the fork, so the child makes its own run folder and temporary
        // files. It uses no test assertions; success or failure reaches the parent through the
        // exit code alone.
        auto seq = EditedSequence(sources.wav, sources.flac);
        RecoveryFileWriter writer(recovery, u"WaveDocument");
        bool ok = seq != nullptr;
        // Writing the record throws on failure. Caught here, the exception becomes exit code 1;
        // uncaught, it would travel up into the child's copy of the test runner.
        try {
            if (ok)
                seq->SerializeOut(*writer.GetRecoveryPropList(true));
            writer.WriteRecoveryDataToFile();
        } catch (...) {
            ok = false;
        }
        // Ends the process without unwinding the stack or running static destructors and exit
        // handlers. The destructors of seq and writer therefore never run, and the audio files,
        // the lock file and the record stay on disk as after a crash.
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Both parts matter: a child killed by a signal has no exit code to read, and code 1 means
    // that the record was not written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto expected = EditedSequence(sources.wav, sources.flac); // this run's own files
    ASSERT_TRUE(expected);
    std::vector<fs::path> records;
    for (const auto& e : fs::directory_iterator(RecoveryFolder()))
        records.push_back(e.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].extension().string(), ".hvrecovery");
    const zvcore::filesupport::File record(U(records[0]));

    // The crashed run's folder is named by its record, so a shut-down now keeps it.
    AudioFileSystem::AddRecoveryFolder(U(RecoveryFolder()));
    const fs::path own = zvcore::UTF16to8(AudioFileSystem::GetRunFolder());
    fs::path crashed;
    for (const auto& run : RunFolders())
        if (run != own.parent_path())
            crashed = run;
    // Two run folders are expected at this point, the child's and this process's own, so the one
    // that is not ours is the crashed one.
    ASSERT_FALSE(crashed.empty());
    {
        RecoveryFileReader reader(record);
        ASSERT_EQ(reader.GetRunFolders(), std::vector<zvcore::UTF16String>{U(crashed)});
    }

    // Declared outside the reader's scope, so the rebuilt sequence outlives both the reader and
    // the property list it was made from.
    boost::intrusive_ptr<AudioSourceSequence> back;
    {
        RecoveryFileReader reader(record);
        EXPECT_EQ(reader.GetTypeIdentifier(), u"WaveDocument");
        ASSERT_TRUE(reader.GetRecoveryPropList());
        zvcore::UTF16String error;
        back = AudioSourceSequence::CreateFromSerialized(*reader.GetRecoveryPropList(), &error);
        ASSERT_TRUE(back) << zvcore::UTF16to8(error);
    }
    ExpectSameAudio(*back, *expected);
    EXPECT_TRUE(back->GetAudioSourceChannel(1)->IsMute());
    EXPECT_EQ(back->GetName(), u"edited");

    // Only this run's own folder goes at shut-down: the record still names the crashed one.
    const size_t crashedFiles = std::distance(fs::directory_iterator(crashed), fs::directory_iterator());
    ASSERT_GT(crashedFiles, 1u); // its lock and its audio
    // Releases this run's temporary files before the store shuts down. The rebuilt sequence is
    // still held across that shut-down, so its files in the crashed run's folder have to survive
    // it.
    expected.reset();
    EXPECT_EQ(AudioFileSystem::Terminate(), 1);
    EXPECT_TRUE(fs::exists(crashed));

    // Once recovered, the record goes; the adopted audio goes with the sequence that holds it, and
    // the crashed run's folder with the next shut-down.
    ASSERT_TRUE(hbe::fileutils::DeleteAFile(record));
    back.reset();
    EXPECT_EQ(std::distance(fs::directory_iterator(crashed), fs::directory_iterator()), 1); // the lock
    // One folder again, now the crashed run's. This run's own folder went at the first Terminate,
    // and no new temporary file has been made since.
    EXPECT_EQ(AudioFileSystem::Terminate(), 1);
    EXPECT_FALSE(fs::exists(crashed));
}

TEST_F(Recovery, WithinOneRunARebuiltSequenceSharesTheFilesOfTheOneItCameFrom)
{
    auto seq = hbetest::MakeSequence(2, 5000);
    PropList list;
    seq->SerializeOut(list);
    auto back = AudioSourceSequence::CreateFromSerialized(list);
    ASSERT_TRUE(back);
    back.reset(); // releasing the rebuilt one deletes nothing the first still reads
    EXPECT_EQ(hbetest::Samples(*seq, 1), hbetest::Ramp(1, 0, 5000));
    // The second rebuild has to come before seq is released. Were seq the last holder of the
    // files, releasing it would delete them and the list would name audio that no longer exists.
    back = AudioSourceSequence::CreateFromSerialized(list);
    seq.reset();
    ASSERT_TRUE(back);
    EXPECT_EQ(hbetest::Samples(*back, 0), hbetest::Ramp(0, 0, 5000));
}

TEST_F(Recovery, OnlyTheApplicationsOwnTemporaryFilesAreAdoptedAndARefusalDeletesNothing)
{
    auto file = AudioFileSystem::AudioFileCreateNormal(48000, AudioFormat::CreateDefaultAudioFormat(1, 48000).GetChannelLayout());
    ASSERT_TRUE(file);
    const std::vector<float> samples = hbetest::Ramp(0, 0, 1000);
    const float* plane = samples.data();
    ASSERT_TRUE(file->WriteChannels(&plane, 1000));
    // Serialized after the write, so the list records 1000 frames. It is the valid baseline that
    // the rows below change one value at a time; the row asking for 1001 frames is thus exactly
    // one past what the file holds.
    PropList good;
    file->SerializeOut(good);
    const fs::path path = zvcore::UTF16to8(file->GetVirtualFilename());

    hvtest::TempDir elsewhere;
    // The name has the store's own form and the content is real audio, so the location is the one
    // thing wrong. The next files are built the same way, each with a single fault.
    const fs::path outside = elsewhere / "audio-00000001.hvaf";
    fs::copy_file(path, outside);
    const fs::path linked = path.parent_path() / "audio-99999999.hvaf";
    fs::create_symlink(outside, linked);
    const fs::path oddName = path.parent_path() / "victim.txt";
    fs::copy_file(path, oddName);
    // As text this path begins inside the run folder, but the two parent steps lead above the
    // folder that holds the runs. A check that compared prefixes without resolving the path would
    // let it through.
    const fs::path above = path.parent_path() / ".." / ".." / path.filename();
    fs::copy_file(path, above);
    // A run that still runs: another program holds its folder's lock.
    const fs::path live = path.parent_path().parent_path() / "Run-live";
    fs::create_directories(live);
    fs::copy_file(path, live / "audio-00000001.hvaf");
    // A flock lock belongs to the open file description, not to the process. A separate open of
    // the same lock file within this process therefore conflicts with it, which lets the test play
    // the other program. The descriptor stays open until the rows are done.
    const int lockFd = ::open((live / "run.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);

    // One refusal: change edits a copy of the valid list, and why is a piece of the error text
    // that identifies the check expected to refuse it.
    struct Row {
        const char* name;
        std::function<void(PropList&)> change;
        const char* why;
    } rows[] = {
        {"outside the temporary folder", [&](PropList& l) { l.SetValue("Path", outside.string()); }, "run folder"},
        {"a link in a run folder", [&](PropList& l) { l.SetValue("Path", linked.string()); }, "not a plain file"},
        {"a name the store never gives", [&](PropList& l) { l.SetValue("Path", oddName.string()); }, "not a temporary audio file"},
        {"a relative path", [&](PropList& l) { l.SetValue("Path", std::string("audio-00000001.hvaf")); }, "not a temporary"},
        {"a run that still runs",
         [&](PropList& l) { l.SetValue("Path", (live / "audio-00000001.hvaf").string()); }, "still running"},
        {"through a parent folder", [&](PropList& l) { l.SetValue("Path", above.string()); }, "run folder"},
        {"another file at the path", [](PropList& l) { l.SetValue("Inode", uint64_t(1)); }, "took"},
        {"more audio than it holds", [](PropList& l) { l.SetValue("Frames", int64_t(1001)); }, "less audio"},
        {"another format", [](PropList& l) { l.SetValue("SampleRate", int32_t(44100)); }, "header"},
        {"no channels", [](PropList& l) { l.SetValue("ChannelLayout", std::vector<uint32_t>{}); }, "damaged"},
        {"an unknown kind", [](PropList& l) { l.SetValue("Kind", std::string("Network")); }, "kind"},
        {"no version", [](PropList& l) { l.RemoveValue("Version"); }, "damaged"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh copy for each row, so one row's change cannot cause the next row's refusal.
        PropList list = good;
        r.change(list);
        zvcore::UTF16String error;
        EXPECT_FALSE(AudioFileSystem::AudioFileCreateFromSerialized(list, &error));
        // Matching the reason as well as the failure shows that the intended check refused the
        // list, and not another one that happened to run earlier.
        EXPECT_NE(zvcore::UTF16to8(error).find(r.why), std::string::npos) << zvcore::UTF16to8(error);
    }
    // Nothing refused was touched.
    for (const fs::path& p : {outside, linked, oddName, above, live / "audio-00000001.hvaf", path})
        EXPECT_TRUE(fs::exists(p)) << p;
    ::close(lockFd);

    // The unchanged list is still accepted after all the refusals, so it was the changed values
    // that caused them and the original file is intact.
    auto adopted = AudioFileSystem::AudioFileCreateFromSerialized(good);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->GetSampleCount(), 1000);
    // A missing file is said to be gone.
    PropList gone = good;
    // The folder and the form of the name are both acceptable, which leaves the absence of the
    // file as the reason to refuse.
    gone.SetValue("Path", (path.parent_path() / "audio-00000077.hvaf").string());
    zvcore::UTF16String error;
    EXPECT_FALSE(AudioFileSystem::AudioFileCreateFromSerialized(gone, &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("gone"), std::string::npos);
}

TEST_F(Recovery, AFileWrittenPastItsSerializedLengthIsExtendedAndReplacedAtAStart)
{
    auto file = AudioFileSystem::AudioFileCreateNormal(48000, AudioFormat::CreateDefaultAudioFormat(2, 48000).GetChannelLayout());
    ASSERT_TRUE(file);
    // The ramp is generated from the frame position, so a second call continues the first without
    // a seam and misplaced frames would show in the comparison. An ASSERT in here returns from the
    // lambda, not from the test.
    auto write = [&](int64_t from, int64_t count) {
        const std::vector<float> l = hbetest::Ramp(0, from, count), r = hbetest::Ramp(1, from, count);
        const float* planes[2] = {l.data(), r.data()};
        ASSERT_TRUE(file->WriteChannels(planes, count));
    };
    write(0, 3000);
    PropList list;
    file->SerializeOut(list); // the last flush of a recording
    write(3000, 2000);        // written after it, before the crash
    {
        // A frame cut short by the crash is not audio.
        std::ofstream tail(zvcore::UTF16to8(file->GetVirtualFilename()), std::ios::binary | std::ios::app);
        // Three bytes are not enough for a stereo frame, so the length found later has to stay at
        // 5000. The enclosing scope closes the stream, which puts the bytes in the file before it
        // is reopened.
        tail.write("\x01\x02\x03", 3);
    }

    auto rebuilt = AudioFileSystem::AudioFileCreateFromSerialized(list);
    ASSERT_TRUE(rebuilt);
    // Rebuilding keeps the serialized length even though the file holds more; the later 2000
    // frames count once UpdateLengthToMaxAvailable is called. A second call finds nothing further
    // and gives 5000 again.
    EXPECT_EQ(rebuilt->GetSampleCount(), 3000);
    EXPECT_EQ(rebuilt->UpdateLengthToMaxAvailable(), 5000);
    EXPECT_EQ(rebuilt->GetSampleCount(), 5000);
    EXPECT_EQ(rebuilt->UpdateLengthToMaxAvailable(), 5000);

    auto seq = hbetest::MakeSequence(2, 1000);
    auto source = AudioSource::Create(rebuilt, 0);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetLength(), 5000);
    ASSERT_TRUE(seq->ReplaceAudio(source, 400));
    // The replacement starts at frame 400 of a 1000-frame sequence and brings 5000 frames: the old
    // last 600 are overwritten and the sequence grows to 400 + 5000 = 5400.
    EXPECT_EQ(seq->GetDuration(), 5400);
    std::vector<float> expected = hbetest::Ramp(1, 0, 400), recorded = hbetest::Ramp(1, 0, 5000);
    expected.insert(expected.end(), recorded.begin(), recorded.end());
    EXPECT_EQ(hbetest::Samples(*seq, 1), expected);

    // From an offset, and the refusals.
    auto late = AudioSource::Create(rebuilt, 4000);
    ASSERT_TRUE(seq->ReplaceAudio(late, 0));
    // The source begins at frame 4000 of the file, so that frame is now the first of the sequence.
    EXPECT_EQ(hbetest::Samples(*seq, 0)[0], hbetest::Tag(0, 4000));
    EXPECT_FALSE(AudioSource::Create(rebuilt, -1));
    EXPECT_FALSE(AudioSource::Create(nullptr, 0));
    EXPECT_FALSE(seq->ReplaceAudio(AudioSource::Create(rebuilt, 6000), 0)); // past the end: no audio
    EXPECT_FALSE(seq->ReplaceAudio(source, -1));
    auto other = hbetest::MakeSequence(2, 10, 44100);
    EXPECT_FALSE(other->ReplaceAudio(source, 0)); // another rate
}

TEST_F(Recovery, RecoveryFilesRoundTripAndAllDoneRemovesThem)
{
    const zvcore::filesupport::Dir folder(U(RecoveryFolder()));
    RecoveryFileWriter writer(folder, u"WaveDocument");
    // With false the call only asks for an existing list; with true it makes one. A writer without
    // a list has nothing to save, so the write that follows creates no file.
    EXPECT_FALSE(writer.GetRecoveryPropList(false)); // nothing made yet
    writer.WriteRecoveryDataToFile();                // nothing to write
    EXPECT_FALSE(writer.GetFile().Exists());
    // The list belongs to the writer. The pointer is kept and edited again after the first write,
    // and the second write saves the list as it then stands.
    PropList* list = writer.GetRecoveryPropList(true);
    ASSERT_TRUE(list);
    list->SetValue("UniqueID", u"{A}");
    list->NewSubList("WaveAsset")->SetValue("Depth", int32_t(2));
    writer.WriteRecoveryDataToFile();
    list->SetValue("SelectionLeft", int64_t(5)); // rewritten whole at the next write
    writer.WriteRecoveryDataToFile();
    ASSERT_TRUE(writer.GetFile().Exists());
    EXPECT_EQ(writer.GetFile().GetExtension(true), u".hvrecovery");

    RecoveryFileReader reader(writer.GetFile());
    EXPECT_EQ(reader.GetTypeIdentifier(), u"WaveDocument");
    ASSERT_TRUE(reader.GetRecoveryPropList());
    EXPECT_EQ(*reader.GetRecoveryPropList(), *list);
    EXPECT_TRUE(reader.GetRunFolders().empty()); // it names no temporary audio
    EXPECT_TRUE(reader.GetErrorText().empty());

    // Two writers never share a file.
    RecoveryFileWriter second(folder, u"WaveDocument");
    // Needed for its effect: without a list, the next write would do nothing and there would be no
    // second file to compare.
    second.GetRecoveryPropList(true);
    second.WriteRecoveryDataToFile();
    EXPECT_NE(second.GetFile(), writer.GetFile());

    writer.AllDone();
    EXPECT_TRUE(writer.IsDone());
    EXPECT_FALSE(writer.GetFile().Exists());
    // AllDone is final. Even with true no new list is made, and a later write does not bring the
    // file back.
    EXPECT_FALSE(writer.GetRecoveryPropList(true));
    writer.WriteRecoveryDataToFile();
    EXPECT_FALSE(writer.GetFile().Exists());
    EXPECT_TRUE(second.GetFile().Exists());

    // Recovery switched off: no list, no file.
    RecoveryFileWriter off{zvcore::filesupport::Dir(), u"WaveDocument"};
    EXPECT_FALSE(off.GetRecoveryPropList(true));
    EXPECT_TRUE(off.GetFile().IsEmpty());

    // A folder that is gone: the write throws and leaves nothing.
    RecoveryFileWriter lost(zvcore::filesupport::Dir(U(RecoveryFolder() / "gone")), u"WaveDocument");
    // A list must exist first, otherwise the write would return without touching the disk and the
    // missing folder would go unnoticed.
    lost.GetRecoveryPropList(true);
    EXPECT_THROW(lost.WriteRecoveryDataToFile(), zvcore::filesupport::file_exception);
}

// A record is for a crash of the program: a run killed right after it rewrote its record leaves
// the newest record whole in the folder, and no temporary file beside it.
TEST_F(Recovery, ARecordRewrittenJustBeforeAKillIsTheNewestWhole)
{
    const zvcore::filesupport::Dir folder(U(RecoveryFolder()));
    // The record's name is chosen in the child, so the child passes it to the parent through this
    // small file. It lies in the recovery folder itself and is removed before the folder is
    // listed.
    const fs::path name = RecoveryFolder() / "written-name";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        RecoveryFileWriter writer(folder, u"WaveDocument");
        PropList* list = writer.GetRecoveryPropList(true);
        list->SetValue("SelectionLeft", int64_t(1));
        writer.WriteRecoveryDataToFile();
        list->SetValue("SelectionLeft", int64_t(2));
        list->NewSubList("WaveAsset")->SetValue("Path", u"/somewhere/a.wav");
        writer.WriteRecoveryDataToFile();
        // The stream is a temporary, destroyed at the end of the statement, so the name is flushed
        // and closed before the kill. A named stream would still hold it in its buffer.
        std::ofstream(name) << writer.GetFile().NativePath();
        // SIGKILL cannot be caught or handled, so no destructor or exit handler gets to finish or
        // tidy the record. The _Exit below is reached only if the signal could not be raised, and
        // it then fails the parent's WIFSIGNALED check.
        std::raise(SIGKILL);
        std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string path;
    std::getline(std::ifstream(name), path);
    fs::remove(name);
    RecoveryFileReader reader(zvcore::filesupport::File(U(path)));
    EXPECT_EQ(reader.GetTypeIdentifier(), u"WaveDocument");
    ASSERT_TRUE(reader.GetRecoveryPropList());
    int64_t left = 0;
    EXPECT_TRUE(reader.GetRecoveryPropList()->GetValue("SelectionLeft", left));
    // The value of the second write: 1 would mean that the older record was left in place.
    EXPECT_EQ(left, 2);
    EXPECT_TRUE(reader.GetRecoveryPropList()->GetSubList("WaveAsset"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(RecoveryFolder()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{fs::path(path).filename().string()});
}

TEST_F(Recovery, DamagedEmptyForeignAndOtherVersionFilesGiveNoList)
{
    auto write = [&](const std::string& name, const std::string& content) {
        return zvcore::filesupport::File(U(hvtest::WriteFile(RecoveryFolder() / name, content)));
    };
    // One property list is changed step by step and written out as text at each stage, so every
    // text differs from the readable form in one respect.
    PropList other;
    other.SetValue("Type", u"VideoDocument");
    other.SetValue("Version", int32_t(1));
    other.NewSubList("Data")->SetValue("x", int32_t(1));
    std::string otherType;
    zvcore::proplist::utils::WritePropList(other, otherType);
    other.SetValue("Version", int32_t(2));
    std::string otherVersion;
    zvcore::proplist::utils::WritePropList(other, otherVersion);
    // Version 1 is put back before Data is removed, so the last text is refused for the missing
    // data and not for its version.
    other.SetValue("Version", int32_t(1));
    other.RemoveValue("Data");
    std::string noData;
    zvcore::proplist::utils::WritePropList(other, noData);

    {
        RecoveryFileReader reader(write("type.hvrecovery", otherType));
        EXPECT_EQ(reader.GetTypeIdentifier(), u"VideoDocument"); // another kind reads; its reader skips it
        EXPECT_TRUE(reader.GetRecoveryPropList());
    }
    struct Row {
        const char* name;
        std::string content;
    } rows[] = {
        {"damaged", otherType.substr(0, otherType.size() / 2)},
        {"empty", ""},
        {"not a property list", "RIFF....WAVE"},
        {"other version", otherVersion},
        {"no data", noData},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RecoveryFileReader reader(write(std::string(r.name) + ".hvrecovery", r.content));
        // A refused file gives no type either, even where its Type could have been read, as in the
        // "other version" and "no data" rows. A caller can thus take an empty type as a failed
        // read and find the reason in the error text.
        EXPECT_TRUE(reader.GetTypeIdentifier().empty());
        EXPECT_FALSE(reader.GetRecoveryPropList());
        EXPECT_FALSE(reader.GetErrorText().empty());
    }
    // A file that does not exist is handled like a damaged one: the constructor does not throw,
    // and there is no list.
    RecoveryFileReader missing(zvcore::filesupport::File(U(RecoveryFolder() / "missing.hvrecovery")));
    EXPECT_FALSE(missing.GetRecoveryPropList());
}
