/*
 * Runs folder nodes over real directory trees and checks which children they list, how their paths
 * lead up to the volume root, and what happens when the disk changes or a node is released. The
 * fixture installs a session plug-in module, Node() builds a provider with its two listing
 * settings, and the base fixture's helpers run it and collect the child names. The timing tests
 * use a gate at which an import handler waits, so a run can be held halfway while the test alters
 * the folder or drops the node. Callbacks arrive through the main-thread queue, which a test must
 * pump before it checks them.
 */
#include <sndfile.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "Browse/BrowseProcessingStatusSignal.h"
#include "Browse/DirectoryBrowseProvider.h"
#include "BrowseFolderFixture.h"
#include "MediaTestFiles.h"
#include "SessionHost/SessionHost.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/VolumeTable.h"

namespace {

namespace fs = std::filesystem;
using app::BaseBrowseProvider;
using app::DirectoryBrowseProvider;
using browsetest::PumpUntil;
using browsetest::Ptr;
using zvcore::UTF16String;
using zvcore::filesupport::Dir;

using Names = std::vector<std::string>;

// The session host is one shared instance, so it is started and ended around each test to keep
// plug-ins from carrying over.
class DirectoryBrowseProviderTest : public browsetest::BrowseFolderFixture {
protected:
    void SetUp() override
    {
        BrowseFolderFixture::SetUp();
        // A session plug-in module that reads "SESS" files and writes "out" ones; an export type
        // is not something the browser lists.
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        // The module must be in its folder before Initialize, after which the host has to report
        // exactly this one plug-in.
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / "Sessions.hses", folder / "Sessions.hses");
        ASSERT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));
        std::vector<app::SessionPlugInInfo> plugins;
        app::SessionHost::Instance().GetPlugInInfo(plugins);
        ASSERT_EQ(plugins.size(), 1u);
        // The extension is declared in capitals, yet the restricted listing below accepts
        // "s.sess", so the declared spelling cannot be compared with file names as it stands.
        ASSERT_EQ(plugins[0].inputs.at(0).extensions, std::vector<UTF16String>{u"SESS"});
    }
    void TearDown() override
    {
        // Reverse of SetUp: the session host ends before the base fixture whose application folder
        // it was started from.
        app::SessionHost::Instance().Terminate();
        BrowseFolderFixture::TearDown();
    }

    // Both settings go in before the node is handed out, so they hold for its first run. The
    // defaults list files of any type; the second constructor argument, false, makes it a plain
    // folder and not a volume.
    boost::intrusive_ptr<DirectoryBrowseProvider> Node(const fs::path& path, bool gatherLeaves = true,
                                                       bool restrict = false)
    {
        boost::intrusive_ptr<DirectoryBrowseProvider> node(new DirectoryBrowseProvider(Dir(U(path)), false));
        node->SetAlsoGatherChildrenThatDontAllowChildren(gatherLeaves);
        node->SetRestrictChildProvidersToJustSupportedMedia(restrict);
        return node;
    }

    /// A folder with one entry of every kind the listing must tell apart.
    fs::path MakeMixedFolder()
    {
        const fs::path root = tree_ / "mixed";
        fs::create_directories(root / "sub");
        fs::create_directories(root / ".hiddenDir");
        EXPECT_TRUE(mediatest::WriteSoundFile((root / "a.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800));
        // Needs a file system that tells case apart; on another kind this write would land on
        // a.wav and replace the sound file.
        hvtest::WriteFile(root / "a.WAV", "not lower case");
        hvtest::WriteFile(root / ".hidden.wav", "hidden");
        hvtest::WriteFile(root / "take.zz", "test handler");
        hvtest::WriteFile(root / "x.q", "one letter");
        hvtest::WriteFile(root / "s.sess", "session plug-in");
        hvtest::WriteFile(root / "s.out", "session export type");
        hvtest::WriteFile(root / "l.hvcd", "layout");
        hvtest::WriteFile(root / "noext", "none");
        fs::create_directory_symlink(root / "sub", root / "linkdir");
        fs::create_symlink(root / "a.wav", root / "link.wav");
        fs::create_symlink(root / "missing", root / "dangling");
        // Each link names the other, so following either one never reaches a file. A symlink can
        // be created before its target exists, which is why the first call succeeds.
        fs::create_symlink(root / "loop2", root / "loop1");
        fs::create_symlink(root / "loop1", root / "loop2");
        // Opening a FIFO for reading normally blocks until a writer appears, so a listing that
        // tried to open this entry could hang.
        EXPECT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
        return root;
    }

};

TEST_F(DirectoryBrowseProviderTest, ListsFoldersAndTheFilesItIsAskedFor)
{
    // "q" is registered on purpose: x.q then drops out of the restricted listing because of its
    // one-letter extension and not for want of a handler.
    Install(std::make_shared<browsetest::RefusingHandler>(std::vector<UTF16String>{u"zz", u"q"}));
    const fs::path root = MakeMixedFolder();
    struct Case {
        bool gatherLeaves;
        bool restrict;
        // Expected names in listing order: the sub-folder leads, the rest follow by byte value. So
        // "a.WAV" comes before "a.wav" ('W' is 0x57, 'w' is 0x77), and "link.wav" before "linkdir"
        // ('.' is 0x2E, 'd' is 0x64).
        Names names;
        unsigned int completed; // the completion's count
    } cases[] = {
        // folders only: a link to a folder is no sub-folder, hidden ones never show
        {false, false, {"sub"}, 1},
        {false, true, {"sub"}, 1},
        // every file but the hidden one, the FIFO, the dangling link and the loop, in byte order; the
        // files' report came before the completion
        {true, false, {"sub", "a.WAV", "a.wav", "l.hvcd", "link.wav", "linkdir", "noext", "s.out", "s.sess", "take.zz", "x.q"}, 0},
        // supported media: case-sensitive, one letter is not enough, a session plug-in's import type,
        // CD layouts, and a link to a folder whatever its name
        {true, true, {"sub", "a.wav", "l.hvcd", "link.wav", "linkdir", "s.sess", "take.zz"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "leaves " << c.gatherLeaves << " restrict " << c.restrict);
        const auto node = Node(root, c.gatherLeaves, c.restrict);
        EXPECT_EQ(RunToCompletion(*node), std::vector<unsigned int>{c.completed});
        EXPECT_EQ(ChildNames(*node), c.names);
    }

    // The indexes below follow the last case's order: 0 is sub, 1 a.wav, 3 link.wav and 4 linkdir.
    // A new entry in the mixed folder can shift them.
    const auto node = Node(root, true, true);
    RunToCompletion(*node);
    std::vector<Ptr> children;
    for (unsigned int i = 0; i < node->GetChildrenCount(); ++i)
        children.push_back(node->GetChildAt(i));
    // The folder link is a file node that carries the folder.
    EXPECT_FALSE(children[4]->GetAllowsChildren());
    EXPECT_EQ(children[4]->GetResolvedDirAliasPath(), U(root / "sub"));
    EXPECT_EQ(children[4]->GetDisplayTextAt(1), u"");
    // Supported files were opened on the run: the WAV and the link to it show their length.
    EXPECT_NE(children[1]->GetDisplayTextAt(1), u"");
    EXPECT_NE(children[3]->GetDisplayTextAt(1), u"");
    // A link to a file keeps its own path as specifier, unlike the folder link above, which also
    // gives its target's path.
    EXPECT_EQ(children[3]->GetSpecifier(), U(root / "link.wav"));
    // Sub-folders get the parent's settings.
    EXPECT_TRUE(children[0]->GetAllowsChildren());
    // The sub-folder is empty, so its run completes with nothing added.
    EXPECT_EQ(RunToCompletion(*children[0]), std::vector<unsigned int>{0});
}

TEST_F(DirectoryBrowseProviderTest, NothingIsSupportedWithoutImportHandlers)
{
    const fs::path root = MakeMixedFolder();
    // The session host is still running here, so s.sess drops out because the import host is down,
    // not because its plug-in is gone.
    hbe::PlioxHost::Instance().Terminate();
    const auto node = Node(root, true, true);
    RunToCompletion(*node);
    // Not even CD layouts or the session plug-in's type: only folders and the folder link.
    EXPECT_EQ(ChildNames(*node), (Names{"sub", "linkdir"}));
}

TEST_F(DirectoryBrowseProviderTest, PathsInsideAndAbove)
{
    // One line in the form of Linux's mountinfo makes /dev/sda2 the only volume, mounted at the
    // root, so the results don't depend on the machine's own mounts. The label folder does not
    // exist yet, which the first root name below relies on.
    zvcore::filesupport::volumes::ScopedVolumeSource volumes("29 1 8:2 / / rw - ext4 /dev/sda2 rw\n",
                                                             Dir(U(tree_ / "labels")));
    const auto node = Node("/t/a", true, true);
    struct Case {
        const char16_t* path;
        bool inside;
    } cases[] = {
        {u"/t/a", true},     // its own path
        {u"/t/a/", true},
        {u"/t/a/b/c.wav", true},
        {u"/t/ab", false},   // a sibling whose name begins with its name
        {u"/t", false},
        {u"", false},
    };
    // The test is on whole path components: "/t/ab" starts with the text "/t/a", but the next
    // character is no separator. The paths need not exist on disk.
    for (const Case& c : cases)
        EXPECT_EQ(node->IsSpecifierDecendent(c.path), c.inside) << zvcore::UTF16to8(c.path);

    // Zero levels up gives a new node for the same path, not the node itself.
    const Ptr clone = node->CreateAncestorProvider(0);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), node.get());
    EXPECT_EQ(clone->GetSpecifier(), u"/t/a");

    const auto parent = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(node->CreateAncestorProvider(1));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetSpecifier(), u"/t");
    EXPECT_FALSE(parent->IsVolume());
    // Two levels up from /t/a is the mount point, so this ancestor must come back as a volume
    // while /t remains a folder.
    const auto top = boost::dynamic_pointer_cast<DirectoryBrowseProvider>(node->CreateAncestorProvider(2));
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->IsVolume());
    EXPECT_EQ(top->GetSpecifier(), u"/");
    // Going further up stays at the root.
    EXPECT_EQ(node->CreateAncestorProvider(9)->GetSpecifier(), u"/");

    // Names run from the node itself up to the volume, whose part is its label followed by the
    // mount point in brackets. Without a label the mount point stands in for it, hence "/ (/)".
    std::vector<UTF16String> parts;
    Node("/t/a/b")->GetSpecPartsDisplayNames(parts);
    EXPECT_EQ(parts, (std::vector<UTF16String>{u"b", u"a", u"t", u"/ (/)"}));
    // A labelled root shows its label.
    fs::create_directories(tree_ / "labels");
    fs::create_symlink("/dev/sda2", tree_ / "labels" / "System");
    parts.clear();
    Node("/t")->GetSpecPartsDisplayNames(parts);
    EXPECT_EQ(parts, (std::vector<UTF16String>{u"t", u"System (/)"}));
    parts.clear();
    // This node was made before the label link existed and still shows the label, so the name has
    // to be looked up when asked for.
    top->GetSpecPartsDisplayNames(parts);
    EXPECT_EQ(parts, (std::vector<UTF16String>{u"System (/)"}));
}

TEST_F(DirectoryBrowseProviderTest, AnAncestorGathersLeavesLikeItsChildButIsNotRestricted)
{
    hvtest::WriteFile(tree_ / "up" / "notes.txt", "x");
    fs::create_directories(tree_ / "up" / "down");
    // The child is restricted, but notes.txt must still appear in the parent; had the restriction
    // been passed up, only "down" would be left.
    const Ptr parent = Node(tree_ / "up" / "down", true, true)->CreateAncestorProvider(1);
    ASSERT_TRUE(parent);
    RunToCompletion(*parent);
    EXPECT_EQ(ChildNames(*parent), (Names{"down", "notes.txt"}));
}

TEST_F(DirectoryBrowseProviderTest, FolderAndVolumeFaces)
{
    // The node is made before its folder, and the same node must notice when the folder appears.
    const auto node = Node(tree_ / "mixed");
    EXPECT_FALSE(node->Exists());
    fs::create_directories(tree_ / "mixed");
    EXPECT_TRUE(node->Exists());
    EXPECT_EQ(node->GetDisplayName(true), u"mixed");
    EXPECT_EQ(node->GetDisplayTextAt(0), u"mixed");
    EXPECT_EQ(node->GetDisplayTextAt(1), u"");
    EXPECT_TRUE(node->IsSpecifierAFilesystemPath());
    EXPECT_TRUE(node->GetSortNumericsSmartlyAt(1));
    EXPECT_FALSE(node->GetSortNumericsSmartlyAt(9));
    UTF16String path;
    BaseBrowseProvider::FilesystemItemType type = BaseBrowseProvider::kFilesystemItemType_None;
    std::string icon;
    EXPECT_TRUE(node->UseFilesystemForIcon(path, type, icon));
    EXPECT_EQ(path, U(tree_ / "mixed"));
    EXPECT_EQ(type, BaseBrowseProvider::kFilesystemItemType_Directory);
    EXPECT_EQ(icon, "Folder_Sm");

    // An ordinary folder can be declared a volume; the flag alone adds the trailing slash and
    // changes the name and icon.
    const boost::intrusive_ptr<DirectoryBrowseProvider> volume(new DirectoryBrowseProvider(Dir(U(tree_.Path())), true));
    EXPECT_EQ(volume->GetSpecifier(), U(tree_.Path()) + u"/");
    // No drive letters here.
    EXPECT_EQ(volume->GetDisplayName(true), u"");
    // The variables still hold the folder's answers from above, so the checks also show that they
    // are overwritten.
    EXPECT_TRUE(volume->UseFilesystemForIcon(path, type, icon));
    EXPECT_EQ(type, BaseBrowseProvider::kFilesystemItemType_Volume);
    EXPECT_EQ(icon, "Volumes_Sm");
    const Ptr clone = volume->Clone();
    ASSERT_TRUE(boost::dynamic_pointer_cast<DirectoryBrowseProvider>(clone));
    EXPECT_TRUE(boost::dynamic_pointer_cast<DirectoryBrowseProvider>(clone)->IsVolume());
    EXPECT_EQ(clone->GetSpecifier(), volume->GetSpecifier());
    EXPECT_EQ(clone->GetDisplayName(false), volume->GetDisplayName(false));
}

TEST_F(DirectoryBrowseProviderTest, ChangesOnDiskReachTheMainThreadOrRestartTheRun)
{
    auto gate = std::make_shared<browsetest::Gate>();
    Install(std::make_shared<browsetest::RefusingHandler>(std::vector<UTF16String>{u"zz"}, gate));
    const fs::path root = tree_ / "watched";
    fs::create_directories(root);
    const auto node = Node(root);
    int changed = 0;
    bool changedOffMainThread = false;
    node->SetChildrenChangedCallback([&](Ptr) {
        ++changed;
        changedOffMainThread |= !zvcore::threads::CurrentThreadIsRegisteredMainThread();
    });
    // Watched from the first completed run on.
    hvtest::WriteFile(root / "before.txt", "x");
    FlushChanges();
    EXPECT_EQ(changed, 0);
    // No .zz file exists yet, so this run finishes without stopping at the gate.
    RunToCompletion(*node);

    hvtest::WriteFile(root / "slow.zz", "held at the gate");
    FlushChanges();
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(changedOffMainThread);

    // A change during a run: the finished run is discarded and the listing made again.
    browsetest::RunCalls calls;
    ASSERT_TRUE(calls.Start(*node));
    ASSERT_TRUE(gate->WaitUntilEntered());
    hvtest::WriteFile(root / "late.txt", "x");
    // The change is flushed while the run is still held, so it is known before the run can finish.
    // Opening the gate first would let the run complete ahead of it.
    FlushChanges();
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));
    EXPECT_EQ(calls.restarts, 1);
    EXPECT_EQ(calls.completions.size(), 1u);
    // The restart takes the place of a change callback, so the count stays at the one from
    // slow.zz.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ChildNames(*node), (Names{"before.txt", "late.txt", "slow.zz"}));
}

TEST_F(DirectoryBrowseProviderTest, ANodeLetGoHearsNothingMore)
{
    const fs::path root = tree_ / "watched";
    fs::create_directories(root);
    auto node = Node(root);
    int changed = 0;
    node->SetChildrenChangedCallback([&](Ptr) { ++changed; });
    RunToCompletion(*node);

    // The change is on its way to the main thread when the UI lets the node go, and the node's end
    // (its notice to the icon callback) comes after it.
    node->SetIconCreationCallback([](Ptr, bool) {});
    hvtest::WriteFile(root / "new.txt", "x");
    // The node is released between handing the change over and running the main-thread queue, so
    // the queued notice meets a node that its owner has already dropped.
    Monitor::FlushPendingChanges();
    node.reset();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    hvtest::WriteFile(root / "newer.txt", "x");
    FlushChanges();
    EXPECT_EQ(changed, 0);
}

TEST_F(DirectoryBrowseProviderTest, ANodeLetGoDuringItsListingEndsItsRun)
{
    auto gate = std::make_shared<browsetest::Gate>();
    Install(std::make_shared<browsetest::RefusingHandler>(std::vector<UTF16String>{u"zz"}, gate));
    const fs::path root = tree_ / "slow";
    // The folder is not created separately here; the test relies on WriteFile for that.
    hvtest::WriteFile(root / "a.zz", "held at the gate");
    hvtest::WriteFile(root / "b.zz", "never opened");
    auto node = Node(root);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const UTF16String specifier = node->GetSpecifier();
    // The flag and the path are captured by value, so the callback holds nothing of this
    // function's locals. Comparing paths leaves out notices about nodes other than the folder.
    node->SetIconCreationCallback([ended, specifier](Ptr gone, bool destroyed) {
        if (destroyed && gone->GetSpecifier() == specifier)
            *ended = true;
    });
    bool busy = false;
    // Declared after `busy`, so the connection is cut before the variable it writes to goes out of
    // scope.
    const boost::signals2::scoped_connection status =
        BaseBrowseProvider::GetAggregateProcessingStatusChangedSignal().connect([&](bool b) { busy = b; });

    browsetest::RunCalls calls;
    ASSERT_TRUE(calls.Start(*node));
    ASSERT_TRUE(gate->WaitUntilEntered());
    // Released while the handler waits at the gate: b.zz is still to come when the owner lets go,
    // and the run has to stop before it.
    node.reset();
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return ended->load() && !busy; }));
    // The listing's report went out while the node was still held; nothing after.
    EXPECT_TRUE(calls.completions.empty());
    EXPECT_LE(calls.progress, 1);
    // The handler updates the counter from the run, so it is read under the gate's lock. One entry
    // means that a.zz was opened and b.zz was not.
    std::lock_guard<std::mutex> lock(gate->mutex);
    EXPECT_EQ(gate->entered, 1);
}

} // namespace
