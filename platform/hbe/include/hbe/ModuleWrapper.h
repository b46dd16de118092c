#pragma once
// A loaded shared library. The library stays loaded while a wrapper of it lives; the last
// reference unloads it, so pointers resolved from it must not outlive every reference.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class ModuleWrapper : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<ModuleWrapper>;

    ~ModuleWrapper() override;
    ModuleWrapper(const ModuleWrapper&) = delete;
    ModuleWrapper& operator=(const ModuleWrapper&) = delete;

    /// Loads the library at `path`, resolving all its symbols now and keeping them to itself.
    /// Only an absolute path is taken: a bare or relative name would make the loader search its
    /// folders and could load another library. False, with `module` null and the loader's reason in
    /// `why` (when given), when it cannot be loaded.
    static bool Load(const zvcore::UTF16String& path, Ptr& module, std::string* why = nullptr);

    /// The address of the exported symbol `name`; null when there is none.
    void* GetProcAddress(const char* name) const;
    const zvcore::UTF16String& GetPath() const { return path_; }

private:
    ModuleWrapper(void* handle, zvcore::UTF16String path);
    void* handle_;
    zvcore::UTF16String path_;
};

} // namespace hbe
