/*
 * Turns the save words of a batch line into changes of a batch-save settings object. Some words
 * write to the settings at once. Others are gathered first, in local variables or in a copy of the
 * conversion action, and written together after the last word, because their setters take several
 * values at a time. Whatever the words leave out keeps the value the caller's settings came with.
 */
#include "BatchSaveWords.h"

#include <filesystem>
#include <functional>

#include "Batch/Saving/BatchSaveSettings.h"
#include "hbe/PlioxHost.h"

namespace hvhost {

const char* const kBatchSaveWords =
    "[out=DIR] [same-folder=1] [prefix=P] [postfix=P] [template=T] [format=wav|aiff|flac|ogg|mp3|m4a] "
    "[bits=16|24|float] [rate=HZ] [channels=1|2|6] [dither=0|1] [overwrite=1] [copy=1] [metadata=0] [dry=1]";

namespace {

// FLAC and Ogg share one native plug-in and are told apart by the text part of the ID. For an
// unknown name the returned ID is empty and means nothing, so `known` has to be tested first.
hbe::PlioxHandlerID HandlerNamed(const std::string& name, bool& known)
{
    const auto id = [](int native, const char16_t* text = u"") {
        return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(native), text);
    };
    known = true;
    if (name == "wav")
        return id(hbe::PlioxHost::kNativePlugin_Wave);
    if (name == "aiff")
        return id(hbe::PlioxHost::kNativePlugin_Aiff);
    if (name == "flac")
        return id(hbe::PlioxHost::kNativePlugin_LSF, u"FLAC");
    if (name == "ogg")
        return id(hbe::PlioxHost::kNativePlugin_LSF, u"OGG");
    if (name == "mp3")
        return id(hbe::PlioxHost::kNativePlugin_Mp3);
    if (name == "m4a")
        return id(hbe::PlioxHost::kNativePlugin_MF, u"M4A");
    known = false;
    return {};
}

// Takes exactly 0 or 1, and leaves `flag` as it was for anything else. Words the usage text shows
// with a single value go through here too, so overwrite=0 and metadata=1 are accepted.
bool Flag(const std::string& value, bool& flag)
{
    if (value != "0" && value != "1")
        return false;
    flag = value == "1";
    return true;
}

/// Changes what `change` is given of the conversion's bit-depth settings (whether it converts,
/// the depth, dither) and keeps the rest as they are.
void ChangeBitDepth(app::ConvertSampleTypeBatchAction& conversion,
                    const std::function<void(bool& doing, uint32_t& bits, bool& dither)>& change)
{
    bool doing = false, dither = false, same = false;
    uint32_t bits = 0;
    dsp::DitherPDF pdf;
    dsp::DitherShaping shaping;
    double crossover = 0, strength = 0;
    dsp::DitherAdaptive adaptive;
    hbe::DitherDynamicAmountType dynamic;
    // The setter takes all ten values at once, so all ten are read first; the noise-shaping ones
    // are only carried through from here to the setter.
    conversion.GetBitDepthSettings(doing, bits, dither, same, pdf, shaping, crossover, strength, adaptive, dynamic);
    change(doing, bits, dither);
    conversion.SetBitDepthSettings(doing, bits, dither, same, pdf, shaping, crossover, strength, adaptive, dynamic);
}

} // namespace

// Words are applied in order, and a repeated word's last value wins. When this returns false the
// settings may already hold the changes of earlier words: with "format=flac rate=0" the format is
// set before the rate is refused. A caller should drop them then, as the run line does by
// throwing.
bool ParseBatchSaveWords(const Words& words, size_t first, app::BatchSaveSettings& settings, bool& dry,
                         std::string& why)
{
    dry = false;
    // The conversion starts from the settings' own.
    boost::intrusive_ptr<app::ConvertSampleTypeBatchAction> conversion =
        boost::dynamic_pointer_cast<app::ConvertSampleTypeBatchAction>(settings.GetConversionSettings().Clone());
    // The settings may hold another kind of action, for which the cast gives null; the conversion
    // then starts from a fresh one.
    if (!conversion)
        conversion = new app::ConvertSampleTypeBatchAction;
    bool sameFolder = settings.GetUseSameFolderAsSourceFile(), overwrite = settings.GetOverwriteExistingFiles();
    std::u16string prefix = settings.GetFilenamePrefix(), postfix = settings.GetFilenamePostfix();
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Split at the first '=', so "prefix=a=b" gives the prefix "a=b". A word without '=' or
        // starting with it is refused.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            why = "not a save word: " + word;
            return false;
        }
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        bool flag = false;
        int64_t number = 0;
        bool ok = true;
        // The path is made absolute now, so a later change of the working directory does not move
        // the output.
        if (key == "out") {
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::absolute(value, error);
            ok = !value.empty() && !error;
            if (ok)
                settings.SetLocation(zvcore::UTF8to16(folder.string()));
        } else if (key == "same-folder") {
            ok = Flag(value, sameFolder);
        } else if (key == "prefix") {
            prefix = zvcore::UTF8to16(value);
        } else if (key == "postfix") {
            postfix = zvcore::UTF8to16(value);
        } else if (key == "template") {
            // An empty template= switches template naming off.
            settings.UseFilenameTemplate(!value.empty());
            settings.SetFilenameTemplate(zvcore::UTF8to16(value));
        } else if (key == "format") {
            const hbe::PlioxHandlerID handler = HandlerNamed(value, ok);
            if (ok)
                settings.SetPluginFilterID(handler);
        } else if (key == "bits") {
            // "float" stands for 32 bits; "32" itself is not taken, and 0 marks every other value
            // as refused.
            const uint32_t bits = value == "16" ? 16 : value == "24" ? 24 : value == "float" ? 32 : 0;
            ok = bits != 0;
            if (ok)
                ChangeBitDepth(*conversion, [bits](bool& doing, uint32_t& depth, bool&) {
                    doing = true;
                    depth = bits;
                });
        } else if (key == "dither") {
            ok = Flag(value, flag);
            // Only the dither value changes. On its own, dither=1 does not switch the bit-depth
            // conversion on; that takes bits= or settings that already convert.
            if (ok)
                ChangeBitDepth(*conversion, [flag](bool&, uint32_t&, bool& dither) { dither = flag; });
        } else if (key == "rate") {
            // The range is tested on the 64-bit number, so the later cast to 32 bits cannot cut
            // off a large value.
            ok = ParseInteger(value, number) && number >= 1 &&
                 number <= int64_t(app::ConvertSampleTypeBatchAction::kMaxSampleRate);
            bool doing = false, filter = true;
            uint32_t old = 0;
            double quality = 50.0;
            // Read back first so that quality and filter survive; the initial values here count
            // only if the getter leaves them alone.
            conversion->GetSampleRateSettings(doing, old, quality, filter);
            if (ok)
                conversion->SetSampleRateSettings(true, uint32_t(number), quality, filter);
        } else if (key == "channels") {
            ok = ParseInteger(value, number) && (number == 1 || number == 2 || number == 6);
            bool doing = false;
            uint32_t old = 0;
            double left = 100.0, right = 100.0;
            conversion->GetChannelSettings(doing, old, left, right);
            if (ok)
                conversion->SetChannelSettings(true, uint32_t(number), left, right);
        } else if (key == "overwrite") {
            ok = Flag(value, overwrite);
        } else if (key == "copy") {
            ok = Flag(value, flag);
            if (ok)
                settings.SetIsSavingACopy(flag);
        } else if (key == "metadata") {
            ok = Flag(value, flag);
            if (ok)
                settings.SetIncludeMetadata(flag);
        } else if (key == "dry") {
            ok = Flag(value, dry);
        } else {
            why = "not a save word: " + word;
            return false;
        }
        if (!ok) {
            // For example, rate=0 gives "the save word rate does not take 0", and a bare rate=
            // ends in "does not take nothing".
            why = "the save word " + key + " does not take " + (value.empty() ? std::string("nothing") : value);
            return false;
        }
    }
    settings.SetFileNameOptions(prefix, postfix);
    settings.SetLocationOptions(sameFolder, overwrite);
    settings.SetConversionSettings(*conversion);
    return true;
}

} // namespace hvhost
