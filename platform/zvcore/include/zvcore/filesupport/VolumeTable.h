#pragma once
// The mounted volumes: which mounts of the system's mount table the user browses, and their names.
//
// The table is the text of /proc/self/mountinfo; labels come from the symbolic links of
// /dev/disk/by-label, one per labelled device, named after the label ("\xNN" escapes for bytes
// such as the blank) and pointing at the device ("../../sdb1"). The readers here take both as
// arguments, so they never touch the disk; Dir::BeginVolumes and FileUtils::GetVolumeNameForPath
// read the system's own, or those a ScopedVolumeSource gives.
//
// A volume is the root ("/", always, first when the table lacks it) and every mount of a block
// device ("/dev/...", the whole file system: a bind mount of one of its folders is left out) or
// of a network file system. Pseudo file systems (proc, sysfs, tmpfs, cgroup...) and squashfs
// images are not volumes. A mount point mounted over is what its last mount makes it. Volumes
// come in table order.
//
// A volume's name is its device's label when it has one, else the mount point's last name; the
// root without a label is called "/".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zvcore/filesupport/Dir.h"

namespace zvcore::filesupport::volumes {

/// One line of the mount table, escapes decoded.
struct MountEntry {
    std::string root;       ///< the folder of the file system that is mounted ("/" for all of it)
    std::string mountPoint; ///< where it is mounted
    std::string fsType;     ///< "ext4", "nfs4", "fuse.sshfs"...
    std::string source;     ///< "/dev/sda2", "server:/export", "tmpfs"...
};

/// One entry of the label folder, as read: the entry's name and its link's target.
struct LabelLink {
    std::string name;
    std::string target;
};

struct Volume {
    std::string mountPoint; ///< UTF-8
    std::string name;       ///< UTF-8 as far as the label is
};

/// The lines of a mount table. Lines that do not have the table's form are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);
/// Whether a mount, when visible, is a volume.
bool IsVolumeMount(const MountEntry& entry);
/// A mount-table field with its "\ooo" (octal) escapes decoded; a backslash that starts no escape
/// stays as it is.
std::string DecodeMountField(std::string_view field);
/// A label-folder entry name with its "\xNN" escapes decoded; a backslash that starts no escape,
/// and an escape of the NUL byte, stay as they are.
std::string DecodeLabel(std::string_view entryName);

/// The volumes of `table`, named with `labels`.
std::vector<Volume> ListVolumes(std::string_view table, const std::vector<LabelLink>& labels);
/// The name of the volume holding `path` (taken as written, no links followed): the mount whose
/// mount point is the longest leading part of it. Empty when that mount is not a volume or the
/// path is not absolute.
std::string VolumeNameForPath(std::string_view table, const std::vector<LabelLink>& labels, std::string_view path);

/// The links of a label folder; nothing when it cannot be read.
std::vector<LabelLink> ReadLabelFolder(const Dir& folder);

/// For a test: while one lives, the volumes are read from `table` and the label folder
/// `labelFolder` (read at each use) instead of the system's. Nested scopes put the previous source
/// back on destruction.
class ScopedVolumeSource {
public:
    ScopedVolumeSource(std::string table, Dir labelFolder);
    ~ScopedVolumeSource();
    ScopedVolumeSource(const ScopedVolumeSource&) = delete;
    ScopedVolumeSource& operator=(const ScopedVolumeSource&) = delete;

    struct Source;

private:
    std::shared_ptr<const Source> previous_;
};

/// The volumes of the current source (the system's, or a ScopedVolumeSource's), devices given by
/// a link ("/dev/mapper/...") matched with their labels through the link's target.
std::vector<Volume> CurrentVolumes();
/// VolumeNameForPath over the current source.
std::string CurrentVolumeNameForPath(std::string_view path);

} // namespace zvcore::filesupport::volumes
