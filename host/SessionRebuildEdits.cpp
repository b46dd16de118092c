/*
 * Fills session records from the active session, reads them back through a query on the same info
 * object, and has a SessionOpener build a new document from that query. The order carries the
 * work: files are imported before tracks, tracks are built before their sends, and the new
 * document is registered and made active last. A failure returns before that last step, so the
 * verb's session is still the old one.
 */
#include "SessionRebuildEdits.h"

#include <set>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Session/SessionOpener.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/AudioTrack.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

bool RebuildSession(SessionEdit& edit, const Words& words)
{
    using app::session::SessionOpener;
    if (words.size() != 1)
        return edit.Usage();
    const SessionEdit::SessionPtr& old = edit.Session();
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> record = app::CreateEditSession(info, {});
    if (!record)
        return edit.Fail("no session record can be made");
    // The file records keep the documents' identifiers: each file is the document already open.
    old->GetSessionInfo(info, record, true, true, false);
    const SessionOpener::SessionQuery session = app::CreateQuerySession(info, {});
    if (!session)
        return edit.Fail("no session query can be made");

    // The asset or its specifier can be null; the path is then empty, the new session is not
    // marked native and the import below gets an empty File.
    const boost::intrusive_ptr<app::Asset> asset = old->GetAsset();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    const zvcore::UTF16String path = specifier ? specifier->GetPath() : zvcore::UTF16String();
    // Rate and master channels come from the filled record, so the new document starts in the
    // layout the records describe.
    const SessionEdit::SessionPtr rebuilt = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(path), int(info->sampleRate), info->masterChannels, false);
    if (!rebuilt || !rebuilt->GetMultitrackSequence())
        return edit.Fail("no session can be made in the record's rate and layout");

    SessionOpener opener;
    opener.SetSequence(rebuilt->GetMultitrackSequence());
    opener.SetNativeSession(!path.empty() && SessionOpener::IsNativeSessionFile(zvcore::filesupport::File(path)));
    // GetAssetImportTypes fills both ID sets, and ImportAssets takes them to know which files to
    // bring in as audio and which as video.
    std::set<uint32_t> audio, video;
    SessionOpener::GetAssetImportTypes(session, audio, video);
    SessionOpener::DocumentMap documents;
    SessionOpener::FileErrors opened;
    opener.ImportAssets(session, audio, video, path.empty() ? zvcore::filesupport::File() : zvcore::filesupport::File(path),
                        documents, &opened);
    // Hands the imported documents back, keyed by file ID, before the first track is added, since
    // clips refer to their media by file.
    opener.SetDocumentsByFileID(documents);

    hbe::ExtendedErrorInfo warnings;
    const uint32_t trackCount = session->GetAudioTrackCount();
    for (uint32_t t = 0; t < trackCount; ++t) {
        const hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
        if (track)
            opener.AddAudioTrackToSequence(rebuilt, session, track, track->GetIndex(), warnings);
    }
    // The metronome's track is reached through the metronome info and not by a track index, so it
    // is added in a step of its own.
    if (const hsdk::InterfacePtr<hses::IQueryMetronomeInfo> metronome(session->GetMetronomeInfo()); metronome)
        if (const hsdk::InterfacePtr<hses::IQueryAudioTrack> track(metronome->GetMetronomeTrack()); track)
            opener.AddAudioTrackToSequence(rebuilt, session, track, 0, warnings);
    if (session->GetVideoTrackCount() != 0)
        opener.AddVideoTrackToSequence(rebuilt, session,
                                       hsdk::InterfacePtr<hses::IQueryVideoTrack>(session->GetVideoTrack(0)), warnings);
    // Sends name their destinations, which exist once every track does.
    for (uint32_t t = 0; t < trackCount; ++t) {
        const hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(t));
        if (!track)
            continue;
        // The key map leads from a track's ID in the records to the track built for it. A track
        // that got no entry is skipped, so its sends are not set up.
        const auto built = opener.GetTrackKeyMap().find(track->GetID());
        if (built != opener.GetTrackKeyMap().end())
            opener.SetupSendsForTrack(track, boost::dynamic_pointer_cast<hbe::AudioTrack>(built->second));
    }

    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({rebuilt});
    manager.SetActiveDocument(rebuilt);
    // From here on the edit's verbs work on the new session; Settle then lets the work this
    // started finish before the warnings are printed.
    edit.SetSession(rebuilt);
    Settle();
    for (size_t i = 0; i < warnings.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << warnings.GetWarningText(i) << zvcore::endl;
    return true;
}

} // namespace hvhost
