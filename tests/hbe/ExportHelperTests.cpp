// The file and folder helpers exports call: unique names within a run, making and removing folders.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "TempFolders.h"
#include "hbe/FileUtils.h"
#include "hbe/PathUtils.h"
#include "zvcore/filesupport/File.h"

using namespace hbe;
using zvcore::filesupport::File;

namespace {

File In(const hvtest::TempDir& dir, const std::string& name) { return File(zvcore::UTF8to16((dir / name).string())); }

} // namespace

TEST(UniqueFileCreator, NeverHandsOutOneNameTwice)
{
    hvtest::TempDir dir;
    hvtest::WriteFile((dir / "taken.wav").string(), "x");
    fileutils::UniqueFileCreator creator;
    std::set<std::string> given;
    struct Row {
        const char* name;
        bool avoidExisting;
        const char* expected;
    } rows[] = {
        {"a.wav", false, "a.wav"},
        {"a.wav", false, "a_2.wav"},
        {"A.wav", false, "A.wav"}, // names differ in letter case
        {"a.wav", true, "a_3.wav"},
        {"taken.wav", false, "taken.wav"}, // the disk is not asked
        {"taken.wav", true, "taken_2.wav"},
        {"noext", false, "noext"},
        {"noext", false, "noext_2"},
    };
    for (const Row& r : rows) {
        File file = In(dir, r.name);
        ASSERT_TRUE(creator.GetUnique(file, r.avoidExisting)) << r.name;
        EXPECT_EQ(file.NativePath(), (dir / r.expected).string());
        EXPECT_TRUE(given.insert(file.NativePath()).second) << "handed out twice: " << file.NativePath();
    }
    File empty;
    EXPECT_FALSE(creator.GetUnique(empty, false));
    creator.Reset();
    File again = In(dir, "a.wav");
    ASSERT_TRUE(creator.GetUnique(again, false));
    EXPECT_EQ(again.NativePath(), (dir / "a.wav").string());
}

// Two creators share nothing but the folder, as two processes or two machines running shards of
// one batch do: the name each claims exists on disk at once, so the other never takes it.
TEST(UniqueFileCreator, ClaimsItsNameSoTwoCreatorsNeverShareOne)
{
    hvtest::TempDir dir;
    fileutils::UniqueFileCreator first, second;
    File a = In(dir, "song.wav"), b = In(dir, "song.wav");
    fileutils::FileClaim claimA, claimB;
    ASSERT_TRUE(first.GetUnique(a, true, claimA));
    ASSERT_TRUE(second.GetUnique(b, true, claimB));
    EXPECT_EQ(a.GetName(), u"song.wav");
    EXPECT_EQ(b.GetName(), u"song_2.wav");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "song.wav"));
    EXPECT_EQ(std::filesystem::file_size(dir / "song_2.wav"), 0u);
    EXPECT_FALSE(claimA.IsEmpty());

    // Many claimers at once, each its own creator holding its claims (as its writers do until
    // they have written): every name exactly once.
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::vector<fileutils::FileClaim>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            fileutils::UniqueFileCreator own;
            for (int i = 0; i < kEach; ++i) {
                File file = In(dir, "take.wav");
                fileutils::FileClaim claim;
                if (own.GetUnique(file, true, claim))
                    names[t].push_back(file.NativePath());
                held[t].push_back(claim);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& list : names)
        for (const std::string& name : list)
            EXPECT_TRUE(all.insert(name).second) << "claimed twice: " << name;
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));

    // Overwriting asks nothing of the disk and claims nothing.
    File over = In(dir, "song.wav");
    fileutils::FileClaim none;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(over, false, none));
    EXPECT_EQ(over.GetName(), u"song.wav");
    EXPECT_TRUE(none.IsEmpty());
}

TEST(UniqueFileCreator, RemovingAClaimSparesWhatAWriterPutInItsPlace)
{
    hvtest::TempDir dir;
    fileutils::UniqueFileCreator creator;
    File failed = In(dir, "failed.wav"), written = In(dir, "written.wav");
    fileutils::FileClaim failedClaim, writtenClaim;
    ASSERT_TRUE(creator.GetUnique(failed, true, failedClaim));
    ASSERT_TRUE(creator.GetUnique(written, true, writtenClaim));
    // A finished write renames its file over the claim.
    hvtest::WriteFile((dir / "written.tmp").string(), "RIFF");
    std::filesystem::rename(dir / "written.tmp", dir / "written.wav");

    EXPECT_TRUE(failedClaim.Remove());
    EXPECT_FALSE(std::filesystem::exists(dir / "failed.wav"));
    EXPECT_FALSE(failedClaim.Remove()) << "nothing left to remove";
    EXPECT_FALSE(writtenClaim.Remove());
    EXPECT_TRUE(std::filesystem::exists(dir / "written.wav"));
    EXPECT_FALSE(fileutils::FileClaim().Remove());

    // A folder that refuses the claim still gives the name; its write fails there.
    File missing = In(dir, "no/such/folder.wav");
    fileutils::FileClaim unclaimed;
    ASSERT_TRUE(creator.GetUnique(missing, true, unclaimed));
    EXPECT_EQ(missing.GetName(), u"folder.wav");
    EXPECT_TRUE(unclaimed.IsEmpty());
}

// A claim is held under a lock until its file is written: the empty file of a run that ended
// without writing it (killed, say) is taken over by the next run, a live run's never, and a file
// with content never.
TEST(UniqueFileCreator, TheClaimOfARunThatEndedIsTakenOver)
{
    hvtest::TempDir dir;
    fileutils::FileClaim live;
    File a = In(dir, "song.wav");
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(a, true, live));
    EXPECT_FALSE(live.TookOver());
    File b = In(dir, "song.wav");
    fileutils::FileClaim other;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(b, true, other));
    EXPECT_EQ(b.GetName(), u"song_2.wav") << "a live claim is never taken";

    // A process that claims a name and is killed before writing it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File c = In(dir, "killed.wav");
        fileutils::FileClaim claim;
        const bool claimed = fileutils::UniqueFileCreator().GetUnique(c, true, claim) && !claim.IsEmpty();
        const char word = claimed ? 'y' : 'n';
        if (::write(ready[1], &word, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    char word = 0;
    ASSERT_EQ(::read(ready[0], &word, 1), 1);
    ASSERT_EQ(word, 'y');
    File whileAlive = In(dir, "killed.wav");
    fileutils::FileClaim aside;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(whileAlive, true, aside));
    EXPECT_EQ(whileAlive.GetName(), u"killed_2.wav");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(std::filesystem::file_size(dir / "killed.wav"), 0u) << "the dead run's claim is still there";
    File rerun = In(dir, "killed.wav");
    fileutils::FileClaim taken;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(rerun, true, taken));
    EXPECT_EQ(rerun.GetName(), u"killed.wav");
    EXPECT_TRUE(taken.TookOver());
    File again = In(dir, "killed.wav");
    fileutils::FileClaim third;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(again, true, third));
    EXPECT_EQ(again.GetName(), u"killed_3.wav") << "taken over, the claim is held again";

    // Released in this process too: its name is free to take over once let go.
    live.Release();
    File after = In(dir, "song.wav");
    fileutils::FileClaim next;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(after, true, next));
    EXPECT_EQ(after.GetName(), u"song.wav");
    EXPECT_TRUE(next.TookOver());
    EXPECT_TRUE(next.Remove());

    // A file with content is the user's: never taken.
    hvtest::WriteFile((dir / "mine.wav").string(), "x");
    File mine = In(dir, "mine.wav");
    fileutils::FileClaim spare;
    ASSERT_TRUE(fileutils::UniqueFileCreator().GetUnique(mine, true, spare));
    EXPECT_EQ(mine.GetName(), u"mine_2.wav");
}

TEST(PathUtils, FoldersAreMadeAndOnlyEmptyOnesRemoved)
{
    hvtest::TempDir dir;
    const auto path = [&](const std::string& name) { return zvcore::UTF8to16((dir / name).string()); };
    EXPECT_FALSE(pathutils::CreateADirectory(path("x/y/z"), false)); // parents missing
    EXPECT_TRUE(pathutils::CreateADirectory(path("x/y/z/"), true));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    EXPECT_TRUE(pathutils::CreateADirectory(path("x/y/z"), false)); // there already
    hvtest::WriteFile((dir / "file").string(), "x");
    EXPECT_FALSE(pathutils::CreateADirectory(path("file"), true));
    EXPECT_FALSE(pathutils::CreateADirectory(u"", true));

    EXPECT_FALSE(pathutils::DeleteADirectory(path("x"))); // holds y
    EXPECT_TRUE(std::filesystem::exists(dir / "x/y/z"));
    EXPECT_FALSE(pathutils::DeleteADirectory(path("file")));
    EXPECT_TRUE(std::filesystem::exists(dir / "file"));
    std::filesystem::create_directory_symlink(dir / "x/y/z", dir / "link");
    EXPECT_FALSE(pathutils::DeleteADirectory(path("link")));
    EXPECT_TRUE(pathutils::DeleteADirectory(path("x/y/z/")));
    EXPECT_FALSE(std::filesystem::exists(dir / "x/y/z"));
}
