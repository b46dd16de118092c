/*
 * Turns the text of the Linux mount table into a list of named volumes, and finds the name of the
 * volume that holds a path. Both jobs parse the table, keep the last mount at each mount point,
 * test it with IsVolumeMount and name it from a disk label or its mount folder. ListVolumes and
 * VolumeNameForPath work only on the table and labels passed in, while the two Current functions
 * read the running system. A ScopedVolumeSource replaces that system data for the whole process
 * while it lives, through a shared pointer guarded by a mutex.
 */
#include "zvcore/filesupport/VolumeTable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <unistd.h>

#include "NativePath.h"

namespace zvcore::filesupport::volumes {

namespace {

// Only for the root and for device names; the table's paths are already normal.
std::string_view LastName(std::string_view path)
{
    // The size check leaves "/" with its one slash, so the root gives an empty name below, while
    // "/dev/sda1/" gives "sda1". NameOf therefore treats the root on its own.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsNetworkFileSystem(std::string_view type)
{
    return IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                          "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "davfs"});
}

// Kept out whatever their source says.
bool IsPseudoFileSystem(std::string_view type)
{
    return IsOneOf(type, {"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
                          "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
                          "autofs", "binfmt_misc", "efivarfs", "ramfs", "rpc_pipefs", "nsfs", "overlay",
                          "selinuxfs", "squashfs"});
}

// A bare "/dev/" names no device, hence more than five characters.
bool StartsWithDevice(std::string_view source) { return source.size() > 5 && source.substr(0, 5) == "/dev/"; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The visible mounts: each mount point once, as its last mount made it, in table order.
std::vector<MountEntry> VisibleMounts(std::vector<MountEntry> entries)
{
    // The keys are views into the strings of entries, so entries must stay unchanged while the map
    // is in use. That is why the mounts are copied out below, not moved.
    std::map<std::string_view, size_t> last;
    // A later mount overwrites the index of an earlier one. With "/", "/mnt", "/mnt" the map ends
    // as 0 and 2, and entry 1 is dropped.
    for (size_t i = 0; i < entries.size(); ++i)
        last[entries[i].mountPoint] = i;
    std::vector<MountEntry> visible;
    for (size_t i = 0; i < entries.size(); ++i)
        if (last[entries[i].mountPoint] == i)
            visible.push_back(entries[i]);
    return visible;
}

using DeviceResolver = std::function<std::string(const std::string&)>;

std::string NameOf(const MountEntry& entry, const std::vector<LabelLink>& labels, const DeviceResolver& resolve)
{
    if (StartsWithDevice(entry.source)) {
        // Without a resolver the source is compared as the table spells it, and the file system is
        // not asked.
        const std::string device = resolve ? resolve(entry.source) : entry.source;
        const std::string_view deviceName = LastName(device);
        // Only last names are compared, since a link target may be relative: "../../sda1" matches
        // "/dev/sda1". An empty label does not end the search, so a later link to the same device
        // can still supply one.
        for (const LabelLink& link : labels) {
            if (!deviceName.empty() && LastName(link.target) == deviceName) {
                std::string label = DecodeLabel(link.name);
                if (!label.empty())
                    return label;
            }
        }
    }
    if (entry.mountPoint == "/")
        return "/";
    // With no label, the mount folder gives the name: "/media/usb" becomes "usb".
    return std::string(LastName(entry.mountPoint));
}

std::vector<Volume> ListVolumesWith(std::string_view table, const std::vector<LabelLink>& labels,
                                    const DeviceResolver& resolve)
{
    std::vector<Volume> volumes;
    bool haveRoot = false;
    for (const MountEntry& entry : VisibleMounts(ParseMountTable(table))) {
        if (!IsVolumeMount(entry))
            continue;
        haveRoot = haveRoot || entry.mountPoint == "/";
        volumes.push_back({entry.mountPoint, NameOf(entry, labels, resolve)});
    }
    // The result always holds the root, so an empty or unreadable table still yields one volume,
    // "/".
    if (!haveRoot)
        volumes.insert(volumes.begin(), Volume{"/", "/"});
    return volumes;
}

std::string VolumeNameForPathWith(std::string_view table, const std::vector<LabelLink>& labels,
                                  std::string_view path, const DeviceResolver& resolve)
{
    // Relative and empty paths have no volume here; they give an empty name, not an error.
    if (path.empty() || path.front() != '/')
        return {};
    const std::string normal = detail::NormalNativePath(path);
    if (normal.empty())
        return {};
    const std::vector<MountEntry> mounts = VisibleMounts(ParseMountTable(table));
    const MountEntry* holder = nullptr;
    for (const MountEntry& entry : mounts) {
        const std::string& mp = entry.mountPoint;
        // The character after the prefix must be a slash: "/mnt/data" holds "/mnt/data/x" but not
        // "/mnt/database". The root needs its own test because it already ends in that slash.
        const bool holds = mp == "/" || normal == mp ||
                           (normal.size() > mp.size() && normal.compare(0, mp.size(), mp) == 0 &&
                            normal[mp.size()] == '/');
        // The longest mount point wins, so "/mnt/data/x" belongs to "/mnt/data" even when "/mnt"
        // and "/" are mounted too.
        if (holds && (!holder || mp.size() > holder->mountPoint.size()))
            holder = &entry;
    }
    if (!holder)
        return "/"; // a table without the root still has it
    // The deepest mount decides alone. A path under a mounted "/proc" gets an empty name and does
    // not fall back to the root's volume.
    return IsVolumeMount(*holder) ? NameOf(*holder, labels, resolve) : std::string();
}

// The system's table. It is small (a few KiB, rarely a MiB); the bound keeps a damaged one from
// taking all memory.
std::string ReadSystemTable()
{
    constexpr size_t kMaxTable = 64u << 20;
    std::string text;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    // The table arrives in pieces, so reading goes on until a read returns nothing or fails; what
    // came before is kept. The bound is tested before each read, so the text can pass it by less
    // than one buffer.
    while (text.size() < kMaxTable) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// A device given through a link ("/dev/mapper/root", "/dev/disk/by-uuid/...") is known to the
// label folder by the node the link leads to.
std::string ResolveDevice(const std::string& source)
{
    char resolved[PATH_MAX];
    // If the path cannot be resolved, the name from the table is still worth comparing with the
    // labels.
    return ::realpath(source.c_str(), resolved) ? std::string(resolved) : source;
}

std::mutex gSourceMutex;
// Null means the real system is used. Shared ownership lets a reader finish with a source that has
// been replaced in the meantime.
std::shared_ptr<const ScopedVolumeSource::Source> gSource;

std::shared_ptr<const ScopedVolumeSource::Source> CurrentSource()
{
    // The lock covers only the copy of the pointer; callers parse and read folders without holding
    // it.
    std::lock_guard<std::mutex> lock(gSourceMutex);
    return gSource;
}

const char* const kSystemLabelFolder = "/dev/disk/by-label";

} // namespace

struct ScopedVolumeSource::Source {
    std::string table;
    Dir labelFolder;
};

ScopedVolumeSource::ScopedVolumeSource(std::string table, Dir labelFolder)
{
    auto source = std::make_shared<Source>(Source{std::move(table), std::move(labelFolder)});
    std::lock_guard<std::mutex> lock(gSourceMutex);
    // Remembering the earlier source lets scopes nest. They must end in reverse order of creation,
    // because each destructor puts back what its own constructor found.
    previous_ = gSource;
    gSource = std::move(source);
}

ScopedVolumeSource::~ScopedVolumeSource()
{
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = previous_;
}

std::string DecodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits: "\040" gives 0*64 + 4*8 + 0 = 32, a
        // space. The first digit stops at 3 so that the largest value, "\377", is 255 and fits a
        // byte. Anything else after a backslash is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string DecodeLabel(std::string_view entryName)
{
    std::string out;
    out.reserve(entryName.size());
    for (size_t i = 0; i < entryName.size(); ++i) {
        // Here the escape is "\x" and two hex digits: "\x20" gives 2*16 + 0 = 32, a space. "\x00"
        // is left undecoded, which keeps a NUL out of the label.
        if (entryName[i] == '\\' && i + 3 < entryName.size() && entryName[i + 1] == 'x') {
            const int hi = HexDigit(entryName[i + 2]), lo = HexDigit(entryName[i + 3]);
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += entryName[i];
    }
    return out;
}

std::vector<MountEntry> ParseMountTable(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);

        fields.clear();
        while (!line.empty()) {
            const size_t blank = line.find(' ');
            // A blank at position 0 comes from a run of spaces and adds no field, so repeated
            // spaces do not shift the field numbers.
            if (blank != 0)
                fields.push_back(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, ...
        size_t separator = 6;
        // The number of optional fields varies, so the type and source are found from the "-". In
        // "25 1 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" the separator is field 7, the type 8
        // and the source 9.
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator >= fields.size() || fields.size() - separator < 3)
            continue;
        MountEntry entry;
        // Decoding must follow the split, since a decoded field may contain spaces of its own.
        entry.root = DecodeMountField(fields[3]);
        const std::string mountPoint = DecodeMountField(fields[4]);
        entry.fsType = std::string(fields[separator + 1]);
        entry.source = DecodeMountField(fields[separator + 2]);
        if (mountPoint.empty() || mountPoint.front() != '/')
            continue;
        // VisibleMounts and the path lookup compare mount points as plain strings, so they need
        // one normal spelling.
        entry.mountPoint = detail::NormalNativePath(mountPoint);
        if (entry.mountPoint.empty()) // it held a NUL
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsVolumeMount(const MountEntry& entry)
{
    // The root is accepted before its type is looked at, so a system running from an overlay still
    // has its volume.
    if (entry.mountPoint == "/")
        return true;
    if (IsPseudoFileSystem(entry.fsType))
        return false;
    // Network mounts are accepted by type because their source is usually a host and share, not a
    // device path.
    if (IsNetworkFileSystem(entry.fsType))
        return true;
    // A subvolume of btrfs shows its own folder as the root; elsewhere that marks a bind mount.
    return StartsWithDevice(entry.source) && (entry.root == "/" || entry.fsType == "btrfs");
}

std::vector<Volume> ListVolumes(std::string_view table, const std::vector<LabelLink>& labels)
{
    return ListVolumesWith(table, labels, nullptr);
}

std::string VolumeNameForPath(std::string_view table, const std::vector<LabelLink>& labels, std::string_view path)
{
    return VolumeNameForPathWith(table, labels, path, nullptr);
}

std::vector<LabelLink> ReadLabelFolder(const Dir& folder)
{
    std::vector<LabelLink> links;
    if (folder.IsEmpty())
        return links;
    DIR* dir = ::opendir(folder.NativePath().c_str());
    if (!dir)
        return links;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        char target[PATH_MAX];
        // readlinkat does not end the text with a NUL, so its length is used. A completely filled
        // buffer may hold a cut-off target and is skipped, as are entries that are not links.
        const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            continue;
        links.push_back({std::string(name), std::string(target, static_cast<size_t>(n))});
    }
    ::closedir(dir);
    // readdir gives no fixed order. Sorting makes NameOf choose the same label each time when
    // several links lead to one device.
    std::sort(links.begin(), links.end(), [](const LabelLink& a, const LabelLink& b) { return a.name < b.name; });
    return links;
}

std::vector<Volume> CurrentVolumes()
{
    // The local pointer keeps the table alive while it is parsed. A replacement source gets no
    // resolver, so its device names are not looked up on the real system.
    if (auto source = CurrentSource())
        return ListVolumesWith(source->table, ReadLabelFolder(source->labelFolder), nullptr);
    return ListVolumesWith(ReadSystemTable(), ReadLabelFolder(Dir(UTF8to16(kSystemLabelFolder))), &ResolveDevice);
}

std::string CurrentVolumeNameForPath(std::string_view path)
{
    if (auto source = CurrentSource())
        return VolumeNameForPathWith(source->table, ReadLabelFolder(source->labelFolder), path, nullptr);
    return VolumeNameForPathWith(ReadSystemTable(), ReadLabelFolder(Dir(UTF8to16(kSystemLabelFolder))), path,
                                 &ResolveDevice);
}

} // namespace zvcore::filesupport::volumes
