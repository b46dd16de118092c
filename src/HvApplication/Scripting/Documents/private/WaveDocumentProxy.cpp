/*
 * Publishes a waveform document to scripts: it registers the script members with their access
 * flags and default arguments, and answers the questions about format and import. The proxy does
 * not keep the document for these; it looks it up by unique ID on each call, so a closed document
 * raises instead of being kept alive. The format getters then go from the document to its wave
 * asset and wrap what they find in new script objects. The effect rack is the one object held
 * here, created in Connect and dropped in Disconnect. The edits and scans registered here wait for
 * their jobs through the wavejobs helpers or a gate of the proxy.
 */
#include "Scripting/Documents/WaveDocumentProxy.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/SampleTypeObject.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Effects/EffectRackCollection.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxHost.h"
#include "hbe/scripting/IOFormatObject.h"
#include "zvmediatypes/scripting/AudioFormatObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::WaveDocumentProxy);

namespace hsc::dom {

namespace {

/// The document's wave asset, raising when the document has gone.
boost::intrusive_ptr<app::WaveAsset> RequireAsset(const WaveDocumentProxy& proxy)
{
    // The dereference relies on the lookup raising for a missing document. The asset itself may
    // still be null, so each caller tests it before use.
    return proxy.GetWaveDocumentSharedPtr(true)->GetWaveAsset();
}

} // namespace

WaveDocumentProxy::WaveDocumentProxy() : DocumentProxy(GetClassname()) {}

WaveDocumentProxy::~WaveDocumentProxy() { effectRack_.reset(); }

const char* WaveDocumentProxy::GetClassname() { return "WaveDocument"; }

const char* WaveDocumentProxy::GetDescription() { return "Represents any waveform document"; }

void WaveDocumentProxy::DefineObject()
{
    using namespace zvscripting;
    using T = WaveDocumentProxy;
    using Text = zvcore::UTF16String;
    DefineDocumentItems<T>(kDocumentScriptKind_Wave);

    definition::Items<T> items;
    const unsigned int script = kAccess_ScriptingThread;
    const unsigned int scriptExcluded = kAccess_ScriptingThread | kItem_Excluded;
    // Members that wait through wavejobs pump the main-thread queue, so they carry one of the
    // main-thread access flags. gatherAmplitudeStatistics can be registered for the scripting
    // thread because it hands its main-thread part over itself.
    const unsigned int main = kAccess_MainThread;
    const unsigned int mainExcluded = kAccess_MainThread | kItem_Excluded;
    const unsigned int changeExcluded = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int change = kAccess_MainThreadChange;
    const char* const noDescription = "SHORT DESCRIPTION HERE";

    items.Property("audioFormat", PropertyType_TransferOwnership<ScriptObjectPtr>(), &T::GetAudioFormat, script,
                   "The audio format of the document (sample rate, bit depth, channel layout)");
    items.Property("sampleFormat", &T::GetSampleFormat, changeExcluded,
                   "Returns a list of integers containing [SampleRate, BitDepth, ChannelCount]");
    items.Method("createSampleType", PropertyType_TransferOwnership<ScriptObjectPtr>("SampleType"), &T::CreateSampleType,
                 scriptExcluded, "Create SampleType object based on the sample format of the document");
    items.Property("importFormat", PropertyType_TransferOwnership<ScriptObjectPtr>("ImportFormat"), &T::GetImportFormat,
                   scriptExcluded, "Import format of the document");
    items.Property("importSettings", &T::GetImportSettings, scriptExcluded, "Import settings of the document");
    // The nine edit names from here to "silence" share DoEditOperation, and the bound constant
    // arrives as its argument. A new edit needs an entry here and a case in that switch; without
    // the case the call ends in the Failed exception.
    items.BoundMethod("copy", &T::DoEditOperation, kEditOperation_Copy, changeExcluded, noDescription);
    items.BoundMethod("paste", &T::DoEditOperation, kEditOperation_Paste, changeExcluded, noDescription);
    items.BoundMethod("cut", &T::DoEditOperation, kEditOperation_Cut, changeExcluded, noDescription);
    items.BoundMethod("delete", &T::DoEditOperation, kEditOperation_Delete, changeExcluded, noDescription);
    items.BoundMethod("crop", &T::DoEditOperation, kEditOperation_Crop, changeExcluded, noDescription);
    items.BoundMethod("copyToNew", &T::DoEditOperation, kEditOperation_CopyToNew, mainExcluded, noDescription);
    items.BoundMethod("invert", &T::DoEditOperation, kEditOperation_Invert, mainExcluded, noDescription);
    items.BoundMethod("reverse", &T::DoEditOperation, kEditOperation_Reverse, mainExcluded, noDescription);
    items.BoundMethod("silence", &T::DoEditOperation, kEditOperation_Silence, mainExcluded, noDescription);
    // The defaults give a single pass: MixPaste switches looping on only for a loopTimes above 1,
    // so the default of 1 leaves it off.
    items.Method("mixPaste", &T::MixPaste, mainExcluded, noDescription, ParameterType<double>(1.0, "copiedVolume"),
                 ParameterType<double>(1.0, "existingVolume"), ParameterType<bool>(false, "invert"),
                 ParameterType<int>(0, "type"), ParameterType<bool>(false, "crossFade"),
                 ParameterType<double>(50.0, "crossFadeAmount"), ParameterType<Text>(Text(), "source"),
                 ParameterType<int>(1, "loopTimes"));
    items.Method("initializeFavoritesFromFile", &T::InitializeFavoritesFromFile, changeExcluded,
                 "Initialize the favorites list from an XML file", ParameterType<Text>("fileName"));
    items.Method("applyFavorite", &T::ApplyFavorite, change, "Apply a registered favorite to this document",
                 ParameterType<Text>("name"));
    items.Property("favorites", &T::GetFavoriteNames, scriptExcluded, "Array of available favorite names");
    items.Method("saveAs", &T::SaveAs, main,
                 "Save the document at the given location. Do an export if the parameter 'export' is true. Returns "
                 "true on success.",
                 ParameterType<Text>("path"), ParameterType<bool>(false, "export"));
    // The sample type is optional: a script that leaves it out hands Export a null pointer.
    items.Method("export", &T::Export, scriptExcluded, "Export document", ParameterType<Text>("path"),
                 ParameterType<ScriptObjectPtr>(IOFormatObject::GetClassname(), "format"),
                 ParameterType<Text>(Text(), "settings"), ParameterType<bool>(true, "convertIfRequired"),
                 ParameterType<ScriptObjectPtr>(SampleTypeObject::GetClassname(), "sampleType", ScriptObjectPtr()));
    items.Property("amplitudeStatistics", &T::GetAmplitudeStatistics, changeExcluded,
                   "Retrieve amplitude statistics, gatherAmplitudeStatistics must be called beforehand to generate "
                   "results!");
    items.Method("gatherAmplitudeStatistics", &T::GatherAmplitudeStatistics, scriptExcluded,
                 "Analyze for amplitude statistics", ParameterType<double>(50.0, "rmsWindowWidthInMilliseconds"),
                 ParameterType<bool>(true, "rmsHasSquareWaveAsReference"), ParameterType<bool>(true, "accountForDC"));
    items.Property("frequencyAnalysisData", &T::GetFrequencyAnalysisData, changeExcluded,
                   "Retrieve frequency analysis data, performFrequencyAnalysis must be called beforehand to generate "
                   "results!");
    // Both defaults have to stay inside the ranges PerformFrequencyAnalysisScan checks (at most 11
    // for the size, 0 to 7 for the window), or a call without arguments would raise.
    items.Method("performFrequencyAnalysis", &T::PerformFrequencyAnalysisScan, mainExcluded,
                 "Perform frequency analysis scan for the selected region. Retrieve analysis data through "
                 "frequencyAnalysisData.",
                 ParameterType<int>(5, "fftSize"), ParameterType<int>(4, "fftWindowType"));
    items.Property("effectRack", PropertyType<ScriptObjectPtr>(EffectRackCollection::GetClassname()), &T::GetEffectRack,
                   scriptExcluded, "Get the effect rack.");
    items.Method("applyEffectRack", &T::ApplyEffectRack, changeExcluded, "Apply the effect rack.");
    items.Method("applyEffect", &T::ApplyEffect, changeExcluded, "Apply an effect.",
                 ParameterType<ScriptObjectPtr>(EffectProxy::GetClassname(), "effect"));
}

bool WaveDocumentProxy::Connect(boost::intrusive_ptr<app::Document> document)
{
    // The base connects first, because the rack below is initialized with the document's UID. If
    // the base refuses, no rack is made.
    if (!DocumentProxy::Connect(std::move(document)))
        return false;
    // A rack that cannot be created does not fail the connection: the document stays usable and
    // effectRack stays as it was.
    if (boost::intrusive_ptr<EffectRackCollection> rack = zvscripting::factory::CreateObject<EffectRackCollection>()) {
        rack->Initialize(GetDocumentUID());
        effectRack_ = rack;
    }
    return true;
}

bool WaveDocumentProxy::Disconnect()
{
    // The rack belongs to this connection, so it is released before the base lets the document go.
    effectRack_.reset();
    return DocumentProxy::Disconnect();
}

boost::intrusive_ptr<app::WaveDocument> WaveDocumentProxy::GetWaveDocumentSharedPtr(bool check) const
{
    // The cast turns a document of another kind into null as well, so both an unknown ID and a
    // wrong kind end in the same check. With check false the caller gets that null and has to test
    // it.
    boost::intrusive_ptr<app::WaveDocument> document = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::DocumentManager::Get().FindDocumentFromUniqueID(GetDocumentUID()));
    if (!document && check)
        ThrowInvalidObject(true);
    return document;
}

zvscripting::ScriptObjectPtr WaveDocumentProxy::GetAudioFormat()
{
    // A missing document raises, while a document without an asset answers null, so scripts can
    // tell the two apart.
    const boost::intrusive_ptr<app::WaveAsset> asset = RequireAsset(*this);
    if (!asset)
        return nullptr;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    boost::intrusive_ptr<zvmediatypes::scripting::AudioFormatObject> object =
        zvscripting::factory::CreateObject<zvmediatypes::scripting::AudioFormatObject>();
    // The factory may answer null; that null is then passed on to the script instead of an object
    // without a format.
    if (object)
        object->Initialize(format.ToZvAudioFormat());
    return object;
}

// The order is fixed, since scripts read the values by position: a 48 kHz, 24-bit stereo document
// gives [48000, 24, 2]. Without an asset the list is empty, so its length has to be checked before
// indexing.
std::vector<int> WaveDocumentProxy::GetSampleFormat()
{
    const boost::intrusive_ptr<app::WaveAsset> asset = RequireAsset(*this);
    if (!asset)
        return {};
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    return {format.GetSampleRate(), format.GetBitDepth(), format.GetChannelCount()};
}

// Creates a new object on each call, filled from the asset's format at that moment.
zvscripting::ScriptObjectPtr WaveDocumentProxy::CreateSampleType()
{
    const boost::intrusive_ptr<app::WaveAsset> asset = RequireAsset(*this);
    if (!asset)
        return nullptr;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    boost::intrusive_ptr<SampleTypeObject> sampleType = zvscripting::factory::CreateObject<SampleTypeObject>();
    if (sampleType)
        sampleType->Initialize(format);
    return sampleType;
}

// Finds the format by two keys: the handler ID picks the plug-in and the file type ID picks one of
// its inputs. The first input that matches both wins.
zvscripting::ScriptObjectPtr WaveDocumentProxy::GetImportFormat()
{
    const boost::intrusive_ptr<app::WaveAsset> asset = RequireAsset(*this);
    // A missing asset and an asset without a specifier fall together into one null test.
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier)
        return nullptr;
    const hbe::PlioxHandlerID& handler = specifier->GetPlioxHandlerID();
    std::vector<hbe::PlioxInfo> plugins;
    hbe::PlioxHost::Instance().GetPlugInInfo(plugins);
    for (const hbe::PlioxInfo& plugin : plugins) {
        if (plugin.ID != handler.handlerID)
            continue;
        for (const hbe::PlioxFileTypeInfo& input : plugin.Inputs) {
            // File type IDs are compared only within the plug-in already matched, so an equal ID
            // in another plug-in is not taken for this one.
            if (input.FormatID != handler.fileTypeID)
                continue;
            boost::intrusive_ptr<IOFormatObject> format = zvscripting::factory::CreateObject<IOFormatObject>();
            if (format)
                format->Initialize(plugin, input);
            return format;
        }
    }
    // Reached when no installed plug-in reports the pair, for instance when the plug-in is known
    // but lists no such input. The script gets null, not an error.
    return nullptr;
}

zvcore::UTF16String WaveDocumentProxy::GetImportSettings()
{
    const boost::intrusive_ptr<app::WaveAsset> asset = RequireAsset(*this);
    if (!asset)
        return {};
    const boost::intrusive_ptr<app::WaveAssetOriginalInfo> original = asset->GetOriginalInfo();
    // Two outcomes are kept apart: no asset gives an empty string above, while an asset without
    // original info or without settings raises Failed below.
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings = original ? original->GetSettings() : nullptr;
    if (!settings)
        throw zvscripting::ScriptException(zvscripting::kScriptException_Failed);
    return settings->GetPrivateSettings().GetSerialized();
}

// Null before Connect, after Disconnect, or when the rack could not be created.
zvscripting::ScriptObjectPtr WaveDocumentProxy::GetEffectRack() const { return effectRack_; }

} // namespace hsc::dom
