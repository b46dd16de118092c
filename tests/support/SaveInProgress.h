#pragma once
// A safe save caught in the middle, in a child process: it made its temporary file beside the
// target and wrote half of it, and holds it as a running save does until Kill ends the process
// the way a crash would. For tests that tell a killed save's leftovers from a live one's file.
// Header-only: only test programs that link zvcore include it.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "zvcore/filesupport/SafeSave.h"

namespace hvtest {

class SaveInProgress {
public:
    explicit SaveInProgress(const std::filesystem::path& target)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            try {
                zvcore::filesupport::SafeSave save{zvcore::filesupport::File(zvcore::UTF8to16(target.string()))};
                const std::string temp = save.GetTempFile().NativePath();
                if (FILE* out = std::fopen(temp.c_str(), "wb")) {
                    std::fputs("half of what was being saved", out);
                    std::fclose(out);
                }
                const std::string line = temp + "\n";
                if (::write(fds[1], line.data(), line.size()) != ssize_t(line.size()))
                    ::_exit(1);
                for (;;)
                    ::pause(); // until killed
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(fds[1]);
        // Bounded: a child that fails ends its end of the pipe.
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(fds[0]);
        temp_ = line;
    }
    ~SaveInProgress() { Kill(); }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;

    /// Whether the save reached the middle; TempFile is its temporary file.
    bool Started() const { return !temp_.empty(); }
    const std::filesystem::path& TempFile() const { return temp_; }

    /// Ends the save as a crash would (SIGKILL) and waits for the process to be gone.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::filesystem::path temp_;
};

} // namespace hvtest
