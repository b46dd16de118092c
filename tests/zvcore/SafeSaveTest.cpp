#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SaveInProgress.h"
#include "TempFolders.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/FolderLock.h"
#include "zvcore/filesupport/SafeSave.h"

using namespace zvcore;
using namespace zvcore::filesupport;
namespace fs = std::filesystem;

namespace {

UTF16String U(const fs::path& p) { return UTF8to16(p.string()); }

void WriteText(const File& file, const std::string& text)
{
    std::ofstream out(file.NativePath(), std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error("write failed");
}

size_t CountEntries(const fs::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(SafeSave, CommitReplacesTheTarget)
{
    // Leaving the folder's flush to the caller changes nothing of what the commit leaves.
    for (const bool flushFolder : {true, false}) {
        SCOPED_TRACE(flushFolder ? "folder flushed" : "folder left to the caller");
        hvtest::TempDir tmp;
        hvtest::WriteFile(tmp / "doc.xml", "old");
        File target(U(tmp / "doc.xml"));
        SafeSave save(target);
        const File& temp = save.GetTempFile();
        EXPECT_EQ(temp.Parent(), target.Parent()); // same folder, so the rename is atomic
        EXPECT_NE(temp, target);
        EXPECT_TRUE(temp.Exists());
        WriteText(temp, "new");
        EXPECT_EQ(hvtest::ReadFile(tmp / "doc.xml"), "old"); // untouched until the commit
        save.Commit(flushFolder);
        EXPECT_TRUE(save.IsCommitted());
        EXPECT_EQ(hvtest::ReadFile(tmp / "doc.xml"), "new");
        EXPECT_EQ(CountEntries(tmp.Path()), 1u);
        EXPECT_THROW(save.Commit(), file_exception);
    }
}

TEST(SafeSave, AReplacedFileGoesWhollyAfterTheCommit)
{
    // A target holding blocks, large or small, is held open across the rename and let go on a
    // worker (an empty one at the rename): the commit still leaves the new content alone in the
    // folder, and the old file's last reference does go.
    hvtest::TempDir tmp;
    const std::string old(3u << 20, 'o');
    hvtest::WriteFile(tmp / "big.hvsx", old);
    File target(U(tmp / "big.hvsx"));
    for (const std::string& next : {std::string("small"), std::string(2u << 20, 'n'), std::string("tiny"),
                                    std::string(), std::string("after an empty one")}) {
        SafeSave save(target);
        WriteText(save.GetTempFile(), next);
        save.Commit();
        EXPECT_EQ(hvtest::ReadFile(tmp / "big.hvsx"), next);
        EXPECT_EQ(CountEntries(tmp.Path()), 1u);
    }
    // No descriptor of this process stays on a replaced (deleted) file.
    const auto heldReplaced = [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
            const std::string link = fs::read_symlink(entry.path(), ec).string();
            if (!ec && link.find((tmp / "big.hvsx").string()) == 0 && link.find("(deleted)") != std::string::npos)
                return true;
        }
        return false;
    };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heldReplaced() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    EXPECT_FALSE(heldReplaced());
}

TEST(SafeSave, WriterThatThrowsLeavesTheOldFile)
{
    hvtest::TempDir tmp;
    hvtest::WriteFile(tmp / "doc.xml", "precious");
    File target(U(tmp / "doc.xml"));
    try {
        SafeSave save(target);
        WriteText(save.GetTempFile(), "half-writ");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(hvtest::ReadFile(tmp / "doc.xml"), "precious");
    EXPECT_EQ(CountEntries(tmp.Path()), 1u); // the temporary file went with the SafeSave
}

TEST(SafeSave, AbandonAndNewTargets)
{
    hvtest::TempDir tmp;
    File target(U(tmp / "new.xml"));
    {
        SafeSave save(target);
        WriteText(save.GetTempFile(), "x");
        save.Abandon();
        EXPECT_THROW(save.Commit(), file_exception);
    }
    EXPECT_FALSE(target.Exists());
    EXPECT_EQ(CountEntries(tmp.Path()), 0u);

    SafeSave save(target); // a target that does not exist yet
    WriteText(save.GetTempFile(), "first");
    save.Commit();
    EXPECT_EQ(hvtest::ReadFile(tmp / "new.xml"), "first");
}

TEST(SafeSave, FailuresAreFileExceptions)
{
    hvtest::TempDir tmp;
    EXPECT_THROW(SafeSave(File()).GetTempFile(), file_exception);
    EXPECT_THROW(SafeSave(File(U(tmp / "no/such/folder.xml"))).GetTempFile(), file_exception);
    fs::create_directory(tmp / "folder");
    EXPECT_THROW(SafeSave(File(U(tmp / "folder"))).GetTempFile(), file_exception);
    EXPECT_THROW(SafeSave(File(U(tmp / "x.xml"))).Commit(), file_exception); // nothing written
    // The cause is said; a pipe is never replaced by a file.
    try {
        SafeSave(File(U(tmp / "no/such/folder.xml"))).GetTempFile();
    } catch (const file_exception& e) {
        EXPECT_NE(std::string(e.what()).find(": No such file or directory."), std::string::npos) << e.what();
    }
    ASSERT_EQ(::mkfifo((tmp / "pipe.xml").c_str(), 0644), 0);
    EXPECT_THROW(SafeSave(File(U(tmp / "pipe.xml"))).GetTempFile(), file_exception);
    EXPECT_TRUE(fs::is_fifo(tmp / "pipe.xml"));

    // The temporary file vanished under the writer: the commit fails and the target stays.
    hvtest::WriteFile(tmp / "kept.xml", "kept");
    SafeSave save(File(U(tmp / "kept.xml")));
    fs::remove(save.GetTempFile().NativePath());
    EXPECT_THROW(save.Commit(), file_exception);
    EXPECT_EQ(hvtest::ReadFile(tmp / "kept.xml"), "kept");
}

TEST(SafeSave, KeepsPermissionsAndSavesThroughLinks)
{
    hvtest::TempDir tmp;
    hvtest::WriteFile(tmp / "real.xml", "old");
    fs::permissions(tmp / "real.xml", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(tmp / "real.xml", tmp / "link.xml");

    SafeSave save(File(U(tmp / "link.xml")));
    WriteText(save.GetTempFile(), "new");
    struct stat st;
    ASSERT_EQ(::stat(save.GetTempFile().NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // private while it is written, like the file it replaces
    save.Commit();

    EXPECT_TRUE(fs::is_symlink(tmp / "link.xml"));
    EXPECT_EQ(hvtest::ReadFile(tmp / "real.xml"), "new");
    EXPECT_EQ(fs::status(tmp / "real.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A writer process killed at random moments while it keeps replacing a file: whenever it dies,
// the file holds one complete version, never a torn one.
namespace {

std::string Version(unsigned n)
{
    // Sizes vary so that a torn file could not pass for a whole one.
    std::string body = "version " + std::to_string(n) + "\n";
    body.append(20000 + (n % 7) * 3001, static_cast<char>('a' + n % 26));
    body += "\nend " + std::to_string(n) + "\n";
    return body;
}

bool IsWholeVersion(const std::string& text)
{
    unsigned n = 0;
    if (std::sscanf(text.c_str(), "version %u\n", &n) != 1)
        return false;
    return text == Version(n);
}

[[noreturn]] void WriterLoop(const File& target, int readyFd)
{
    for (unsigned n = 1;; ++n) {
        try {
            SafeSave save(target);
            WriteText(save.GetTempFile(), Version(n));
            save.Commit();
        } catch (...) {
            _exit(3);
        }
        if (n == 1) {
            char c = 1;
            if (::write(readyFd, &c, 1) != 1)
                _exit(4);
        }
    }
}

} // namespace

TEST(SafeSave, RemovesTheLeftoversOfItsOwnPatternOnly)
{
    hvtest::TempDir tmp;
    const File target(U(tmp / "ApplicationSettings.xml"));
    fs::path leftover;
    {
        SafeSave save(target);
        leftover = save.GetTempFile().NativePath();
    } // an interrupted save would have left this file
    hvtest::WriteFile(leftover, "half a settings file");
    hvtest::WriteFile(tmp / ".locale.txt.~hvsave00112233445566ff", "x");
    const char* const kept[] = {
        "ApplicationSettings.xml",
        ".x.~hvsave0011223344556677.bak",   // something after the digits
        ".x.~hvsave00112233445566",         // too few digits
        ".x.~hvsave00112233445566FF",       // not our digits
        "x.~hvsave0011223344556677",        // no leading dot
        "..~hvsave0011223344556677",        // no name
        ".x.hvsave0011223344556677",
    };
    for (const char* name : kept)
        hvtest::WriteFile(tmp / name, "keep");
    fs::create_directory(tmp / ".dir.~hvsave0011223344556677");
    fs::create_symlink(tmp / "ApplicationSettings.xml", tmp / ".link.~hvsave0011223344556677");

    EXPECT_EQ(SafeSave::RemoveLeftovers(target.Parent()), 2);
    EXPECT_FALSE(fs::exists(leftover));
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(tmp / name)) << name;
    EXPECT_TRUE(fs::is_directory(tmp / ".dir.~hvsave0011223344556677"));
    EXPECT_TRUE(fs::is_symlink(tmp / ".link.~hvsave0011223344556677"));
    EXPECT_EQ(SafeSave::RemoveLeftovers(Dir()), 0);
}

TEST(FolderLock, OneHolderAtATime)
{
    hvtest::TempDir tmp;
    const Dir folder(U(tmp.Path()));
    {
        FolderLock first(folder, u".lock");
        ASSERT_TRUE(first.IsHeld());
        EXPECT_TRUE(first.Why().empty());
        FolderLock second(folder, u".lock");
        EXPECT_FALSE(second.IsHeld());
        EXPECT_TRUE(second.IsHeldElsewhere());
        EXPECT_FALSE(second.Why().empty());
    }
    FolderLock again(folder, u".lock");
    EXPECT_TRUE(again.IsHeld());
    FolderLock missing(Dir(U(tmp / "missing")), u".lock");
    EXPECT_FALSE(missing.IsHeld());
    EXPECT_FALSE(missing.IsHeldElsewhere());
}

TEST(SafeSave, KilledWriterNeverLeavesADamagedFile)
{
    hvtest::TempDir tmp;
    File target(U(tmp / "doc.txt"));
    hvtest::WriteFile(tmp / "doc.txt", Version(0));
    std::mt19937 rng(12345);
    constexpr int kRuns = 200;
    int killedMidWay = 0;

    for (int run = 0; run < kRuns; ++run) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            WriterLoop(target, fds[1]);
        }
        ::close(fds[1]);
        // Wait (bounded) until the writer has committed once, then let it run for a random
        // stretch before killing it, so the kill lands anywhere in the write-commit cycle.
        pollfd p{fds[0], POLLIN, 0};
        bool started = ::poll(&p, 1, 10000) == 1;
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 3000);
        while (started && std::chrono::steady_clock::now() < until) {
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(started) << "the writer did not start";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own, status " << status;

        std::string text = hvtest::ReadFile(tmp / "doc.txt");
        ASSERT_TRUE(IsWholeVersion(text)) << "run " << run << ": damaged file of " << text.size() << " bytes";
        killedMidWay += CountEntries(tmp.Path()) > 1 ? 1 : 0;
        // A killed writer leaves its temporary file behind; the next start clears it away.
        SafeSave::RemoveLeftovers(target.Parent());
        ASSERT_EQ(CountEntries(tmp.Path()), 1u) << "run " << run << ": a leftover stayed";
    }
    // Most kills interrupt a save in progress: the test does exercise the dangerous moments.
    EXPECT_GT(killedMidWay, kRuns / 4);
}

// A save killed midway leaves its temporary file; the next save of the same target removes it,
// as a folder's sweep does, while the file of a save still running in another process stays.
TEST(SafeSave, LeftoversOfKilledSavesGoAndRunningSavesKeepTheirFiles)
{
    hvtest::TempDir tmp;
    hvtest::WriteFile(tmp / "take.wav", "old");
    hvtest::WriteFile(tmp / "other.wav", "old");
    hvtest::SaveInProgress running(tmp / "take.wav"), killed(tmp / "take.wav"), otherKilled(tmp / "other.wav");
    ASSERT_TRUE(running.Started() && killed.Started() && otherKilled.Started());
    killed.Kill();
    otherKilled.Kill();

    // In this process too a live save's file is held.
    SafeSave own{File(U(tmp / "take.wav"))};
    const fs::path ownTemp = own.GetTempFile().NativePath();
    EXPECT_FALSE(fs::exists(killed.TempFile()));
    EXPECT_TRUE(fs::exists(otherKilled.TempFile())); // another target's: not this save's to remove
    EXPECT_TRUE(fs::exists(running.TempFile()));
    WriteText(own.GetTempFile(), "new");
    own.Commit();
    EXPECT_EQ(hvtest::ReadFile(tmp / "take.wav"), "new");

    SafeSave pending{File(U(tmp / "notes.txt"))};
    const fs::path pendingTemp = pending.GetTempFile().NativePath();
    EXPECT_EQ(SafeSave::RemoveLeftovers(Dir(U(tmp.Path()))), 1);
    EXPECT_FALSE(fs::exists(otherKilled.TempFile()));
    EXPECT_TRUE(fs::exists(running.TempFile()));
    EXPECT_TRUE(fs::exists(pendingTemp));
    EXPECT_FALSE(fs::exists(ownTemp)); // committed: it is the target now
    running.Kill();
    EXPECT_EQ(SafeSave::RemoveLeftovers(Dir(U(tmp.Path()))), 1);
    EXPECT_FALSE(fs::exists(running.TempFile()));
}

// In a folder of many files, some of them other targets' leftovers and running saves, a save still
// finds every leftover its own target's killed saves left, in whatever order they ran, and only
// those; two saves of one target at once never share a temporary file.
TEST(SafeSave, AFolderOfManyFilesKeepsTheLeftoverRule)
{
    hvtest::TempDir tmp;
    for (int i = 0; i < 1500; ++i)
        hvtest::WriteFile(tmp / ("f" + std::to_string(i) + ".wav"), "x");
    hvtest::SaveInProgress otherKilled(tmp / "f7.wav");
    std::vector<std::unique_ptr<hvtest::SaveInProgress>> saves;
    for (int i = 0; i < 5; ++i)
        saves.push_back(std::make_unique<hvtest::SaveInProgress>(tmp / "take.wav"));
    for (const auto& save : saves)
        ASSERT_TRUE(save->Started());
    ASSERT_TRUE(otherKilled.Started());
    otherKilled.Kill();
    // The first, third and last are killed: leftovers with a running save between them.
    for (const int killed : {0, 2, 4})
        saves[size_t(killed)]->Kill();

    SafeSave own{File(U(tmp / "take.wav"))};
    const fs::path ownTemp = own.GetTempFile().NativePath();
    for (const int killed : {0, 2, 4})
        EXPECT_FALSE(fs::exists(saves[size_t(killed)]->TempFile())) << killed;
    for (const int running : {1, 3})
        EXPECT_TRUE(fs::exists(saves[size_t(running)]->TempFile())) << running;
    EXPECT_TRUE(fs::exists(otherKilled.TempFile()));
    SafeSave second{File(U(tmp / "take.wav"))};
    EXPECT_NE(second.GetTempFile().NativePath(), ownTemp);
    EXPECT_EQ(CountEntries(tmp.Path()), 1500u + 1 + 2 + 2);
    WriteText(own.GetTempFile(), "own");
    own.Commit();
    WriteText(second.GetTempFile(), "second");
    second.Commit();
    EXPECT_EQ(hvtest::ReadFile(tmp / "take.wav"), "second");
    // A name in the pattern that is not a file of ours is passed over, never removed.
    saves.clear();
    fs::create_directory(tmp / ".a.wav.~hvsave0000000000000000");
    fs::create_symlink(tmp / "f1.wav", tmp / ".a.wav.~hvsave0000000000000001");
    {
        SafeSave save{File(U(tmp / "a.wav"))};
        WriteText(save.GetTempFile(), "a");
        save.Commit();
    }
    EXPECT_EQ(hvtest::ReadFile(tmp / "a.wav"), "a");
    EXPECT_TRUE(fs::is_directory(tmp / ".a.wav.~hvsave0000000000000000"));
    EXPECT_TRUE(fs::is_symlink(tmp / ".a.wav.~hvsave0000000000000001"));
    EXPECT_EQ(hvtest::ReadFile(tmp / "f1.wav"), "x");
}

// Saves beside the user's files are listed in the journal; a sweep of it removes what killed
// saves left there, keeps the lines (and files) of saves still running and drops the rest. Saves
// inside the journal's own folder are never listed: that folder has sweeps of its own.
TEST(SafeSave, TheJournalFindsWhatKilledSavesLeftBesideTheirTargets)
{
    hvtest::TempDir root, user;
    const fs::path journal = root / "saves.journal";
    SafeSave::SetJournal(File(U(journal)));
    hvtest::SaveInProgress running(user / "mix.wav"), killed(user / "bounce.wav"), inRoot(root / "record.xml");
    ASSERT_TRUE(running.Started() && killed.Started() && inRoot.Started());
    killed.Kill();
    {
        SafeSave committed{File(U(user / "notes.txt"))};
        WriteText(committed.GetTempFile(), "kept");
        committed.Commit();
    }
    const std::string listed = hvtest::ReadFile(journal);
    EXPECT_NE(listed.find(killed.TempFile().string() + "\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(running.TempFile().string() + "\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find(inRoot.TempFile().string()), std::string::npos) << listed;

    EXPECT_EQ(SafeSave::RemoveJournalledLeftovers(), 1);
    EXPECT_FALSE(fs::exists(killed.TempFile()));
    EXPECT_TRUE(fs::exists(running.TempFile()));
    EXPECT_EQ(hvtest::ReadFile(user / "notes.txt"), "kept");
    EXPECT_EQ(hvtest::ReadFile(journal), running.TempFile().string() + "\n");

    running.Kill();
    EXPECT_EQ(SafeSave::RemoveJournalledLeftovers(), 1);
    EXPECT_FALSE(fs::exists(running.TempFile()));
    EXPECT_EQ(hvtest::ReadFile(journal), "");
    // A damaged journal names nothing that is removed.
    hvtest::WriteFile(journal, "relative/.x.~hvsave0123456789abcdef\n/etc/passwd\n\n\n");
    EXPECT_EQ(SafeSave::RemoveJournalledLeftovers(), 0);
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    SafeSave::SetJournal(File());
}
