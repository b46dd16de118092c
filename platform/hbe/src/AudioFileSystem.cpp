/*
 * Keeps a run's temporary audio files in one locked folder per process and cleans up the folders
 * that earlier runs left behind. New files get numbered names in that folder, while files
 * described by a property list are either reopened in place or adopted from a run that has ended.
 * An flock on a file inside each run folder tells living runs from dead ones, since the kernel
 * drops it when the process ends. The single State object holds the folder, its lock and the
 * folders to keep under one mutex, and the live file objects under another. Paths are compared as
 * strings, so they are brought to canonical form first. Terminate removes the run's own folder,
 * unless it must be kept, and then sweeps the others.
 */
#include "hbe/afs/AudioFileSystem.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SoundFileSupport.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/AppConstants.h"
#include "hbe/AudioFormat.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

namespace hbe::afs {

namespace {

namespace fs = std::filesystem;

// The sweep, the adoption check and GetRunFolderOf recognise run folders by this prefix alone.
// Changing it would leave folders made under the old name unswept and their files not adoptable.
constexpr const char* kRunPrefix = "Run-";
constexpr const char* kStartingPrefix = "Starting-";
constexpr const char* kLockName = "run.lock";
constexpr const char* kFilePrefix = "audio-";
constexpr const char* kFileExtension = ".hvaf";

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.AudioFiles", 2);
    channel(message);
}

// Gives the folder in UTF-8 without trailing separators, so that "/tmp/x//" becomes "/tmp/x". A
// lone "/" stays as it is because of the size test.
std::string Normalized(const zvcore::UTF16String& folder)
{
    std::string s = zvcore::UTF16to8(folder);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The path with symbolic links resolved as far as it exists, so that one folder has one name.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    // When links cannot be resolved, the path is only tidied as text, so two spellings of one
    // folder may then stay different.
    if (ec)
        return fs::path(path).lexically_normal().string();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Symbolic links are not resolved here; callers that compare the root with canonical paths resolve
// it themselves.
std::string TempRoot() { return Normalized(AppConstants::GetApplicationSpecificTempFolder()); }

bool IsTemporaryFileName(const std::string& name)
{
    const size_t prefix = std::char_traits<char>::length(kFilePrefix);
    const size_t extension = std::char_traits<char>::length(kFileExtension);
    // The prefix takes 6 characters and the extension 5, so a name needs at least 12:
    // "audio-.hvaf" has 11 and is refused. In "audio-00000001.hvaf" the loop below checks
    // positions 6 to 13. The number of digits is not fixed, because the counter may outgrow its
    // eight places.
    if (name.size() <= prefix + extension || name.compare(0, prefix, kFilePrefix) != 0 ||
        name.compare(name.size() - extension, extension, kFileExtension) != 0)
        return false;
    for (size_t i = prefix; i < name.size() - extension; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// The process-wide state behind the functions of this file.
struct State {
    // Guards root, folder, lockFd and the two folder sets. It is not recursive, and no function
    // here locks it together with filesMutex.
    std::mutex mutex;
    std::string root;   // the application's temporary folder the run folder lies in
    std::string folder; // the run's folder, canonical, no trailing separator; empty before it is made
    // The open descriptor is what holds the flock on the run folder; closing it tells other
    // programs that the run has ended. It is -1 when there is no folder.
    int lockFd = -1;
    std::set<std::string> protectedFolders;
    std::set<std::string> recoveryFolders;
    // Never reset, so file names do not repeat within a process even when the folder has to be
    // made anew.
    std::atomic<uint64_t> counter{0};

    std::mutex filesMutex; // the temporary files alive in the process, by canonical path
    // Weak pointers, so the map does not keep a file alive. An entry may have expired, and lookups
    // must handle a null lock().
    std::map<std::string, std::weak_ptr<hbe::detail::TemporaryFileOnDisk>> files;

    // Never destroyed: workers may release the last file of an operation while the process exits.
    static State& Get()
    {
        static State* const state = new State;
        return *state;
    }

    // The caller holds the mutex. The folder is made under a name no sweep looks at, locked, and
    // only then given its run name, so another run's shut-down never removes it while it is born.
    bool EnsureFolder(std::string& why)
    {
        std::error_code ec;
        // The directory is checked on each call, since something outside the process may have
        // deleted it during a long run.
        if (!folder.empty() && fs::is_directory(folder, ec))
            return true;
        if (!folder.empty())
            TraceLine("The run's audio folder \"" + folder + "\" is gone; making a new one.");
        // The old descriptor still refers to the lock file of the vanished folder. It is closed
        // before lockFd is reused, or it would leak.
        if (lockFd >= 0) {
            ::close(lockFd);
            lockFd = -1;
        }
        folder.clear();
        root = TempRoot();
        // Kept apart from ec so that the root's own error survives to be reported. A failure here
        // does not return at once: making the staging folder decides.
        std::error_code made;
        fs::create_directories(root, made);
        std::random_device random;
        char id[64];
        // The process number alone could recur after a crash or restart; the 64 random bits keep
        // the name from meeting an older folder.
        std::snprintf(id, sizeof(id), "%d-%08x%08x", int(::getpid()), random(), random());
        const std::string staging = root + "/" + kStartingPrefix + id;
        const std::string final = root + "/" + kRunPrefix + id;
        if (!fs::create_directory(staging, ec)) {
            // Why the root could not be made says more than that the folder in it could not.
            why = "The temporary folder \"" + root + "\" is full or not writable; it cannot hold the run's audio (" +
                  (made ? made : ec).message() + ").";
            return false;
        }
        int fd = ::open((staging + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock belongs to the open file, not to its path, so it stays held across the rename.
        // Locking after the rename would leave a moment in which a sweep sees an unlocked run
        // folder and deletes it.
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staging.c_str(), final.c_str()) != 0) {
            why = "The run's audio folder cannot be made in \"" + root + "\".";
            if (fd >= 0)
                ::close(fd);
            fs::remove_all(staging, ec);
            return false;
        }
        lockFd = fd;
        // Resolved only after the rename, when the whole path exists, so that it can match the
        // canonical paths in the folder sets and the file map.
        folder = Canonical(final);
        TraceLine("The run's audio folder is \"" + folder + "\".");
        return true;
    }

    // The run folders the recovery records in the known recovery folders name. No lock held: it
    // reads files.
    std::set<std::string> NamedByRecoveryRecords()
    {
        std::set<std::string> folders;
        {
            // The set is copied under the lock and the files are read without it. As this function
            // locks the mutex itself, callers must call it before they take the lock.
            std::lock_guard lock(mutex);
            folders = recoveryFolders;
        }
        std::set<std::string> named;
        for (const std::string& folder : folders) {
            std::error_code ec;
            // A recovery folder that is missing or unreadable sets ec and simply adds nothing.
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().extension().string() != zvcore::UTF16to8(RecoveryFileWriter::kFileExtension))
                    continue;
                RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(it->path().string())));
                for (const auto& run : reader.GetRunFolders())
                    named.insert(Canonical(zvcore::UTF16to8(run)));
            }
        }
        return named;
    }
};

// Whether the path names a temporary file of a run folder of the application's temporary folder
// that this run may adopt: a plain file (not a link) named as the file system names its files, in
// a run folder whose run does not live on (or this run's own). Gives its canonical path.
bool CheckAdoptable(const std::string& path, std::string& canonical, std::string& why)
{
    const fs::path p(path);
    if (!p.is_absolute() || !IsTemporaryFileName(p.filename().string())) {
        why = "\"" + path + "\" is not a temporary audio file of the application.";
        return false;
    }
    struct stat st {};
    // lstat looks at the path itself; stat would follow a link and report the file it points to as
    // a plain one.
    if (::lstat(path.c_str(), &st) != 0) {
        why = "the temporary audio file \"" + path + "\" is gone.";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "\"" + path + "\" is not a plain file.";
        return false;
    }
    std::error_code folderError, rootError;
    const fs::path folder = fs::canonical(p.parent_path(), folderError);
    const fs::path root = fs::canonical(TempRoot(), rootError);
    // The file must lie exactly one level below a run folder's root. With the root "/t/app",
    // "/t/app/Run-7-ab/audio-00000001.hvaf" passes, while the same name in "/t/app/Run-7-ab/sub"
    // fails because the parent of "sub" is not the root. Both sides are canonical, so links and
    // ".." cannot disguise the place.
    if (folderError || rootError || folder.parent_path() != root || folder.filename().string().rfind(kRunPrefix, 0) != 0) {
        why = "\"" + path + "\" does not lie in a run folder of the application's temporary folder.";
        return false;
    }
    State& state = State::Get();
    std::string own;
    {
        std::lock_guard lock(state.mutex);
        own = state.folder;
    }
    // The run's own folder must skip the probe: flock treats a second open of the same file as a
    // rival even within one process, so the run would appear to be another living program.
    if (folder.string() != own) {
        // A run that lives holds its folder's lock; its files are its own.
        int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC);
        // Only a lock file that opens and refuses the lock counts as held; a folder whose lock
        // file cannot be opened is taken as not in use. If the probe gets the lock, the close
        // below gives it back.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        if (held) {
            why = "the temporary audio file \"" + path + "\" belongs to a program that is still running.";
            return false;
        }
    }
    // The folder is resolved and the last part is known not to be a link, so this is the same form
    // the file map uses as its key.
    canonical = (folder / p.filename()).string();
    return true;
}

// Returns null in each case, so that callers can report and leave in one statement; errorText may
// be null.
boost::intrusive_ptr<VirtualAudioFile> Fail(zvcore::UTF16String* errorText, const std::string& why)
{
    if (errorText)
        *errorText = zvcore::UTF8to16("The audio file cannot be recovered: " + why);
    return nullptr;
}

} // namespace

// Picks the next free name while holding the mutex, then makes the file without it, so that file
// creation does not block other users of the state. Returns null with the reason in errorText when
// there is no folder.
boost::intrusive_ptr<VirtualAudioFile> AudioFileSystem::AudioFileCreateNormal(
    int32_t sampleRate, const zvmediatypes::AudioChannelLayout& layout, zvcore::UTF16String* errorText)
{
    State& state = State::Get();
    std::string path;
    {
        std::lock_guard lock(state.mutex);
        std::string why;
        if (!state.EnsureFolder(why)) {
            if (errorText)
                *errorText = zvcore::UTF8to16(why);
            return nullptr;
        }
        char name[48];
        // The first file of a process is "/audio-00000001.hvaf", as fetch_add gives the value
        // before the increment. Even a 20-digit counter fits the 48 characters.
        // IsTemporaryFileName must keep accepting what is built here.
        std::snprintf(name, sizeof(name), "/%s%08llu%s", kFilePrefix,
                      static_cast<unsigned long long>(state.counter.fetch_add(1) + 1), kFileExtension);
        path = state.folder + name;
    }
    AudioFormat format = AudioFormat::CreateAudioFormat(layout, sampleRate);
    return hbe::detail::VirtualFileAccess::MakeTemporary(path, format, errorText);
}

// Rebuilds a file from its saved description. "InPlace" reopens a source file and requires it to
// be unchanged; "Temporary" takes over a file in a run folder. Any failed check returns null with
// the reason, and a temporary file is not set to be deleted by an adoption that failed.
boost::intrusive_ptr<VirtualAudioFile> AudioFileSystem::AudioFileCreateFromSerialized(
    const zvcore::proplist::PropList& list, zvcore::UTF16String* errorText)
{
    int32_t version = 0, rate = 0, sampleType = 0;
    int64_t frames = 0;
    std::string kind, path;
    std::vector<uint32_t> layout;
    uint64_t device = 0, inode = 0;
    // The tests short-circuit, so a value is looked at only after it was read. Just version 1 is
    // accepted, and the layout must name between 1 and kMaxFileChannels channels, as its length
    // becomes the channel count.
    if (!list.GetValue("Version", version) || version != 1 || !list.GetValue("Kind", kind) ||
        !list.GetValue("Path", path) || !list.GetValue("Frames", frames) || !list.GetValue("SampleRate", rate) ||
        !list.GetValue("SampleType", sampleType) || !list.GetValue("ChannelLayout", layout) ||
        !list.GetValue("Device", device) || !list.GetValue("Inode", inode) || frames < 0 || rate < 0 ||
        layout.empty() || layout.size() > size_t(kMaxFileChannels))
        return Fail(errorText, "its description is missing or damaged.");
    zvmediatypes::AudioChannelLayout channels;
    for (uint32_t d : layout)
        channels.push_back(zvmediatypes::AudioChannelDescription(d));
    AudioFormat format = AudioFormat::CreateAudioFormat(channels, rate);
    format.SetSampleType(pliox::AudioSampleType(sampleType));

    if (kind == "InPlace") {
        FileIdentity recorded;
        recorded.device = device;
        recorded.inode = inode;
        if (!list.GetValue("Size", recorded.size) || !list.GetValue("Modified", recorded.modifiedNanoseconds))
            return Fail(errorText, "its description is missing or damaged.");
        zvcore::UTF16String why;
        auto reader = MediaReader::OpenAudioFile(path, &why);
        if (!reader)
            return Fail(errorText, zvcore::UTF16to8(why));
        // The very file it was, unchanged: a file saved over it (a new inode at the same path) or
        // rewritten in place may have the same length and format, and reading it at the recorded
        // offsets would give other audio without any sign of it.
        const FileIdentity& now = reader->GetFileIdentity();
        // Asked before the full comparison so that the message can tell a different file from the
        // same file with new contents.
        if (!now.SameFile(recorded))
            return Fail(errorText, "the source file \"" + path + "\" was replaced by another file (saved over, moved or copied).");
        if (now != recorded)
            return Fail(errorText, "the source file \"" + path + "\" was rewritten since (its size or modification time changed).");
        // Even with a matching identity, the reader must agree with the description in length,
        // channel count and rate, and be able to read in place.
        if (reader->CanReadInPlace() != ReadInPlace::kYes || reader->GetDuration() != frames ||
            reader->GetAudioFormat().GetChannelCount() != format.GetChannelCount() ||
            reader->GetAudioFormat().GetSampleRate() != rate)
            return Fail(errorText, "the source file \"" + path + "\" has changed.");
        return CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(path), reader);
    }
    if (kind != "Temporary")
        return Fail(errorText, "its kind is unknown.");

    std::string canonical, why;
    if (!CheckAdoptable(path, canonical, why))
        return Fail(errorText, why);
    FileIdentity id;
    id.device = device;
    id.inode = inode;
    bool made = false;
    std::shared_ptr<hbe::detail::TemporaryFileOnDisk> disk;
    {
        State& state = State::Get();
        std::lock_guard lock(state.filesMutex);
        // Lookup and insertion happen under one lock, so two adoptions of the same path share one
        // object instead of each believing it owns the file.
        auto it = state.files.find(canonical);
        if (it != state.files.end())
            disk = it->second.lock();
        if (!disk) {
            // Kept on disk until the adoption has succeeded.
            disk = std::make_shared<hbe::detail::TemporaryFileOnDisk>(canonical, id);
            disk->autoDelete = false;
            state.files[canonical] = disk;
            // Remembers that this call created the object. Only then may it switch deletion on at
            // the end; an object that was already alive keeps the setting it has.
            made = true;
        }
    }
    // An object found in the map may stand for a newer file at the same path, so its identity is
    // compared with the recorded one before it is used.
    if (!disk->identity.SameFile(id))
        return Fail(errorText, "another file took the place of \"" + path + "\".");
    zvcore::UTF16String adoptError;
    auto file = hbe::detail::VirtualFileAccess::MakeAdopted(disk, format, frames, &adoptError);
    if (!file)
        return Fail(errorText, zvcore::UTF16to8(adoptError));
    if (made)
        disk->autoDelete = true;
    return file;
}

// Makes the folder when there is none yet. The result ends in a separator, unlike State::folder,
// and is empty when the folder cannot be made.
zvcore::UTF16String AudioFileSystem::GetRunFolder()
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    std::string why;
    if (!state.EnsureFolder(why))
        return {};
    return zvcore::UTF8to16(state.folder + "/");
}

// Finds the run folder a path lies in from its text alone, so the file need not exist. The result
// has no trailing separator and is empty for a path outside any run folder.
zvcore::UTF16String AudioFileSystem::GetRunFolderOf(const zvcore::UTF16String& path)
{
    const std::string p = fs::path(zvcore::UTF16to8(path)).lexically_normal().string();
    // The temporary folder may be known by two names, as configured and with links resolved, and a
    // caller's path may use either. The second stays empty, and is skipped, until the run's folder
    // exists.
    std::string roots[2] = {TempRoot(), ""};
    {
        State& state = State::Get();
        std::lock_guard lock(state.mutex);
        if (!state.folder.empty())
            roots[1] = fs::path(state.folder).parent_path().string();
    }
    for (const std::string& root : roots) {
        const std::string prefix = root + "/" + kRunPrefix;
        if (root.empty() || p.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t slash = p.find('/', prefix.size());
        // The id after the prefix must not be empty, and a separator must follow it.
        // "/t/app/Run-7-ab/audio-00000001.hvaf" gives "/t/app/Run-7-ab", but the bare folder path
        // gives nothing.
        if (slash != std::string::npos && slash > prefix.size())
            return zvcore::UTF8to16(p.substr(0, slash));
    }
    return {};
}

// Keeps the folder from being removed by RemoveEarlierRuns and Terminate. Protection is a set, not
// a count: adding a folder twice still needs only one removal to undo.
void AudioFileSystem::AddProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    state.protectedFolders.insert(Canonical(Normalized(folder)));
}

void AudioFileSystem::RemoveProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    state.protectedFolders.erase(Canonical(Normalized(folder)));
}

// Looks only at explicit protection; a folder that a recovery record names is kept by the sweeps
// too but answers false here.
bool AudioFileSystem::IsProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    return state.protectedFolders.count(Canonical(Normalized(folder))) != 0;
}

// Registers a folder whose recovery records are read before each sweep. Links are not resolved,
// which costs at most a second reading, as the run folders found are gathered in a set.
void AudioFileSystem::AddRecoveryFolder(const zvcore::UTF16String& folder)
{
    if (folder.empty())
        return;
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    state.recoveryFolders.insert(Normalized(folder));
}

namespace {

/// The bytes the files under `folder` take; what cannot be read counts nothing.
uintmax_t BytesIn(const std::string& folder)
{
    uintmax_t bytes = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // A separate error code, so that one unreadable file is left out without ending the walk.
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !sizeError) {
            const uintmax_t size = it->file_size(sizeError);
            if (!sizeError)
                bytes += size;
        }
    }
    return bytes;
}

} // namespace

namespace {

// Removes every run folder of the root but `own` that no running program holds and `kept` does
// not keep; the state's mutex is held. Says what each freed in the trace.
template <class Kept>
int SweepEarlierRuns(const std::string& root, const std::string& own, const Kept& kept)
{
    int removed = 0;
    uintmax_t freed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        // The run's own folder is passed over before the lock is probed. These comparisons are by
        // text, so root must be canonical, as own and the kept folders are.
        if (name.rfind(kRunPrefix, 0) != 0 || path == own || kept(path) || !it->is_directory(ec))
            continue;
        // A run that lives holds its lock; a folder without one was never a finished run folder.
        int fd = ::open((path + "/" + kLockName).c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Measured before the removal, as there is nothing left to measure afterwards. The lock
        // just taken is held until the folder is gone, so another program's sweep or adoption
        // check sees it as in use meanwhile.
        const uintmax_t bytes = BytesIn(path);
        std::error_code removeError;
        fs::remove_all(path, removeError);
        if (fd >= 0)
            ::close(fd);
        // A folder removed only in part counts neither as removed nor as freed.
        if (!removeError) {
            ++removed;
            freed += bytes;
            TraceLine("Removed the audio folder \"" + path + "\" of an earlier run (" + std::to_string(bytes) +
                      " bytes).");
        }
    }
    if (removed > 0)
        TraceLine("The audio folders of earlier runs freed " + std::to_string(freed) + " bytes.");
    return removed;
}

} // namespace

// Can be called while the run goes on: its own folder is left alone. Returns how many folders were
// removed.
int AudioFileSystem::RemoveEarlierRuns()
{
    State& state = State::Get();
    // Read before the mutex is taken, because the function locks the same mutex itself.
    const std::set<std::string> named = state.NamedByRecoveryRecords();
    std::lock_guard lock(state.mutex);
    const auto kept = [&](const std::string& folder) {
        return state.protectedFolders.count(folder) != 0 || named.count(folder) != 0;
    };
    // The iterator builds its paths from the root it is given. If "/tmp" were a link to
    // "/private/tmp", an unresolved root would yield "/tmp/..." names that match no protected
    // folder, and those folders would be deleted.
    return SweepEarlierRuns(Canonical(state.root.empty() ? TempRoot() : state.root), state.folder, kept);
}

// Ends the run's use of its folder and returns the number of folders removed, its own included. A
// later request for a file or folder makes a new run folder.
int AudioFileSystem::Terminate()
{
    State& state = State::Get();
    const std::set<std::string> named = state.NamedByRecoveryRecords();
    std::lock_guard lock(state.mutex);
    auto kept = [&](const std::string& folder) {
        return state.protectedFolders.count(folder) != 0 || named.count(folder) != 0;
    };
    int removed = 0;
    std::error_code ec;
    // A copy, since state.folder is cleared below while the sweep still needs the name to pass
    // this folder over.
    const std::string own = state.folder;
    if (!own.empty()) {
        // A kept folder stays on disk, but its lock is released below, which is what lets a later
        // run adopt its files. On removal the error code is tested too, as remove_all reports
        // failure with the largest count, which is also above zero.
        if (kept(own))
            TraceLine("The run's audio folder \"" + own + "\" is kept: crash recovery needs it.");
        else if (fs::remove_all(own, ec) > 0 && !ec)
            ++removed;
        ::close(state.lockFd);
        state.lockFd = -1;
        state.folder.clear();
    }
    // Taken before state.root is cleared, so the sweep covers the root the run folder was made in
    // even if the configured one has changed since.
    const std::string root = Canonical(state.root.empty() ? TempRoot() : state.root);
    state.root.clear();
    return removed + SweepEarlierRuns(root, own, kept);
}

} // namespace hbe::afs

namespace hbe::detail {

// Enters the object under its path and replaces any earlier entry. The path must be canonical, or
// lookups will miss it.
void RegisterTemporaryFile(const std::shared_ptr<TemporaryFileOnDisk>& disk)
{
    auto& state = afs::State::Get();
    std::lock_guard lock(state.filesMutex);
    state.files[disk->path] = disk;
}

// Returns null both for an unknown path and for one whose file object is already gone. The
// returned pointer keeps the object alive after the lock is released.
std::shared_ptr<TemporaryFileOnDisk> FindTemporaryFile(const std::string& canonicalPath)
{
    auto& state = afs::State::Get();
    std::lock_guard lock(state.filesMutex);
    auto it = state.files.find(canonicalPath);
    return it == state.files.end() ? nullptr : it->second.lock();
}

// Locks filesMutex itself, so it must not be called while that mutex is held.
void ForgetTemporaryFile(const TemporaryFileOnDisk& disk)
{
    auto& state = afs::State::Get();
    std::lock_guard lock(state.filesMutex);
    auto it = state.files.find(disk.path);
    // Only its own entry: a newer file object may have taken the path since.
    if (it != state.files.end() && it->second.expired())
        state.files.erase(it);
}

} // namespace hbe::detail
