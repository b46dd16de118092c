#include "hbe/ModuleWrapper.h"

#include <dlfcn.h>

#include <mutex>

namespace hbe {

namespace {
// dlerror's text is per thread but the loader's state is not: keep a call and its error together.
// Constant-initialized, so a wrapper released during the program's exit still finds it.
constinit std::mutex gLoaderMutex;
std::mutex& LoaderMutex() { return gLoaderMutex; }
} // namespace

ModuleWrapper::ModuleWrapper(void* handle, zvcore::UTF16String path) : handle_(handle), path_(std::move(path)) {}

ModuleWrapper::~ModuleWrapper()
{
    std::lock_guard lock(LoaderMutex());
    ::dlclose(handle_);
}

bool ModuleWrapper::Load(const zvcore::UTF16String& path, Ptr& module, std::string* why)
{
    module.reset();
    const std::string native = zvcore::UTF16to8(path);
    if (native.empty() || native.front() != '/' || native.find('\0') != std::string::npos) {
        if (why)
            *why = "not an absolute path";
        return false;
    }
    std::lock_guard lock(LoaderMutex());
    ::dlerror();
    void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) {
            const char* error = ::dlerror();
            *why = error ? error : "the library could not be loaded";
        }
        return false;
    }
    module = new ModuleWrapper(handle, path);
    return true;
}

void* ModuleWrapper::GetProcAddress(const char* name) const
{
    if (!name)
        return nullptr;
    std::lock_guard lock(LoaderMutex());
    return ::dlsym(handle_, name);
}

} // namespace hbe
