/*
 * Looks up the handler for a media file, opens the file through it and decides what can be
 * exported. The native handlers are built once from a table; those with a reader open a file and
 * then check that its content is of their own kind. Handlers registered for tests take precedence
 * over natives with the same identifier. Initialize has to run first, since opening and creating
 * files are refused while the host is down. A shared mutex guards the lookup state and is released
 * before a file is opened.
 */
#include "hbe/PlioxHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <shared_mutex>

#include <sndfile.h>

#include "ReaderOpening.h"
#include "VorbisQuality.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxImportHandler.h"
#include "hvcore/utility/MediaHandlerNames.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

namespace {

// Bounds the native numbers that have an identifier, 0 to 8. A native with a higher number needs
// this raised, or its identifier comes out as a default Guid.
constexpr int kNativeCount = 9;

// The channel is a function-local static, so it is made on first use and does not depend on the
// order in which other statics are built.
const zvcore::debug::TraceChannel& Trace()
{
    static const zvcore::debug::TraceChannel channel("HvLog.MediaImport", 3);
    return channel;
}

void TraceLine(const std::string& message) { Trace()(message); }

// Gives the extension without its dot, folding only A to Z. A dot before the last slash belongs to
// a folder name: "/set.1/take" gives an empty string, "/set.1/Take.WAV" gives "wav".
zvcore::UTF16String LowerExtension(const zvcore::UTF16String& path)
{
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    if (dot == zvcore::UTF16String::npos || (slash != zvcore::UTF16String::npos && dot < slash))
        return {};
    zvcore::UTF16String ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return ext;
}

PlioxFileTypeInfo Type(const char16_t* id, const char16_t* title, std::initializer_list<const char16_t*> extensions)
{
    PlioxFileTypeInfo t;
    t.FormatID = id;
    t.Title = title;
    for (const char16_t* e : extensions)
        t.Extensions.push_back(e);
    return t;
}

// Selects how a native handler opens files; kNone marks one that is listed but refuses every open.
enum class Reader { kSoundFile, kContainer, kNone };

// One native handler: its record, the reader it opens files with, and which of what that reader
// finds it takes as its own.
class NativeHandler final : public PlioxImportHandler {
public:
    NativeHandler(int number, PlioxInfo info, Reader reader) : number_(number), info_(std::move(info)), reader_(reader) {}

    PlioxInfo GetInfo() const override { return info_; }
    const PlioxInfo& Info() const { return info_; }

    // Opens the file with the handler's reader, checks that the content is of its kind, then
    // builds settings from what was found. The wrapper receives reader and settings only at the
    // end, so a failure changes nothing in it but the error information.
    bool Open(const zvcore::UTF16String& path, const zvcore::utility::Guid& id, PlioxFileWrapper& wrapper,
              PlioxReaderOpenOptions& options) const override
    {
        const zvcore::UTF16String ext = LowerExtension(path);
        // The extension does not decide whether the file is tried. It only puts a flag on an
        // error, which lets a caller tell a failure on an undeclared type from one on a type this
        // handler claims.
        const bool declared = FindType(ext) != nullptr;
        auto fail = [&](int32_t code, const zvcore::UTF16String& text) {
            ExtendedErrorInfo error(code, text);
            if (!declared)
                error.SetFlags(kPlioxErrorFlag_TypeNotDeclared);
            wrapper.SetErrorInfo(error);
            return false;
        };
        if (reader_ == Reader::kNone)
            return fail(kPlioxError_NotAvailable, info_.ModuleName + u" is not available in this back end.");

        PlioxPrivateSettings privateSettings{PlioxHandlerID(id)};
        if (!privateSettings.SetSerialized(options.privateSettings))
            TraceLine("Unreadable import settings for \"" + zvcore::UTF16to8(path) + "\": the defaults are used.");
        OpenOutcome outcome;
        boost::intrusive_ptr<MediaReader> reader;
        zvcore::UTF16String fileType;
        if (reader_ == Reader::kSoundFile) {
            reader = OpenSoundFileReader(zvcore::UTF16to8(path), outcome);
            // An Ogg file comes through the container reader; it is taken as the library's Ogg.
            const int format = outcome.containerName == "ogg" ? SF_FORMAT_OGG : outcome.soundFileFormat;
            // The content decides, not the name: a FLAC file renamed to .wav may open in the
            // library, but the Wave handler turns it down here. The reader is released on return.
            if (reader && !TakesSoundFile(format, fileType))
                return fail(kPlioxError_NotRecognized, u"The file is not of the kind " + info_.ModuleName + u" reads.");
        } else {
            int64_t stream = -1;
            privateSettings.GetValue("AudioStream", stream);
            reader = OpenContainerReader(zvcore::UTF16to8(path), int(stream), outcome);
            if (reader && !TakesContainer(outcome.containerName, ext, fileType))
                return fail(kPlioxError_NotRecognized, u"The file is not of the kind " + info_.ModuleName + u" reads.");
        }
        // The kind checks above are skipped without a reader, and the outcome then says why there
        // is none. Any failure other than the two named is reported as a damaged file.
        if (!reader) {
            switch (outcome.failure) {
            case OpenFailure::kCannotOpen: return fail(kPlioxError_CannotOpen, outcome.errorText);
            case OpenFailure::kNotRecognized: return fail(kPlioxError_NotRecognized, outcome.errorText);
            default: return fail(kPlioxError_Damaged, outcome.errorText);
            }
        }
        // Has to run before the settings are built, because they are constructed from
        // privateSettings and the coded rate must already be in it.
        KeepCodedRate(outcome, reader->GetAudioFormat(), fileType, privateSettings);
        // The settings keep the identifier the caller asked for together with the file type just
        // found, so an export that starts from them can lead back to the same kind of file.
        auto settings = boost::intrusive_ptr<PlioxAudioFileSettings>(new PlioxAudioFileSettings(
            reader->GetAudioFormat(), reader->GetDuration(), PlioxHandlerID(id, fileType), privateSettings));
        // Only for Wave and AIFF will GetMetadata go back to the file for chunks; for the other
        // handlers it returns an empty list until metadata is set.
        const bool chunks = number_ == PlioxHost::kNativePlugin_Wave || number_ == PlioxHost::kNativePlugin_Aiff;
        settings->SetSourceFile(reader->GetPath(), chunks);
        // An empty error replaces whatever an earlier attempt left in a reused wrapper.
        wrapper.SetErrorInfo(ExtendedErrorInfo());
        wrapper.SetMediaReader(reader);
        wrapper.SetSettings(settings);
        return true;
    }

private:
    // A coded file is saved again at its own bit rate or quality: the writer's private settings
    // take what the file states (an MP3 of a variable rate, the quality its average rate gives).
    void KeepCodedRate(const OpenOutcome& outcome, const AudioFormat& format, const zvcore::UTF16String& fileType,
                       PlioxPrivateSettings& own) const
    {
        // Adding 500 rounds to the nearest whole kilobit: 127600 bits per second gives 128100 /
        // 1000 = 128.
        const int64_t kbps = (outcome.bitRate + 500) / 1000;
        // With no rate stated, the private settings stay as they were read from the options.
        if (outcome.bitRate <= 0)
            return;
        if (number_ == PlioxHost::kNativePlugin_Mp3 && fileType == u"MP3") {
            // Maps 64 to 320 kilobits onto 0 to 100: an average of 192 gives 128 * 100 / 256 = 50.
            // Averages outside that span are clamped to the ends.
            if (outcome.variableBitRate)
                own.SetValue("Quality", std::clamp<int64_t>((kbps - 64) * 100 / 256, 0, 100));
            else
                own.SetValue("BitRate", kbps);
        } else if (number_ == PlioxHost::kNativePlugin_LSF && fileType == u"OGG" && outcome.codecName == "vorbis") {
            const double quality =
                detail::VorbisQualityOfNominalBitRate(format.GetChannelCount(), format.GetSampleRate(), outcome.bitRate);
            // A negative quality is not stored. The others are kept in hundredths, the scale that
            // PlioxAudioWriter::GetWriteSettings divides by 100 again: 0.5 is stored as 50.
            if (quality >= 0)
                own.SetValue("Quality", int64_t(std::lround(quality * 100)));
        } else if (number_ == PlioxHost::kNativePlugin_MF && outcome.codecName == "aac") {
            own.SetValue("BitRate", kbps);
        }
    }

    // Expects the extension as LowerExtension returns it, because the table is in lower case and
    // the comparison is exact. The pointer leads into info_, so it lives no longer than the
    // handler.
    const PlioxFileTypeInfo* FindType(const zvcore::UTF16String& ext) const
    {
        for (const auto& type : info_.Inputs)
            if (std::find(type.Extensions.begin(), type.Extensions.end(), ext) != type.Extensions.end())
                return &type;
        return nullptr;
    }

    // The file type can be filled in even when the answer is no, so it counts only together with
    // true. Major format and subtype share one number in the library and are masked apart before
    // the comparisons.
    bool TakesSoundFile(int format, zvcore::UTF16String& fileType) const
    {
        const int major = format & SF_FORMAT_TYPEMASK;
        const int sub = format & SF_FORMAT_SUBMASK;
        switch (number_) {
        case PlioxHost::kNativePlugin_Wave:
            fileType = u"WAV";
            return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case PlioxHost::kNativePlugin_Aiff: fileType = u"AIFF"; return major == SF_FORMAT_AIFF;
        case PlioxHost::kNativePlugin_Mp3: fileType = u"MP3"; return major == SF_FORMAT_MPEG && sub == SF_FORMAT_MPEG_LAYER_III;
        case PlioxHost::kNativePlugin_Mp2:
            fileType = u"MP2";
            return major == SF_FORMAT_MPEG && (sub == SF_FORMAT_MPEG_LAYER_II || sub == SF_FORMAT_MPEG_LAYER_I);
        default:
            break;
        }
        // The sound-file library's other formats.
        switch (major) {
        // These formats have native handlers of their own. Refusing them here keeps one file from
        // being accepted by two handlers.
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_MPEG: return false;
        case SF_FORMAT_FLAC: fileType = u"FLAC"; return true;
        case SF_FORMAT_OGG: fileType = u"OGG"; return true;
        case SF_FORMAT_CAF: fileType = u"CAF"; return true;
        case SF_FORMAT_W64: fileType = u"W64"; return true;
        case SF_FORMAT_AU: fileType = u"AU"; return true;
        // Any other format the library opens is still read, with an empty file type. ExportTypeOf
        // finds no match for that, so a writer uses the type it was made with or falls back to
        // FLAC.
        default: fileType.clear(); return true;
        }
    }

    // The demuxer name decides whether the file is taken; the extension only picks the file type
    // from those the handler declares.
    bool TakesContainer(const std::string& demuxer, const zvcore::UTF16String& ext, zvcore::UTF16String& fileType) const
    {
        const PlioxFileTypeInfo* type = FindType(ext);
        // Taking front() requires at least one input type, which both container handlers in the
        // table have.
        fileType = type ? type->FormatID : info_.Inputs.front().FormatID;
        // The name is compared whole, because a single demuxer reports the entire family under
        // this joined name; "mp4" by itself would not match.
        const bool iso = demuxer == "mov,mp4,m4a,3gp,3g2,mj2";
        if (number_ == PlioxHost::kNativePlugin_MF) {
            // Without a declared extension the type follows the content: take.bin holding raw AAC
            // becomes AAC, and one holding an MPEG-4 file becomes MP4.
            if (!type)
                fileType = demuxer == "aac" ? u"AAC" : u"MP4";
            return iso || demuxer == "aac";
        }
        // The same rule for video files: MPEG stands for the three demuxers in the test below that
        // have no name of their own here.
        if (!type)
            fileType = iso ? u"MOV" : demuxer == "avi" ? u"AVI" : demuxer == "matroska,webm" ? u"MKV" : u"MPEG";
        return iso || demuxer == "avi" || demuxer == "matroska,webm" || demuxer == "mpeg" || demuxer == "mpegts" ||
               demuxer == "mpegvideo";
    }

    int number_;
    PlioxInfo info_;
    Reader reader_;
};

// The order of the rows is the order in which handlers are listed. Outputs governs NewFile and
// GetAllowedExportExtensions, while ExportTypeOf spells out the writable types itself, so a new
// output type has to be entered in both places.
std::vector<std::shared_ptr<NativeHandler>> MakeNatives()
{
    struct Row {
        int number;
        const char16_t* name;
        const char16_t* description;
        Reader reader;
        std::vector<PlioxFileTypeInfo> inputs, outputs;
    };
    const Row rows[] = {
        {PlioxHost::kNativePlugin_Wave, u"Wave", u"Waveform audio files", Reader::kSoundFile,
         {Type(u"WAV", u"Wave PCM", {u"wav", u"bwf"})}, {Type(u"WAV", u"Wave PCM", {u"wav"})}},
        {PlioxHost::kNativePlugin_Aiff, u"Aiff", u"Audio interchange files", Reader::kSoundFile,
         {Type(u"AIFF", u"AIFF", {u"aif", u"aiff", u"aifc"})}, {Type(u"AIFF", u"AIFF", {u"aif", u"aiff"})}},
        {PlioxHost::kNativePlugin_Mp3, u"Mp3", u"MPEG-1 Layer III audio", Reader::kSoundFile,
         {Type(u"MP3", u"MP3 Audio", {u"mp3"})}, {Type(u"MP3", u"MP3 Audio", {u"mp3"})}},
        {PlioxHost::kNativePlugin_Dolby, u"Dolby", u"Dolby Digital audio", Reader::kNone, {}, {}},
        {PlioxHost::kNativePlugin_LSF, u"LSF", u"Lossless and other sound files", Reader::kSoundFile,
         {Type(u"FLAC", u"FLAC", {u"flac"}), Type(u"OGG", u"Ogg", {u"ogg", u"oga", u"opus"}),
          Type(u"CAF", u"Core Audio Format", {u"caf"}), Type(u"W64", u"Wave64", {u"w64"}),
          Type(u"AU", u"Sun/NeXT Audio", {u"au"})},
         {Type(u"FLAC", u"FLAC", {u"flac"}), Type(u"OGG", u"Ogg Vorbis", {u"ogg"})}},
        {PlioxHost::kNativePlugin_ImportBridge, u"ImportBridge", u"Video and other media files", Reader::kContainer,
         {Type(u"MOV", u"QuickTime", {u"mov"}), Type(u"AVI", u"AVI", {u"avi"}),
          Type(u"MKV", u"Matroska", {u"mkv", u"webm"}), Type(u"MPEG", u"MPEG", {u"mpg", u"mpeg"})},
         {}},
        {PlioxHost::kNativePlugin_MF, u"MF", u"MPEG-4 media files", Reader::kContainer,
         // An .m4a file is read as the M4A files it writes, so that its save writes one again.
         {Type(u"M4A", u"MPEG-4 Audio (AAC)", {u"m4a"}), Type(u"MP4", u"MPEG-4", {u"mp4", u"m4v", u"3gp"}),
          Type(u"AAC", u"AAC Audio", {u"aac"})},
         {Type(u"M4A", u"MPEG-4 Audio (AAC)", {u"m4a"})}},
        {PlioxHost::kNativePlugin_Mp2, u"Mp2", u"MPEG-1 Layer II audio", Reader::kSoundFile,
         {Type(u"MP2", u"MP2 Audio", {u"mp2"})}, {}},
        {PlioxHost::kNativePlugin_QuickTime, u"QuickTime", u"QuickTime components", Reader::kNone, {}, {}},
    };
    std::vector<std::shared_ptr<NativeHandler>> natives;
    for (const Row& r : rows) {
        PlioxInfo info;
        // The identifier comes from the number and not from the row, so rows can change places
        // without changing any identifier.
        info.ID = PlioxHost::GetNativeHandlerID(r.number);
        info.ModuleName = r.name;
        info.Description = r.description;
        info.Inputs = r.inputs;
        info.Outputs = r.outputs;
        natives.push_back(std::make_shared<NativeHandler>(r.number, std::move(info), r.reader));
    }
    return natives;
}

} // namespace

// Holds the host's state. The natives are fixed after construction. The fields that change are
// written under the exclusive lock and read under at least a shared one, except the signal, which
// is handed out by reference.
struct PlioxHost::Impl {
    const std::vector<std::shared_ptr<NativeHandler>> natives = MakeNatives();
    mutable std::shared_mutex mutex;
    bool up = false;
    ProgressCallback progress;
    HostCallback hostCallback;
    std::map<zvcore::utility::Guid, std::shared_ptr<PlioxImportHandler>> testHandlers; // in the order set
    // The map sorts by identifier, so the order of first registration is kept here. Both must hold
    // the same identifiers, because MakeListed looks each one up with at(), which throws when it
    // is missing.
    std::vector<zvcore::utility::Guid> testOrder;
    OpenListener openListener;
    // What GetPlugInInfo lists, made again whenever that changes: handing out the one list is
    // cheap, and the media browser asks for every file it opens.
    std::shared_ptr<const std::vector<PlioxInfo>> listed = std::make_shared<const std::vector<PlioxInfo>>();
    PlioxPluginLoaded loaded;

    // The caller must hold the exclusive lock. A new list is built and the pointer replaced,
    // instead of the old list being edited, so a list that GetPlugInInfoList has already handed
    // out stays unchanged for its holder.
    void MakeListed()
    {
        auto plugins = std::make_shared<std::vector<PlioxInfo>>();
        // While the host is down the published list is empty, test handlers included.
        if (up) {
            for (const auto& n : natives) {
                const zvcore::utility::Guid& id = n->Info().ID;
                // A test handler registered under a native's identifier takes that native's place
                // in the list. Its record is given the registered identifier, whatever its own
                // GetInfo reports.
                const auto test = testHandlers.find(id);
                PlioxInfo info = test == testHandlers.end() ? n->Info() : test->second->GetInfo();
                info.ID = id;
                plugins->push_back(std::move(info));
            }
            for (const auto& id : testOrder) {
                if (std::any_of(natives.begin(), natives.end(), [&](const auto& n) { return n->Info().ID == id; }))
                    continue; // listed in its native's place
                PlioxInfo info = testHandlers.at(id)->GetInfo();
                info.ID = id;
                plugins->push_back(std::move(info));
            }
        }
        listed = std::move(plugins);
    }

    // Needs at least the shared lock. Test handlers are searched first, which is what lets one
    // stand in for a native; null means that nothing has the identifier. Whether the host is up is
    // left for the caller to test.
    std::shared_ptr<const PlioxImportHandler> Find(const zvcore::utility::Guid& id) const
    {
        if (auto it = testHandlers.find(id); it != testHandlers.end())
            return it->second;
        for (const auto& n : natives)
            if (n->Info().ID == id)
                return n;
        return nullptr;
    }
};

PlioxHost::PlioxHost() : impl_(std::make_unique<Impl>()) {}
PlioxHost::~PlioxHost() = default;

// The host is made on the first call, and threads that arrive during its construction wait for it
// to finish.
PlioxHost& PlioxHost::Instance()
{
    static PlioxHost host;
    return host;
}

// Only the Wave handler gets an identifier back; every other handler gets a default Guid.
zvcore::utility::Guid PlioxHost::GetXmpHandlerIdForPlugin(const PlioxHandlerID& handler)
{
    const zvcore::utility::Guid wave = GetNativeHandlerID(kNativePlugin_Wave);
    return handler.handlerID == wave ? wave : zvcore::utility::Guid();
}

// The natives share fifteen bytes and differ in the last, which is the number plus one: native 4
// ends in 5. A number outside 0 to 8 gives a default Guid.
zvcore::utility::Guid PlioxHost::GetNativeHandlerID(int nativePlugin)
{
    if (nativePlugin < 0 || nativePlugin >= kNativeCount)
        return {};
    std::array<uint8_t, 16> bytes = {0x0e, 0xe3, 0xb7, 0xa0, 0x5c, 0x4e, 0x4c, 0x52,
                                     0x9f, 0x27, 0x61, 0xa0, 0xc1, 0xa1, 0xe0, 0x00};
    bytes[15] = uint8_t(nativePlugin + 1);
    return zvcore::utility::Guid(bytes);
}

bool PlioxHost::Initialize(const std::vector<PlioxInfo>* plugins, ProgressCallback progress, HostCallback hostCallback)
{
    {
        // The lock ends with this block. GetPlugInInfoList locks the same mutex, which a thread
        // must not do while holding it, and the signal below runs slots that may call back into
        // the host.
        std::unique_lock lock(impl_->mutex);
        impl_->progress = std::move(progress);
        impl_->hostCallback = std::move(hostCallback);
        impl_->up = true;
        impl_->MakeListed();
    }
    // Layout files name handlers by these names rather than by identifier.
    std::vector<std::pair<zvcore::UTF16String, zvcore::UTF16String>> names;
    for (const PlioxInfo& info : *GetPlugInInfoList())
        names.emplace_back(info.ID.AsString(), info.ModuleName.empty() ? info.Description : info.ModuleName);
    hvcore::utility::SetHumanReadableMediaHandlers(std::move(names));
    // Cached records are only counted in the trace. The signal is raised when there are none, with
    // a default Guid in place of a particular handler's identifier.
    if (plugins && !plugins->empty()) {
        TraceLine(std::to_string(plugins->size()) +
                  " cached plug-in records describe modules this back end does not load; they are not listed.");
    } else {
        // Nothing cached: the handlers count as loaded now, so that their descriptions are kept.
        impl_->loaded(zvcore::utility::Guid());
    }
    return true;
}

PlioxHost::PlioxPluginLoaded& PlioxHost::GetPlioxPluginLoadedSignal() { return impl_->loaded; }

// Opening and creating files are refused from here on. Test handlers and the open listener stay
// registered and are in force again after the next Initialize.
void PlioxHost::Terminate()
{
    std::unique_lock lock(impl_->mutex);
    impl_->progress.clear();
    impl_->hostCallback.clear();
    impl_->up = false;
    impl_->MakeListed();
}

bool PlioxHost::IsInitialized() const
{
    std::shared_lock lock(impl_->mutex);
    return impl_->up;
}

void PlioxHost::GetPlugInInfo(std::vector<PlioxInfo>& plugins) const { plugins = *GetPlugInInfoList(); }

// Only the pointer is copied under the lock, so the caller can walk the list while another thread
// publishes a new one.
std::shared_ptr<const std::vector<PlioxInfo>> PlioxHost::GetPlugInInfoList() const
{
    std::shared_lock lock(impl_->mutex);
    return impl_->listed;
}

bool PlioxHost::OpenFileWithOptions(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler,
                                    PlioxFileWrapper& wrapper, PlioxReaderOpenOptions& options) const
{
    // These are copied under the lock and used after it. A slow open then does not hold up other
    // threads, and a listener can call back into the host. The shared pointer keeps a handler
    // alive even if RemoveTestHandler drops it during the open.
    OpenListener listener;
    std::shared_ptr<const PlioxImportHandler> found;
    bool up = false;
    {
        std::shared_lock lock(impl_->mutex);
        listener = impl_->openListener;
        up = impl_->up;
        if (up)
            found = impl_->Find(handler);
    }
    // The listener runs before the checks, so it also hears of requests that are then refused.
    if (listener)
        listener(path, handler);
    if (!up) {
        wrapper.SetErrorInfo(ExtendedErrorInfo(kPlioxError_NotAvailable, u"The media import host is not running."));
        return false;
    }
    if (!found) {
        wrapper.SetErrorInfo(ExtendedErrorInfo(kPlioxError_NotAvailable, u"No import handler has the identifier " +
                                                                             handler.AsString() + u"."));
        return false;
    }
    const bool ok = found->Open(path, handler, wrapper, options);
    // The line is composed only for a listening channel: the media browser opens every file of a
    // folder.
    if (Trace().Enabled())
        TraceLine("Open \"" + zvcore::UTF16to8(path) + "\" with " + handler.AsStdString() + ": " +
                  (ok ? "opened" : zvcore::UTF16to8(wrapper.GetErrorInfo().GetErrorText())));
    return ok;
}

namespace {

// Type is written only when the answer is true. Wave, AIFF and MP3 go by the handler alone,
// whatever file type is named. LSF must name FLAC or OGG: with CAF or no type the answer is false.
bool ExportTypeOf(const PlioxHandlerID& handler, AudioFileType& type)
{
    if (handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_Wave)) {
        type = AudioFileType::kWave;
        return true;
    }
    if (handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_Aiff)) {
        type = AudioFileType::kAiff;
        return true;
    }
    if (handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_LSF)) {
        if (handler.fileTypeID == u"FLAC") {
            type = AudioFileType::kFlac;
            return true;
        }
        if (handler.fileTypeID == u"OGG") {
            type = AudioFileType::kOggVorbis;
            return true;
        }
    }
    if (handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_Mp3)) {
        type = AudioFileType::kMp3;
        return true;
    }
    // What the MPEG-4 handler writes is audio alone: an M4A file, never a file of its other types
    // (an MP4 file may hold video; raw AAC has no writer).
    if (handler.handlerID == PlioxHost::GetNativeHandlerID(PlioxHost::kNativePlugin_MF) &&
        (handler.fileTypeID.empty() || handler.fileTypeID == u"M4A")) {
        type = AudioFileType::kM4a;
        return true;
    }
    return false;
}

} // namespace

// The answer rests on the identifier alone, so it needs no lock and is the same before Initialize.
bool PlioxHost::CanExport(const PlioxHandlerID& handler) const
{
    AudioFileType type;
    return ExportTypeOf(handler, type);
}

bool PlioxHost::GetExportFileType(const PlioxHandlerID& handler, AudioFileType& type) const
{
    return ExportTypeOf(handler, type);
}

// An empty string means that the type can be written. The two MPEG-4 answers come before the
// general ones, which would otherwise catch those types with a less helpful text.
zvcore::UTF16String PlioxHost::GetExportRefusal(const PlioxHandlerID& handler) const
{
    AudioFileType type;
    if (ExportTypeOf(handler, type))
        return {};
    if (handler.handlerID == GetNativeHandlerID(kNativePlugin_MF) && handler.fileTypeID == u"AAC")
        return u"Raw AAC files cannot be written: save the audio as an M4A file (AAC audio in an MPEG-4 file) "
               u"or in another format.";
    if (handler.handlerID == GetNativeHandlerID(kNativePlugin_MF) && handler.fileTypeID == u"MP4")
        return u"MP4 files, which may hold video, cannot be written: save the audio as an M4A file or in another "
               u"format.";
    if (handler.fileTypeID.empty())
        return u"Files of this format cannot be written: save the audio in another format.";
    return handler.fileTypeID + u" files cannot be written: save the audio in another format.";
}

bool PlioxHost::CanExportWithoutChangingFormat(const PlioxHandlerID& handler, const AudioFormat& format) const
{
    AudioFileType type;
    // The order matters: type has no value until ExportTypeOf returns true, and the short circuit
    // keeps it from being read before that.
    return ExportTypeOf(handler, type) && CanWriteAudioFileUnchanged(type, format);
}

// Only natives with output types count, so a test handler does not make an identifier writable.
// The file type is not examined here; the writer settles it later in GetFileType.
bool PlioxHost::NewFile(const PlioxHandlerID& handler, PlioxFileWrapper& wrapper) const
{
    bool up = false;
    bool writes = false;
    {
        std::shared_lock lock(impl_->mutex);
        up = impl_->up;
        for (const auto& native : impl_->natives)
            writes = writes || (native->Info().ID == handler.handlerID && !native->Info().Outputs.empty());
    }
    if (!up) {
        wrapper.SetErrorInfo(ExtendedErrorInfo(kPlioxError_NotAvailable, u"The media import host is not running."));
        return false;
    }
    if (!writes) {
        wrapper.SetErrorInfo(ExtendedErrorInfo(kPlioxError_NotAvailable,
                                               u"No handler writes files under the identifier " + handler.handlerID.AsString() + u"."));
        return false;
    }
    // Starting from a fresh wrapper drops any reader, settings or error of an earlier use. The
    // refusals above replace only the error information.
    wrapper = PlioxFileWrapper();
    wrapper.SetAudioWriter(new PlioxAudioWriter(handler));
    return true;
}

// A file type the handler writes narrows the answer to its own extensions; otherwise all of the
// handler's extensions are given, each once. For LSF, the type FLAC gives flac, while CAF or no
// type gives flac and ogg. An unknown identifier gives an empty list.
std::vector<zvcore::UTF16String> PlioxHost::GetAllowedExportExtensions(const PlioxHandlerID& handler,
                                                                       const zvcore::UTF16String&) const
{
    std::shared_lock lock(impl_->mutex);
    std::vector<zvcore::UTF16String> all, typed;
    for (const auto& native : impl_->natives) {
        if (native->Info().ID != handler.handlerID)
            continue;
        for (const PlioxFileTypeInfo& type : native->Info().Outputs) {
            for (const zvcore::UTF16String& ext : type.Extensions)
                if (std::find(all.begin(), all.end(), ext) == all.end())
                    all.push_back(ext);
            if (type.FormatID == handler.fileTypeID)
                typed = type.Extensions;
        }
    }
    return typed.empty() ? all : typed;
}

// A null handler removes the entry. Registering again under the same identifier replaces the
// handler but keeps its place in the order.
void PlioxHost::SetTestHandler(const zvcore::utility::Guid& id, std::shared_ptr<PlioxImportHandler> handler)
{
    std::unique_lock lock(impl_->mutex);
    if (!handler) {
        impl_->testHandlers.erase(id);
        impl_->testOrder.erase(std::remove(impl_->testOrder.begin(), impl_->testOrder.end(), id), impl_->testOrder.end());
    } else {
        // Has to be tested before the assignment below, which creates the entry and would hide
        // that the identifier is new.
        if (!impl_->testHandlers.count(id))
            impl_->testOrder.push_back(id);
        impl_->testHandlers[id] = std::move(handler);
    }
    // This calls GetInfo of the test handlers while the exclusive lock is held, so a test
    // handler's GetInfo must not call a host method that takes the lock.
    impl_->MakeListed();
}

void PlioxHost::RemoveTestHandler(const zvcore::utility::Guid& id) { SetTestHandler(id, nullptr); }

// An open already under way works on its own copy and can still call the previous listener after
// this returns.
void PlioxHost::SetOpenListener(OpenListener listener)
{
    std::unique_lock lock(impl_->mutex);
    impl_->openListener = std::move(listener);
}

} // namespace hbe
