#pragma once
// The export words the host's writes take after their path (`--edit export`, `save-as` and the
// session's exports: format=, bits=, rate=, quality=, bitrate=, metadata=), what a file of each
// format is named, the warnings of options a format does not take, the counts of clipped samples
// an export tells of, and the export of a waveform document through the export controller.

#include <optional>
#include <string>
#include <vector>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// The words "[format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] [rate=HZ] [quality=Q]
/// [bitrate=KBPS] [metadata=0|1]", as the help text lists them.
extern const char* const kExportWordsForm;

struct ExportWords {
    hbe::AudioFileType type = hbe::AudioFileType::kWave;
    bool formatGiven = false;
    bool metadata = true;
    std::optional<int> bits; // 16, 24 or 32 (float)
    std::optional<int> rate;
    std::optional<double> quality;
    std::optional<int64_t> bitRate;
};

/// Takes `key=value` when the key is an export word and the value one it takes; false otherwise
/// (the caller's other words, or a usage error).
bool ReadExportWord(const std::string& key, const std::string& value, ExportWords& words);

/// The format: the one given, else the one the file's name says. False with why when the name
/// says none, or not the format given.
bool ResolveFormat(const std::string& path, ExportWords& words, std::string& why);

/// Warns ("warning: ... ignored") of each option the format does not take: a bit rate for Ogg
/// Vorbis and the lossless formats, a quality for M4A and the lossless formats, a quality beside
/// an MP3 bit rate, a sample type for the coded formats.
void WarnIgnoredOptions(const ExportWords& words);

/// The writer's private settings of the options the format takes.
std::string PrivateSettingsOf(const ExportWords& words);

/// The conversion the words ask for (bits=, rate=); false when they ask for none.
bool ConversionOf(const ExportWords& words, hbe::ConvertSampleTypeParameters& conversion);

hbe::PlioxHandlerID HandlerOf(hbe::AudioFileType type);
/// The format of a handler the host writes with; false for another.
bool TypeOfHandler(const hbe::PlioxHandlerID& handler, hbe::AudioFileType& type);
/// The extensions a file of the type is named with, with their dot.
std::vector<std::string> ExtensionsOf(hbe::AudioFileType type);
/// A name with more than the extension, ending in one of the type's extensions (in any case).
bool IsNamedFor(const std::string& path, hbe::AudioFileType type);
/// The type the file's name says; false when it names none of them.
bool TypeOfName(const std::string& path, hbe::AudioFileType& type);
/// "wav", "aiff", "flac", "ogg", "mp3" or "m4a" as a type.
bool FileType(const std::string& word, hbe::AudioFileType& type);

/// Warns of the samples the finished operation's exports clipped ("warning: N samples clipped"),
/// naming each file when `named` (a line that writes several files); an operation that ran none
/// says nothing. Looks through chains of operations for the exports in them.
void WarnClippedSamples(const hbe::AsyncOperationPtr& operation, bool named);

enum class ExportKind { Save, SaveAs, Export };

/// Saves or exports the document to `path` (empty for a save: the document's own file) through
/// the export controller with the words' choices, waiting for the write. Prints "  saved PATH:
/// export type N (...)" and the write's warnings; false with why otherwise.
bool ExportWaveDocument(app::WaveDocument& document, const std::string& path, const ExportWords& words, ExportKind kind,
                        bool selection, zvcore::UTF16OutputStream& out, std::string& why);

} // namespace hvhost
