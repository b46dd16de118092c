/*
 * Reads a session file into a record and runs the opener's asset import on it without creating a
 * session document, then prints how each listed file fared. ReadSession tries the extension's
 * handlers until one fills a SessionInfo, and a query made over that record feeds SessionOpener.
 * The import yields sets of file IDs by use and a map of opened documents; the printing loop joins
 * them by file ID, so it has to come after the import.
 */
#include "SessionAssetEdits.h"

#include <set>
#include <vector>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Session/SessionOpener.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hsdk/IString.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

namespace {

using app::session::SessionOpener;

// Null gives an empty string. The length is passed along, so the text does not depend on a
// terminator.
zvcore::UTF16String Text(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? zvcore::UTF16String(held->GetString(), held->GetLength()) : zvcore::UTF16String();
}

/// The record of `file` read by the first of its extension's plug-ins that reads it; null, with
/// the last reason in `why`, when none does.
boost::intrusive_ptr<app::session::SessionInfo> ReadSession(const zvcore::filesupport::File& file, std::string& why)
{
    app::SessionHost& host = app::SessionHost::Instance();
    std::vector<zvcore::utility::Guid> handlers;
    if (!host.GetAllHandlerIDs(true, file.GetExtension(false), handlers)) {
        why = "no session plug-in reads ." + zvcore::UTF16to8(file.GetExtension(false)) + " files";
        return nullptr;
    }
    for (const zvcore::utility::Guid& handler : handlers) {
        // Each handler gets a new record and error object, so nothing a failed attempt left behind
        // reaches the next one.
        boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
        hbe::ExtendedErrorInfo errors;
        const int32_t code = host.ImportFile(new app::AssetSpecifier(file.FullPath()), handler, info, errors, {}, {});
        if (code == 0)
            return info;
        // The handler's own text is preferred; the general message for the return code fills in
        // when there is none.
        const zvcore::UTF16String text =
            errors.GetErrorText().empty() ? app::SessionHost::GetReturnCodeMessage(code) : errors.GetErrorText();
        // Overwritten at each failure: if three handlers fail, the caller sees the third one's
        // reason.
        why = zvcore::UTF16to8(text);
    }
    return nullptr;
}

} // namespace

bool ListSessionAssets(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    const zvcore::filesupport::File file(zvcore::UTF8to16(words[1]));
    // Tested before any plug-in is asked, so a mistyped path is not reported as a read failure.
    if (!file.Exists())
        return edit.Fail("no session file " + words[1]);
    std::string why;
    const boost::intrusive_ptr<app::session::SessionInfo> info = ReadSession(file, why);
    if (!info)
        return edit.Fail("cannot read " + words[1] + ": " + why);
    const SessionOpener::SessionQuery session = app::CreateQuerySession(info, {});
    if (!session)
        return edit.Fail("no session query can be made");

    SessionOpener opener;
    std::set<uint32_t> audio, video;
    // Fills both sets, which ImportAssets then takes as input, so this call must come first. An ID
    // may be in both.
    SessionOpener::GetAssetImportTypes(session, audio, video);
    SessionOpener::DocumentMap documents;
    SessionOpener::FileErrors results;
    const uint32_t notFound = opener.ImportAssets(session, audio, video, file, documents, &results);

    for (uint32_t i = 0, count = session->GetFileCount(); i < count; ++i) {
        const hsdk::InterfacePtr<hses::IQueryFileInfo> record(session->GetFile(i));
        // A record that cannot be had is skipped without a line, so there can be fewer lines than
        // GetFileCount().
        if (!record)
            continue;
        const uint32_t id = record->GetFileID();
        // The lookup gets the session file along with the recorded path, and the line shows the
        // path it found, not the recorded one.
        const zvcore::filesupport::File found = SessionOpener::FindAssetFile(Text(record->GetPath()), file);
        edit.Out() << u"  file " << zvcore::UTF8to16(std::to_string(id));
        if (found.IsEmpty())
            edit.Out() << u" missing";
        else
            edit.Out() << u" found " << found.FullPath();
        const bool inAudio = audio.count(id) != 0, inVideo = video.count(id) != 0;
        // The test for both sets must come first, or a file used both ways would print only
        // "audio". An ID in neither set is "unreferenced".
        edit.Out() << (inAudio && inVideo ? u" audio,video" : inAudio ? u" audio" : inVideo ? u" video" : u" unreferenced");
        const auto document = documents.find(id);
        // A file can be found and still print "-": either the import made no entry for its ID, or
        // the document there has no asset.
        const boost::intrusive_ptr<app::Asset> asset = document != documents.end() ? document->second->GetAsset() : nullptr;
        edit.Out() << u" document=" << (asset ? u"\"" + asset->GetDisplayName(true) + u"\"" : zvcore::UTF16String(u"-"))
                   << zvcore::endl;
    }
    // Missing files are a result, not a failure: the verb returns true whatever this count is.
    edit.Out() << u"  not-found " << zvcore::UTF8to16(std::to_string(notFound)) << zvcore::endl;
    return true;
}

} // namespace hvhost
