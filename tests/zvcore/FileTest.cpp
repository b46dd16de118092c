/*
 * Pins down how paths become File and Dir objects, what those objects do on disk, and where the
 * standard folders are looked up. Many path checks are tables of names that need not exist. Tests
 * that change the disk work inside a hvtest::TempDir and mostly plant and read contents with the
 * hvtest helpers, so that File and Dir are not checked by their own results. The folder root tests
 * run on a fixture and change the environment through ScopedEnv, which puts the old values back at
 * the end of its scope.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "TempFolders.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/utility/FileUtils.h"

using namespace zvcore;
using namespace zvcore::filesupport;
using zvcore::utility::FileUtils;
namespace fs = std::filesystem;

namespace {
// Treats the bytes of the path as UTF-8 and gives UTF-16, the form in which FullPath() is
// compared.
UTF16String U(const fs::path& p) { return UTF8to16(p.string()); }

/// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable, which is how the tests below switch off one root so that
    // the lookup goes on to the next.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied into a string before the change, because setenv and unsetenv may invalidate what
        // getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Objects on the same variable must end in reverse order, since each restores what it found.
    // In FallBackToTheXdgPlaces, "relative" first brings back the value set by "config", and then
    // "config" brings back the one from before the test.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    // Empty means the variable was not set at all, which is restored by unsetting it; a variable
    // set to an empty string is kept apart from that.
    std::optional<std::string> old_;
};
} // namespace

TEST(File, SplitsItsName)
{
    // The extension starts at the last dot, unless that dot opens the name: song.take1.wav splits
    // into song.take1 and .wav. A final dot counts as an extension made of the dot alone.
    struct Case { const char16_t* path; const char16_t* name; const char16_t* title; const char16_t* ext; } cases[] = {
        {u"/a/song.wav", u"song.wav", u"song", u".wav"},
        {u"/a/song.take1.wav", u"song.take1.wav", u"song.take1", u".wav"},
        {u"/a/README", u"README", u"README", u""},
        {u"/a/.hidden", u".hidden", u".hidden", u""},   // a leading dot is no extension
        {u"/a/.hidden.xml", u".hidden.xml", u".hidden", u".xml"},
        {u"/a/trailing.", u"trailing.", u"trailing", u"."},
        {u"/a/caf\u00e9.\u65e5\u672c", u"caf\u00e9.\u65e5\u672c", u"caf\u00e9", u".\u65e5\u672c"},
    };
    for (const Case& c : cases) {
        File f(c.path);
        EXPECT_EQ(f.GetName(), c.name) << UTF16to8(c.path);
        EXPECT_EQ(f.GetTitle(), c.title) << UTF16to8(c.path);
        EXPECT_EQ(f.GetExtension(true), c.ext) << UTF16to8(c.path);
        // An empty extension is handled apart, as stepping over its first character would pass the
        // terminator. For "trailing." both the lone dot without its dot and a missing extension
        // come out as an empty string.
        UTF16String noDot = c.ext[0] ? UTF16String(c.ext + 1) : UTF16String();
        EXPECT_EQ(f.GetExtension(false), noDot) << UTF16to8(c.path);
    }
}

TEST(File, PathsAreAbsoluteAndNormal)
{
    // Dot parts are resolved even though the folders need not exist: in /a/./b/../c.txt the "."
    // vanishes and ".." takes b with it, leaving /a/c.txt.
    EXPECT_EQ(File(u"/a/./b/../c.txt").FullPath(), u"/a/c.txt");
    EXPECT_EQ(File(u"//a///c.txt").FullPath(), u"/a/c.txt");
    EXPECT_EQ(File(u"/a/b/..").FullPath(), u"/a");
    EXPECT_EQ(File(u"/a/.").FullPath(), u"/a");
    // Names that merely begin with dots are ordinary parts and must survive.
    EXPECT_EQ(File(u"/a/..b/.c").FullPath(), u"/a/..b/.c");
    EXPECT_EQ(File(u"/a/b/c.wav").FullPath(), u"/a/b/c.wav");
    // The root already ends in a slash, so joining a name to it must not add a second one.
    EXPECT_EQ(File(Dir(u"/"), u"x.wav").FullPath(), u"/x.wav");
    // A relative path is completed from the current folder of the process when the test runs.
    EXPECT_EQ(File(u"rel.txt").FullPath(), U(fs::current_path() / "rel.txt"));
    EXPECT_EQ(Dir(u"/a/b/").FullPath(), u"/a/b");
    EXPECT_EQ(Dir(u"/").FullPath(), u"/");
    EXPECT_EQ(File(u"/a/b/c.wav").Parent().FullPath(), u"/a/b");
    EXPECT_EQ(File(Dir(u"/a"), u"sub/x.wav").FullPath(), u"/a/sub/x.wav");
    EXPECT_EQ(Dir(Dir(u"/a"), u"b").GetName(), u"b");
}

TEST(File, EmptyAndImpossiblePathsGiveAnEmptyFile)
{
    // Questions put to an empty object get quiet answers, while Create() on it throws.
    EXPECT_TRUE(File().FullPath().empty());
    EXPECT_FALSE(File().Exists());
    EXPECT_TRUE(File().Parent().IsEmpty());
    // A NUL would cut the path short at the system call, so the path names nothing at all.
    EXPECT_TRUE(File(UTF16String(u"/tmp/a\0b", 8)).IsEmpty());
    // An empty folder makes the whole file empty; x.txt does not fall back to the current folder.
    EXPECT_TRUE(File(Dir(), u"x.txt").IsEmpty());
    EXPECT_THROW(File().Create(), file_exception);
    EXPECT_THROW(Dir().Create(), dir_exception);
}

TEST(File, PlainNameMayNotLeaveItsFolder)
{
    Dir folder(u"/prefs");
    EXPECT_EQ(File(folder, u"Settings.xml", false).FullPath(), u"/prefs/Settings.xml");
    // With false as the third argument the name must be one plain part, so separators and the two
    // dot names throw from the constructor.
    for (const char16_t* name : {u"../evil.xml", u"a/b.xml", u"..", u"."})
        EXPECT_THROW(File(folder, name, false), file_exception) << UTF16to8(name);
    EXPECT_EQ(File(folder, u"../up.xml").FullPath(), u"/up.xml"); // sub-paths are allowed by default
}

TEST(File, CreatesCopiesMovesAndDeletes)
{
    hvtest::TempDir tmp;
    Dir folder(U(tmp.Path()));
    File a(folder, u"a.txt");
    EXPECT_FALSE(a.Exists());
    a.Create();
    ASSERT_TRUE(a.Exists());
    EXPECT_EQ(a.GetSize(), 0u);

    // Written past the File object, so that the content can show whether Create(false) truncated
    // the file.
    hvtest::WriteFile(tmp / "a.txt", "hello");
    a.Create(false); // an existing file is kept
    EXPECT_EQ(hvtest::ReadFile(tmp / "a.txt"), "hello");
    EXPECT_FALSE(a.Modified().is_not_a_date_time());

    File b(folder, u"b.txt");
    a.CopyTo(b);
    EXPECT_EQ(hvtest::ReadFile(tmp / "b.txt"), "hello");
    EXPECT_THROW(a.CopyTo(b), file_exception); // no replacing unless asked
    // The source now differs from the earlier copy, so "new" in b.txt proves that the file was
    // replaced.
    hvtest::WriteFile(tmp / "a.txt", "new");
    a.CopyTo(b, true);
    EXPECT_EQ(hvtest::ReadFile(tmp / "b.txt"), "new");

    File c(folder, u"c.txt");
    // A File keeps its path after a move: b still names b.txt, which is gone, and the content is
    // found through c.
    b.MoveTo(c);
    EXPECT_FALSE(b.Exists());
    EXPECT_EQ(hvtest::ReadFile(tmp / "c.txt"), "new");
    // The refused move must leave a.txt in place, because the next line moves it again.
    EXPECT_THROW(a.MoveTo(c), file_exception);
    a.MoveTo(c, true);
    EXPECT_FALSE(a.Exists());

    // Passing true empties an existing file: c.txt held the three bytes of "new" and now has size
    // 0.
    c.Create(true);
    EXPECT_EQ(c.GetSize(), 0u);
    c.Delete();
    EXPECT_FALSE(c.Exists());
    EXPECT_NO_THROW(c.Delete()); // nothing to delete
    EXPECT_THROW(File(folder, u"missing").GetSize(), file_exception);
    // b.txt was moved away above, so the target is free and the missing source alone causes the
    // exception.
    EXPECT_THROW(File(folder, u"missing").CopyTo(b), file_exception);

    // A folder is not a file, and deleting it through File fails.
    fs::create_directory(tmp / "sub");
    // The name is taken on disk, yet Exists() answers false because what is there is a folder.
    File sub(folder, u"sub");
    EXPECT_FALSE(sub.Exists());
    EXPECT_THROW(sub.Delete(), file_delete_exception);
}

// A FIFO would block an ordinary open until a writer came; the reader refuses it at once.
TEST(RegularFileReader, ReadsRegularFilesOnlyAndNeverWaits)
{
    hvtest::TempDir dir;
    hvtest::WriteFile(dir / "plain.txt", "0123456789");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "plain.txt", dir / "link");

    // The last member is the exact text expected from Why(), which is empty when the file opened.
    // The two "link" rows differ only in followLinks: the same link opens as its target or is
    // refused as not regular.
    struct Case {
        const char* name;
        bool followLinks;
        RegularFileReader::Status status;
        const char* why;
    } cases[] = {
        {"plain.txt", true, RegularFileReader::Status::Open, ""},
        {"link", true, RegularFileReader::Status::Open, ""},
        {"link", false, RegularFileReader::Status::NotRegular, "it is not a regular file"},
        {"fifo", true, RegularFileReader::Status::NotRegular, "it is not a regular file"},
        {"folder", true, RegularFileReader::Status::NotRegular, "it is a folder"},
        {"missing", true, RegularFileReader::Status::Missing, "there is no such file"},
        {"missing/below", true, RegularFileReader::Status::Missing, "there is no such file"},
        {"plain.txt/below", true, RegularFileReader::Status::Missing, "there is no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLinks ? "" : " (links not followed)"));
        RegularFileReader in((dir / c.name).string(), c.followLinks);
        EXPECT_EQ(in.GetStatus(), c.status);
        EXPECT_EQ(in.Why(), c.why);
        // A descriptor of zero or more may be handed out only while IsOpen() holds; each refused
        // case must give a negative one.
        EXPECT_EQ(in.Descriptor() >= 0, in.IsOpen());
    }
    // A device can be opened and read, but it is not a regular file and is refused like the FIFO.
    EXPECT_EQ(RegularFileReader("/dev/null").GetStatus(), RegularFileReader::Status::NotRegular);

    RegularFileReader in((dir / "plain.txt").string());
    EXPECT_EQ(in.Size(), 10u);
    std::string bytes;
    // The limit counts bytes and may equal the size, so 10 is enough for this ten-byte file.
    EXPECT_TRUE(in.ReadAll(bytes, 10));
    EXPECT_EQ(bytes, "0123456789");
    // A fresh reader keeps this check independent of where the first ReadAll left off. With a
    // limit of 9 the call returns false but still delivers the first nine bytes, replacing the ten
    // already in the string.
    RegularFileReader tooLong((dir / "plain.txt").string());
    EXPECT_FALSE(tooLong.ReadAll(bytes, 9));
    EXPECT_EQ(bytes, "012345678");
}

TEST(Dir, CreatesAndDeletesTrees)
{
    hvtest::TempDir tmp;
    Dir deep(Dir(U(tmp.Path())), u"x/y/z");
    EXPECT_FALSE(deep.Exists());
    // None of x, x/y and x/y/z exists yet, so Create() has to make the parents too.
    deep.Create();
    EXPECT_TRUE(deep.Exists());
    EXPECT_NO_THROW(deep.Create());
    // Puts a file in the middle of the tree, so the Delete() below has to remove contents as well
    // as folders.
    hvtest::WriteFile(tmp / "x/y/file.txt", "data");

    Dir x(Dir(U(tmp.Path())), u"x");
    x.Delete();
    EXPECT_FALSE(x.Exists());
    EXPECT_NO_THROW(x.Delete());
    // This call names the real root folder, so the refusal has to come before anything is removed.
    EXPECT_THROW(Dir(u"/").Delete(), dir_exception);

    // A plain file stands where a folder is expected: it cannot be deleted as a Dir, and no folder
    // can be made beneath it.
    hvtest::WriteFile(tmp / "plain", "");
    EXPECT_THROW(Dir(U(tmp / "plain")).Delete(), dir_exception);
    EXPECT_THROW(Dir(U(tmp / "plain/below")).Create(), dir_exception);
}

TEST(Dir, WalksUpToTheRoot)
{
    Dir d(u"/a/b");
    EXPECT_EQ(d.GetName(), u"b");
    EXPECT_EQ(d.Parent().FullPath(), u"/a");
    EXPECT_EQ(d.Parent().Parent().FullPath(), u"/");
    EXPECT_TRUE(d.Parent().Parent().IsTopLevelDir());
    // The root is its own parent. A loop that climbs with Parent() must therefore stop at
    // IsTopLevelDir(), as it would never reach an empty Dir.
    EXPECT_EQ(Dir(u"/").Parent().FullPath(), u"/");
    EXPECT_EQ(Dir(u"/").GetName(), u"");
    EXPECT_FALSE(d.IsTopLevelDir());
}

TEST(FileExceptions, FillInThePath)
{
    // The @0 mark is replaced by the full path of the file. what() gives the text in UTF-8 and
    // GetMessage() gives the same text in UTF-16.
    file_exception fe(File(u"/x/y.txt"), u"Cannot read @0 now");
    EXPECT_STREQ(fe.what(), "Cannot read /x/y.txt now");
    EXPECT_EQ(fe.GetMessage(), u"Cannot read /x/y.txt now");
    EXPECT_EQ(fe.GetFile().FullPath(), u"/x/y.txt");
    // Without a message of its own the exception must still mention the path; the rest of the
    // wording is left open.
    dir_exception de(Dir(u"/d"));
    EXPECT_NE(std::string(de.what()).find("/d"), std::string::npos);
    // The delete failure is one of the file exceptions.
    try {
        throw file_delete_exception(File(u"/z"));
    } catch (const file_exception& e) {
        EXPECT_NE(std::string(e.what()).find("/z"), std::string::npos);
    }
}

// Gives the shared fixture a suite name here. The unqualified PrefsDir(), AppDir() and similar
// calls in its tests are the fixture's folders, set against the answers of Dir.
class FolderRoots : public hvtest::IsolatedFolders {};

TEST_F(FolderRoots, FollowTheirEnvironmentVariables)
{
    EXPECT_EQ(Dir::PrefDir().FullPath(), U(PrefsDir()));
    EXPECT_EQ(Dir::CommonFilesDir().FullPath(), U(CommonDir()));
    EXPECT_EQ(Dir::TempDir().FullPath(), U(TempFolder()));
    EXPECT_EQ(Dir::AppDir().FullPath(), U(AppDir()));
    EXPECT_EQ(Dir::UserDocsDir().FullPath(), U(DocumentsDir()));
    EXPECT_EQ(commondirs::ResourcesDir().FullPath(), U(AppDir() / "Resources"));
    EXPECT_EQ(commondirs::PluginsDir().FullPath(), U(AppDir() / "Plug-Ins"));
    EXPECT_FALSE(commondirs::KloudsetSyncDir(0).Exists());

    // Read on every call: moving a root takes effect at once.
    hvtest::TempDir other;
    // The temporary path lasts only to the end of this declaration, which is enough because setenv
    // copies the value.
    ScopedEnv moved("HV_PREFS_DIR", (other.Path() / "new prefs").c_str());
    EXPECT_EQ(Dir::PrefDir().FullPath(), U(other.Path() / "new prefs"));
    EXPECT_TRUE(Dir::PrefDir().Exists()); // made on demand: callers save straight into it
}

// A name that is not UTF-8 would come back from UTF-16 as another folder (with U+FFFD in it).
TEST_F(FolderRoots, RefuseANameThatIsNotUTF8AndMakeNoOtherFolder)
{
    hvtest::TempDir other;
    // Byte E9 opens a three-byte sequence in UTF-8, and the "f" after it cannot continue one. The
    // literal is split because "f" would otherwise be read as a further hex digit of the escape.
    const std::string latin1 = (other.Path() / "pr\xe9" "fs").string();
    {
        ScopedEnv bad("HV_PREFS_DIR", latin1.c_str());
        // The refusal shows as an empty Dir and not as an exception, so callers have to test for
        // it.
        EXPECT_TRUE(Dir::PrefDir().IsEmpty());
        ScopedEnv badTemp("HV_TEMP_DIR", latin1.c_str());
        EXPECT_TRUE(Dir::TempDir().IsEmpty());
    }
    {
        // With its own variable unset, the preferences folder comes from XDG_CONFIG_HOME, and the
        // same check must hold on that path.
        ScopedEnv noPrefs("HV_PREFS_DIR", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", latin1.c_str());
        EXPECT_TRUE(Dir::PrefDir().IsEmpty());
    }
    EXPECT_TRUE(fs::is_empty(other.Path())); // neither the folder asked for nor a stand-in was made
    EXPECT_FALSE(IsValidUTF8("pr\xe9" "fs"));
    EXPECT_TRUE(IsValidUTF8("pr\xc3\xa9" "fs"));
}

TEST_F(FolderRoots, FallBackToTheXdgPlaces)
{
    hvtest::TempDir xdg;
    // The roots set by the fixture have to go first, as they would win over the XDG variables.
    ScopedEnv noPrefs("HV_PREFS_DIR", nullptr), noCommon("HV_COMMON_DIR", nullptr),
        noTemp("HV_TEMP_DIR", nullptr), noDocs("HV_DOCUMENTS_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", (xdg.Path() / "config").c_str());
    ScopedEnv data("XDG_DATA_HOME", (xdg.Path() / "data").c_str());
    ScopedEnv state("XDG_STATE_HOME", (xdg.Path() / "state").c_str());
    ScopedEnv tmpdir("TMPDIR", (xdg.Path() / "tmp").c_str()); // emptied at boot on many systems: not used
    ScopedEnv docs("XDG_DOCUMENTS_DIR", (xdg.Path() / "docs").c_str());

    // The preferences folder adds subfolders of its own below the XDG root, while the data, state
    // and documents roots are returned as they stand.
    EXPECT_EQ(Dir::PrefDir().FullPath(), U(xdg.Path() / "config/Orvane/Halvern/1.0"));
    EXPECT_EQ(Dir::CommonFilesDir().FullPath(), U(xdg.Path() / "data"));
    EXPECT_EQ(Dir::TempDir().FullPath(), U(xdg.Path() / "state"));
    EXPECT_TRUE(Dir::TempDir().Exists()) << "made on demand, like the preferences folder";
    EXPECT_EQ(Dir::UserDocsDir().FullPath(), U(xdg.Path() / "docs"));

    // The application folder defaults to the share folder beside the program's own folder.
    ScopedEnv noApp("HV_APP_DIR", nullptr);
    // On Linux this link names the running program. A program at /x/bin/test has /x as the parent
    // of its folder, so the expected path starts with /x/share.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(Dir::AppDir().FullPath(), U(exe.parent_path().parent_path() / "share/Orvane/Halvern"));

    // A relative XDG value is not to be used.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv relativeState("XDG_STATE_HOME", "relative/state");
    // HOME is moved as well, because the fallbacks are built below it and folders made on demand
    // must land in the temporary tree, not in the user's home.
    ScopedEnv home("HOME", (xdg.Path() / "home").c_str());
    EXPECT_EQ(Dir::PrefDir().FullPath(), U(xdg.Path() / "home/.config/Orvane/Halvern/1.0"));
    EXPECT_EQ(Dir::TempDir().FullPath(), U(xdg.Path() / "home/.local/state"));
}

TEST(RelativePaths, RecogniseTheNormalisedForm)
{
    // The stored form opens with one "." or a run of ".." parts, accepts either slash, and needs a
    // name after them. So "../" fails for want of a name, and ".//x" fails on the empty part
    // between its slashes.
    struct Case { const char16_t* path; bool normalized; } cases[] = {
        {u"./take.wav", true},
        {u".\\take.wav", true},
        {u"../Audio/kick.wav", true},
        {u"..\\..\\Audio\\kick.wav", true},
        {u"Audio/kick.wav", false},   // relative, but not in the stored form
        {u"/abs/x.wav", false},
        {u"./a/../b.wav", false},     // ".." only at the start
        {u"./", false},
        {u"..", false},
        {u"../", false},
        {u".//x", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNormalizedRelativePath(c.path), c.normalized) << UTF16to8(c.path);
}

TEST(RelativePaths, ResolveAgainstTheReferringFile)
{
    // The base is the referring file, and paths start in its folder: ../Audio/kick.wav climbs from
    // /music/song to /music and gives /music/Audio/kick.wav.
    File session(u"/music/song/Song.hvsx");
    EXPECT_EQ(MakeFileFromPath(u"../Audio/kick.wav", session).FullPath(), u"/music/Audio/kick.wav");
    EXPECT_EQ(MakeFileFromPath(u".\\take.wav", session).FullPath(), u"/music/song/take.wav");
    EXPECT_EQ(MakeFileFromPath(u"/abs/x.wav", session).FullPath(), u"/abs/x.wav");
    EXPECT_TRUE(MakeFileFromPath(u"", session).IsEmpty());
    // A relative path with no referring file gives an empty File; it is not resolved against the
    // current folder.
    EXPECT_TRUE(MakeFileFromPath(u"./x", File()).IsEmpty());

    // The targets lie beside the session, in a neighbouring folder, and in a tree that shares only
    // the root, so the last relative path must climb out of both /music/song and /music. Each must
    // lead back to the same file.
    for (const char16_t* target : {u"/music/song/take.wav", u"/music/Audio/kick.wav", u"/other/x.wav"}) {
        UTF16String rel = MakeNormalizedRelativePath(File(target), session);
        EXPECT_TRUE(IsNormalizedRelativePath(rel)) << UTF16to8(rel);
        EXPECT_EQ(MakeFileFromPath(rel, session).FullPath(), target);
    }
    EXPECT_EQ(MakeNormalizedRelativePath(File(u"/music/song/take.wav"), session), u"./take.wav");
    EXPECT_TRUE(MakeNormalizedRelativePath(File(), session).empty());
}

TEST(FileUtils, NormalizedPathsAreAbsoluteAndLexicalWithCaseKept)
{
    const UTF16String cwd = U(fs::current_path());
    // Strings instead of plain pointers, because a pointer would lose everything after the NUL in
    // the last row.
    struct Case { UTF16String in; UTF16String out; } cases[] = {
        {u"/t/a.wav", u"/t/a.wav"},
        {u"/t/A.wav", u"/t/A.wav"},             // no case folding
        {u"/t/./x/../a.wav", u"/t/a.wav"},
        {u"//t///a.wav", u"/t/a.wav"},
        {u"/t/folder/", u"/t/folder"},
        {u"/", u"/"},
        {u"rel/a.wav", cwd + u"/rel/a.wav"},   // against the current folder
        {u"", u""},
        {UTF16String(u"/t/a\0.wav", 9), u""},   // a NUL names no file
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvcore::utility::NormalizedString(c.in, 0), c.out) << UTF16to8(c.in);
    // The path itself is fine, so the exception comes from the second argument alone.
    EXPECT_THROW(zvcore::utility::NormalizedString(u"/t/a.wav", 1), std::invalid_argument);
}

TEST(FileUtils, IllegalCharactersAreSlashAndNul)
{
    // The length is given because a string built from the bare literal would stop at the NUL and
    // hold only the slash.
    EXPECT_EQ(FileUtils::GetIllegalFilenameCharacters(), UTF16String(u"/\0", 2));
}

TEST(FileUtils, ReplacesIllegalCharacters)
{
    // For reserved names the dots themselves are replaced. Dropping them would leave no name at
    // all, so ".." with NUL becomes two underscores.
    struct Case { UTF16String in; char16_t with; UTF16String out; bool changed; } cases[] = {
        {u"clean name.wav", u'-', u"clean name.wav", false},
        {u"a/b/c", u'-', u"a-b-c", true},
        {UTF16String(u"nul\0here", 8), u'_', u"nul_here", true},
        {u"a/b", u'\0', u"ab", true},          // NUL drops the character
        {u"a/b", u'/', u"ab", true},           // an illegal replacement counts as NUL
        {u".", u'-', u"-", true},              // reserved names change too
        {u"..", u'-', u"--", true},
        {u"..", u'\0', u"__", true},
        {u"...", u'-', u"...", false},         // not reserved
        {u"back\\slash:colon*", u'-', u"back\\slash:colon*", false},
        {u"", u'-', u"", false},
    };
    for (const Case& c : cases) {
        // The function edits its argument in place and returns whether it changed anything, so
        // each row works on a copy.
        UTF16String name = c.in;
        EXPECT_EQ(FileUtils::ReplaceIllegalFileNameCharacters(name, c.with), c.changed) << UTF16to8(c.in);
        EXPECT_EQ(name, c.out) << UTF16to8(c.in);
    }
}

TEST(FileUtils, BuildsPathSpecs)
{
    // One slash joins the two parts, whichever side brings it. An empty part adds no slash, so an
    // empty folder leaves "dict" relative.
    struct Case { const char16_t* folder; const char16_t* name; const char16_t* out; } cases[] = {
        {u"/res", u"dict", u"/res/dict"},
        {u"/res/", u"dict", u"/res/dict"},
        {u"/res", u"/dict", u"/res/dict"},
        {u"/", u"dict", u"/dict"},
        {u"", u"dict", u"dict"},
        {u"/res", u"", u"/res"},
        {u"/res", u"a/b.dat", u"/res/a/b.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::BuildPathSpec(c.folder, c.name), c.out) << UTF16to8(c.folder) << " + " << UTF16to8(c.name);
}

TEST(FileUtils, CopiesAndEnsuresFolders)
{
    hvtest::TempDir tmp;
    hvtest::WriteFile(tmp / "src.dat", "payload");
    EXPECT_TRUE(FileUtils::FileExists(U(tmp / "src.dat")));
    // An existing folder does not count as a file.
    EXPECT_FALSE(FileUtils::FileExists(U(tmp.Path())));
    // Makes both a and a/b, which the copy on the next line needs as its target folder.
    EXPECT_TRUE(FileUtils::EnsureDirectoryExists(U(tmp / "a/b")));
    EXPECT_TRUE(FileUtils::Copy(U(tmp / "src.dat"), U(tmp / "a/b/dst.dat")));
    EXPECT_EQ(hvtest::ReadFile(tmp / "a/b/dst.dat"), "payload");
    // Failure is reported by false here, whereas File::CopyTo throws for a missing source.
    EXPECT_FALSE(FileUtils::Copy(U(tmp / "missing"), U(tmp / "x")));
    hvtest::WriteFile(tmp / "blocker", "");
    // A plain file in the middle of the path cannot become a folder, and the call reports this by
    // false too.
    EXPECT_FALSE(FileUtils::EnsureDirectoryExists(U(tmp / "blocker/sub")));
}
