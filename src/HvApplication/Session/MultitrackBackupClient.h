#pragma once
// The auto-save client that keeps a rolling set of time-stamped backups of every open multitrack
// session ("<title>_20240305T140307.250000.hvsx"): beside the session, under the synchronised
// cloud folder or in a folder the user chose. A new backup is due after the session's dirty state
// changed; after every attempt the oldest backups beyond the configured number are deleted.

#include <functional>
#include <optional>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Session/AutoSaveClient.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace app {

class MultitrackBackupClient : public AutoSaveClient {
public:
    MultitrackBackupClient() = default;

    const zvcore::utility::Guid& GetDocumentType() const override;
    /// "MultitrackBackupEnabled", read on every call (default on).
    bool IsEnabled() override;
    void GetStatusMessage(zvcore::UTF16String& message, double& seconds) override;
    bool IsDirtyStateDriven() override { return true; }
    const char* GetName() override { return "MultitrackBackup"; }
    /// "MultitrackBackupInterval" in milliseconds (default 180000).
    int GetInterval() override;

    /// The folder the document's backups go in, by "MultitrackBackupLocation": "{session}" the
    /// session folder's "Backup", "{kloudset}" below the cloud synchronisation folder, else that
    /// path; an unavailable folder falls back to the session folder's "Backup". The cloud and custom
    /// folders are shared by every session, so there each session gets a subfolder of its own
    /// (title + "-" + 8 hex digits of the MD5 of the session file's path). With `create` missing
    /// folders are made. False, leaving `folder`, when none is available.
    static bool GetBackupFolder(const DocumentPtr& document, zvcore::filesupport::Dir& folder, bool create);

    /// "<title>_<yyyymmdd>T<hhmmss>[.<microseconds>].hvsx"; the fraction only when not zero.
    static zvcore::UTF16String BackupFileName(const zvcore::UTF16String& title, const boost::posix_time::ptime& when);
    /// The time stamp of a backup of the session `title` named `name`; none for any other name.
    static std::optional<boost::posix_time::ptime> BackupTimeStamp(const zvcore::UTF16String& name,
                                                                   const zvcore::UTF16String& title);
    using DeleteFunction = std::function<void(const zvcore::filesupport::File&)>;
    /// Deletes the oldest backups of `title` in `folder` until `revisions` remain (0 or less: all
    /// stay). A backup that cannot be deleted (file_delete_exception) stays and counts as kept.
    /// Equal time stamps are ordered by modification time. Returns the number deleted.
    static int PruneBackups(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& title, int revisions,
                            const DeleteFunction& deleteFile = {});

protected:
    bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) override;
    /// Prunes the document's backups.
    void DoDocumentSaved(bool saved, const zvcore::utility::Guid& documentID) override;

private:
    zvcore::UTF16String statusMessage_;
    double duration_ = 0.0;
};

} // namespace app
