/*
 * Runs edits, favorites and effects on a waveform document for scripts, and holds the helpers that
 * turn an asynchronous job into a call with a yes or no answer. StartJob listens to the asset and
 * the undoer while an edit starts, AwaitJob pumps the main-thread queue until the job has ended,
 * and RunAndAwaitJob joins the two. The members check for a busy document before they touch it,
 * then pass their edit to these helpers as a function. A wait lasts no longer than WaitBound
 * allows.
 */
#include "Scripting/Documents/WaveDocumentProxy.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "Asset/AssetSignals.h"
#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Scripting/Documents/private/WaveDocumentJobs.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Undo/MultiUndoer.h"
#include "Undo/UndoSignals.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"

namespace hsc::dom {

namespace wavejobs {

using std::chrono::milliseconds;

namespace {

/// How long a member waits for its job when no script run bounds it (a direct call).
constexpr milliseconds kWaitWithoutRun{60000};

/// After the document's completion and the asset's books (groups up to 50).
constexpr int kAfterCompletions = 100;

} // namespace

// The time left is worked out anew on each call, so several waits in one run share one deadline.
// With 1500 ms left it gives 1500 ms; 200 ms past the deadline it gives 0, not -200.
milliseconds WaitBound()
{
    if (const zvscripting::ScriptRun* run = zvscripting::ScriptRun::Current()) {
        const auto left = std::chrono::duration_cast<milliseconds>(run->GetDeadline() - std::chrono::steady_clock::now());
        return std::max(left, milliseconds(0));
    }
    return kWaitWithoutRun;
}

boost::intrusive_ptr<hbe::AsyncOperation> StartJob(app::WaveDocument& document, const std::function<void()>& start,
                                                  bool& posted)
{
    const boost::intrusive_ptr<app::WaveAsset> asset = document.GetWaveAsset();
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document.GetUndoer();
    boost::intrusive_ptr<hbe::AsyncOperation> job;
    posted = false;
    // Declared after job, so the connection is cut before the variable its slot writes to goes out
    // of scope.
    boost::signals2::scoped_connection started;
    if (asset)
        started = asset->GetProcessingStartedSignal().connect(
            [&job](boost::intrusive_ptr<hbe::AsyncOperation> current, bool) {
                // Only the first job counts; one started later during the same call does not
                // replace it.
                if (!job)
                    job = current;
            });
    boost::signals2::scoped_connection posting;
    if (undoer)
        posting = undoer->GetJustBeforePostSignal().connect(
            [&posted](boost::intrusive_ptr<zvundo::Action>) { posted = true; });
    // Runs synchronously between connecting and returning, so only what happens inside this call
    // is seen: a job or history entry that comes later is missed.
    start();
    return job;
}

bool AwaitJob(const boost::intrusive_ptr<hbe::AsyncOperation>& job)
{
    if (!job)
        return false;
    // Shared with the slot, because the wait can run out first: a job that ends later then still
    // writes to live memory.
    auto ended = std::make_shared<bool>(false);
    if (!job->ConnectToProcessingFinishedSignal([ended](boost::intrusive_ptr<hbe::AsyncOperation>) { *ended = true; },
                                                kAfterCompletions))
        *ended = true;
    // Running out of time answers false but does not cancel the job, which may still finish
    // afterwards.
    if (!zvcore::threads::MainThreadQueue::Get().RunUntil([ended] { return *ended; }, WaitBound()))
        return false;
    // An ended job may have failed or been cancelled, so its status decides the answer.
    return job->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

bool RunAndAwaitJob(app::WaveDocument& document, const std::function<void()>& start)
{
    bool posted = false;
    const boost::intrusive_ptr<hbe::AsyncOperation> job = StartJob(document, start, posted);
    // An edit done at once starts no job, and its history entry is the only sign that it did
    // something. With neither job nor entry the answer is false.
    return job ? AwaitJob(job) : posted;
}

boost::intrusive_ptr<app::WaveDocument> RequireIdle(const WaveDocumentProxy& proxy)
{
    boost::intrusive_ptr<app::WaveDocument> document = proxy.GetWaveDocumentSharedPtr(true);
    if (document->IsBusy())
        throw zvscripting::ScriptException(zvscripting::kScriptException_Busy);
    return document;
}

} // namespace wavejobs

using wavejobs::RequireIdle;
using wavejobs::RunAndAwaitJob;

bool WaveDocumentProxy::DoEditOperation(EditOperation operation)
{
    const boost::intrusive_ptr<app::WaveDocument> document = RequireIdle(*this);
    app::WaveDocument& wave = *document;
    switch (operation) {
    case kEditOperation_Copy: return RunAndAwaitJob(wave, [&wave] { wave.Copy(); });
    case kEditOperation_Paste:
        // Nothing to paste is no paste made.
        if (!wave.CanPaste())
            return false;
        return RunAndAwaitJob(wave, [&wave] { wave.Paste(); });
    case kEditOperation_Cut: return RunAndAwaitJob(wave, [&wave] { wave.Cut(); });
    case kEditOperation_Delete: wave.Delete(); return true;
    case kEditOperation_Crop: wave.Crop(); return true;
    case kEditOperation_CopyToNew: return RunAndAwaitJob(wave, [&wave] { wave.CopyToNew(); });
    case kEditOperation_Invert: return RunAndAwaitJob(wave, [&wave] { wave.Invert(); });
    case kEditOperation_Reverse: return RunAndAwaitJob(wave, [&wave] { wave.Reverse(); });
    case kEditOperation_Silence: return RunAndAwaitJob(wave, [&wave] { wave.Silence(); });
    }
    // Reached only by a value without a case above.
    throw zvscripting::ScriptException(zvscripting::kScriptException_Failed);
}

bool WaveDocumentProxy::MixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                                 double crossFadeAmount, const zvcore::UTF16String& source, int loopTimes)
{
    // The registered action, so the mix paste a script runs is the one batches run.
    boost::intrusive_ptr<app::MixPasteAction> action = boost::dynamic_pointer_cast<app::MixPasteAction>(
        app::BatchActionManager::Get().CreateAction(app::MixPasteAction::kID));
    if (!action)
        action = new app::MixPasteAction();
    // Looping is derived from the count: 1 or less passes false, 3 passes true with 3 loops.
    action->SetSettings(copiedVolume, existingVolume, invert, type, crossFade, crossFadeAmount, source, loopTimes > 1,
                        loopTimes);
    const boost::intrusive_ptr<app::WaveDocument> document = RequireIdle(*this);
    bool executed = false;
    const bool completed = RunAndAwaitJob(*document, [&] { executed = action->ExecuteOnDocument(document); });
    // Both are needed: the action may report failure although a job completed, and a job may fail
    // after the action was accepted.
    return executed && completed;
}

bool WaveDocumentProxy::InitializeFavoritesFromFile(const zvcore::UTF16String& fileName)
{
    return app::FavoriteManager::Get().ReplaceFromFile(zvcore::filesupport::File(fileName), false);
}

bool WaveDocumentProxy::ApplyFavorite(const zvcore::UTF16String& name)
{
    const boost::intrusive_ptr<app::Favorite> favorite = app::FavoriteManager::Get().FindFavorite(name);
    if (!favorite)
        return false;
    // The name is looked up first, so an unknown favorite answers false even while the document is
    // busy.
    return favorite->Run(RequireIdle(*this));
}

std::vector<zvcore::UTF16String> WaveDocumentProxy::GetFavoriteNames()
{
    std::vector<zvcore::UTF16String> names;
    app::FavoriteManager::Get().GetFavoriteNames(names);
    return names;
}

bool WaveDocumentProxy::ApplyEffectRack()
{
    const boost::intrusive_ptr<app::WaveDocument> document = RequireIdle(*this);
    return RunAndAwaitJob(*document, [&document] { document->ApplyEffectsRack(); });
}

bool WaveDocumentProxy::ApplyEffect(const zvscripting::ScriptObjectPtr& effect)
{
    // A null effect and an object of another class both give null here and answer false.
    const auto* proxy = dynamic_cast<const EffectProxy*>(effect.get());
    if (!proxy)
        return false;
    const boost::intrusive_ptr<hbe::AudioHvComp> component =
        boost::dynamic_pointer_cast<hbe::AudioHvComp>(proxy->GetRackEffect(true));
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component ? component->GetAudioFilter() : nullptr;
    if (!filter)
        return false;
    const boost::intrusive_ptr<app::WaveDocument> document = RequireIdle(*this);
    // Capturing by reference is enough, since StartJob calls the function before it returns and
    // does not store it.
    return RunAndAwaitJob(*document, [&document, &filter] { document->ApplyAudioComponent(filter); });
}

} // namespace hsc::dom
