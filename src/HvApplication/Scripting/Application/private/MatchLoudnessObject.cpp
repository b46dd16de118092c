/*
 * Lets a script match the loudness of chosen wave documents by borrowing the shared
 * MatchVolumeManager engine. Setters fill parameters_ and AddDocument collects document IDs;
 * MatchLoudness then sets up the engine on the main thread, waits at gate_ on the scripting thread
 * and collects the outcome on the main thread. The engine's busy signal opens the gate, through a
 * hold that keeps this object alive meanwhile. The engine's own documents are set aside before the
 * run and put back after it, so storing and restoring must stay paired.
 */
#include "Scripting/Application/MatchLoudnessObject.h"

#include <cstdint>
#include <cstring>
#include <exception>

#include "Batch/Loudness/MatchVolumeManager.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Documents/WaveDocumentProxy.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "zvcore/threads/BlockingHook.h"
#include "zvplayer/Player.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MatchLoudnessObject);

namespace hsc::dom {

namespace mvu = app::MatchVolumeUtils;

namespace {

// How long the engine may take before the script goes on without it (the library's unit).
constexpr int kMatchTimeoutMs = 360000;

// One row serves both directions: SetMatchTypeString goes from name to type, GetMatchTypeString
// and the script constants from type to name. A type without a row cannot be chosen by a script
// and reads back as empty text.
struct TypeName {
    const char16_t* name;
    mvu::MatchType type;
};

// The lookup order of the names.
constexpr TypeName kTypeNames[] = {
    {u"itu-1770-3", mvu::kMatchType_ITU1770},        {u"atsc-a85", mvu::kMatchType_ATSC_A85},
    {u"ebu-r128", mvu::kMatchType_EBU_R128},         {u"total-rms", mvu::kMatchType_TotalRMS},
    {u"peak", mvu::kMatchType_PeakAmplitude},        {u"true-peak", mvu::kMatchType_TruePeakAmplitude},
    {u"loudness", mvu::kMatchType_AverageVolume},    {u"perceived-loudness", mvu::kMatchType_PerceivedVolume},
};

[[noreturn]] void ThrowUnusable() { throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable); }

// The second half of a run whose wait reached the run's deadline: the scripting thread still
// gives its turn away while it waits, but the wait is bounded by the runner's own time-out, not
// by the deadline already passed, so the engine gets its documents back.
class PastDeadlineHook : public zvcore::threads::BlockingHook {
public:
    // Takes the thread's hook slot for as long as it lives. The run's hook is only pointed to, so
    // it must outlive this object, whose destructor puts it back.
    explicit PastDeadlineHook(zvcore::threads::BlockingHook* run) : run_(run)
    {
        zvcore::threads::SetThreadBlockingHook(this);
    }
    ~PastDeadlineHook() override { zvcore::threads::SetThreadBlockingHook(run_); }

    // The run's hook still hears that a wait begins, but the deadline it returns is dropped. The
    // largest time point takes its place, so the hook itself sets no limit.
    time_point BeginWait() override
    {
        run_->BeginWait();
        return time_point::max();
    }
    void EndWait(bool) override { run_->EndWait(false); }

private:
    zvcore::threads::BlockingHook* run_;
};

} // namespace

// Orders IDs by their 16 bytes taken as two signed 64-bit numbers; the second half decides only
// when the first halves are equal. The order follows the machine's byte order and need not match
// that of the IDs' text, so it suits lookup, not display.
bool MatchLoudnessObject::GuidLess::operator()(const zvcore::utility::Guid& a, const zvcore::utility::Guid& b) const
{
    const auto halves = [](const zvcore::utility::Guid& id, int64_t& first, int64_t& second) {
        // Copying the bytes avoids reading them through a cast pointer, which would break the
        // alignment and aliasing rules.
        std::memcpy(&first, id.Bytes().data(), sizeof first);
        std::memcpy(&second, id.Bytes().data() + sizeof first, sizeof second);
    };
    int64_t a1, a2, b1, b2;
    halves(a, a1, a2);
    halves(b, b1, b2);
    return a1 != b1 ? a1 < b1 : a2 < b2;
}

MatchLoudnessObject::MatchLoudnessObject() : ScriptObject(GetClassname())
{
    // By the property texts below, the tolerance lies around the target: with these defaults a
    // document measured between -23.5 and -22.5 counts as matched already and is not modified.
    parameters_.SetDoubleParameter(mvu::kParameter_TargetValue, -23.0);
    parameters_.SetDoubleParameter(mvu::kParameter_Tolerance, 0.5);
    parameters_.SetDoubleParameter(mvu::kParameter_UseLimiting, 1.0);
    parameters_.SetDoubleParameter(mvu::kParameter_MaximumAmplitude, -1.0);
    parameters_.SetDoubleParameter(mvu::kParameter_LookAheadTime, 12.0);
    parameters_.SetDoubleParameter(mvu::kParameter_ReleaseTime, 200.0);
    // Keep this type in step with the TYPE_DEFAULT constant, which names the same one.
    parameters_.SetMatchType(mvu::kMatchType_ITU1770);
}

// While the hold refers to this object its reference count cannot reach zero, so the destructor
// runs only when no hold keeps it.
MatchLoudnessObject::~MatchLoudnessObject() { busyConnection_.disconnect(); }

const char* MatchLoudnessObject::GetClassname() { return "MatchLoudness"; }

const char* MatchLoudnessObject::GetDescription()
{
    return "Match the loudness of multiple files based on specific settings";
}

void MatchLoudnessObject::DefineObject()
{
    using namespace zvscripting;
    using T = MatchLoudnessObject;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    const unsigned int words = kAccess_ScriptingThread | kItem_Excluded;
    items.Constructor("MatchLoudness", kItem_Excluded, "Construct a MatchLoudness object");
    items.Property("type", &T::GetMatchTypeString, &T::SetMatchTypeString, words,
                   "The match type used to match the loudness or amplitude ('itu-1770-3', 'atsc-a85', 'ebu-r128', "
                   "'total-rms', 'peak', 'true-peak', 'loudness' or 'perceived-loudness'");
    items.Property("limiting", &T::GetUseLimiting, &T::SetUseLimiting, words,
                   "Hard limiting to keep peaks from being clipped. Match types 'itu-1770-3', 'atsc-a85' and "
                   "'ebu-r128' will use true peak limiting");
    items.Property("lookAheadTime", &T::GetLookAheadTime, &T::SetLookAheadTime, words,
                   "Number of milliseconds to attenuate audio before reaching the loudest peak (5 .. 20 ms)");
    items.Property("releaseTime", &T::GetReleaseTime, &T::SetReleaseTime, words,
                   "Number of milliseconds for attenuation to rebound 12 dB (40 .. 200 ms)");
    items.Property("targetValue", &T::GetTargetValue, &T::SetTargetValue, words,
                   "The target loudness or amplitude value (amplitude value in conjunction with match type 'peak' "
                   "and 'true-peak'), range varies with match type");
    items.Property("tolerance", &T::GetTolerance, &T::SetTolerance, words,
                   "If the signal's loudness is already within the tolerance range of the target loudness, it will "
                   "not be modified (used in conjunction with match type 'itu', 'atsc', 'ebu', 0 .. 6 LU)");
    items.Property("maximumAmplitude", &T::GetMaximumAmplitude, &T::SetMaximumAmplitude, words,
                   "After correcting the signal's loudness, a limiter is applied so that the true peak does not "
                   "exceed the specified threshold. In conjunction with match type 'itu-1770-3', 'atsc-a85', "
                   "'ebu-r128' the range of this property is -12.0 .. -0.1 dBTP. For all other match types the "
                   "property is defaulted to -0.1 dB.");
    // Has a getter only: scripts change the list through addDocument and removeDocument, where
    // each document is checked.
    items.Property("documents", PropertyType_TransferOwnership<std::vector<ScriptObjectPtr>>(), &T::GetDocuments,
                   words, "Array of registered documents");
    items.Method("addDocument", &T::AddDocument, words, "Register document",
                 ParameterType<ScriptObjectPtr>(DocumentProxy::GetClassname(), "document"));
    items.Method("removeDocument", &T::RemoveDocument, words, "Unregister document",
                 ParameterType<ScriptObjectPtr>(DocumentProxy::GetClassname(), "document"));
    items.Method("matchLoudness", &T::MatchLoudness, words, "Run match loudness process");

    // The constants take their text from kTypeNames, so a script that assigns one to "type" passes
    // a name the setter finds.
    const auto name = [](mvu::MatchType type) {
        for (const TypeName& entry : kTypeNames)
            if (entry.type == type)
                return zvcore::UTF16String(entry.name);
        return zvcore::UTF16String();
    };
    items.Constant("TYPE_DEFAULT", name(mvu::kMatchType_ITU1770), kItem_Excluded, "Default match loudness type");
    items.Constant("TYPE_ITU_1770_3", name(mvu::kMatchType_ITU1770), kItem_Excluded,
                   "Match to ITU-R BS.1770-3 Loudness");
    items.Constant("TYPE_ATSC_A85", name(mvu::kMatchType_ATSC_A85), kItem_Excluded, "Match to ATSC A-85 Loudness");
    items.Constant("TYPE_EBU_R128", name(mvu::kMatchType_EBU_R128), kItem_Excluded, "Match to EBU R128 Loudness");
    items.Constant("TYPE_TOTAL_RMS", name(mvu::kMatchType_TotalRMS), kItem_Excluded, "Match to total RMS");
    items.Constant("TYPE_PEAK", name(mvu::kMatchType_PeakAmplitude), kItem_Excluded, "Match to peak amplitude");
    items.Constant("TYPE_TRUE_PEAK", name(mvu::kMatchType_TruePeakAmplitude), kItem_Excluded,
                   "Match to true peak amplitude");
    items.Constant("TYPE_LOUDNESS", name(mvu::kMatchType_AverageVolume), kItem_Excluded,
                   "Match to loudness (legacy)");
    items.Constant("TYPE_PERCEIVED_LOUDNESS", name(mvu::kMatchType_PerceivedVolume), kItem_Excluded,
                   "Match to perceived loudness (legacy)");
}

// ---- type and values ------------------------------------------------------------------------

zvcore::UTF16String MatchLoudnessObject::GetMatchTypeString() const
{
    for (const TypeName& entry : kTypeNames)
        if (entry.type == parameters_.GetMatchType())
            return entry.name;
    return {};
}

// The name must match a row exactly, case included: "peak" is found, "Peak" raises the unusable
// error and leaves the type as it was.
bool MatchLoudnessObject::SetMatchTypeString(const zvcore::UTF16String& name)
{
    for (const TypeName& entry : kTypeNames)
        if (name == entry.name)
            return parameters_.SetMatchType(entry.type);
    ThrowUnusable();
}

bool MatchLoudnessObject::GetUseLimiting() const { return parameters_.GetBoolParameter(mvu::kParameter_UseLimiting); }

bool MatchLoudnessObject::SetUseLimiting(bool use) { return SetParameter(mvu::kParameter_UseLimiting, use); }

double MatchLoudnessObject::GetTargetValue() const
{
    return parameters_.GetDoubleParameter(mvu::kParameter_TargetValue);
}

bool MatchLoudnessObject::SetTargetValue(double value) { return SetParameter(mvu::kParameter_TargetValue, value); }

double MatchLoudnessObject::GetTolerance() const { return parameters_.GetDoubleParameter(mvu::kParameter_Tolerance); }

bool MatchLoudnessObject::SetTolerance(double value) { return SetParameter(mvu::kParameter_Tolerance, value); }

double MatchLoudnessObject::GetMaximumAmplitude() const
{
    return parameters_.GetDoubleParameter(mvu::kParameter_MaximumAmplitude);
}

bool MatchLoudnessObject::SetMaximumAmplitude(double value)
{
    return SetParameter(mvu::kParameter_MaximumAmplitude, value);
}

double MatchLoudnessObject::GetLookAheadTime() const
{
    return parameters_.GetDoubleParameter(mvu::kParameter_LookAheadTime);
}

bool MatchLoudnessObject::SetLookAheadTime(double value)
{
    return SetParameter(mvu::kParameter_LookAheadTime, value);
}

double MatchLoudnessObject::GetReleaseTime() const
{
    return parameters_.GetDoubleParameter(mvu::kParameter_ReleaseTime);
}

bool MatchLoudnessObject::SetReleaseTime(double value) { return SetParameter(mvu::kParameter_ReleaseTime, value); }

// The type of the value picks the overload, so SetUseLimiting reaches the bool one and the numeric
// setters this one. The range check is that of parameters_; a refusal becomes a script exception,
// so a setter returns true or throws.
bool MatchLoudnessObject::SetParameter(mvu::Parameter parameter, double value)
{
    if (!parameters_.SetDoubleParameter(parameter, value))
        throw zvscripting::ScriptException(zvscripting::kScriptException_OutOfRange);
    return true;
}

bool MatchLoudnessObject::SetParameter(mvu::Parameter parameter, bool value)
{
    if (!parameters_.SetBoolParameter(parameter, value))
        throw zvscripting::ScriptException(zvscripting::kScriptException_OutOfRange);
    return true;
}

// ---- documents --------------------------------------------------------------------------------

MatchLoudnessObject::WaveDocumentPtr MatchLoudnessObject::DocumentOf(const zvscripting::ScriptObjectPtr& document)
{
    // The cast gives null for a null object as well as for a document that is not a wave document,
    // so both raise the same error as a proxy without a document.
    const auto* proxy = dynamic_cast<const WaveDocumentProxy*>(document.get());
    if (!proxy)
        ThrowUnusable();
    WaveDocumentPtr wave = proxy->GetWaveDocumentSharedPtr(true);
    if (!wave)
        ThrowUnusable();
    return wave;
}

bool MatchLoudnessObject::AddDocument(zvscripting::ScriptObjectPtr document)
{
    const WaveDocumentPtr wave = DocumentOf(document);
    if (!app::MatchVolumeManager::IsDocumentAcceptableForMatchVolume(wave))
        ThrowUnusable();
    // Only the ID is kept, so registering does not hold the document. Each later use looks it up
    // again and has to allow for its having been closed.
    registered_.insert(wave->GetUniqueDocID());
    return true;
}

bool MatchLoudnessObject::RemoveDocument(zvscripting::ScriptObjectPtr document)
{
    const WaveDocumentPtr wave = DocumentOf(document);
    // A count of 0 means the document was not registered, which is an error for the script, not a
    // silent success.
    if (registered_.erase(wave->GetUniqueDocID()) == 0)
        ThrowUnusable();
    return true;
}

// Returns proxies for the registered documents that are still open, so the array can be shorter
// than the set of registered IDs. A document whose proxy cannot be made or connected is left out
// too.
std::vector<zvscripting::ScriptObjectPtr> MatchLoudnessObject::GetDocuments()
{
    std::vector<WaveDocumentPtr> documents;
    GetDocumentsVector(documents);
    std::vector<zvscripting::ScriptObjectPtr> proxies;
    for (const WaveDocumentPtr& document : documents) {
        boost::intrusive_ptr<WaveDocumentProxy> proxy = zvscripting::factory::CreateObject<WaveDocumentProxy>();
        if (proxy && proxy->Connect(document))
            proxies.push_back(proxy);
    }
    return proxies;
}

// Appends the registered documents that are still open wave documents and passes over the other
// IDs without an error. A caller that must notice a missing one compares the sizes, as
// Finalize_UIThread does.
void MatchLoudnessObject::GetDocumentsVector(std::vector<WaveDocumentPtr>& documents) const
{
    for (const zvcore::utility::Guid& id : registered_)
        if (auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(
                app::DocumentManager::Get().FindDocumentFromUniqueID(id)))
            documents.push_back(std::move(wave));
}

// One unfit document refuses the whole run: closed, showing an alert, recording, or with unsaved
// changes. With nothing registered the answer is true and the engine is started without documents.
bool MatchLoudnessObject::ValidateDocuments() const
{
    for (const zvcore::utility::Guid& id : registered_) {
        const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().FindDocumentFromUniqueID(id);
        if (!document || document->GetAlertType() != app::Document::kAlertType_None || document->IsRecording() ||
            document->IsDirty(app::Document::kDirtyState_Any))
            return false;
    }
    return true;
}

// ---- the run ------------------------------------------------------------------------------------

bool MatchLoudnessObject::MatchLoudness()
{
    // Closed first: an engine with nothing to do reports the end before the wait begins.
    gate_.Close();
    // A false result comes before the engine has been touched. The registered IDs are kept, so the
    // script can, say, save a changed document and call again without adding them anew.
    if (!CallBoolFunctionOnUIThread([this] { return MatchLoudness_UIThread(); }, kUIThreadTimeout))
        return false;

    std::exception_ptr timeLimit;
    try {
        // Blocks the scripting thread until OnMatchVolumeManagerBusyChanged opens the gate. Only
        // the time limit is held back for the restoring below; other script errors leave at once.
        gate_.PassThrough(kMatchTimeoutMs);
    } catch (const zvscripting::ScriptException& e) {
        if (e.GetType() != zvscripting::kScriptException_TimeLimit)
            throw;
        timeLimit = std::current_exception();
    }

    bool allDone = false;
    if (timeLimit) {
        // The engine's own documents go back before the script hears of the time limit.
        if (zvcore::threads::BlockingHook* run = zvcore::threads::GetThreadBlockingHook()) {
            PastDeadlineHook grace(run);
            try {
                CallVoidFunctionOnUIThread([this] { RestoreManagedDocuments(); }, kUIThreadTimeout);
            } catch (const zvscripting::ScriptException&) {
                // The time limit is what the script hears of.
            }
        }
        // A run that was started uses up the registrations, whether it ends or times out; the
        // script must add documents again for the next one.
        registered_.clear();
        std::rethrow_exception(timeLimit);
    }
    // Reached only after the engine has reported its end, so the statuses read there are those of
    // a finished run.
    allDone = CallBoolFunctionOnUIThread([this] { return Finalize_UIThread(); }, kUIThreadTimeout);
    registered_.clear();
    return allDone;
}

bool MatchLoudnessObject::MatchLoudness_UIThread()
{
    // Checked in the same step that starts the engine, so the documents' states are current. It
    // has to come before StoreManagedDocuments: returning false after that would leave the engine
    // without its own documents.
    if (!ValidateDocuments())
        return false;
    StoreManagedDocuments();
    app::MatchVolumeManager& engine = app::MatchVolumeManager::Get();
    std::vector<WaveDocumentPtr> documents;
    GetDocumentsVector(documents);
    // The engine was emptied just above, so this run works on the script's documents alone.
    engine.AddDocuments(documents);

    engine.SetMatchVolumeType(parameters_.GetMatchType());
    engine.SetTargetVolume(parameters_.GetDoubleParameter(mvu::kParameter_TargetValue));
    engine.SetVolumeTolerance(parameters_.GetDoubleParameter(mvu::kParameter_Tolerance));
    engine.SetCeiling(parameters_.GetDoubleParameter(mvu::kParameter_MaximumAmplitude));
    engine.SetLimiterParams(parameters_.GetBoolParameter(mvu::kParameter_UseLimiting),
                            parameters_.GetDoubleParameter(mvu::kParameter_LookAheadTime),
                            parameters_.GetDoubleParameter(mvu::kParameter_ReleaseTime));

    app::Transport& transport = app::Transport::Get();
    if (transport.GetPlayer() && transport.IsPlaying())
        transport.Stop();

    // The connection keeps the object until the engine reports the end, whether or not the script
    // still waits for it then.
    ReleaseBusyHold();
    // The slot refers to the object through a shared hold, not directly, because a signals2 slot
    // can live on for a while after its disconnection. Emptying the hold lets the object go at
    // once, and also breaks the circle of object, hold and object.
    auto hold = std::make_shared<BusyHold>();
    hold->object = this;
    busyHold_ = hold;
    busyConnection_ = engine.GetBusyChangedSignal().connect(
        [hold](bool busy, double seconds) {
            // The local pointer keeps the object alive during the call, in which the hold's own
            // reference is reset. An emptied hold makes a late signal do nothing.
            if (const boost::intrusive_ptr<MatchLoudnessObject> object = hold->object)
                object->OnMatchVolumeManagerBusyChanged(busy, seconds);
        },
        boost::signals2::at_back);

    engine.SetExportWhenDone(false);
    // Started last, with documents, settings and slot all in place, so an end reported straight
    // away is not missed.
    engine.StartMatchVolume();
    return true;
}

bool MatchLoudnessObject::Finalize_UIThread()
{
    app::MatchVolumeManager& engine = app::MatchVolumeManager::Get();
    std::vector<WaveDocumentPtr> documents;
    // Closed documents are missing from this list: with three registered and one closed meanwhile,
    // two against three makes the result false.
    GetDocumentsVector(documents);
    // A registered document closed during the run was not matched either.
    bool allDone = documents.size() == registered_.size();
    for (const WaveDocumentPtr& document : documents)
        if (engine.GetValidatedDocumentStatus(document) != app::MatchVolumeManager::kDocStatus_Done)
            allDone = false;
    // Done also ends a document too short or too silent to measure, left as it was: not matched.
    const std::set<WaveDocumentPtr> run(documents.begin(), documents.end());
    // Only entries that belong to this run count, and the walk stops at the first skipped one,
    // since the result cannot become true again.
    for (auto entry = engine.DocumentBegin(); allDone && entry != engine.DocumentEnd(); ++entry)
        if (run.count(entry->first) && entry->second.outcome == app::MatchVolumeManager::kOutcome_Skipped)
            allDone = false;
    // Must follow the checks above, because restoring removes the run's documents from the engine,
    // and their statuses and outcomes are read from there.
    RestoreManagedDocuments();
    return allDone;
}

// Sets the engine's current documents aside and empties it. They must be copied before the
// removal, and only the documents are kept, not their statuses.
void MatchLoudnessObject::StoreManagedDocuments()
{
    app::MatchVolumeManager& engine = app::MatchVolumeManager::Get();
    savedDocuments_.clear();
    for (auto entry = engine.DocumentBegin(); entry != engine.DocumentEnd(); ++entry)
        savedDocuments_.push_back(entry->first);
    engine.RemoveAllDocuments();
}

// Removes the run's documents, then gives the engine back those that were set aside. Call it once
// for each StoreManagedDocuments: a second call would find the saved list empty and leave the
// engine with nothing.
void MatchLoudnessObject::RestoreManagedDocuments()
{
    app::MatchVolumeManager& engine = app::MatchVolumeManager::Get();
    engine.RemoveAllDocuments();
    engine.AddDocuments(savedDocuments_);
    savedDocuments_.clear();
}

void MatchLoudnessObject::OnMatchVolumeManagerBusyChanged(bool busy, double)
{
    // The signal also tells of the engine becoming busy; only the change back to idle ends the
    // wait.
    if (busy)
        return;
    // The last reference may be the hold's: keep the object until the gate is open.
    const boost::intrusive_ptr<MatchLoudnessObject> self(this);
    // Released before the gate opens, so the waiting script does not go on while this run's
    // connection is still in place.
    ReleaseBusyHold();
    gate_.Open();
}

// Ends the connection and lets go of the object; without a hold only the disconnection is tried,
// which does nothing on an empty connection. Resetting the object may drop its last reference, and
// busyHold_ is used after that, so the caller must make sure another reference exists.
void MatchLoudnessObject::ReleaseBusyHold()
{
    busyConnection_.disconnect();
    if (busyHold_) {
        busyHold_->object.reset();
        busyHold_.reset();
    }
}

} // namespace hsc::dom
