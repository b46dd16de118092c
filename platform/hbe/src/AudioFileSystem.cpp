#include "hbe/afs/AudioFileSystem.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "VirtualAudioFileImpl.h"
#include "hbe/AppConstants.h"
#include "hbe/AudioFormat.h"
#include "zvcore/debug/Trace.h"

namespace hbe::afs {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRunPrefix = "Run-";
constexpr const char* kStartingPrefix = "Starting-";
constexpr const char* kLockName = "run.lock";

void TraceLine(const std::string& message)
{
    static zvcore::debug::TraceChannel channel("HvLog.AudioFiles", 2);
    channel(message);
}

std::string Normalized(const zvcore::UTF16String& folder)
{
    std::string s = zvcore::UTF16to8(folder);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

struct State {
    std::mutex mutex;
    std::string root;   // the application's temporary folder the run folder lies in
    std::string folder; // the run's folder, no trailing separator; empty before it is made
    int lockFd = -1;
    std::set<std::string> protectedFolders;
    std::atomic<uint64_t> counter{0};

    static State& Get()
    {
        static State state;
        return state;
    }

    // The caller holds the mutex. The folder is made under a name no sweep looks at, locked, and
    // only then given its run name, so another run's shut-down never removes it while it is born.
    bool EnsureFolder(std::string& why)
    {
        std::error_code ec;
        if (!folder.empty() && fs::is_directory(folder, ec))
            return true;
        if (!folder.empty())
            TraceLine("The run's audio folder \"" + folder + "\" is gone; making a new one.");
        if (lockFd >= 0) {
            ::close(lockFd);
            lockFd = -1;
        }
        folder.clear();
        root = Normalized(AppConstants::GetApplicationSpecificTempFolder());
        fs::create_directories(root, ec);
        std::random_device random;
        char id[64];
        std::snprintf(id, sizeof(id), "%d-%08x%08x", int(::getpid()), random(), random());
        const std::string staging = root + "/" + kStartingPrefix + id;
        const std::string final = root + "/" + kRunPrefix + id;
        if (!fs::create_directory(staging, ec)) {
            why = "The temporary folder \"" + root + "\" cannot hold the run's audio: " + ec.message() + ".";
            return false;
        }
        int fd = ::open((staging + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staging.c_str(), final.c_str()) != 0) {
            why = "The run's audio folder cannot be made in \"" + root + "\".";
            if (fd >= 0)
                ::close(fd);
            fs::remove_all(staging, ec);
            return false;
        }
        lockFd = fd;
        folder = final;
        TraceLine("The run's audio folder is \"" + folder + "\".");
        return true;
    }
};

} // namespace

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
        std::snprintf(name, sizeof(name), "/audio-%08llu.hvaf",
                      static_cast<unsigned long long>(state.counter.fetch_add(1) + 1));
        path = state.folder + name;
    }
    AudioFormat format = AudioFormat::CreateAudioFormat(layout, sampleRate);
    return hbe::detail::VirtualFileAccess::MakeTemporary(path, format, errorText);
}

zvcore::UTF16String AudioFileSystem::GetRunFolder()
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    std::string why;
    if (!state.EnsureFolder(why))
        return {};
    return zvcore::UTF8to16(state.folder + "/");
}

void AudioFileSystem::AddProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    state.protectedFolders.insert(Normalized(folder));
}

void AudioFileSystem::RemoveProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    state.protectedFolders.erase(Normalized(folder));
}

bool AudioFileSystem::IsProtectedRunFolder(const zvcore::UTF16String& folder)
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    return state.protectedFolders.count(Normalized(folder)) != 0;
}

int AudioFileSystem::Terminate()
{
    State& state = State::Get();
    std::lock_guard lock(state.mutex);
    int removed = 0;
    std::error_code ec;
    const std::string own = state.folder;
    if (!own.empty()) {
        if (!state.protectedFolders.count(own) && fs::remove_all(own, ec) > 0 && !ec)
            ++removed;
        ::close(state.lockFd);
        state.lockFd = -1;
        state.folder.clear();
    }
    const std::string root =
        state.root.empty() ? Normalized(AppConstants::GetApplicationSpecificTempFolder()) : state.root;
    state.root.clear();
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        if (name.rfind(kRunPrefix, 0) != 0 || path == own || state.protectedFolders.count(path) ||
            !it->is_directory(ec))
            continue;
        // A run that lives holds its lock; a folder without one was never a finished run folder.
        int fd = ::open((path + "/" + kLockName).c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::error_code removeError;
        fs::remove_all(path, removeError);
        if (fd >= 0)
            ::close(fd);
        if (!removeError) {
            ++removed;
            TraceLine("Removed the audio folder \"" + path + "\" of an earlier run.");
        }
    }
    return removed;
}

} // namespace hbe::afs
