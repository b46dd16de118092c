#include "Export/ExportController.h"

#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

ExportController::OperationMaker& Maker()
{
    static ExportController::OperationMaker maker;
    return maker;
}

/// The handler that writes a wave asset back by default: the one its file was read with when it
/// can write, else the native WAVE handler.
hbe::PlioxHandlerID DefaultHandler(const WaveAsset& asset)
{
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings = asset.GetOriginalInfo()->GetSettings();
    if (settings && settings->GetHandlerID().handlerID != zvcore::utility::Guid() &&
        hbe::PlioxHost::Instance().CanExport(settings->GetHandlerID()))
        return settings->GetHandlerID();
    return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
}

} // namespace

void ExportController::SetOperationMaker(OperationMaker maker) { Maker() = std::move(maker); }

ExportController::ExportController(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Asset> asset,
                                   bool isSaveAs)
{
    if (!asset)
        return;
    settings_ = std::make_unique<Settings>();
    settings_->document = std::move(document);
    settings_->isSaveAs = isSaveAs;
    if (auto* wave = dynamic_cast<WaveAsset*>(asset.get())) {
        if (boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave->GetAudioSourceSequence(false))
            settings_->rangeLength = sequence->GetDuration();
        settings_->filterID = DefaultHandler(*wave);
    }
    settings_->asset = std::move(asset);
}

ExportController::~ExportController() = default;

bool ExportController::SetFilterID(const hbe::PlioxHandlerID& handlerID)
{
    if (!settings_)
        return false;
    settings_->filterID = handlerID;
    return true;
}

hbe::PlioxHandlerID ExportController::GetFilterID() const
{
    return settings_ ? settings_->filterID : hbe::PlioxHandlerID();
}

void ExportController::SetFileConversionSettings(const hbe::ConvertSampleTypeParameters& settings)
{
    if (!settings_)
        return;
    settings_->fileConversionSettings = settings;
    settings_->doingFileConversion = true;
}

const hbe::ConvertSampleTypeParameters& ExportController::GetFileConversionSettings() const
{
    static const hbe::ConvertSampleTypeParameters none;
    return settings_ ? settings_->fileConversionSettings : none;
}

bool ExportController::IsDoingFileConversion() const { return settings_ && settings_->doingFileConversion; }

void ExportController::SetChannelsToExport(const ChannelMap& channels)
{
    if (!settings_)
        return;
    settings_->channelsToExport = channels;
    settings_->exportingSelection = true;
}

void ExportController::SetSelectionToExport(int64_t start, int64_t length, bool passRangeToOperation)
{
    if (!settings_)
        return;
    settings_->rangeStart = start;
    settings_->rangeLength = length;
    settings_->passRangeToOperation = passRangeToOperation;
    settings_->exportingSelection = true;
}

void ExportController::SetMetadataInclusion(bool include)
{
    if (settings_)
        settings_->includeMetadata = include;
}

bool ExportController::GetMetadataInclusion() const { return settings_ && settings_->includeMetadata; }

void ExportController::SetExecuteWithoutUndo(bool withoutUndo)
{
    if (settings_)
        settings_->executeWithoutUndo = withoutUndo;
}

bool ExportController::GetExecuteWithoutUndo() const { return settings_ && settings_->executeWithoutUndo; }

void ExportController::SetForceMetadataOnly(bool metadataOnly)
{
    if (settings_)
        settings_->forceMetadataOnly = metadataOnly;
}

bool ExportController::GetForceMetadataOnly() const { return settings_ && settings_->forceMetadataOnly; }

const ExportController::Settings* ExportController::GetSettings() const { return settings_.get(); }

ExportController::OperationPtr ExportController::CreateExportOperation(const zvcore::filesupport::File& target,
                                                                      zvcore::UTF16String& message)
{
    if (!settings_)
        return nullptr;
    const OperationMaker& maker = Maker();
    if (maker.empty()) {
        message = GetLocString("$$$/app/ExportController/NoExporter=No exporter is available for this document.");
        return nullptr;
    }
    return maker(*settings_, target, message);
}

bool ExportController::PerformExport(const zvcore::filesupport::File& target, zvcore::UTF16String& message)
{
    if (!settings_)
        return false;
    OperationPtr operation;
    if (settings_->forceMetadataOnly) {
        const boost::intrusive_ptr<Metadata> metadata = settings_->asset->GetMetadata();
        if (!metadata || !metadata->GetXmpMetadata()) {
            message = GetLocString("$$$/app/ExportController/NoMetadata=The document has no metadata to write.");
            return false;
        }
        operation = new hbe::InjectXmpOperation(
            GetLocString("$$$/app/export/SaveMetadataProgress=Saving Metadata..."),
            GetLocString("$$$/app/export/SaveMetadataDescription=Save Metadata"), target.FullPath(),
            metadata->GetXmpMetadata(), hbe::PlioxHost::GetXmpHandlerIdForPlugin(settings_->filterID));
    } else {
        operation = CreateExportOperation(target, message);
    }
    if (!operation)
        return false;
    settings_->asset->StartNewJob(operation);
    hbe::AsyncQueueManager::Queue(operation, 0);
    return true;
}

bool ExportMetadataOnly(boost::intrusive_ptr<Document> document)
{
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (!specifier || specifier->GetPath().empty())
        return false;
    const boost::intrusive_ptr<ExportController> controller(new ExportController(document, asset, false));
    controller->SetMetadataInclusion(true);
    controller->SetFilterID(specifier->GetPlioxHandlerID());
    controller->SetExecuteWithoutUndo(true);
    controller->SetForceMetadataOnly(true);
    zvcore::UTF16String ignored;
    return controller->PerformExport(zvcore::filesupport::File(specifier->GetPath()), ignored);
}

} // namespace app
