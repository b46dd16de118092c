/*
 * Runs the edit verbs that put a waveform document's audio into a file. RunWriteEdit hands the
 * line to the shared verb runner together with a table that ties each verb to a method of one line
 * object. The methods read and check their words first and write only when all of them fit. They
 * then take one of three routes: write goes straight to the back end's file writer, save, save-as
 * and export go through the export controller, and batch-save goes through the batch helper with
 * its stored settings. The success text is printed only after the file was written, so a failed
 * line leaves nothing on the output.
 */
#include "WriteEdits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Batch/Saving/BatchSaveHelper.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "BatchSaveWords.h"
#include "CommandRunner.h"
#include "EditSupport.h"
#include "ExportWords.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "Asset/AssetSpecifier.h"
#include "Export/ExportController.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

namespace {

constexpr const char* kForm = "write PATH [16|24|float] [format=wav|aiff|flac|ogg|mp3|m4a] [quality=Q] [bitrate=KBPS]";

// The inherited constructor brings in the document and the output stream, which the methods reach
// as document_ and out_. A method answers true once its result is printed; a refusal returns
// whatever Usage (the line is wrong as written) or Fail (the work could not be done) gives.
class Edit : public EditLine {
public:
    using EditLine::EditLine;

    // Turns the words into writer settings, checks the file name against the format, then writes
    // the whole audio. words[0] is the verb and words[1] the path, so the options start at index
    // 2.
    bool Write(const Words& words)
    {
        hbe::AudioFileWriteSettings settings;
        bool typed = false, formatGiven = false;
        for (size_t i = 2; i < words.size(); ++i) {
            const std::string& word = words[i];
            const size_t equals = word.find('=');
            if (equals == std::string::npos) {
                // A word without "=" can only be the sample type, and only directly after the
                // path: "write a.wav 24 format=wav" is accepted, "write a.wav format=wav 24" is a
                // usage error.
                if (typed || i != 2 || !SampleType(word, settings.sampleType))
                    return Usage(kForm);
                typed = true;
                continue;
            }
            // Only the first "=" splits the word, so a value may hold further ones.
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
                // The limit of 100000 tested above keeps the cast to int within range.
                settings.bitRateKbps = int(whole);
            } else {
                // A known key with a bad value ends here as well: quality=2 fails its range test
                // and falls through to this branch.
                return Usage(kForm);
            }
        }
        // With fewer than two words the loop above did not run; this test must come before
        // words[1] is read below.
        if (words.size() < 2)
            return Usage(kForm);
        // Tested only after the loop because the format may follow the type: in "write a.mp3 24
        // format=mp3" the format is still unknown when 24 is read.
        if (typed && hbe::IsLossyAudioFileType(settings.type))
            return Fail("a lossy format takes no sample type");
        // These words serve only the warning about options the format ignores. A negative quality
        // or a bit rate of 0 or less counts as not given, so neither is passed on then.
        ExportWords asked;
        asked.type = settings.type;
        if (settings.quality >= 0)
            asked.quality = settings.quality;
        if (settings.bitRateKbps > 0)
            asked.bitRate = settings.bitRateKbps;
        if (!formatGiven && !IsWaveFileName(words[1]))
            return Fail(NotAWaveFileName(words[1]));
        if (formatGiven && !IsNamedFor(words[1], settings.type))
            return Fail("cannot write \"" + words[1] + "\": a file of that format is named NAME" +
                        ExtensionsOf(settings.type).front());
        WarnIgnoredOptions(asked);
        const auto sequence = document_.GetWaveAsset()->GetAudioSourceSequence(false);
        zvcore::UTF16String error;
        // Counted as the samples are written: integer and coded files clip what lies past full
        // scale, float files keep it.
        int64_t clipped = 0;
        // The writer counts through this pointer, so the counter has to live until WriteAudioFile
        // returns.
        settings.clippedSamples = &clipped;
        if (!hbe::WriteAudioFile(words[1], *sequence, 0, -1, settings, &error))
            return Fail(zvcore::UTF16to8(error));
        out_ << u"  wrote " << zvcore::UTF8to16(words[1]) << u": "
             << hbe::AudioFileSummary(settings, sequence->GetAudioFormat()) << zvcore::endl;
        if (clipped > 0)
            Warn(std::to_string(clipped) + " samples clipped");
        return true;
    }

    // Save writes to the document's own file and takes no path word; the other two take the path
    // from words[1].
    enum class SaveKind { Save, SaveAs, Export };

    /// save, save-as PATH and export PATH through the export controller, with its choices.
    bool Save(const Words& words, SaveKind kind)
    {
        const char* form = kind == SaveKind::Save
                               ? kSaveForm
                               : (kind == SaveKind::SaveAs ? kSaveAsForm : kExportForm);
        // Index of the first option word. For save-as and export it is 2, so the size test below
        // also catches a missing path.
        const size_t first = kind == SaveKind::Save ? 1 : 2;
        if (words.size() < first)
            return Usage(form);
        // A document without a specifier gives an empty path, which is refused below instead of
        // being saved under no name.
        const boost::intrusive_ptr<app::AssetSpecifier> specifier = document_.GetWaveAsset()->GetAssetSpecifier();
        const std::string path = kind == SaveKind::Save ? (specifier ? zvcore::UTF16to8(specifier->GetPath()) : "")
                                                        : words[1];
        if (path.empty())
            return Fail("the document has no file to save to: use save-as PATH");
        ExportWords choice;
        bool selection = false;
        for (size_t i = first; i < words.size(); ++i) {
            const std::string& word = words[i];
            const size_t equals = word.find('=');
            if (equals == std::string::npos)
                return Usage(form);
            // The format key is turned away for a plain save before ReadExportWord sees it, since
            // only the two verbs with a path choose a format.
            const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
            if (key == "selection" && (value == "0" || value == "1"))
                selection = value == "1";
            else if ((key == "format" && kind == SaveKind::Save) || !ReadExportWord(key, value, choice))
                return Usage(form);
        }
        std::string why;
        if (kind != SaveKind::Save && !ResolveFormat(path, choice, why))
            return Fail(why);
        const ExportKind exportKind =
            kind == SaveKind::Save ? ExportKind::Save : kind == SaveKind::SaveAs ? ExportKind::SaveAs : ExportKind::Export;
        if (!ExportWaveDocument(document_, path, choice, exportKind, selection, out_, why))
            return Fail(why);
        return true;
    }

private:
    static constexpr const char* kSaveForm =
        "save [bits=16|24|float] [rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";
    static constexpr const char* kSaveAsForm = "save-as PATH [format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] "
                                               "[rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";
    static constexpr const char* kExportForm = "export PATH [format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] "
                                               "[rate=HZ] [quality=Q|bitrate=KBPS] [metadata=0] [selection=1]";



    // Leaves `type` untouched when the word is unknown, so the caller's default survives a
    // refusal.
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
        // The reference count lives in the document itself, so a pointer made from the reference
        // shares ownership with those already held elsewhere.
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
        // Fetched before Settle so that the outcome can still be read from the job after the
        // waiting. Without a job, SaveDocument's own result decides.
        const auto job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
        Settle();
        if (job && job->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
            return Fail(file.NativePath() + " was not written: " + zvcore::UTF16to8(job->GetOperationError().GetErrorText()));
        out_ << u"  saved " << file.FullPath() << zvcore::endl;
        WarnClippedSamples(job, false);
        return true;
    }

};

// The three saving verbs share one method and differ only in the kind they pass.
const EditVerb<Edit> kVerbs[] = {
    {"write", [](Edit& edit, const Words& words) { return edit.Write(words); }},
    {"save", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::Save); }},
    {"save-as", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::SaveAs); }},
    {"export", [](Edit& edit, const Words& words) { return edit.Save(words, Edit::SaveKind::Export); }},
    {"batch-save", [](Edit& edit, const Words& words) { return edit.BatchSave(words); }},
};

} // namespace

// Every verb of the table is taken here, not just write: save, save-as, export and batch-save
// lines are answered by this call too.
std::optional<bool> RunWriteEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Sequence, document, line, out);
}

} // namespace hvhost
