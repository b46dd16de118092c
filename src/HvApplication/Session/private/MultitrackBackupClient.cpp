/*
 * Writes time-stamped backups of a multitrack session and deletes the oldest ones beyond the
 * number to keep. DoSaveDocument finds or makes the folder, names the file by the current time and
 * writes it; DoDocumentSaved finds the folder again and prunes it. Pruning recognises backups by
 * name alone, so BackupFileName and BackupTimeStamp must change together. Folder and file names
 * come from the session file, so a session saved under another title starts a series of its own.
 */
#include "Session/MultitrackBackupClient.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/TypeIdentifiers.h"
#include "Diagnostics/Md5.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/AppConstants.h"
#include "hbe/PathUtils.h"
#include "Session/private/AutoSaveWrite.h"
#include "zvcore/filesupport/DirIterator.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;
namespace pt = boost::posix_time;

namespace {

const UTF16String kExtension = u".hvsx";

/// The session file of the document; empty without a path.
File SessionFileOf(const AutoSaveClient::DocumentPtr& document)
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier || !specifier->HasPath())
        return File();
    return File(specifier->GetPath());
}

/// `folder` exists, or with `create` could be made.
bool Available(const Dir& folder, bool create)
{
    if (folder.IsEmpty())
        return false;
    if (folder.Exists())
        return true;
    if (!create)
        return false;
    try {
        folder.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return false;
    }
    // Looked at again after Create, so that only a folder that is really there counts.
    return folder.Exists();
}

/// The session's own subfolder of a folder shared by every session.
UTF16String SessionSubfolderName(const File& sessionFile)
{
    // The whole path is hashed, not just the title: two sessions called Song in different folders
    // get different subfolders and do not prune each other's backups.
    const std::string& path = sessionFile.NativePath();
    Md5 md5;
    md5.Update(path.data(), path.size());
    uint8_t digest[Md5::kDigestSize];
    md5.Final(digest);
    // Eight hex digits for the first four digest bytes, and the terminating zero. Digest bytes 0a
    // 1b 2c 3d and the title Song give "Song-0a1b2c3d".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
    return sessionFile.GetTitle() + u"-" + zvcore::UTF8to16(hex);
}

// True when count characters from the given position exist and are all decimal digits. A text that
// is too short gives false, so nothing is read past its end.
bool Digits(const std::string& text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    return std::all_of(text.begin() + from, text.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
}

// The range must have passed Digits first: std::stoi throws on text without a number and would
// accept a sign or leading blanks.
int Number(const std::string& text, size_t from, size_t count) { return std::stoi(text.substr(from, count)); }

} // namespace

const zvcore::utility::Guid& MultitrackBackupClient::GetDocumentType() const { return kMultitrackDocumentID; }

bool MultitrackBackupClient::IsEnabled() { return autosave_detail::ReadBool(kPref_Multitrack_BackupEnabled, true); }

void MultitrackBackupClient::GetStatusMessage(UTF16String& message, double& seconds)
{
    message = statusMessage_;
    seconds = duration_;
}

int MultitrackBackupClient::GetInterval()
{
    return BoundInterval(autosave_detail::ReadInt(kPref_Multitrack_BackupInterval, 180000));
}

// Picks the folder by the location preference: "Backup" beside the session file, or a subfolder
// for this session under a shared folder. When the shared one cannot be used, the folder beside
// the session takes its place. With create false nothing is made on disk, which lets pruning look
// without leaving empty folders. The folder argument is written only when the result is true.
bool MultitrackBackupClient::GetBackupFolder(const DocumentPtr& document, Dir& folder, bool create)
{
    const File sessionFile = SessionFileOf(document);
    const UTF16String location =
        autosave_detail::ReadString(kPref_Multitrack_BackupLocation, kDefaultMultitrackBackupLocation);
    auto sessionFolder = [&](Dir& out) {
        // Without a session file there is no place beside it, so a session never saved gets no
        // folder from any setting.
        if (sessionFile.IsEmpty())
            return false;
        const Dir candidate(sessionFile.Parent(), u"Backup");
        if (!Available(candidate, create))
            return false;
        out = candidate;
        return true;
    };

    Dir chosen;
    bool found = false;
    if (location == kMultitrackBackupLocationSessionFolder) {
        found = sessionFolder(chosen);
    } else if (!sessionFile.IsEmpty()) {
        Dir shared;
        if (location == kMultitrackBackupLocationCloud) {
            const Dir sync = zvcore::filesupport::commondirs::KloudsetSyncDir(0);
            // No sync folder on this machine leaves shared empty, which leads to the fallback
            // below.
            if (!sync.IsEmpty() && sync.Exists())
                shared = Dir(sync.FullPath() + u"/" + hbe::AppConstants::GetAppName() + u"/" +
                             hbe::AppConstants::GetPrefsVersion() + u"/Backup");
        } else if (!location.empty()) {
            shared = Dir(location);
        }
        if (!shared.IsEmpty()) {
            const Dir candidate(shared, SessionSubfolderName(sessionFile));
            if (location == kMultitrackBackupLocationCloud) {
                // Several levels under the sync folder may be missing here (application name,
                // version, Backup, session), so the whole path is ensured rather than the last
                // folder created.
                if (candidate.Exists() ||
                    (create && zvcore::utility::FileUtils::EnsureDirectoryExists(candidate.FullPath()))) {
                    chosen = candidate;
                    found = true;
                }
            } else if (Available(candidate, create)) {
                chosen = candidate;
                found = true;
            }
        }
        // Backups can therefore be in either place over time; saving and pruning each see only the
        // folder that is chosen at that moment.
        if (!found)
            found = sessionFolder(chosen);
    }
    if (!found)
        return false;
    folder = chosen;
    return true;
}

// Title Song at 14:07:09.000250 on 5 March 2024 gives "Song_20240305T140709.000250.hvsx"; at
// exactly 14:07:09 the fraction is left out. Fixed widths with leading zeros are what
// BackupTimeStamp relies on.
UTF16String MultitrackBackupClient::BackupFileName(const UTF16String& title, const pt::ptime& when)
{
    const boost::gregorian::date day = when.date();
    const pt::time_duration time = when.time_of_day();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02d", static_cast<int>(day.year()),
                  static_cast<int>(day.month()), static_cast<int>(day.day()), static_cast<int>(time.hours()),
                  static_cast<int>(time.minutes()), static_cast<int>(time.seconds()));
    std::string text = stamp;
    // Scaled by the tick rate, so the result is in microseconds whatever resolution the time
    // library was built with.
    const long micro = static_cast<long>(time.fractional_seconds() * 1000000 / pt::time_duration::ticks_per_second());
    if (micro != 0) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06ld", micro);
        text += fraction;
    }
    return title + u"_" + zvcore::UTF8to16(text) + kExtension;
}

// Reads back the time from a name made by BackupFileName, or gives nothing for any other name. It
// must stay strict, since a name accepted here can be deleted by PruneBackups. For the title Song,
// "Song_B_20240305T140709.hvsx" leaves "B_20240305T140709", which has 17 characters and is
// refused, so the backups of a session called Song_B are left alone.
std::optional<pt::ptime> MultitrackBackupClient::BackupTimeStamp(const UTF16String& name, const UTF16String& title)
{
    const UTF16String head = title + u"_";
    // At least one character must lie between head and extension; this also keeps the length
    // passed to substr below from wrapping around.
    if (name.size() <= head.size() + kExtension.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return std::nullopt;
    const std::string stamp =
        zvcore::UTF16to8(name.substr(head.size(), name.size() - head.size() - kExtension.size()));
    // yyyymmddThhmmss, then optionally .ffffff
    if (!(stamp.size() == 15 || stamp.size() == 22) || !Digits(stamp, 0, 8) || stamp[8] != 'T' || !Digits(stamp, 9, 6))
        return std::nullopt;
    long micro = 0;
    if (stamp.size() == 22) {
        // Digits also protects the std::stol below, which is outside the try block.
        if (stamp[15] != '.' || !Digits(stamp, 16, 6))
            return std::nullopt;
        micro = std::stol(stamp.substr(16, 6));
        if (micro == 0)
            return std::nullopt; // a whole second is written without a fraction
    }
    try {
        const boost::gregorian::date day(Number(stamp, 0, 4), Number(stamp, 4, 2), Number(stamp, 6, 2));
        const int h = Number(stamp, 9, 2), m = Number(stamp, 11, 2), s = Number(stamp, 13, 2);
        // Checked by hand because a duration accepts any count: 25 hours would quietly become
        // 01:00 on the next day. An impossible day such as 20230230 makes the date constructor
        // throw instead.
        if (h > 23 || m > 59 || s > 59)
            return std::nullopt;
        return pt::ptime(day, pt::hours(h) + pt::minutes(m) + pt::seconds(s) + pt::microseconds(micro));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Deletes the oldest backups of this title until the wanted number is left and returns how many
// were deleted. A given deleteFile replaces the plain deletion and reports failure by throwing
// file_delete_exception.
int MultitrackBackupClient::PruneBackups(const Dir& folder, const UTF16String& title, int revisions,
                                         const DeleteFunction& deleteFile)
{
    // Zero or a negative number turns pruning off; it does not delete everything.
    if (revisions < 1 || folder.IsEmpty() || !folder.Exists())
        return 0;
    struct Backup {
        File file;
        pt::ptime stamp;
        pt::ptime modified;
    };
    std::vector<Backup> backups;
    for (auto it = folder.BeginFiles(false, nullptr, false, {}); it != Dir::EndFiles(); ++it) {
        const File& file = *it;
        const std::optional<pt::ptime> stamp = BackupTimeStamp(file.GetName(), title);
        if (!stamp)
            continue;
        pt::ptime modified;
        // A file whose modification time cannot be read still counts as a backup, by the stamp in
        // its name.
        try {
            modified = file.Modified();
        } catch (const std::exception&) {
        }
        backups.push_back({file, *stamp, modified});
    }
    if (static_cast<int>(backups.size()) <= revisions)
        return 0;
    // Newest first, so the loop below takes the oldest from the back. The stamp in the name
    // decides, because copying a file can change its modification time.
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.modified > b.modified;
    });
    int deleted = 0;
    // Five backups with three to keep, the oldest undeletable: it leaves the list and revisions
    // drops to 2, then two more are deleted, and three files remain on disk. When revisions
    // reaches 0 the loop stops, so the newest backup is never deleted to make up for a stuck one.
    while (static_cast<int>(backups.size()) > revisions && revisions >= 1) {
        // A copy, as pop_back destroys the list's own entry.
        const File oldest = backups.back().file;
        try {
            if (deleteFile)
                deleteFile(oldest);
            else
                oldest.Delete();
            ++deleted;
        } catch (const zvcore::filesupport::file_delete_exception&) {
            --revisions; // it stays and counts as one kept backup
        }
        backups.pop_back();
    }
    return deleted;
}

// Returns true when the backup is in place or none is needed, and false when the attempt was
// skipped or failed. The checks run before the folder is looked for, so a refused attempt creates
// nothing on disk.
bool MultitrackBackupClient::DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool)
{
    statusMessage_.clear();
    duration_ = 0.0;
    if (!document || document->IsBusy())
        return false;
    // A session never saved has no file to back up: no backup folder is made beside a file that
    // does not exist.
    const File sessionFile = SessionFileOf(document);
    if (sessionFile.IsEmpty() || !sessionFile.Exists())
        return false;
    const boost::intrusive_ptr<MultitrackDocument> session = boost::dynamic_pointer_cast<MultitrackDocument>(document);
    if (!session)
        return false;
    // An unchanged session is its own file: a copy of it would only push an earlier revision out
    // of the kept ones. Taken as done, so the next change is what brings a backup.
    if (!session->IsDirty(Document::kDirtyState_Any))
        return true;
    Dir folder;
    if (!GetBackupFolder(document, folder, true) || !hbe::pathutils::IsDirectoryWritable(folder))
        return false;
    File backup;
    try {
        // Microseconds in the name keep two backups made within one second apart.
        backup = File(folder, BackupFileName(sessionFile.GetTitle(), pt::microsec_clock::local_time()), false);
    } catch (const std::exception&) {
        return false;
    }
    const autosave_detail::WriteResult result = autosave_detail::WriteSessionCopy(backup.FullPath(), session, viewState);
    if (!result.ran)
        return false;
    if (!result.committed)
        SetFailureMessage(GetLocString("$$$/app/MultitrackBack/Failed=The session backup ") + result.failure);
    // Shown only for the active document; the seconds are stored beside the text, whose @0 mark is
    // still unfilled.
    if (result.completed && DocumentManager::Get().GetActiveDocument() == document) {
        statusMessage_ = GetLocString("$$$/app/MultitrackBack/Message=Multitrack Session Backup save completed in @0 seconds");
        duration_ = result.seconds;
    }
    // A failed write is not a backup: reported unwritten, the attempt is retried an interval later.
    return result.committed;
}

// Prunes whatever the saved flag says, and does nothing if the document is closed by now or has no
// file.
void MultitrackBackupClient::DoDocumentSaved(bool, const zvcore::utility::Guid& documentID)
{
    const DocumentPtr document = DocumentManager::Get().FindDocumentFromUniqueID(documentID);
    const File sessionFile = SessionFileOf(document);
    if (sessionFile.IsEmpty())
        return;
    const int revisions = autosave_detail::ReadInt(kPref_Multitrack_BackupRevisions, 10);
    Dir folder;
    if (!GetBackupFolder(document, folder, false))
        return;
    // Pruning is extra work after the save: an error while listing or deleting ends it here and
    // the remaining files wait for the next call.
    try {
        PruneBackups(folder, sessionFile.GetTitle(), revisions);
    } catch (const std::exception&) {
    }
}

} // namespace app
