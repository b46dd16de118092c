#pragma once
// Makes many finished files durable together. The writers of a run that writes many files (a
// batch pass) each write their file completely under a name of their own and hand it in with the
// name it is to take. Whatever was handed in while one group was being committed forms the next
// group (at most `groupSize` files), which is committed at once, for all of its files together:
// the writeback of every file is started, each one's content flushed, each renamed over its name,
// and each folder involved flushed once. A crash at any moment leaves each name with its old
// content or the complete new one, as a safe save does, while the disk commits its journal a few
// times for a whole group instead of a few times for every file; a lone file is committed at
// once, so no writer ever waits for others to finish writing.
//
// `Commit` returns only when the caller's own file is durable under its name (or has failed): what
// the caller reports afterwards is true after a crash. A file that fails fails alone: its written
// file is removed and its name left as it was; the others of the group go on. Thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zvcore::filesupport {

class GroupCommit {
public:
    explicit GroupCommit(size_t groupSize = 16);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    /// Hands in the complete, closed file `written` to be renamed over `target` (in the same
    /// file system) once its content is on the disk, and waits until that is done. Empty on
    /// success, else what failed; then `written` is gone and `target` is as it was. `cancelled`
    /// (when given) is asked just before the rename: a writer cancelled meanwhile gets "cancelled"
    /// and its file is removed. `flushed`: the caller flushed the file's content itself (on its
    /// own thread, beside the other writers), so the group only renames it and flushes its folder.
    std::string Commit(const std::string& written, const std::string& target,
                       const std::function<bool()>& cancelled = {}, bool flushed = false);

    /// How many groups were committed so far (each with its own folder flushes), and how many
    /// files wait for the next one.
    size_t GetGroupCount() const;
    size_t GetWaitingCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zvcore::filesupport
