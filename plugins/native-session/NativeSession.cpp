// "NativeSession.hses": the program's own session files, read and written through the plug-in
// interfaces only, as any other session plug-in is.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <xercesc/util/PlatformUtils.hpp>

#include "SessionFile.h"
#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"
#include "hses/ISessionGetPlugInInfo.h"
#include "hses/ISessionOpen.h"
#include "hses/QueryInterfaces.h"
#include "hses/SessionInterface.h"

namespace {

constexpr const char* kIdentity = "E4FE4447-02D0-44c6-90C8-89D5083FCD26";
// A session file larger than this is not one of ours: the reader holds the whole file and its
// element tree, a few times the file's size, before anything reaches the session.
constexpr long long kMaxFileBytes = 1LL << 30;

// The file named by command 3, kept for the next command 4 or 5 of the same thread, which takes
// it: each read or write works on its own path, so reads and writes on two threads never meet,
// and a read or write no command 3 went before names no file at all. Kept in a map by thread
// rather than in thread-local storage: the module can be unloaded while those threads live on.
std::mutex gNamedFilesMutex;
std::map<std::thread::id, std::string> gNamedFiles;

void NameFile(std::string path)
{
    std::lock_guard<std::mutex> lock(gNamedFilesMutex);
    gNamedFiles[std::this_thread::get_id()] = std::move(path);
}

std::optional<std::string> TakeNamedFile()
{
    std::lock_guard<std::mutex> lock(gNamedFilesMutex);
    auto it = gNamedFiles.find(std::this_thread::get_id());
    if (it == gNamedFiles.end())
        return std::nullopt;
    std::optional<std::string> path = std::move(it->second);
    gNamedFiles.erase(it);
    return path;
}

std::string Utf8(const char16_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Wide(const std::string& utf8)
{
    // Messages are ASCII apart from what Xerces quotes; decode the common forms.
    std::u16string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char16_t(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            out += char16_t(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            out += char16_t(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
            i += 2;
        } else {
            out += u'?';
        }
    }
    return out;
}

void Report(hses::ISessionError* error, const std::string& message)
{
    hsdk::InterfacePtr<hses::ISessionError> held(error);
    if (!held)
        return;
    const std::u16string text = Wide(message);
    held->AddWarningText(text.c_str());
    held->SetErrorText(text.c_str());
}

int32_t Handshake(hses::ISessionGetPlugInInfo* info)
{
    info->SetPlugInInterfaceVersion(1, 0);
    info->SetPlugInIdentity(kIdentity, u"Halvern Session");
    const char16_t* extensions[] = {u"hvsx"};
    info->AddInputFormat(u"Halvern Session", extensions, 1);
    info->AddOutputFormat(u"Halvern Session", extensions, 1);
    return hses::kSessionInterfaceReturnCode_Success;
}

/// Reads the whole file into `bytes`; false with the reason in `why`. What is not a regular file
/// (a pipe, a device, a folder) is refused before anything is read: a read of a pipe would wait
/// for a writer that never comes.
bool ReadFile(const std::string& path, std::string& bytes, std::string& why)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(named.st_mode)) {
        why = "it is not a regular file";
        return false;
    }
    // Opened without waiting and checked again, as something else may stand at the path by now.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(::fdopen(fd, "rb"), std::fclose);
    if (!file) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return false;
    }
    if (st.st_size > kMaxFileBytes) {
        why = "it is larger than a session file can be";
        return false;
    }
    bytes.resize(size_t(st.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        why = std::ferror(file.get()) ? std::strerror(errno) : "it was cut short while it was read";
        return false;
    }
    return true;
}

int32_t Import(hses::IEditSession* session)
{
    const std::optional<std::string> path = TakeNamedFile();
    if (!path) {
        Report(session->GetSessionError(), "No session file was named for the read.");
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    std::string bytes;
    std::string why;
    if (!ReadFile(*path, bytes, why)) {
        Report(session->GetSessionError(), "The session file could not be read: " + *path + ": " + why + ".");
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    try {
        hvsx::Element root = hvsx::ParseText(bytes);
        // The bytes are done with once parsed: the tree and the records the session is built
        // into need the room.
        std::string().swap(bytes);
        hvsx::ApplyTree(root, *session);
    } catch (const hvsx::NewerVersion& newer) {
        Report(session->GetSessionError(), "This session was saved by a newer version (format " + newer.version +
                                               "); this version reads format " + std::to_string(hvsx::kFormatVersion) + ".");
        return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
    } catch (const hvsx::Damage& damage) {
        Report(session->GetSessionError(), "The session file is damaged: line " + std::to_string(damage.line) +
                                               ", column " + std::to_string(damage.column) + ": " + damage.what());
        return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
    }
    return hses::kSessionInterfaceReturnCode_Success;
}

/// What a write asks the disk to start on at a time.
constexpr off_t kSyncRange = off_t(1) << 20;

/// Writes all of `data`, a piece the kernel takes only in part or after a signal included.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

int32_t Export(hses::IQuerySession* session)
{
    // The path is the host's temporary file; the host flushes and renames it into place.
    const std::optional<std::string> path = TakeNamedFile();
    if (!path) {
        Report(session->GetSessionError(), "No session file was named for the write.");
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Report(session->GetSessionError(), std::string("The session file could not be written: ") + std::strerror(errno));
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    bool failed = false;
    int cause = 0;
    off_t written = 0;
    // The start of what the disk has not been asked to write yet.
    off_t unsynced = 0;
    const bool complete = hvsx::WriteSession(*session, [&](const char* data, size_t size) {
        failed = !WriteAll(fd, data, size);
        if (failed && cause == 0)
            cause = errno != 0 ? errno : ENOSPC;
        written += off_t(size);
        // The disk starts on each megabyte at once, so the host's flush at the end waits only for
        // the last ones; asking for less at a time costs more than it gains.
        if (!failed && written - unsynced >= kSyncRange) {
            ::sync_file_range(fd, unsynced, written - unsynced, SYNC_FILE_RANGE_WRITE);
            unsynced = written;
        }
        return !failed;
    });
    if (::close(fd) != 0 && !failed) {
        failed = true;
        cause = errno;
    }
    if (failed) {
        Report(session->GetSessionError(),
               std::string("The session file could not be written: ") + std::strerror(cause));
        return hses::kSessionInterfaceReturnCode_GeneralError;
    }
    // Stopped by the host: what was written is thrown away with the temporary file.
    return complete ? hses::kSessionInterfaceReturnCode_Success : hses::kSessionInterfaceReturnCode_GeneralError;
}

int32_t Run(int32_t command, void* data)
{
    switch (command) {
    case hses::kSessionInterfaceCommand_GetPlugInInfo:
        return data ? Handshake(static_cast<hses::ISessionGetPlugInInfo*>(data)) : hses::kSessionInterfaceReturnCode_GeneralError;
    case hses::kSessionInterfaceCommand_Initialize:
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
        return hses::kSessionInterfaceReturnCode_Success;
    case hses::kSessionInterfaceCommand_Terminate:
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
        return hses::kSessionInterfaceReturnCode_Success;
    case hses::kSessionInterfaceCommand_OpenFile: {
        if (!data)
            return hses::kSessionInterfaceReturnCode_GeneralError;
        hsdk::InterfacePtr<hsdk::IString> path(static_cast<hses::ISessionOpen*>(data)->GetFilePath());
        NameFile(path ? Utf8(path->GetString(), path->GetLength()) : std::string());
        return hses::kSessionInterfaceReturnCode_Success;
    }
    case hses::kSessionInterfaceCommand_Import:
        return data ? Import(static_cast<hses::IEditSession*>(data)) : hses::kSessionInterfaceReturnCode_GeneralError;
    case hses::kSessionInterfaceCommand_Export:
        return data ? Export(static_cast<hses::IQuerySession*>(data)) : hses::kSessionInterfaceReturnCode_GeneralError;
    default:
        return hses::kSessionInterfaceReturnCode_UnknownCommand;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t SessionInterface(int32_t command, void* data)
{
    return Run(command, data);
}
