// Listing folders and resolving aliases, on trees the tests make.
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "zvcore/filesupport/Alias.h"
#include "zvcore/filesupport/DirIterator.h"

using namespace zvcore;
using namespace zvcore::filesupport;
namespace fs = std::filesystem;

namespace {

UTF16String U(const fs::path& p) { return UTF8to16(p.string()); }

// Walks the folder and keeps the iterator's own order, without sorting, so that the tests can
// check it. Names are turned back into UTF-8 bytes for comparison.
std::vector<std::string> SubdirNames(const Dir& dir, bool links = false, AbortPredicate* abort = nullptr,
                                     const DirFilter& filter = {})
{
    std::vector<std::string> names;
    for (auto it = dir.BeginSubdirs(links, abort, filter); it != Dir::EndSubdirs(); ++it)
        names.push_back(UTF16to8(it->GetName()));
    return names;
}

// Takes both link switches side by side, whereas BeginFiles has the abort predicate between them.
// Mind the order when changing either call.
std::vector<std::string> FileNames(const Dir& dir, bool linksToFiles = true, bool linksToFolders = true,
                                   AbortPredicate* abort = nullptr, const FileFilter& filter = {})
{
    std::vector<std::string> names;
    for (auto it = dir.BeginFiles(linksToFiles, abort, linksToFolders, filter); it != Dir::EndFiles(); ++it)
        names.push_back(UTF16to8(it->GetName()));
    return names;
}

/// A folder with one of every kind of entry.
class MixedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names are made out of order on purpose, so a sorted listing cannot come from the
        // order of creation.
        const fs::path& r = root.Path();
        for (const char* name : {"b.wav", "a.wav", "B.wav", "\xc3\xa9t\xc3\xa9.wav", ".hidden.wav"})
            hvtest::WriteFile(r / name, "x");
        for (const char* name : {"sub", "Sub2", ".hiddendir"})
            fs::create_directory(r / name);
        fs::create_directory_symlink(r / "sub", r / "dirlink");
        fs::create_symlink(r / "a.wav", r / "filelink.wav");
        // A relative target is looked up from the folder that holds the link, not from the working
        // directory.
        fs::create_symlink("filelink.wav", r / "chain.wav"); // a link to a link
        fs::create_symlink(r / "missing", r / "dangling");
        // The two links point at each other, so following either one never reaches a file and the
        // system reports an error.
        fs::create_symlink("loop2", r / "loop1");
        fs::create_symlink("loop1", r / "loop2");
        // Opening a FIFO for reading waits for a writer, and there is none here: code that opens
        // entries to find out their kind would hang the test.
        ASSERT_EQ(::mkfifo((r / "pipe").c_str(), 0600), 0);
        fs::create_symlink("pipe", r / "pipelink");
        // A socket, when the path fits an address.
        const std::string socketPath = (r / "sock").string();
        sockaddr_un address{};
        // Strictly smaller leaves room for the closing zero. The copy below writes none; it comes
        // from the zeroed structure.
        if (socketPath.size() < sizeof address.sun_path) {
            address.sun_family = AF_UNIX;
            socketPath.copy(address.sun_path, socketPath.size());
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(socketFd, 0);
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
    }
    void TearDown() override
    {
        // Still -1 when the path was too long or SetUp stopped early; then there is nothing to
        // close.
        if (socketFd >= 0)
            ::close(socketFd);
    }

    Dir Folder() const { return Dir(U(root.Path())); }

    hvtest::TempDir root;
    int socketFd = -1;
};

TEST_F(MixedFolder, SubdirsAreRealFoldersInByteOrder)
{
    // In byte order the dot (0x2E) comes before S (0x53), and S before s (0x73). The FIFO, the
    // files and the link to a folder are left out.
    EXPECT_EQ(SubdirNames(Folder()), (std::vector<std::string>{".hiddendir", "Sub2", "sub"}));
    // With links to folders asked for, the link comes too (under its own name).
    EXPECT_EQ(SubdirNames(Folder(), true), (std::vector<std::string>{".hiddendir", "Sub2", "dirlink", "sub"}));
}

TEST_F(MixedFolder, FilesAreRegularFilesAndLinksNeverFifosSocketsOrBrokenLinks)
{
    // Upper case before lower case, UTF-8 bytes after ASCII; the FIFO, its link, the socket, the
    // dangling link and the loop are missing, and listing did not block on the FIFO.
    EXPECT_EQ(FileNames(Folder()), (std::vector<std::string>{".hidden.wav", "B.wav", "a.wav", "b.wav", "chain.wav",
                                                              "dirlink", "filelink.wav",
                                                              "\xc3\xa9t\xc3\xa9.wav"}));
    // Without links to folders only dirlink goes; links to files stay, the chained one too.
    EXPECT_EQ(FileNames(Folder(), true, false), (std::vector<std::string>{".hidden.wav", "B.wav", "a.wav", "b.wav",
                                                                          "chain.wav", "filelink.wav",
                                                                          "\xc3\xa9t\xc3\xa9.wav"}));
    // The other way round, filelink.wav and chain.wav go and dirlink stays: each switch governs
    // its own kind of link. A chain counts as what it ends at.
    EXPECT_EQ(FileNames(Folder(), false, true),
              (std::vector<std::string>{".hidden.wav", "B.wav", "a.wav", "b.wav", "dirlink", "\xc3\xa9t\xc3\xa9.wav"}));
}

TEST_F(MixedFolder, EntriesCarryTheirFullPaths)
{
    auto it = Folder().BeginSubdirs(false, nullptr, {});
    ASSERT_NE(it, Dir::EndSubdirs());
    EXPECT_EQ(it->FullPath(), U(root / ".hiddendir"));
    auto file = Folder().BeginFiles(true, nullptr, true, {});
    ASSERT_NE(file, Dir::EndFiles());
    EXPECT_EQ(file->FullPath(), U(root / ".hidden.wav"));
}

TEST_F(MixedFolder, AbortIsAskedBetweenEntries)
{
    int asked = 0;
    bool stop = false;
    // The iterator is handed the address of this predicate and asks it again on later steps, so it
    // must live longer than the iterator.
    AbortPredicate abort = [&] {
        ++asked;
        return stop;
    };
    auto it = Folder().BeginFiles(true, &abort, true, {});
    ASSERT_NE(it, Dir::EndFiles());
    // Only a rise in the count is checked, not how many questions one step takes.
    const int before = asked;
    ++it;
    ASSERT_NE(it, Dir::EndFiles());
    EXPECT_GT(asked, before);
    stop = true; // between two entries
    ++it;
    EXPECT_EQ(it, Dir::EndFiles());
    // Stepping an iterator that has already ended is allowed and leaves it at the end.
    ++it;
    EXPECT_EQ(it, Dir::EndFiles()); // and it stays ended
    // The predicate still says stop, so a new listing ends before its first entry.
    EXPECT_TRUE(FileNames(Folder(), true, true, &abort).empty());
    EXPECT_TRUE(SubdirNames(Folder(), false, &abort).empty());
}

TEST_F(MixedFolder, FiltersLeaveEntriesOut)
{
    auto onlyWav = boost::shared_ptr<boost::function<bool(const File&)>>(
        new boost::function<bool(const File&)>([](const File& f) { return f.GetExtension() == u"wav"; }));
    // Seven of the eight files listed without a filter end in wav, the hidden one and the two
    // links among them; dirlink has no extension and drops out.
    EXPECT_EQ(FileNames(Folder(), true, true, nullptr, onlyWav).size(), 7u);
    auto noUpper = boost::shared_ptr<boost::function<bool(const Dir&)>>(
        new boost::function<bool(const Dir&)>([](const Dir& d) { return d.GetName() != u"Sub2"; }));
    EXPECT_EQ(SubdirNames(Folder(), false, nullptr, noUpper), (std::vector<std::string>{".hiddendir", "sub"}));
}

TEST(DirListing, MissingFoldersAndFilesListNothing)
{
    hvtest::TempDir root;
    hvtest::WriteFile(root / "file", "x");
    // A missing path, a path that names a file and an empty Dir all give an empty listing instead
    // of an exception.
    for (const Dir& dir : {Dir(U(root / "missing")), Dir(U(root / "file")), Dir()}) {
        EXPECT_TRUE(SubdirNames(dir).empty());
        EXPECT_TRUE(FileNames(dir).empty());
    }
}

TEST(DirListing, AnUnreadableFolderListsNothing)
{
    // The superuser may read a folder whatever its permissions are, so the check would fail there
    // for no fault of the listing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    hvtest::TempDir root;
    fs::create_directory(root / "locked");
    hvtest::WriteFile(root / "locked" / "inside.wav", "x");
    // The rights go only after the file is inside, since nothing could be created there
    // afterwards.
    fs::permissions(root / "locked", fs::perms::none);
    EXPECT_TRUE(FileNames(Dir(U(root / "locked"))).empty());
    // Gives the rights back so that the folder can be emptied and deleted. The check above is an
    // EXPECT, so this line is reached even when it fails.
    fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST_F(MixedFolder, AliasesAreSymbolicLinksFollowedToTheirEnd)
{
    // The temporary folder may itself lie behind a link. Resolved paths have such links removed,
    // so the expected ones are built on the canonical root.
    const fs::path canonicalRoot = fs::canonical(root.Path());
    // One entry and what resolving it should give. The target is relative to the canonical root,
    // and null where nothing is resolved.
    struct Case {
        const char* name;
        bool resolves;
        bool isDirectory;
        const char* target;
    } cases[] = {
        {"dirlink", true, true, "sub"},
        {"filelink.wav", true, false, "a.wav"},
        {"chain.wav", true, false, "a.wav"}, // chains are followed
        {"pipelink", true, false, "pipe"},  // resolving opens nothing
        {"dangling", false, false, nullptr},
        {"loop1", false, false, nullptr},
        {"a.wav", false, false, nullptr},   // not a link at all
        {"sub", false, false, nullptr},
    };
    for (const Case& c : cases) {
        // The outputs start with paths that no case can yield, so an output left alone can be told
        // from one written to.
        const File marker(u"/marker");
        const Dir markerDir(u"/markerdir");
        File target = marker;
        Dir targetDir = markerDir;
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // check.
        bool isDirectory = !c.isDirectory;
        const bool resolved = ResolveIfAlias(File(U(root / c.name)), target, targetDir, isDirectory, false);
        EXPECT_EQ(resolved, c.resolves) << c.name;
        // On failure both paths must be as they were. The flag is not checked then, so callers
        // should not read it.
        if (!c.resolves) {
            EXPECT_EQ(target, marker) << c.name;
            EXPECT_EQ(targetDir, markerDir) << c.name;
            continue;
        }
        EXPECT_EQ(isDirectory, c.isDirectory) << c.name;
        // Only the output that matches the kind is written: the Dir for a folder, the File for
        // anything else, a FIFO included. The other keeps its marker.
        if (c.isDirectory) {
            EXPECT_EQ(targetDir.FullPath(), U(canonicalRoot / c.target)) << c.name;
            EXPECT_EQ(target, marker) << c.name;
        } else {
            EXPECT_EQ(target.FullPath(), U(canonicalRoot / c.target)) << c.name;
            EXPECT_EQ(targetDir, markerDir) << c.name;
        }
    }
}

} // namespace
