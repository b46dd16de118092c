#include "WriteEdits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Batch/BatchSaveHelper.h"
#include "Batch/BatchSaveSettings.h"
#include "BatchSaveWords.h"
#include "CommandRunner.h"
#include "EditSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "Asset/AssetSpecifier.h"
#include "Export/ExportController.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

namespace {

// The extensions a file of the type is named with.
std::vector<std::string> ExtensionsOf(hbe::AudioFileType type)
{
    switch (type) {
    case hbe::AudioFileType::kWave: return {".wav"};
    case hbe::AudioFileType::kAiff: return {".aif", ".aiff"};
    case hbe::AudioFileType::kFlac: return {".flac"};
    case hbe::AudioFileType::kOggVorbis: return {".ogg"};
    case hbe::AudioFileType::kMp3: return {".mp3"};
    case hbe::AudioFileType::kM4a: return {".m4a"};
    }
    return {};
}

// A name with more than the extension, ending in one of the type's extensions (in any case).
bool IsNamedFor(const std::string& path, hbe::AudioFileType type)
{
    std::string name = std::filesystem::path(path).filename().string();
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& ext : ExtensionsOf(type))
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            return true;
    return false;
}

constexpr const char* kForm = "write PATH [16|24|float] [format=wav|aiff|flac|ogg|mp3|m4a] [quality=Q] [bitrate=KBPS]";

class Edit : public EditLine {
public:
    using EditLine::EditLine;

    bool Write(const Words& words)
    {
        hbe::AudioFileWriteSettings settings;
        bool typed = false, formatGiven = false;
        for (size_t i = 2; i < words.size(); ++i) {
            const std::string& word = words[i];
            const size_t equals = word.find('=');
            if (equals == std::string::npos) {
                if (typed || i != 2 || !SampleType(word, settings.sampleType))
                    return Usage(kForm);
                typed = true;
                continue;
            }
            const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
            double number = 0;
            int64_t whole = 0;
            if (key == "format") {
                if (!FileType(value, settings.type))
                    return Usage(kForm);
                formatGiven = true;
            } else if (key == "quality" && ParseNumber(value, number) && number >= 0 && number <= 1) {
                settings.quality = number;
            } else if (key == "bitrate" && ParseInteger(value, whole) && whole > 0 && whole <= 100000) {
                settings.bitRateKbps = int(whole);
            } else {
                return Usage(kForm);
            }
        }
        if (words.size() < 2)
            return Usage(kForm);
        if (typed && hbe::IsLossyAudioFileType(settings.type))
            return Fail("a lossy format takes no sample type");
        if (!formatGiven && !IsWaveFileName(words[1]))
            return Fail(NotAWaveFileName(words[1]));
        if (formatGiven && !IsNamedFor(words[1], settings.type))
            return Fail("cannot write \"" + words[1] + "\": a file of that format is named NAME" +
                        ExtensionsOf(settings.type).front());
        const auto sequence = document_.GetWaveAsset()->GetAudioSourceSequence(false);
        zvcore::UTF16String error;
        // Counted as the samples are written: integer and coded files clip what lies past full
        // scale, float files keep it.
        int64_t clipped = 0;
        settings.clippedSamples = &clipped;
        if (!hbe::WriteAudioFile(words[1], *sequence, 0, -1, settings, &error))
            return Fail(zvcore::UTF16to8(error));
        out_ << u"  wrote " << zvcore::UTF8to16(words[1]) << u": "
             << hbe::AudioFileSummary(settings, sequence->GetAudioFormat()) << zvcore::endl;
        if (clipped > 0)
            Warn(std::to_string(clipped) + " samples clipped");
        return true;
    }

    enum class SaveKind { Save, SaveAs, Export };

    /// save, save-as PATH and export PATH through the export controller, with its choices.
    bool Save(const Words& words, SaveKind kind)
    {
        const char* form = kind == SaveKind::Save
                               ? kSaveForm
                               : (kind == SaveKind::SaveAs ? kSaveAsForm : kExportForm);
        const size_t first = kind == SaveKind::Save ? 1 : 2;
        if (words.size() < first)
            return Usage(form);
        const boost::intrusive_ptr<app::AssetSpecifier> specifier = document_.GetWaveAsset()->GetAssetSpecifier();
        const std::string path = kind == SaveKind::Save ? (specifier ? zvcore::UTF16to8(specifier->GetPath()) : "")
                                                        : words[1];
        if (path.empty())
            return Fail("the document has no file to save to: use save-as PATH");
        hbe::AudioFileType type = hbe::AudioFileType::kWave;
        bool formatGiven = false, metadata = true, selection = false, converting = false;
        hbe::ConvertSampleTypeParameters conversion;
        // The writer's own options, as its private settings take them.
        std::string options;
        for (size_t i = first; i < words.size(); ++i) {
            const std::string& word = words[i];
            const size_t equals = word.find('=');
            if (equals == std::string::npos)
                return Usage(form);
            const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
            int64_t whole = 0;
            if (key == "format" && kind != SaveKind::Save && FileType(value, type)) {
                formatGiven = true;
            } else if (key == "bits" && (value == "16" || value == "24" || value == "float")) {
                conversion.targetBitDepth = value == "16" ? 16 : (value == "24" ? 24 : 32);
                converting = true;
            } else if (key == "rate" && ParseInteger(value, whole) && whole >= 1000 && whole <= 768000) {
                conversion.targetSampleRate = int32_t(whole);
                converting = true;
            } else if (key == "metadata" && (value == "0" || value == "1")) {
                metadata = value == "1";
            } else if (key == "selection" && (value == "0" || value == "1")) {
                selection = value == "1";
            } else if (double number = 0; key == "quality" && ParseNumber(value, number) && number >= 0 && number <= 1) {
                // 0 to 1, as write takes it; the writers keep whole percent.
                options += "Quality:0:" + std::to_string(std::lround(number * 100.0)) + ";";
            } else if (key == "bitrate" && ParseInteger(value, whole) && whole > 0 && whole <= 100000) {
                options += "BitRate:0:" + std::to_string(whole) + ";";
            } else {
                return Usage(form);
            }
        }
        if (kind != SaveKind::Save && !formatGiven && !TypeOfName(path, type))
            return Fail("cannot save \"" + path + "\": name it NAME.wav, .aif, .flac, .ogg, .mp3 or .m4a, or give format=");
        if (kind != SaveKind::Save && !IsNamedFor(path, type))
            return Fail("cannot save \"" + path + "\": a file of that format is named NAME" + ExtensionsOf(type).front());
        const boost::intrusive_ptr<app::ExportController> controller(
            new app::ExportController(&document_, document_.GetWaveAsset(), kind != SaveKind::Save));
        controller->SetIsSavingACopy(kind == SaveKind::Export);
        controller->SetMetadataInclusion(metadata);
        if (kind != SaveKind::Save && !controller->SetFilterID(HandlerOf(type)))
            return Fail("no handler writes that format");
        if (converting)
            controller->SetFileConversionSettings(conversion);
        if (selection) {
            if (document_.GetSelectionLength() <= 0)
                return Fail("nothing is selected");
            controller->SetSelectionToExport(document_.GetSelectionLeft(), document_.GetSelectionLength(), false);
        }
        if (!options.empty()) {
            controller->SetPluginSerializedPrivateSettings(zvcore::UTF8to16(options), false);
            if (controller->GetPluginSerializedPrivateSettings().empty())
                return Fail("cannot save \"" + path + "\": its format takes no such option (" + options + ")");
        }
        if (zvcore::UTF16String verdict; !controller->IsValid(verdict))
            return Fail("cannot save \"" + path + "\": " + zvcore::UTF16to8(verdict));
        bool finished = false;
        int exportType = 0;
        zvcore::UTF16String error, warning;
        const boost::signals2::scoped_connection connection = app::ExportController::GetExportFinishedSignal().connect(
            [&](boost::intrusive_ptr<app::Document> document, hbe::ExportConstants::ExportType typeDone,
                const zvcore::UTF16String& errorText, const zvcore::UTF16String& warningText, double) {
                if (document.get() != &document_)
                    return;
                finished = true;
                exportType = int(typeDone);
                error = errorText;
                warning = warningText;
            });
        zvcore::UTF16String message;
        if (!controller->PerformExport(zvcore::filesupport::File(zvcore::UTF8to16(path)), message))
            return Fail(message.empty() ? "the file cannot be written" : zvcore::UTF16to8(message));
        Settle();
        if (!finished)
            return Fail("the write did not end");
        if (!error.empty())
            return Fail(zvcore::UTF16to8(error));
        out_ << u"  saved " << zvcore::UTF8to16(path) << u": export type " << exportType << u" ("
             << zvcore::UTF8to16(kTypeNames[std::min(exportType, 4)]) << u")" << zvcore::endl;
        if (!warning.empty())
            Warn(zvcore::UTF16to8(warning));
        return true;
    }

private:
    static constexpr const char* kSaveForm =
        "save [bits=16|24|float] [rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";
    static constexpr const char* kSaveAsForm = "save-as PATH [format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] "
                                               "[rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";
    static constexpr const char* kExportForm = "export PATH [format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] "
                                               "[rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";
    static constexpr const char* kTypeNames[] = {"none", "save", "save as", "export", "export OMF"};

    static bool TypeOfName(const std::string& path, hbe::AudioFileType& type)
    {
        for (hbe::AudioFileType candidate :
             {hbe::AudioFileType::kWave, hbe::AudioFileType::kAiff, hbe::AudioFileType::kFlac,
              hbe::AudioFileType::kOggVorbis, hbe::AudioFileType::kMp3, hbe::AudioFileType::kM4a})
            if (IsNamedFor(path, candidate)) {
                type = candidate;
                return true;
            }
        return false;
    }

    static hbe::PlioxHandlerID HandlerOf(hbe::AudioFileType type)
    {
        const auto id = [](int native, const char16_t* text = u"") {
            return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(native), text);
        };
        switch (type) {
        case hbe::AudioFileType::kWave: return id(hbe::PlioxHost::kNativePlugin_Wave);
        case hbe::AudioFileType::kAiff: return id(hbe::PlioxHost::kNativePlugin_Aiff);
        case hbe::AudioFileType::kFlac: return id(hbe::PlioxHost::kNativePlugin_LSF, u"FLAC");
        case hbe::AudioFileType::kOggVorbis: return id(hbe::PlioxHost::kNativePlugin_LSF, u"OGG");
        case hbe::AudioFileType::kMp3: return id(hbe::PlioxHost::kNativePlugin_Mp3);
        case hbe::AudioFileType::kM4a: return id(hbe::PlioxHost::kNativePlugin_MF, u"M4A");
        }
        return {};
    }

    static bool SampleType(const std::string& word, pliox::AudioSampleType& type)
    {
        if (word == "16")
            type = pliox::kAudioSampleType_16Bit;
        else if (word == "24")
            type = pliox::kAudioSampleType_24Bit;
        else if (word == "float")
            type = pliox::kAudioSampleType_32BitFloat;
        else
            return false;
        return true;
    }

public:
    /// `batch-save SAVE-WORDS`: saves the document as a batch saves it (the batch-export settings with
    /// the words' changes); with dry=1 only says where and in which format.
    bool BatchSave(const Words& words)
    {
        app::BatchSaveSettings settings = app::BatchSaveSettings::GetSettingsForBatchExport();
        bool dry = false;
        std::string why;
        if (!ParseBatchSaveWords(words, 1, settings, dry, why))
            return Usage(std::string("batch-save ") + kBatchSaveWords + " (" + why + ")");
        app::BatchSaveHelper helper;
        helper.SetBatchSaveSettings(settings);
        const boost::intrusive_ptr<app::WaveDocument> target(&document_);
        if (dry) {
            zvcore::UTF16String title, location, format;
            helper.GetDocumentTitleAndLocation(target, title, location);
            hbe::AudioFormat destination;
            if (!helper.GetDocumentSampleTypeAndFormat(target, destination, format))
                return Fail("the settings cannot be applied to the document");
            // What the real run would refuse (a template's sub-folder that is not there), the dry
            // run refuses too.
            zvcore::UTF16String refused;
            if (!helper.CheckDestination(target, refused))
                return Fail("the real run would refuse this: " +
                            zvcore::UTF16to8(refused.empty() ? zvcore::UTF16String(u"nothing can be written") : refused));
            out_ << u"  would save " << location << u"/" << title << zvcore::endl;
            out_ << u"  format " << format << zvcore::endl;
            return true;
        }
        zvcore::UTF16String error;
        zvcore::filesupport::File file;
        if (!helper.SaveDocument(target, error, &file))
            return Fail(zvcore::UTF16to8(error.empty() ? zvcore::UTF16String(u"nothing can be written") : error));
        const boost::intrusive_ptr<app::Asset> asset = document_.GetAsset();
        const auto job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
        Settle();
        if (job && job->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
            return Fail(file.NativePath() + " was not written: " + zvcore::UTF16to8(job->GetOperationError().GetErrorText()));
        out_ << u"  saved " << file.FullPath() << zvcore::endl;
        return true;
    }

private:
    static bool FileType(const std::string& word, hbe::AudioFileType& type)
    {
        static const std::pair<const char*, hbe::AudioFileType> kTypes[] = {
            {"wav", hbe::AudioFileType::kWave},       {"aiff", hbe::AudioFileType::kAiff},
            {"flac", hbe::AudioFileType::kFlac},      {"ogg", hbe::AudioFileType::kOggVorbis},
            {"mp3", hbe::AudioFileType::kMp3},        {"m4a", hbe::AudioFileType::kM4a},
        };
        for (const auto& [name, value] : kTypes)
            if (word == name) {
                type = value;
                return true;
            }
        return false;
    }
};

const EditVerb<Edit> kVerbs[] = {
    {"write", [](Edit& edit, const Words& words) { return edit.Write(words); }},
    {"save", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::Save); }},
    {"save-as", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::SaveAs); }},
    {"export", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::Export); }},
    {"batch-save", [](Edit& edit, const Words& words) { return edit.BatchSave(words); }},
};

} // namespace

std::optional<bool> RunWriteEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Sequence, document, line, out);
}

} // namespace hvhost
