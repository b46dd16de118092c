/*
 * Brings up the application services a document benchmark needs, and takes them down again. Start
 * records each optional service once it is up, and Stop ends only those recorded, so Stop also
 * suits a Start that failed halfway. Documents are to be closed between the two, while the
 * services they use still run.
 */
#include "common/DocumentBenchRun.h"

#include <cstdio>

#include "Asset/ClipboardManager.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContext.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "common/RunFolder.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "hbe/PreRenderState.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/threads/Threads.h"

namespace hvbench {

namespace {

constexpr auto kSettings = app::ApplicationSettings::ApplicationSettingsFile;

} // namespace

bool DocumentBenchRun::Start(const std::string& name, const Options& options)
{
    options_ = options;
    // The folder doubles as the mark of a started run: while it is empty, Stop does nothing.
    folder_ = MakeRunFolder(name);
    if (folder_.empty())
        return false;
    zvcore::threads::RegisterMainThread();
    app::ApplicationSettings::Get().Initialize(false, kSettings, nullptr);
    settings_ = true;
    if (options.clipboards) {
        app::ClipboardManager::Get().Initialize();
        clipboards_ = true;
    }
    if (options.mediaHost) {
        if (!hbe::PlioxHost::Instance().Initialize(nullptr, {}, {})) {
            std::fprintf(stderr, "the media-import host does not start\n");
            return false;
        }
        mediaHost_ = true;
    }
    return true;
}

bool DocumentBenchRun::PumpUntil(const std::function<bool()>& done) const
{
    // The qualified name is needed, since the member of the same name hides the free function
    // here.
    return hvbench::PumpUntil(done, options_.limit);
}

void DocumentBenchRun::CloseDocuments(std::initializer_list<DocumentSide*> sides)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    // The list is a copy, so removing documents does not disturb the range being walked.
    manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    app::EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    for (DocumentSide* side : sides) {
        if (side->document)
            side->document->SetDocumentReadyForClose();
        *side = {};
    }
}

void DocumentBenchRun::Stop()
{
    if (folder_.empty())
        return;
    // Queued work may still use the services ended below, so it gets until the limit to finish.
    // The result is not looked at, and shutdown goes on either way.
    PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
    if (clipboards_)
        app::ClipboardManager::Get().Terminate();
    if (mediaHost_)
        hbe::PlioxHost::Instance().Terminate();
    hbe::afs::AudioFileSystem::Terminate();
    if (settings_)
        app::ApplicationSettings::Get().Terminate(kSettings, false);
    std::filesystem::remove_all(folder_);
    folder_.clear();
    settings_ = clipboards_ = mediaHost_ = false;
}

} // namespace hvbench
