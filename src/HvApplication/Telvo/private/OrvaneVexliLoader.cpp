#include "Telvo/private/OrvaneVexliLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <charconv>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "Telvo/private/OrvaneVexliService.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/RegularFileReader.h"

namespace fs = std::filesystem;

namespace app::telvo {
namespace {

// The earlier product-family text the service no longer knows, and the one it stands for now.
constexpr const char* kEarlierFamilyText = "HalvernSuite25";
constexpr const char* kLaterFamilyText = "HalvernSuite26";

// A policy value is a short number; anything longer is not one.
constexpr size_t kMaxPolicyFileSize = 64;

// Handed to the service with the product display names, of which the module has none.
constexpr int32_t kDisplayNameMode = 5;

struct EntryPoints {
    OrvaneVexliInitializeWProc initialize = nullptr;
    OrvaneVexliSetProductDisplayNameWProc setProductDisplayName = nullptr;
    OrvaneVexliEnableCrashDetectionProc enableCrashDetection = nullptr;
    OrvaneVexliGetLogHandleProc getLogHandle = nullptr;
    OrvaneVexliTerminateProc terminate = nullptr;
};

struct LoaderState {
    void* library = nullptr; // null while not loaded
    zvcore::UTF16String libraryFolder;
    std::string familyText;
    bool crashDetection = false;
    EntryPoints entryPoints;
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

void RemoveTrailingSeparators(zvcore::UTF16String& folder)
{
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
}

bool IsValidUtf8(const char* text)
{
    const std::string s(text);
    return zvcore::UTF16to8(zvcore::UTF8to16(s)) == s;
}

// The policy value: true when it allows logging.
bool ReadPolicyValue(const fs::path& keyFolder)
{
    std::error_code ec;
    const fs::file_status key = fs::status(keyFolder, ec);
    if (key.type() == fs::file_type::not_found)
        return true;
    if (ec || key.type() != fs::file_type::directory)
        return false;

    const fs::path valueFile = keyFolder / kPolicyValueName;
    const fs::file_status value = fs::status(valueFile, ec);
    if (value.type() == fs::file_type::not_found)
        return true;
    if (ec || value.type() != fs::file_type::regular)
        return false;

    // Read as every outside file is: a regular file only, never waiting on what sits at the name.
    zvcore::filesupport::RegularFileReader in(valueFile.string());
    std::string bytes;
    if (!in.IsOpen() || !in.ReadAll(bytes, kMaxPolicyFileSize))
        return false;

    std::string_view text(bytes);
    const auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    int64_t number = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (err != std::errc() || end != text.data() + text.size())
        return false;
    // A 32-bit value, written signed or unsigned.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<uint32_t>::max())
        return false;
    return number != 0;
}

// The application folder in its canonical form; empty when it cannot be resolved.
fs::path CanonicalApplicationFolder()
{
    const zvcore::filesupport::Dir app = zvcore::filesupport::Dir::AppDir();
    if (app.IsEmpty())
        return {};
    std::error_code ec;
    fs::path canonical = fs::canonical(app.NativePath(), ec);
    return ec ? fs::path() : canonical;
}

// The service library is taken from the application folder only, by absolute path, so that no
// search path and no folder handed in from outside decides which code runs.
void* LoadFromFolder(const zvcore::UTF16String& folder)
{
    const std::string native = zvcore::UTF16to8(folder);
    if (native.empty() || native.front() != '/')
        return nullptr;
    const fs::path app = CanonicalApplicationFolder();
    if (app.empty())
        return nullptr;
    std::error_code ec;
    const fs::path canonical = fs::canonical(native, ec);
    if (ec || canonical != app)
        return nullptr;
    const fs::path file = app / kServiceLibraryFileName;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Proc>
bool Find(void* library, const char* name, Proc& proc)
{
    proc = reinterpret_cast<Proc>(dlsym(library, name));
    return proc != nullptr;
}

bool LoadServiceLibrary(LoaderState& state)
{
    void* library = LoadFromFolder(state.libraryFolder);
    if (!library) {
        // Second attempt where the application keeps its own modules.
        const zvcore::filesupport::Dir app = zvcore::filesupport::Dir::AppDir();
        zvcore::UTF16String folder = app.FullPath();
        RemoveTrailingSeparators(folder);
        if (folder != state.libraryFolder)
            library = LoadFromFolder(folder);
    }
    if (!library)
        return false;

    EntryPoints found;
    bool all = Find(library, kInitializeEntryPoint, found.initialize) &&
               Find(library, kSetProductDisplayNameEntryPoint, found.setProductDisplayName) &&
               Find(library, kEnableCrashDetectionEntryPoint, found.enableCrashDetection) &&
               Find(library, kGetLogHandleEntryPoint, found.getLogHandle) &&
               Find(library, kTerminateEntryPoint, found.terminate);
    for (const char* name : kUncalledEntryPoints) {
        UncalledEntryPointProc proc = nullptr;
        all = all && Find(library, name, proc);
    }
    if (!all) {
        // A library without every entry point is not used, and none of its addresses is kept.
        dlclose(library);
        return false;
    }
    state.library = library;
    state.entryPoints = found;
    return true;
}

int FirstModule(struct dl_phdr_info* info, size_t, void* data)
{
    // The first module reported is the executable itself.
    *static_cast<std::string*>(data) = info->dlpi_name ? info->dlpi_name : "";
    return 1;
}

} // namespace

bool PolicyAllowsUsageLogging()
{
    const zvcore::filesupport::Dir common = zvcore::filesupport::Dir::CommonFilesDir();
    if (common.IsEmpty())
        return true;
    return ReadPolicyValue(fs::path(common.NativePath()) / kPolicyKeyPath);
}

bool FindExecutableFolder(zvcore::UTF16String& folder)
{
    std::string name;
    if (dl_iterate_phdr(FirstModule, &name) == 0)
        return false;
    // The executable is reported without a name; the kernel knows its file.
    std::error_code ec;
    fs::path file = name.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(name);
    if (ec || !file.is_absolute() || !file.has_parent_path())
        return false;
    folder = zvcore::UTF8to16(file.parent_path().string() + "/");
    return true;
}

} // namespace app::telvo

using app::telvo::LoaderState;

void WrapperOrvaneVexliEnableCrashDetection(bool enable) { app::telvo::State().crashDetection = enable; }

int32_t WrapperOrvaneVexliInitialize(const char* productFamily, const char* productName,
                                     const char* version, const char* build, const char* language,
                                     uint32_t mode, void* host, const char* libraryFolder,
                                     const char* familyOverride, int32_t a, const char* personId,
                                     const char* secondPersonId, void* p, int32_t b, uint8_t c)
{
    using namespace app::telvo;
    if (!productFamily)
        return kStartNoFamily;
    if (!productName)
        return kStartNoProductName;

    LoaderState& state = State();
    zvcore::UTF16String folder;
    if (libraryFolder) {
        if (!IsValidUtf8(libraryFolder))
            return kStartBadFolder;
        folder = zvcore::UTF8to16(libraryFolder);
    } else if (!FindExecutableFolder(folder)) {
        return kStartNoFolder;
    }
    RemoveTrailingSeparators(folder);
    state.libraryFolder = folder;

    state.familyText = familyOverride ? familyOverride : productFamily;
    if (state.familyText == kEarlierFamilyText)
        state.familyText = kLaterFamilyText;

    // The machine policy has the last word whatever mode the caller asks for.
    if (!PolicyAllowsUsageLogging())
        return kStartOk;

    if (!state.library && !LoadServiceLibrary(state))
        return kStartLibraryNotLoaded;

    state.entryPoints.setProductDisplayName(kDisplayNameMode, nullptr, 0);
    state.entryPoints.enableCrashDetection(state.crashDetection ? 1 : 0);
    state.entryPoints.initialize(productFamily, productName, version, build, language, mode, host,
                                 state.libraryFolder.c_str(), state.familyText.c_str(), a, personId,
                                 secondPersonId, p, b, c);
    return kStartOk;
}

void* WrapperOrvaneVexliGetLogHandle()
{
    LoaderState& state = app::telvo::State();
    return state.entryPoints.getLogHandle ? state.entryPoints.getLogHandle() : nullptr;
}

void WrapperOrvaneVexliTerminate()
{
    LoaderState& state = app::telvo::State();
    if (state.entryPoints.terminate) {
        const auto terminate = state.entryPoints.terminate;
        state.entryPoints.terminate = nullptr;
        terminate();
    }
    if (state.library) {
        dlclose(state.library);
        state.library = nullptr;
    }
    // Every address pointed into the library just released.
    state.entryPoints = {};
}
