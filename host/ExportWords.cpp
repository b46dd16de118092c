/*
 * Reads the key=value words of an export, settles the file format, and writes a waveform document
 * through the export controller. ReadExportWord collects the words one at a time into an
 * ExportWords, and ResolveFormat then makes the format and the file name agree. ExportWaveDocument
 * expects that finished set: it configures a controller, starts the write, waits for it and
 * reports the outcome. The small functions between them translate a format to and from handlers,
 * extensions and names, and decide which options each format takes. Supporting another format
 * means extending each of those switches and lists.
 */
#include "ExportWords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "EditSupport.h"
#include "Export/ExportController.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxPrivateSettings.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

const char* const kExportWordsForm =
    "[format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] [rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0]";

namespace {

const char* NameOf(hbe::AudioFileType type)
{
    switch (type) {
    case hbe::AudioFileType::kWave: return "WAV";
    case hbe::AudioFileType::kAiff: return "AIFF";
    case hbe::AudioFileType::kFlac: return "FLAC";
    case hbe::AudioFileType::kOggVorbis: return "Ogg Vorbis";
    case hbe::AudioFileType::kMp3: return "MP3";
    case hbe::AudioFileType::kM4a: return "M4A";
    }
    return "";
}

// These two predicates decide both which options are warned about and which are passed to the
// writer, so the warnings and the settings stay in step. MP3 is the one format that takes both
// options.
bool TakesBitRate(hbe::AudioFileType type) { return type == hbe::AudioFileType::kMp3 || type == hbe::AudioFileType::kM4a; }
bool TakesQuality(hbe::AudioFileType type)
{
    return type == hbe::AudioFileType::kMp3 || type == hbe::AudioFileType::kOggVorbis;
}

// Indexed by the number of the export type; the caller caps the index at 4, so the order here must
// follow that numbering.
constexpr const char* kTypeNames[] = {"none", "save", "save as", "export", "export OMF"};

} // namespace

// An unknown key and a bad value both end in the same false, and words is then left unchanged. A
// repeated key overwrites the earlier value.
bool ReadExportWord(const std::string& key, const std::string& value, ExportWords& words)
{
    int64_t whole = 0;
    double number = 0;
    // The assignment in the condition runs only when FileType knew the word, so formatGiven is
    // never set beside a stale type.
    if (key == "format")
        return FileType(value, words.type) && (words.formatGiven = true);
    if (key == "bits" && (value == "16" || value == "24" || value == "float")) {
        // "float" is stored as a depth of 32, the value that ConversionOf passes on as the target
        // bit depth.
        words.bits = value == "16" ? 16 : value == "24" ? 24 : 32;
        return true;
    }
    // The range is checked on the 64-bit number, so the narrowing to int cannot overflow.
    if (key == "rate" && ParseInteger(value, whole) && whole >= 1000 && whole <= 768000) {
        words.rate = int(whole);
        return true;
    }
    if (key == "metadata" && (value == "0" || value == "1")) {
        words.metadata = value == "1";
        return true;
    }
    // 0 to 1; the writers keep whole percent.
    if (key == "quality" && ParseNumber(value, number) && number >= 0 && number <= 1) {
        words.quality = number;
        return true;
    }
    if (key == "bitrate" && ParseInteger(value, whole) && whole > 0 && whole <= 100000) {
        words.bitRate = whole;
        return true;
    }
    return false;
}

// Call it after all words are read, since it depends on formatGiven. Without format= the type
// comes from the name; with it, the name must fit: format=mp3 with "take.wav" is refused and the
// message asks for NAME.mp3.
bool ResolveFormat(const std::string& path, ExportWords& words, std::string& why)
{
    if (!words.formatGiven && !TypeOfName(path, words.type)) {
        why = "cannot save \"" + path + "\": name it NAME.wav, .aif, .flac, .ogg, .mp3 or .m4a, or give format=";
        return false;
    }
    if (!IsNamedFor(path, words.type)) {
        why = "cannot save \"" + path + "\": a file of that format is named NAME" + ExtensionsOf(words.type).front();
        return false;
    }
    return true;
}

void WarnIgnoredOptions(const ExportWords& words)
{
    const std::string format = NameOf(words.type);
    if (words.bitRate && !TakesBitRate(words.type))
        Warn("bitrate=" + std::to_string(*words.bitRate) + " ignored: " + format + " files take no bit rate" +
             (words.type == hbe::AudioFileType::kOggVorbis ? " (give quality=)" : ""));
    // For an MP3 file the first test fails because quality is accepted, and the else branch then
    // catches a quality given beside a bit rate. At most one quality warning is printed.
    if (words.quality && !TakesQuality(words.type))
        Warn("quality ignored: " + format + " files take no quality" +
             (words.type == hbe::AudioFileType::kM4a ? " (give bitrate=)" : ""));
    else if (words.quality && words.bitRate && words.type == hbe::AudioFileType::kMp3)
        Warn("quality ignored: an MP3 file of a bit rate has a constant one");
}

// Builds "Key:0:value;" entries, and returns an empty string when no option applies, which the
// caller takes as leaving the writer's settings alone.
std::string PrivateSettingsOf(const ExportWords& words)
{
    std::string options;
    // Rounds instead of truncating: 0.29 * 100.0 comes out just below 29 in floating point and
    // would be cut to 28.
    if (words.quality && TakesQuality(words.type))
        options += "Quality:0:" + std::to_string(std::lround(*words.quality * 100.0)) + ";";
    if (words.bitRate && TakesBitRate(words.type))
        options += "BitRate:0:" + std::to_string(*words.bitRate) + ";";
    return options;
}

// Fills in just the fields that were asked for, so the others keep what the caller's conversion
// held. The result tests whether the options are present, not their values.
bool ConversionOf(const ExportWords& words, hbe::ConvertSampleTypeParameters& conversion)
{
    if (words.bits)
        conversion.targetBitDepth = *words.bits;
    if (words.rate)
        conversion.targetSampleRate = int32_t(*words.rate);
    return words.bits || words.rate;
}

// FLAC and Ogg Vorbis share one native handler and are told apart by the text beside its number. A
// type outside the list gives a default handler identifier.
hbe::PlioxHandlerID HandlerOf(hbe::AudioFileType type)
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

bool TypeOfHandler(const hbe::PlioxHandlerID& handler, hbe::AudioFileType& type)
{
    return hbe::PlioxHost::Instance().GetExportFileType(handler, type);
}

// The first extension is the one ResolveFormat suggests. Entries must be in lower case, because
// IsNamedFor lowers the file name before comparing.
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

// Looks at the last path component only, so a dot in a folder name plays no part. "TAKE.WAV" fits
// WAV, while a file called just ".wav" does not, as something must stand before the extension.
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

bool TypeOfName(const std::string& path, hbe::AudioFileType& type)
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

// Unlike file extensions, the word must match exactly, in lower case; type is left unchanged when
// it does not.
bool FileType(const std::string& word, hbe::AudioFileType& type)
{
    static const std::pair<const char*, hbe::AudioFileType> kTypes[] = {
        {"wav", hbe::AudioFileType::kWave},  {"aiff", hbe::AudioFileType::kAiff},
        {"flac", hbe::AudioFileType::kFlac}, {"ogg", hbe::AudioFileType::kOggVorbis},
        {"mp3", hbe::AudioFileType::kMp3},   {"m4a", hbe::AudioFileType::kM4a},
    };
    for (const auto& [name, value] : kTypes)
        if (word == name) {
            type = value;
            return true;
        }
    return false;
}

// Chains may hold further chains, so each member goes through the same function again. A null
// pointer or an operation of another kind is passed over in silence.
void WarnClippedSamples(const hbe::AsyncOperationPtr& operation, bool named)
{
    if (!operation)
        return;
    if (const auto* chain = dynamic_cast<const hbe::MultiAsyncOperation*>(operation.get())) {
        for (size_t i = 0; i < chain->GetOperationCount(); ++i)
            WarnClippedSamples(chain->GetOperation(i), named);
        return;
    }
    const auto* write = dynamic_cast<const hbe::ExportAudioOperation*>(operation.get());
    if (!write || write->GetClippedSampleCount() <= 0)
        return;
    Warn(std::to_string(write->GetClippedSampleCount()) + " samples clipped" +
         (named ? " in " + zvcore::UTF16to8(write->GetFileName()) : std::string()));
}

bool ExportWaveDocument(app::WaveDocument& document, const std::string& path, const ExportWords& words, ExportKind kind,
                        bool selection, zvcore::UTF16OutputStream& out, std::string& why)
{
    const auto fail = [&](const std::string& text) {
        why = text;
        return false;
    };
    const boost::intrusive_ptr<app::ExportController> controller(
        new app::ExportController(&document, document.GetWaveAsset(), kind != ExportKind::Save));
    controller->SetIsSavingACopy(kind == ExportKind::Export);
    controller->SetMetadataInclusion(words.metadata);
    hbe::AudioFileType type = words.type;
    // A save skips SetFilterID and keeps the handler the controller already has, so the file stays
    // in its present format.
    if (kind != ExportKind::Save && !controller->SetFilterID(HandlerOf(type)))
        return fail("no handler writes that format");
    // For a save the format in words is not used: the type is read back from the controller's
    // handler. A handler of no known type is treated as WAV, so quality and bitrate are then
    // warned about and left out.
    if (kind == ExportKind::Save && !TypeOfHandler(controller->GetFilterID(), type))
        type = hbe::AudioFileType::kWave;
    // A copy with the type really written. Everything below uses it, since words.type may name
    // another format during a save.
    ExportWords applied = words;
    applied.type = type;
    WarnIgnoredOptions(applied);
    if (hbe::ConvertSampleTypeParameters conversion; ConversionOf(applied, conversion))
        controller->SetFileConversionSettings(conversion);
    if (selection) {
        // Refused here, before the controller gets a range, so an empty selection does not turn
        // into an export.
        if (document.GetSelectionLength() <= 0)
            return fail("nothing is selected");
        controller->SetSelectionToExport(document.GetSelectionLeft(), document.GetSelectionLength(), false);
    }
    if (const std::string options = PrivateSettingsOf(applied); !options.empty()) {
        // The options given take the place of the writer's own (a save keeps the file's bit rate
        // or quality unless told otherwise); an MP3 quality alone makes a variable rate.
        const hbe::PlioxHandlerID handler = controller->GetFilterID();
        hbe::PlioxPrivateSettings own(handler), given(handler), merged(handler);
        own.SetSerialized(controller->GetPluginSerializedPrivateSettings());
        given.SetSerialized(zvcore::UTF8to16(options));
        // Stream and large-file settings come from the writer's own; rate and quality come only
        // from the given words. If the file had BitRate 192 and the line says quality=0.5, merged
        // holds Quality 50 and no BitRate. A key found in neither source stays unset, and own
        // settings outside this list are not carried over.
        for (const std::string key : {"AudioStream", "LargeFileSupport", "BitRate", "Quality"}) {
            int64_t value = 0;
            const bool rateOrQuality = key == "BitRate" || key == "Quality";
            if ((rateOrQuality ? given : own).GetValue(key, value))
                merged.SetValue(key, value);
        }
        controller->SetPluginSerializedPrivateSettings(merged.GetSerialized(), false);
    }
    // Asked last, so that the verdict covers the handler, conversion, selection and private
    // settings chosen above.
    if (zvcore::UTF16String verdict; !controller->IsValid(verdict))
        return fail("cannot save \"" + path + "\": " + zvcore::UTF16to8(verdict));
    bool finished = false;
    int exportType = 0;
    zvcore::UTF16String error, warning;
    // Connected before the export starts, so that a finish signalled early is not missed. The
    // handler writes to local variables by reference, and the scoped connection drops it on each
    // return before they go away.
    const boost::signals2::scoped_connection connection = app::ExportController::GetExportFinishedSignal().connect(
        [&](boost::intrusive_ptr<app::Document> done, hbe::ExportConstants::ExportType typeDone,
            const zvcore::UTF16String& errorText, const zvcore::UTF16String& warningText, double) {
            // The signal is shared by all export controllers, so the end of another document's
            // export must not count as this one's.
            if (done.get() != &document)
                return;
            finished = true;
            exportType = int(typeDone);
            error = errorText;
            warning = warningText;
        });
    zvcore::UTF16String message;
    if (!controller->PerformExport(zvcore::filesupport::File(zvcore::UTF8to16(path)), message))
        return fail(message.empty() ? "the file cannot be written" : zvcore::UTF16to8(message));
    // Fetched between the start and the wait, while the write is the asset's current job. The
    // pointer held here lets its clipped samples be counted after the job is done.
    const hbe::AsyncOperationPtr job = document.GetWaveAsset()->GetCurrentProcessingJob(false);
    Settle();
    // finished is set only by the signal handler, so it tells a write that never reported its end
    // from one that ended, with or without an error text.
    if (!finished)
        return fail("the write did not end");
    if (!error.empty())
        return fail(zvcore::UTF16to8(error));
    out << u"  saved " << zvcore::UTF8to16(path) << u": export type " << exportType << u" ("
        << zvcore::UTF8to16(kTypeNames[std::min(exportType, 4)]) << u")" << zvcore::endl;
    // The warning text may hold several lines; each one that is not empty becomes a warning of its
    // own.
    std::istringstream lines(zvcore::UTF16to8(warning));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            Warn(line);
    // The file is already named in the "saved" line, so the count of clipped samples goes without
    // a name.
    WarnClippedSamples(job, false);
    return true;
}

} // namespace hvhost
