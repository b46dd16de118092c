/*
 * Parses the manifest text and gathers what it is compared with: the folder's file list and each
 * file's SHA-256. The parser accepts one strict form, with lowercase hashes and strictly ascending
 * paths, so callers can compare strings directly and walk sorted lists side by side. Files are
 * opened through one helper whose descriptor is owned by a small guard, and both readers loop
 * until end of file. Functions that take an error string fill it when they return false.
 */
#include "Manifest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "kpxsign/KPXSignLib.h"
#include "zvcore/filesupport/RegularFileReader.h"

namespace kpxsign::detail {

namespace fs = std::filesystem;

namespace {

// Uppercase is refused because HashFile writes lowercase and the two are compared as text. An
// empty string passes, so the caller has to check the length.
bool IsLowerHex(std::string_view s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The whole relative path is compared, so a file with the same name in a sub-folder is an ordinary
// file.
bool IsSignatureFile(std::string_view path) { return path == KPXSIGN_MANIFEST_NAME || path == KPXSIGN_SIGNATURE_NAME; }

// Closes the descriptor on every return path and accepts a negative one as "not open". A copy
// would close the same descriptor twice, hence the deleted copy operations.
struct FileDescriptor {
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

// Opens a regular file for reading without following a symbolic link at its last component and
// without waiting on whatever else may sit at the name (a FIFO would block an ordinary open).
int OpenRegularFile(const fs::path& file, uint64_t& size, bool& missing)
{
    zvcore::filesupport::RegularFileReader reader(file.string(), false);
    missing = reader.GetStatus() == zvcore::filesupport::RegularFileReader::Status::Missing;
    size = reader.Size();
    // Hands the descriptor to the caller, who must close it; the callers here treat a negative
    // value as failure.
    return reader.Release();
}

} // namespace

bool IsManifestPath(std::string_view path)
{
    if (path.empty() || path.size() > 4096)
        return false;
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash shows up as an empty part: for "a/"
    // the second round starts at 2, finds "" and refuses it. "a/b" moves start 0, 2, 4 and ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // The unsigned type matters: bytes of UTF-8 names from 0x80 up would be negative as signed
    // char and count as control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// On failure entries may hold the lines parsed so far, so they are of use only when the result is
// true.
bool ParseManifest(std::string_view text, std::vector<ManifestEntry>& entries, std::string& error)
{
    entries.clear();
    size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        const size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            return false;
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };

    std::string_view line;
    if (!nextLine(line) || line != kManifestHeader) {
        error = "the manifest has no valid header line";
        return false;
    }
    // A manifest with nothing after its header is valid and gives no entries.
    while (pos < text.size()) {
        if (!nextLine(line)) {
            error = "the manifest's last line has no line end";
            return false;
        }
        // 66 is the shortest line: 64 hash digits, one space and a path of one character. The path
        // starts at index 65 and may itself contain spaces.
        if (line.size() < 66 || line[64] != ' ' || !IsLowerHex(line.substr(0, 64))) {
            error = "the manifest has a damaged line";
            return false;
        }
        ManifestEntry entry{std::string(line.substr(65)), std::string(line.substr(0, 64))};
        if (!IsManifestPath(entry.path) || IsSignatureFile(entry.path)) {
            error = "the manifest lists an invalid path";
            return false;
        }
        // The strict comparison refuses repeats as well as disorder. The order is by byte over the
        // whole path, so "a-b" (0x2D) comes before "a/b" (0x2F).
        if (!entries.empty() && !(entries.back().path < entry.path)) {
            error = "the manifest's paths are not in ascending order";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool ListFolderFiles(const fs::path& folder, std::vector<std::string>& files, std::string& error)
{
    files.clear();
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    const fs::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        // Looks at the entry itself rather than a link's target; otherwise the symbolic link test
        // below could not match.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        // For folder "/data/set", the entry "/data/set/a/b.txt" becomes "a/b.txt", the form the
        // manifest uses.
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (fs::is_symlink(status)) {
            error = "the folder holds a symbolic link: " + relative;
            return false;
        }
        // Directories are walked but not listed, so an empty one leaves no trace in the result.
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status)) {
            error = "the folder holds a special file: " + relative;
            return false;
        }
        if (!IsSignatureFile(relative))
            files.push_back(relative);
    }
    // A failed step also ends the loop, so without this check a partial listing would pass for a
    // complete one.
    if (ec) {
        error = "the folder cannot be read: " + ec.message();
        return false;
    }
    return true;
}

bool HashFile(const fs::path& file, std::string& hash)
{
    uint64_t size = 0;
    bool missing = false;
    FileDescriptor fd(OpenRegularFile(file, size, missing));
    if (fd.fd < 0)
        return false;

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return false;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[1 << 16]);
    for (;;) {
        const ssize_t n = ::read(fd.fd, buffer.get(), 1 << 16);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<size_t>(n)) != 1)
            return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return false;
    static const char kDigits[] = "0123456789abcdef";
    hash.clear();
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte goes first: 0xAF gives index 10, then 15, so "af". The 32
        // digest bytes become 64 digits.
        hash += kDigits[digest[i] >> 4];
        hash += kDigits[digest[i] & 15];
    }
    return true;
}

ReadResult ReadSmallFile(const fs::path& file, size_t limit, std::string& bytes)
{
    uint64_t size = 0;
    bool missing = false;
    FileDescriptor fd(OpenRegularFile(file, size, missing));
    if (fd.fd < 0)
        return missing ? ReadResult::Missing : ReadResult::Failed;
    // Checked before the reserve, so an oversized file costs no memory. A file of exactly limit
    // bytes is accepted.
    if (size > limit)
        return ReadResult::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        // The file can grow after its size was taken, so the limit is applied again to what is
        // really read. On this return bytes keeps the part read so far.
        if (bytes.size() + static_cast<size_t>(n) > limit)
            return ReadResult::TooLarge;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return ReadResult::Ok;
}

} // namespace kpxsign::detail
