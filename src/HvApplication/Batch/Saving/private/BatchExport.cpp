/*
 * Plans the save of one waveform document by batch settings and hands back an export operation
 * that the caller still has to start. Formats are settled first on an export controller, because
 * the file extension can depend on the handler and its private settings; then the folder and name
 * are worked out, the name is claimed on disk, and the operation is created last. Each stage
 * reports failure by false or an empty folder and passes its reason up through a string. The claim
 * links planning to the export: it is held until the operation finishes, or removed when none can
 * be made.
 */
#include "Batch/Saving/BatchExport.h"

#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Saving/private/BatchPaths.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "Document/FileNameUtils.h"
#include "Export/ExportController.h"
#include "Export/WaveExportOperationSettings.h"
#include "Localization/LocString.h"
#include "Preferences/CSTPrefHelper.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/FileUtils.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

// Before the document's own completion handling and the managers' steps, which may start the
// next export into the same folder.
constexpr int kClaimCleanupGroup = 40;

// The general reason, used when there is no document or when finding the destination failed
// without a message of its own.
constexpr const char* kErrorGettingSaveFile =
    "$$$/app/BatchProcessManager/ErrorGettingSaveFile=There was an error trying to determine a destination file for saving.";
constexpr const char* kErrorLockedSampleRate =
    "$$$/app/BatchProcessManager/ErrorLockedSampleRate=The file cannot be saved to a different sample rate, as it's "
    "currently in use in a multitrack.";
// The same words whether the name is another file's of this run or of a run sharing the folder
// (a shard's): the records of shards merge into those of one run.
constexpr const char* kRenamed = "$$$/app/BatchProcessManager/Renamed=saved as \"@1\": \"@0\" is taken and is kept";
constexpr const char* kErrorNoFolder =
    "$$$/app/BatchProcessManager/ErrorNoFolder=The folder \"@0\" does not exist; a batch save makes no folders.";
constexpr const char* kErrorOutsideLocation =
    "$$$/app/BatchProcessManager/ErrorOutsideLocation=The file name template leads outside the destination folder.";

// Splits at both separator kinds on any platform and keeps empty parts: "A/B\C" gives A, B, C,
// while "A//B" gives A, an empty part and B. Empty text gives one empty part, so the result is
// never an empty list; the caller drops the empty ones.
std::vector<UTF16String> SplitAtSeparators(const UTF16String& text)
{
    std::vector<UTF16String> parts;
    UTF16String part;
    for (char16_t c : text) {
        if (c == zvcore::utility::FileUtils::kFilePathSeparator || c == zvcore::utility::FileUtils::kFilePathSeparator_WIN) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator after it, so it is added here; text ending in a separator
    // adds an empty one.
    parts.push_back(part);
    return parts;
}

// Empty when the host allows no extension for the handler; the file name then stays without one.
UTF16String FirstAllowedExtension(const hbe::PlioxHandlerID& handler, const UTF16String& privateSettings)
{
    const std::vector<UTF16String> allowed =
        hbe::PlioxHost::Instance().GetAllowedExportExtensions(handler, privateSettings);
    return allowed.empty() ? UTF16String() : allowed.front();
}

// A locked document is held to its sample rate alone, so other differences between the formats do
// not count here.
bool RatesDiffer(const hbe::AudioFormat& a, const hbe::AudioFormat& b) { return a.GetSampleRate() != b.GetSampleRate(); }

} // namespace

// False leaves no claim behind, and `claimMade` is written only on success. The caller must keep
// `creator` for the whole run, since it keeps the names of successive documents apart.
bool CreateDocumentExportOperation(exporter::WaveExportOperationSettings& record,
                                   const boost::intrusive_ptr<WaveDocument>& document,
                                   const BatchSaveSettings& settings, hbe::fileutils::UniqueFileCreator& creator,
                                   const UTF16String& titleOverride,
                                   const boost::intrusive_ptr<ConvertSampleTypeBatchAction>& conversion,
                                   int64_t selectionStart, int64_t selectionLength, hbe::fileutils::FileClaim* claimMade,
                                   UTF16String* renamed)
{
    if (!document) {
        record.message = GetLocString(kErrorGettingSaveFile);
        return false;
    }
    const boost::intrusive_ptr<ExportController> controller(new ExportController(document, document->GetAsset(), true));
    UTF16String extension;
    // Configuring comes before the name is claimed, so a document whose settings are refused never
    // takes a name, and the extension is known when the name is built.
    if (!ConfigureExportFromBatchSettings(document, settings, *controller, record.message, extension, conversion,
                                          selectionStart, selectionLength))
        return false;
    File destination;
    UTF16String why;
    hbe::fileutils::FileClaim claim;
    if (!GetBatchDestinationFile(destination, document, settings, creator, extension, titleOverride, &why, &claim,
                                 renamed)) {
        record.message = why.empty() ? GetLocString(kErrorGettingSaveFile) : why;
        return false;
    }
    // The name is already claimed at this point; without the removal a failed creation would leave
    // an empty file that makes the name look taken.
    if (!controller->CreateExportOperation(destination, record) || !record.operation) {
        claim.Remove();
        return false;
    }
    // The export renames its finished file over the claim, which then lets its lock go; one that
    // does not finish leaves no empty file behind.
    if (!claim.IsEmpty())
        record.operation->ConnectToProcessingFinishedSignal(
            [claim](const boost::intrusive_ptr<hbe::AsyncOperation>& operation) {
                // Any status other than completed removes the claim, so cancelled and failed
                // exports are treated alike. A null operation only releases it, because nothing
                // then tells whether the file was written.
                if (operation && operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
                    claim.Remove();
                else
                    claim.Release();
            },
            kClaimCleanupGroup);
    if (claimMade)
        *claimMade = claim;
    return true;
}

// Settles the format in up to three rounds: the requested conversion, what the handler can write,
// and what its private settings then ask for. The controller is changed along the way, also when
// the result is false, so a refused controller should not be used for an export.
bool ConfigureExportFromBatchSettings(const boost::intrusive_ptr<WaveDocument>& document,
                                      const BatchSaveSettings& settings, ExportController& controller,
                                      UTF16String& error, UTF16String& extension,
                                      const boost::intrusive_ptr<ConvertSampleTypeBatchAction>& conversion,
                                      int64_t selectionStart, int64_t selectionLength)
{
    error.clear();
    extension.clear();
    controller.SetIsSavingACopy(settings.GetIsSavingACopy());
    controller.SetMetadataInclusion(settings.GetIncludeMetadata());
    controller.SetFilterID(settings.GetPluginFilterID());
    if (selectionStart > 0 && selectionLength > 0)
        controller.SetSelectionToExport(selectionStart, selectionLength, false);

    // A conversion passed in wins over the one in the settings; the reference is valid for this
    // call because the caller holds both.
    const ConvertSampleTypeBatchAction& convert = conversion ? *conversion : settings.GetConversionSettings();
    // Read before any conversion is set, since the controller's source format is read again below
    // as the converted one. All later parameters and rate checks start from this original format.
    const hbe::AudioFormat source = controller.GetSourceAudioFormat();
    bool locked = false, rateWouldChange = false;
    hbe::AudioFormat target =
        GetAudioFormatForDoc(document, convert, !settings.GetIsSavingACopy(), locked, rateWouldChange);
    // A file a session plays keeps its rate: asked for another, the save is refused rather than
    // written at a rate nobody asked for.
    if (locked && rateWouldChange) {
        error = GetLocString(kErrorLockedSampleRate);
        return false;
    }
    if (target != source) {
        hbe::ConvertSampleTypeParameters parameters = convert.GetSettingsAsCSTParameters(source);
        if (locked)
            parameters.targetSampleRate = source.GetSampleRate();
        controller.SetFileConversionSettings(parameters);
        // The format the controller reports after the conversion counts from here on, as it may
        // differ from the one computed above.
        if (controller.GetSourceAudioFormat() != target)
            target = controller.GetSourceAudioFormat();
    }

    hbe::AudioFormat working = target;
    hbe::AudioFormat destination = controller.GetDestinationAudioFormat();
    // The handler may not write the wanted format. If 96000 Hz is wanted and the handler offers
    // 48000 Hz, the conversion is set anew from the original source straight to 48000 Hz, and
    // `working` records that this is now covered.
    if (target != destination) {
        if (locked && RatesDiffer(destination, source)) {
            error = GetLocString(kErrorLockedSampleRate);
            return false;
        }
        controller.SetFileConversionSettings(CSTPrefHelper::GetDefaultParams(source, destination));
        working = destination;
    }

    const BatchSaveSettings::PluginSettingsMap& map = settings.GetPluginSettingsMap();
    // Private settings are looked up by the wanted format, not by the one the handler offered: in
    // the case of 96000 Hz wanted and 48000 Hz offered, the entry for 96000 Hz is used.
    if (const auto entry = map.find(target); entry != map.end()) {
        controller.SetPluginSerializedPrivateSettings(entry->second, true);
    } else if (locked && RatesDiffer(controller.GetDestinationAudioFormat(), source)) {
        error = GetLocString(kErrorLockedSampleRate);
        return false;
    }

    // Read again because the private settings just applied can change what the handler writes. If
    // the format still equals `working`, the conversion already set stays as it is.
    destination = controller.GetDestinationAudioFormat();
    if (working != destination) {
        if (locked && RatesDiffer(destination, source)) {
            error = GetLocString(kErrorLockedSampleRate);
            return false;
        }
        controller.SetFileConversionSettings(CSTPrefHelper::GetDefaultParams(source, destination));
    }

    std::vector<UTF16String> extensions;
    // Extensions the controller restricts the export to go first; the host is asked only when
    // there are none. The private settings are passed along, so this must follow their lookup
    // above.
    if (!controller.GetRestrictedExtensions(extensions) || extensions.empty())
        extensions = hbe::PlioxHost::Instance().GetAllowedExportExtensions(controller.GetFilterID(),
                                                                           controller.GetPluginSerializedPrivateSettings());
    if (!extensions.empty())
        extension = extensions.front();
    return true;
}

// `file` and `claim` are written only on success. A failure can leave `error` empty, for example
// when folder and name do not form a valid file; the caller then needs a message of its own.
bool GetBatchDestinationFile(File& file, const boost::intrusive_ptr<WaveDocument>& document,
                             const BatchSaveSettings& settings, hbe::fileutils::UniqueFileCreator& creator,
                             const UTF16String& extension, const UTF16String& titleOverride, UTF16String* error,
                             hbe::fileutils::FileClaim* claim, UTF16String* renamed)
{
    if (renamed)
        renamed->clear();
    UTF16String name;
    const Dir folder = GetExistingBatchFolder(document, settings, name, extension, titleOverride, error);
    if (folder.IsEmpty())
        return false;
    File destination;
    try {
        destination = File(folder, name, false);
    } catch (const zvcore::filesupport::file_exception&) {
        return false;
    }
    hbe::fileutils::FileClaim made;
    const File asked = destination;
    // With overwriting on, uniqueness is not asked for. `destination` is changed in place, which
    // is why the name asked for is kept in `asked` to detect a renaming.
    if (!creator.GetUnique(destination, !settings.GetOverwriteExistingFiles(), made))
        return false;
    if (renamed && !(destination == asked))
        *renamed = zvcore::utility::ReplaceInString(GetLocString(kRenamed), asked.GetName(), destination.GetName());
    file = destination;
    if (claim)
        *claim = made;
    return true;
}

// Adds the check on disk that the plain computation leaves out, so that a preview can show a
// folder that does not exist. `fileName` stays filled when only the folder is missing; callers
// must go by the returned folder.
Dir GetExistingBatchFolder(const boost::intrusive_ptr<WaveDocument>& document, const BatchSaveSettings& settings,
                           UTF16String& fileName, const UTF16String& extension, const UTF16String& titleOverride,
                           UTF16String* error)
{
    const Dir folder = GetBatchTitleAndLocation(document, settings, fileName, extension, titleOverride, error);
    if (fileName.empty() || folder.IsEmpty())
        return Dir();
    if (!folder.Exists()) {
        if (error)
            *error = zvcore::utility::ReplaceInString(GetLocString(kErrorNoFolder), folder.FullPath());
        return Dir();
    }
    return folder;
}

// Computes only, without claiming the name or checking that the folder exists. An empty folder
// means that there is no usable destination.
Dir GetBatchTitleAndLocation(const boost::intrusive_ptr<WaveDocument>& document, const BatchSaveSettings& settings,
                             UTF16String& fileName, const UTF16String& extension, const UTF16String& titleOverride,
                             UTF16String* error)
{
    fileName.clear();
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    Dir folder;
    UTF16String title;
    if (settings.GetUseSameFolderAsSourceFile() && asset) {
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
        if (specifier && !specifier->GetPath().empty()) {
            try {
                const File source(specifier->GetPath());
                folder = source.Parent();
                title = source.GetTitle();
            } catch (const std::exception&) {
                // Both are reset together, so a path that cannot be parsed falls through to the
                // chosen location below instead of mixing half of each source.
                folder = Dir();
                title.clear();
            }
        }
    }
    if (folder.IsEmpty()) {
        folder = Dir(settings.GetLocation());
        title = asset ? asset->GetDisplayName(false) : UTF16String();
    }
    // The override replaces the title alone; the folder still follows the source file or the
    // chosen location.
    if (!titleOverride.empty())
        title = titleOverride;

    // Kept from before the template adds sub-folders, as the limit that the finished folder is
    // checked against.
    const Dir base = folder;
    if (!settings.IsUsingFilenameTemplate() || settings.GetFilenameTemplate().empty()) {
        if (!settings.GetFilenamePrefix().empty())
            fileName += settings.GetFilenamePrefix() + kBatchFileNameSeparator;
        fileName += title;
        if (!settings.GetFilenamePostfix().empty())
            fileName += kBatchFileNameSeparator + settings.GetFilenamePostfix();
    } else {
        // Splitting follows the expansion, so separators in the expanded text make folders too.
        // "Mixes/Day/Take" gives the folders Mixes and Day and the file name Take; "Mixes/" has
        // one part left, which becomes the file name.
        const UTF16String expanded = BuildFilenameString(settings.GetFilenameTemplate(), title, document);
        std::vector<UTF16String> parts;
        for (UTF16String part : SplitAtSeparators(expanded)) {
            zvcore::utility::FileUtils::ReplaceIllegalFileNameCharacters(part, 0);
            if (!part.empty())
                parts.push_back(part);
        }
        if (parts.empty()) {
            fileName = title;
        } else {
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                folder = Dir(folder, parts[i]);
            fileName = parts.back();
        }
        // Checked on the finished folder rather than part by part, because only the whole path
        // shows where the template leads. The name is cleared as well, so no caller can pair it
        // with another folder.
        if (!folder.IsEmpty() && !batchpaths::LiesInside(folder.NativePath(), base.NativePath())) {
            if (error)
                *error = GetLocString(kErrorOutsideLocation);
            fileName.clear();
            return Dir();
        }
    }

    // Added after the template is split and its characters replaced, so the extension goes through
    // neither. Callers that pass none get the first one the handler allows without private
    // settings.
    if (!extension.empty())
        fileName += u"." + extension;
    else if (const UTF16String allowed = FirstAllowedExtension(settings.GetPluginFilterID(), {}); !allowed.empty())
        fileName += u"." + allowed;
    fileName = batchpaths::TrimBlanks(fileName);
    const UTF16String path = batchpaths::TrimBlanks(folder.FullPath());
    // A location made of blanks alone becomes an empty folder here, which callers treat as no
    // destination.
    return path.empty() ? Dir() : Dir(path);
}

} // namespace app
