/*
 * Checks the two top-level browse nodes, the drives root and the shortcuts root, against a made-up
 * mount table and a settings file. Nodes get their children when RunToCompletion drives them, so a
 * test changes the mount table or the stored list first, runs the node, and then compares the
 * children's specifiers and names. The shortcuts live in settings as a count plus entries numbered
 * from 1, and the fixture's helpers read and write those directly, so that what is stored can be
 * told apart from what the node currently shows. Adding or removing a shortcut reaches the
 * settings at once, while a newly added one shows among the children after the next run.
 */
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "Browse/DirectoryBrowseProvider.h"
#include "Browse/DrivesTopBrowseProvider.h"
#include "Browse/FileBrowseProvider.h"
#include "Browse/ShortcutsTopBrowseProvider.h"
#include "BrowseFolderFixture.h"
#include "Constants/PreferenceSections.h"
#include "MediaTestFiles.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/VolumeTable.h"

namespace {

namespace fs = std::filesystem;
using app::BaseBrowseProvider;
using app::DirectoryBrowseProvider;
using app::DrivesTopBrowseProvider;
using app::ShortcutsTopBrowseProvider;
using browsetest::Ptr;
using zvcore::UTF16String;
using zvcore::filesupport::Dir;

using Names = std::vector<std::string>;

// A desktop's mount table: the root, a second disk, a labelled stick, a network share, and what is
// no volume (pseudo file systems, a squashfs image).
const char kTable[] =
    "22 28 0:21 / /proc rw,nosuid - proc proc rw\n"
    "23 28 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "28 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
    "29 28 0:25 / /run rw,nosuid - tmpfs tmpfs rw\n"
    "40 28 8:3 / /home rw,relatime - ext4 /dev/sda3 rw\n"
    "41 28 7:1 / /snap/core22/1380 ro - squashfs /dev/loop1 ro\n"
    "42 28 8:17 / /media/user/STICK rw - vfat /dev/sdb1 rw\n"
    "43 28 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n";

// The helpers bypass the browse nodes and go straight to the settings. The count is kept in the
// media browser section itself and the entries in its Shortcuts subsection, so the two can
// disagree, and some tests make them disagree on purpose.
class TopLevelBrowseProviderTest : public browsetest::BrowseFolderFixture {
protected:
    // Lists the children in index order, so comparing the result checks order as well as content.
    // It reads the children the node holds now and starts no run.
    static std::vector<UTF16String> Specifiers(const BaseBrowseProvider& node)
    {
        std::vector<UTF16String> specifiers;
        for (unsigned int i = 0; i < node.GetChildrenCount(); ++i)
            specifiers.push_back(node.GetChildAt(i)->GetSpecifier());
        return specifiers;
    }

    // --- the stored shortcuts
    static UTF16String Section() { return app::kSection_RootPrefsPanelsMediaBrowser + u".Shortcuts"; }
    // The count starts at 0 and the result of GetValue is not looked at, so the helper has a
    // defined answer before anything was stored.
    static unsigned int StoredCount()
    {
        unsigned int count = 0;
        Settings::Get().GetValue(app::kSection_RootPrefsPanelsMediaBrowser, u"ShortcutsCount", count,
                                 Settings::NonExportableSettingsFile);
        return count;
    }
    /// The stored entry, or "(none)".
    static UTF16String Stored(unsigned int index)
    {
        UTF16String path;
        // Entries are numbered from 1, so the first one is Shortcut1. The return value separates
        // an entry that does not exist from one that is stored but empty; the latter comes back as
        // an empty string.
        if (!Settings::Get().GetValue(Section(), u"Shortcut" + zvcore::AsciiToUTF16(std::to_string(index)), path,
                                      Settings::NonExportableSettingsFile))
            return u"(none)";
        return path;
    }
    // Writes the count and the entries 1 to n, replacing what those numbers held. Entries above n
    // stay as an earlier call left them, and only the lower count hides them. The assertions
    // return from this helper alone; the calling test goes on after a failure.
    static void Store(const std::vector<UTF16String>& paths)
    {
        ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsPanelsMediaBrowser, u"ShortcutsCount",
                                             static_cast<unsigned int>(paths.size()), nullptr,
                                             Settings::NonExportableSettingsFile));
        // The vector counts from 0 and the stored names from 1: paths[0] goes to Shortcut1.
        for (unsigned int i = 0; i < paths.size(); ++i)
            ASSERT_TRUE(Settings::Get().SetValue(Section(), u"Shortcut" + zvcore::AsciiToUTF16(std::to_string(i + 1)),
                                                 paths[i], nullptr, Settings::NonExportableSettingsFile));
    }
};

TEST_F(TopLevelBrowseProviderTest, TheDrivesRootListsTheVolumesAndFollowsThem)
{
    fs::create_directories(tree_ / "labels");
    // The link's name holds the four characters \x20 where the label has a space, and the name
    // expected below is "My Disk". Its target is the device that the table mounts at
    // /media/user/STICK, which is how the label finds its volume. The target does not have to
    // exist for the link to be made.
    fs::create_symlink("/dev/sdb1", tree_ / "labels" / "My\\x20Disk");
    zvcore::filesupport::volumes::ScopedVolumeSource volumes(kTable, Dir(U(tree_ / "labels")));

    const boost::intrusive_ptr<DrivesTopBrowseProvider> drives(new DrivesTopBrowseProvider);
    int changed = 0;
    drives->SetChildrenChangedCallback([&](Ptr) { ++changed; });
    // One number is reported, 4, the count of volumes. Of the eight table lines, proc, sysfs,
    // tmpfs and the squashfs image drop out, leaving /, /home, the stick and the share.
    EXPECT_EQ(RunToCompletion(*drives), std::vector<unsigned int>{4});
    EXPECT_EQ(Specifiers(*drives),
              (std::vector<UTF16String>{u"/", u"/home/", u"/media/user/STICK/", u"/mnt/nas/"}));
    // A name equal to the folder's is shown once; "/" names the root.
    EXPECT_EQ(ChildNames(*drives), (Names{"/", "home", "My Disk (STICK)", "nas"}));
    for (unsigned int i = 0; i < drives->GetChildrenCount(); ++i) {
        // The cast gives null for a node of another kind, and the assertion ends the test before
        // the pointer is used.
        const auto volume = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(drives->GetChildAt(i));
        ASSERT_TRUE(volume);
        EXPECT_TRUE(volume->IsVolume());
        // No drive letters: the ordering keys are empty.
        EXPECT_EQ(volume->GetDisplayName(true), u"");
    }

    // Followed from the first completed run on.
    Monitor::FeedVolumeChange();
    // The fed change has to be delivered before the counter is read. The counter has been running
    // since before the first run, so a total of 1 leaves no room for a notice raised by that run
    // itself.
    FlushChanges();
    EXPECT_EQ(changed, 1);
}

// What a root says about itself needs no run: both nodes are asked straight after construction.
TEST_F(TopLevelBrowseProviderTest, TheRootsFaces)
{
    const boost::intrusive_ptr<DrivesTopBrowseProvider> drives(new DrivesTopBrowseProvider);
    const boost::intrusive_ptr<ShortcutsTopBrowseProvider> shortcuts(new ShortcutsTopBrowseProvider);
    // The root is a plain pointer; the two intrusive pointers above own the nodes and outlive the
    // table.
    struct Case {
        app::TopLevelBrowseProvider* root;
        const char16_t* specifier;
        const char16_t* name;
        // The key returned for GetDisplayName(true). "zzzzzz" compares greater than "Drives", so
        // sorting by key puts the shortcuts after the drives although the shown name is
        // "Shortcuts".
        const char16_t* orderingKey;
        const char* icon;
    } cases[] = {
        {drives.get(), u"Drives", u"Drives", u"Drives", "Volumes_Sm"},
        {shortcuts.get(), u"Shortcuts", u"Shortcuts", u"zzzzzz", "VolumesAlias_Sm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zvcore::UTF16to8(c.specifier));
        EXPECT_EQ(c.root->GetSpecifier(), c.specifier);
        EXPECT_EQ(c.root->GetDisplayName(false), c.name);
        EXPECT_EQ(c.root->GetDisplayName(true), c.orderingKey);
        EXPECT_TRUE(c.root->Exists());
        EXPECT_TRUE(c.root->GetAllowsChildren());
        EXPECT_FALSE(c.root->IsSpecifierAFilesystemPath());
        // A root has no column data of its own, so whichever of the first ten columns is asked
        // for, the name comes back.
        for (unsigned int column = 0; column < 10; ++column)
            EXPECT_EQ(c.root->GetDisplayTextAt(column), c.name);
        std::vector<UTF16String> parts;
        c.root->GetSpecPartsDisplayNames(parts);
        EXPECT_EQ(parts, std::vector<UTF16String>{c.name});
        // Path and type start with values the call must replace. If it left them alone, the
        // comparisons below would see "untouched" and the file type instead of an empty path and
        // no type.
        UTF16String path = u"untouched";
        BaseBrowseProvider::FilesystemItemType type = BaseBrowseProvider::kFilesystemItemType_File;
        std::string icon;
        EXPECT_TRUE(c.root->UseFilesystemForIcon(path, type, icon));
        EXPECT_EQ(path, u"");
        EXPECT_EQ(type, BaseBrowseProvider::kFilesystemItemType_None);
        EXPECT_EQ(icon, c.icon);
    }
    hvtest::WriteFile(tree_ / "f.wav", "x");
    // The drives root accepts a path to a folder or a file as long as it exists. The shortcuts
    // root refuses the very folder that the drives root accepts.
    EXPECT_TRUE(drives->IsSpecifierDecendent(U(tree_.Path())));
    EXPECT_TRUE(drives->IsSpecifierDecendent(U(tree_ / "f.wav")));
    EXPECT_FALSE(drives->IsSpecifierDecendent(U(tree_ / "missing")));
    EXPECT_FALSE(shortcuts->IsSpecifierDecendent(U(tree_.Path())));
}

TEST_F(TopLevelBrowseProviderTest, SpecifiersBecomeNodes)
{
    ASSERT_TRUE(mediatest::WriteSoundFile((tree_ / "take.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800));
    const boost::intrusive_ptr<DrivesTopBrowseProvider> drives(new DrivesTopBrowseProvider);
    const boost::intrusive_ptr<ShortcutsTopBrowseProvider> shortcuts(new ShortcutsTopBrowseProvider);
    int appeared = 0;
    // The casts give both list elements one type; without them the loop's initializer list could
    // not be deduced from two different pointer types.
    for (app::TopLevelBrowseProvider* root : {static_cast<app::TopLevelBrowseProvider*>(drives.get()),
                                              static_cast<app::TopLevelBrowseProvider*>(shortcuts.get())}) {
        SCOPED_TRACE(zvcore::UTF16to8(root->GetSpecifier()));
        // The callback is also told of nodes going away, so the flag is checked and the counter
        // holds creations alone.
        root->SetIconCreationCallback([&](Ptr, bool destroyed) {
            if (!destroyed)
                ++appeared;
        });
        // Both callbacks share one counter. It starts again for each root, so the 4 expected at
        // the end belongs to this root.
        appeared = 0;

        // Asked for its own specifier, a root makes a new node of the same kind and does not hand
        // out itself.
        const Ptr clone = root->CreateProviderFromSpec(root->GetSpecifier());
        ASSERT_TRUE(clone);
        EXPECT_NE(clone.get(), root);
        EXPECT_EQ(clone->GetSpecifier(), root->GetSpecifier());
        // Applied to the dereferenced pointers, typeid compares the classes of the actual objects,
        // not the declared base types.
        EXPECT_EQ(typeid(*clone), typeid(*root));

        const auto folder = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(root->CreateProviderFromSpec(U(tree_.Path())));
        ASSERT_TRUE(folder);
        EXPECT_FALSE(folder->IsVolume());
        // The root folder is a volume for the drives only.
        const auto top = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(root->CreateProviderFromSpec(u"/"));
        ASSERT_TRUE(top);
        // The same path gives a volume under the drives root and a plain folder under the
        // shortcuts root, so the expected value depends on the turn of the loop.
        EXPECT_EQ(top->IsVolume(), root == drives.get());

        // A file is a node of its own, not taken for supported media: its run opens nothing.
        const Ptr file = root->CreateProviderFromSpec(U(tree_ / "take.wav"));
        ASSERT_TRUE(boost::dynamic_pointer_cast<app::FileBrowseProvider>(file));
        RunToCompletion(*file);
        // Column 2 is still empty after the run and is filled by RefreshColumnData, so code that
        // shows this column has to ask for the refresh.
        EXPECT_EQ(file->GetDisplayTextAt(2), u"");
        file->RefreshColumnData();
        EXPECT_EQ(file->GetDisplayTextAt(2), u"Audio");

        EXPECT_FALSE(root->CreateProviderFromSpec(U(tree_ / "missing")));
        // Specifiers are matched with case: "drives" is not the root "Drives", and it gives no
        // node. Neither this call nor the one for the absent file may announce anything, or the
        // count below would exceed 4.
        EXPECT_FALSE(root->CreateProviderFromSpec(u"drives"));
        // The clone, the folder, the root folder and the file were announced.
        EXPECT_EQ(appeared, 4);
    }
}

TEST_F(TopLevelBrowseProviderTest, ShortcutsAreAddedAndListed)
{
    const boost::intrusive_ptr<ShortcutsTopBrowseProvider> shortcuts(new ShortcutsTopBrowseProvider);
    // An empty list still completes its run and reports a single 0.
    EXPECT_EQ(RunToCompletion(*shortcuts), std::vector<unsigned int>{0});
    EXPECT_EQ(shortcuts->GetChildrenCount(), 0u);

    int changed = 0;
    shortcuts->SetChildrenChangedCallback([&](Ptr) { ++changed; });
    const UTF16String p = U(tree_ / "music");
    // AddChild writes the settings and raises the change notice before it returns, which is why
    // the store and the counter can be checked without a run.
    shortcuts->AddChild(p);
    EXPECT_EQ(StoredCount(), 1u);
    EXPECT_EQ(Stored(1), p);
    EXPECT_EQ(changed, 1);
    // The children follow at the next run.
    EXPECT_FALSE(shortcuts->HasChild(p));
    RunToCompletion(*shortcuts);
    EXPECT_TRUE(shortcuts->HasChild(p));
    // Paths are compared as written: the same folder with a trailing slash does not count as the
    // stored child.
    EXPECT_FALSE(shortcuts->HasChild(p + u"/"));

    // Missing and empty entries are skipped; folders that are gone are still listed.
    Store({u"/a", u"", u"/nowhere/b"});
    // The count now claims four entries while three were written. Number 2 is empty and number 4
    // does not exist, so "/a" and "/nowhere/b" remain, at child indexes 0 and 1.
    Settings::Get().SetValue(app::kSection_RootPrefsPanelsMediaBrowser, u"ShortcutsCount", 4u, nullptr,
                             Settings::NonExportableSettingsFile);
    RunToCompletion(*shortcuts);
    EXPECT_EQ(Specifiers(*shortcuts), (std::vector<UTF16String>{u"/a", u"/nowhere/b"}));
    EXPECT_FALSE(shortcuts->GetChildAt(1)->Exists());
    const auto first = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(shortcuts->GetChildAt(0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->IsVolume());
}

TEST_F(TopLevelBrowseProviderTest, RemovingAShortcutRewritesTheStoredList)
{
    const boost::intrusive_ptr<ShortcutsTopBrowseProvider> shortcuts(new ShortcutsTopBrowseProvider);
    int changed = 0;
    shortcuts->SetChildrenChangedCallback([&](Ptr) { ++changed; });

    // Before any run the children are not the list: the other shortcuts stay.
    Store({u"/one", u"/two", u"/three"});
    // The stored list is what gets edited, not the children, which are still empty here. "/three"
    // moves from number 3 to 2 and the entry left over at 3 is deleted, so no stale path stays
    // behind the count.
    shortcuts->RemoveChild(u"/two");
    EXPECT_EQ(StoredCount(), 2u);
    EXPECT_EQ(Stored(1), u"/one");
    EXPECT_EQ(Stored(2), u"/three");
    EXPECT_EQ(Stored(3), u"(none)");
    EXPECT_EQ(changed, 1);

    // After a run the matching child goes too.
    Store({u"/one", u"/two", u"/three"});
    RunToCompletion(*shortcuts);
    // Unlike an addition, a removal shows in the children without another run.
    shortcuts->RemoveChild(u"/two");
    EXPECT_EQ(StoredCount(), 2u);
    EXPECT_EQ(Stored(2), u"/three");
    EXPECT_EQ(Stored(3), u"(none)");
    EXPECT_EQ(Specifiers(*shortcuts), (std::vector<UTF16String>{u"/one", u"/three"}));
    EXPECT_EQ(changed, 2);

    // A path that is not stored changes nothing and tells nobody.
    shortcuts->RemoveChild(u"/tw");
    EXPECT_EQ(StoredCount(), 2u);
    EXPECT_EQ(Stored(1), u"/one");
    EXPECT_EQ(Stored(2), u"/three");
    EXPECT_EQ(changed, 2);

    // Of two equal entries the first goes, and an empty one is dropped in the renumbering.
    Store({u"/x", u"", u"/x", u"/y"});
    // Removing the first "/x" leaves "", "/x", "/y". The empty entry is skipped while renumbering,
    // so the count falls from 4 to 2 for one removal and "/x" and "/y" become numbers 1 and 2.
    shortcuts->RemoveChild(u"/x");
    EXPECT_EQ(StoredCount(), 2u);
    EXPECT_EQ(Stored(1), u"/x");
    EXPECT_EQ(Stored(2), u"/y");
    EXPECT_EQ(Stored(3), u"(none)");
}

TEST_F(TopLevelBrowseProviderTest, ShortcutsPastTheOnesReadAreRefusedAndKept)
{
    const boost::intrusive_ptr<ShortcutsTopBrowseProvider> shortcuts(new ShortcutsTopBrowseProvider);
    // Sets the count alone, so a long list can be claimed without writing thousands of entries.
    const auto setCount = [](unsigned int count) {
        ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsPanelsMediaBrowser, u"ShortcutsCount", count,
                                             nullptr, Settings::NonExportableSettingsFile));
    };
    // Writes one entry and leaves the count alone, for numbers beyond the bound.
    const auto storeAt = [](unsigned int index, const UTF16String& path) {
        ASSERT_TRUE(Settings::Get().SetValue(Section(), u"Shortcut" + zvcore::AsciiToUTF16(std::to_string(index)), path,
                                             nullptr, Settings::NonExportableSettingsFile));
    };
    // 4096 are read: a new one past them would never be listed.
    Store({u"/one", u"/two"});
    setCount(4096);
    UTF16String refusal;
    // The stored count decides, not the entries found: only two exist, yet 4096 means full. The
    // call returns false, explains itself through the second argument, and leaves both the count
    // and number 4097 untouched.
    EXPECT_FALSE(shortcuts->AddChild(u"/three", &refusal));
    EXPECT_EQ(refusal, u"No more than 4096 shortcuts can be kept.");
    EXPECT_EQ(StoredCount(), 4096u);
    EXPECT_EQ(Stored(4097), u"(none)");

    // A list longer than what is read (an older or damaged file) loses nothing it did not read.
    setCount(4098);
    storeAt(4097, u"/late");
    storeAt(4098, u"/later");
    // Number 2 is freed, but the count must stay at 4098: the entries at 4097 and 4098 keep their
    // numbers, and a count of 4097 would cut off the last one.
    shortcuts->RemoveChild(u"/two");
    EXPECT_EQ(StoredCount(), 4098u);
    EXPECT_EQ(Stored(1), u"/one");
    EXPECT_EQ(Stored(2), u"(none)");
    EXPECT_EQ(Stored(4097), u"/late");
    EXPECT_EQ(Stored(4098), u"/later");

    // Within the bound a shortcut is added as before.
    Store({u"/one"});
    // Store has set the count back to 1, so the new path becomes number 2, whatever is still
    // stored at the high numbers.
    EXPECT_TRUE(shortcuts->AddChild(u"/two", &refusal));
    EXPECT_EQ(Stored(2), u"/two");
}

} // namespace
