#pragma once
// Opening a file in another application named by its four-character creator code. On Linux the
// executable of the video editor comes from the environment: HV_VIDEO_EDITOR, an absolute path to
// the installed editor. It is started directly (never through a shell) with the arguments
// (program, launch argument, path) and is not waited for.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <sys/types.h>

#include "zvcore/UTF16String.h"

namespace hbe {

class CreatorAtom {
public:
    class launch_failed_exception : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class app_not_installed_exception : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class invalid_creator_atom_exception : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    CreatorAtom(const zvcore::UTF16String& launchArgument, uint32_t creatorCode);
    virtual ~CreatorAtom();

    /// Starts the application on `path`; the started process's id.
    /// @throws invalid_creator_atom_exception for creator code 0, app_not_installed_exception when
    /// no executable is named for it, launch_failed_exception when it cannot be started.
    pid_t LaunchApplication(const zvcore::UTF16String& path) const;

private:
    zvcore::UTF16String argument_;
    uint32_t creatorCode_;
};

/// The launcher of the video editor.
class CinevoEditOriginal : public CreatorAtom {
public:
    /// The video editor's creator code.
    static constexpr uint32_t kCreatorCode = 0x436E766Fu; // 'Cnvo'
    /// The environment entry naming the editor's executable.
    static constexpr const char* kExecutableVariable = "HV_VIDEO_EDITOR";

    CinevoEditOriginal(const zvcore::UTF16String& launchArgument, uint32_t creatorCode)
        : CreatorAtom(launchArgument, creatorCode)
    {
    }
};

} // namespace hbe
