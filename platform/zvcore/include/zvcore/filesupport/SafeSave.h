#pragma once
// Safe replacement of a file: the new content is written to a temporary file in the target's own
// folder, which `Commit` flushes to the disk and renames over the target in one step. A crash at
// any moment leaves either the old file or the complete new one, never a mix. A SafeSave destroyed
// without `Commit` (the writer failed or threw) removes its temporary file and leaves the target as
// it was.
//
//     SafeSave save(target);
//     WriteEverything(save.GetTempFile().NativePath());   // may throw: the target stays intact
//     save.Commit();
//
// A target that is a symbolic link is saved through the link: the file it points to is replaced.
// The new file keeps the permission bits of the file it replaces. Not thread-safe; one writer.
//
// A save holds a lock on its temporary file while it lives, so that what killed saves left behind
// can be told from a save in progress: the next save of the same target removes the former, as
// RemoveLeftovers does for a whole folder.

#include <memory>

#include "zvcore/filesupport/File.h"

namespace zvcore::filesupport {

class SafeSave {
public:
    /// Does no disk work: nothing can fail until the temporary file is asked for.
    explicit SafeSave(const File& target);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    const File& GetTarget() const;
    /// The temporary file to write, created empty beside the target on the first call; the
    /// temporary files that killed saves of the target left beside it are removed first. Its name
    /// is the lowest free of a short numbered row kept for the target, so that those leftovers
    /// are found by probing a few names, whatever else the folder holds.
    /// @throws file_exception when the target is empty, its folder is missing or not writable.
    const File& GetTempFile();
    /// Flushes the temporary file to the disk and renames it over the target, then flushes the
    /// folder entry. After a failure the target is as it was and the SafeSave is abandoned.
    /// Without `flushFolder` the folder is left to the caller: only for a target that is itself
    /// renamed again within its folder, whose folder the caller flushes after that rename, or for
    /// a cache whose loss in a crash costs only its rebuilding (the content is flushed either way,
    /// so whatever name survives a crash holds complete content).
    /// Without `flushContent` the content is not flushed either: only for a file the caller renames
    /// again and flushes before that rename (a crash may leave it incomplete under the target's
    /// name, never under the caller's final one), or, with neither flush, for a file whose loss or
    /// damage in a crash of the system costs nothing its reader does not cope with (a cache, a
    /// crash-recovery record): the rename is still whole for every process.
    /// @throws file_exception when there is no temporary file, it is gone, or the rename fails.
    void Commit(bool flushFolder = true, bool flushContent = true);
    /// Removes the temporary file now; the target is not touched. Nothing after a commit.
    void Abandon();
    /// Lets go of the temporary file once a caller has put it in its place (or removed it) itself:
    /// the save neither commits nor removes it any more, and ends abandoned. The caller does so
    /// while the save still lives, so that no sweep takes the file for a leftover meanwhile.
    void Disown();
    bool IsCommitted() const;

    /// Removes from `folder` the temporary files that saves killed before their commit left there
    /// (regular files named the way GetTempFile names them, and nothing else); returns how many.
    /// The file of a save that is still running, in this process or another, is left alone.
    static int RemoveLeftovers(const Dir& folder);

    /// Lists every later save of this process whose target lies outside the journal's own folder
    /// in `journal` (one line per save: its temporary file's full path), so that what a killed
    /// save leaves beside a user's file can be found without knowing the file. An empty File
    /// stops the listing. Lines are only ever appended; RemoveJournalledLeftovers keeps the
    /// journal small.
    static void SetJournal(const File& journal);
    /// Removes the temporary files the journal lists that no save holds any more (their process
    /// is gone) and rewrites the journal with the lines of saves still running; returns how many
    /// files went. Files of other names, and the files of running saves, are left alone.
    static int RemoveJournalledLeftovers();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zvcore::filesupport
