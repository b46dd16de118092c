// The volumes and their names, from mount tables and label folders the tests give.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/VolumeTable.h"
#include "zvcore/utility/FileUtils.h"

using namespace zvcore;
using namespace zvcore::filesupport;
using namespace zvcore::filesupport::volumes;
using zvcore::utility::FileUtils;
namespace fs = std::filesystem;

namespace {

UTF16String U(const fs::path& p) { return UTF8to16(p.string()); }

// A desktop: a disk with the root and /home, a labelled USB stick whose mount point holds a blank,
// a network share, and the usual pseudo file systems and packaged images.
const char* const kDesktopTable =
    "22 29 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "23 29 0:22 / /proc rw,nosuid,nodev,noexec,relatime shared:13 - proc proc rw\n"
    "24 29 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8031216k,mode=755\n"
    "29 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "33 22 0:28 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw\n"
    "26 29 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1612164k,mode=755\n"
    "61 29 7:0 / /snap/core22/1380 ro,nodev,relatime shared:31 - squashfs /dev/loop0 ro,errors=continue\n"
    "103 29 8:3 / /home rw,relatime shared:54 - ext4 /dev/sda3 rw\n"
    "611 29 8:17 / /media/user/My\\040Disk rw,nosuid,nodev,relatime shared:455 - vfat /dev/sdb1 rw,uid=1000\n"
    "640 29 0:52 / /mnt/nas rw,relatime shared:470 - nfs4 nas.local:/export/music rw,vers=4.2\n"
    "700 29 0:60 / /tmp rw,nosuid,nodev - tmpfs tmpfs rw\n";

class Volumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(labels.Path());
        fs::create_symlink("../../sdb1", labels.Path() / "My\\x20Disk");
        fs::create_symlink("../../sda9", labels.Path() / "Elsewhere"); // a device not mounted
    }

    std::vector<std::string> MountPoints(const DirFilter& filter = {}) const
    {
        std::vector<std::string> points;
        for (auto it = Dir::BeginVolumes(filter); it != Dir::EndVolumes(); ++it)
            points.push_back(UTF16to8(it->FullPath()));
        return points;
    }

    hvtest::TempDir labels;
};

TEST_F(Volumes, RootDisksAndNetworkSharesInTableOrder)
{
    ScopedVolumeSource source(kDesktopTable, Dir(U(labels.Path())));
    EXPECT_EQ(MountPoints(), (std::vector<std::string>{"/", "/home", "/media/user/My Disk", "/mnt/nas"}));

    auto notHome = boost::shared_ptr<boost::function<bool(const Dir&)>>(
        new boost::function<bool(const Dir&)>([](const Dir& d) { return d.GetName() != u"home"; }));
    EXPECT_EQ(MountPoints(notHome), (std::vector<std::string>{"/", "/media/user/My Disk", "/mnt/nas"}));
}

TEST_F(Volumes, NamesAreLabelsElseTheMountPointsLastName)
{
    ScopedVolumeSource source(kDesktopTable, Dir(U(labels.Path())));
    struct Case {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {u"/", u"/"},                     // the root without a label
        {u"/home", u"home"},
        {u"/home/", u"home"},             // a volume's specifier form
        {u"/home/user/Music", u"home"},   // inside a volume
        {u"/media/user/My Disk", u"My Disk"},
        {u"/mnt/nas", u"nas"},
        {u"/usr/share", u"/"},            // on the root's disk
        {u"/proc/self", u""},             // a pseudo file system is no volume
        {u"/snap/core22/1380", u""},
        {u"relative/path", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUtils::GetVolumeNameForPath(c.path), c.name) << UTF16to8(c.path);
        EXPECT_EQ(FileUtils::GetDriveLetterForPath(c.path), 0) << UTF16to8(c.path);
    }

    // The label folder is read at each call.
    fs::create_symlink("/dev/sda2", labels.Path() / "System");
    EXPECT_EQ(FileUtils::GetVolumeNameForPath(u"/"), u"System");
}

TEST_F(Volumes, NestedSourcesPutThePreviousBack)
{
    ScopedVolumeSource outer(kDesktopTable, Dir(U(labels.Path())));
    {
        ScopedVolumeSource inner("29 1 8:2 / / rw - ext4 /dev/sda2 rw\n", Dir());
        EXPECT_EQ(MountPoints(), std::vector<std::string>{"/"});
    }
    EXPECT_EQ(MountPoints().size(), 4u);
}

TEST(VolumeTable, WhichMountsAreVolumes)
{
    const std::string table =
        // a container: the root is an overlay, files of the host's disk are bound in
        "608 539 0:164 / / rw,relatime master:312 - overlay overlay rw,lowerdir=/l\n"
        "616 608 8:2 /var/lib/docker/containers/0f3c/hosts /etc/hosts rw - ext4 /dev/sda2 rw\n"
        // btrfs subvolumes show their own folder as the root
        "49 24 0:23 /@home /home rw,noatime - btrfs /dev/mapper/luks-5f1e rw,subvol=/@home\n"
        // network file systems of other kinds
        "77 24 0:42 / /mnt/studio rw - cifs //studio/Audio\\040Library rw\n"
        "80 24 0:45 / /home/user/remote rw - fuse.sshfs user@host:/srv rw\n"
        "81 24 0:46 / /net rw - autofs /etc/auto.net rw\n"
        "82 24 0:47 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        // a disk mounted over by a tmpfs: what is seen there is no volume
        "90 24 8:33 / /run/media/user/STICK rw - exfat /dev/sdc1 rw\n"
        "91 90 0:50 / /run/media/user/STICK rw - tmpfs tmpfs rw\n"
        // and the other way round: the disk came last
        "92 24 0:51 / /data rw - tmpfs tmpfs rw\n"
        "93 92 8:34 / /data rw - xfs /dev/sdd1 rw\n";
    std::vector<std::string> points;
    for (const Volume& v : ListVolumes(table, {}))
        points.push_back(v.mountPoint);
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/home", "/mnt/studio", "/home/user/remote", "/data"}));
}

TEST(VolumeTable, TheRootIsAlwaysListedFirstWhenTheTableLacksIt)
{
    const std::vector<Volume> volumes = ListVolumes("103 29 8:3 / /home rw - ext4 /dev/sda3 rw\n", {});
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].name, "/");
    EXPECT_EQ(volumes[1].mountPoint, "/home");
    EXPECT_EQ(ListVolumes("", {}).size(), 1u);
}

TEST(VolumeTable, DamagedLinesAreSkipped)
{
    const std::string table = "1 2 3\n"
                              "\n"
                              "- - - - - - - ext4\n"                          // nothing after the type
                              "30 29 8:1 / relative rw - ext4 /dev/sda1 rw\n" // not absolute
                              "32 29 8:1 / /nul\\000x rw - ext4 /dev/sdz8 rw\n"
                              "33 29 8:1 / /a/../b/./c// rw opt:1 opt:2 - nfs x:/ rw\n"
                              "35 29 8:1 / /end rw -\n";
    const std::vector<MountEntry> entries = ParseMountTable(table);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mountPoint, "/b/c"); // optional fields skipped, the path made normal
    EXPECT_EQ(entries[0].fsType, "nfs");
    EXPECT_EQ(entries[0].source, "x:/");
}

TEST(VolumeTable, EscapesAreDecoded)
{
    struct Case {
        const char* field;
        const char* mount;
        const char* label;
    } cases[] = {
        {"My\\040Disk", "My Disk", "My\\040Disk"},
        {"My\\x20Disk", "My\\x20Disk", "My Disk"},
        {"tab\\011back\\134slash", "tab\tback\\slash", "tab\\011back\\134slash"},
        {"\\x2F\\x2f", "\\x2F\\x2f", "//"},
        {"end\\04", "end\\04", "end\\04"},    // too short to be an escape
        {"end\\x4", "end\\x4", "end\\x4"},
        {"\\xZZ\\999", "\\xZZ\\999", "\\xZZ\\999"}, // not digits of the base
        {"nul\\x00", "nul\\x00", "nul\\x00"}, // a label never gets a NUL
        {"\\", "\\", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeMountField(c.field), c.mount) << c.field;
        EXPECT_EQ(DecodeLabel(c.field), c.label) << c.field;
    }
}

TEST(VolumeTable, LabelsMatchTheirDeviceByName)
{
    const std::string table = "29 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                              "90 29 8:33 / /run/media/user/SAMPLES\\0402024 rw - exfat /dev/sdc1 rw\n"
                              "91 29 0:52 / /mnt/export rw - nfs4 server:/export rw\n";
    const std::vector<LabelLink> labels = {
        {"SAMPLES\\x202024", "../../sdc1"},
        {"rootfs", "/dev/sda2"},
        {"export", "../../export"}, // a network source is never a device
        {"", "../../sda2"},
    };
    const std::vector<Volume> volumes = ListVolumes(table, labels);
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].name, "rootfs");
    EXPECT_EQ(volumes[1].name, "SAMPLES 2024");
    EXPECT_EQ(volumes[2].name, "export"); // its own last name
}

TEST(VolumeTable, LabelFolderReadsLinksOnly)
{
    hvtest::TempDir folder;
    fs::create_symlink("../../sdb1", folder.Path() / "Stick");
    hvtest::WriteFile(folder / "not-a-link", "x");
    const std::vector<LabelLink> links = ReadLabelFolder(Dir(U(folder.Path())));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].name, "Stick");
    EXPECT_EQ(links[0].target, "../../sdb1");
    EXPECT_TRUE(ReadLabelFolder(Dir(U(folder / "missing"))).empty());
}

TEST(VolumeTable, TheSystemsOwnTableHasTheRoot)
{
    bool root = false;
    for (auto it = Dir::BeginVolumes({}); it != Dir::EndVolumes(); ++it)
        root = root || it->IsTopLevelDir();
    EXPECT_TRUE(root);
    EXPECT_FALSE(FileUtils::GetVolumeNameForPath(u"/").empty());
}

} // namespace
