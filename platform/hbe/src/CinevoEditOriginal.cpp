/*
 * Starts the video editor as a separate process, handing it the atom's argument and then the file
 * path. The creator code is checked first, then the program path taken from the environment, and
 * each failure throws an exception type of its own stage.
 */
#include "hbe/CinevoEditOriginal.h"

#include <cstdlib>
#include <spawn.h>
#include <vector>

#include <sys/stat.h>

extern char** environ;

namespace hbe {

CreatorAtom::CreatorAtom(const zvcore::UTF16String& launchArgument, uint32_t creatorCode)
    : argument_(launchArgument), creatorCode_(creatorCode)
{
}

CreatorAtom::~CreatorAtom() = default;

pid_t CreatorAtom::LaunchApplication(const zvcore::UTF16String& path) const
{
    if (creatorCode_ == 0)
        throw invalid_creator_atom_exception("no creator code");
    // Only the video editor's code is known here.
    if (creatorCode_ != CinevoEditOriginal::kCreatorCode)
        throw app_not_installed_exception("no application is known for the creator code");
    const char* named = std::getenv(CinevoEditOriginal::kExecutableVariable);
    // A relative path would depend on the current directory, so it counts as not installed.
    if (!named || named[0] != '/')
        throw app_not_installed_exception("the video editor is not installed: name it in HV_VIDEO_EDITOR");
    struct stat info {};
    if (::stat(named, &info) != 0 || !S_ISREG(info.st_mode))
        throw app_not_installed_exception(std::string("the video editor is not installed at ") + named);
    std::string program(named), argument = zvcore::UTF16to8(argument_), file = zvcore::UTF16to8(path);
    // The pointers refer to the local strings, which must outlive the spawn call; the list ends in
    // null.
    std::vector<char*> argv = {program.data(), argument.data(), file.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw launch_failed_exception("the video editor could not be started: " + program);
    // Nothing here waits for the child.
    return child;
}

} // namespace hbe
