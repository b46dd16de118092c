/*
 * Mixes audio files by placing them in a temporary multitrack session and bouncing that session to
 * a WAV file. The line is parsed before a file is opened, then each input is opened and checked,
 * which yields the rate, channel count and length the session and the bounce need. The bounce runs
 * on an asynchronous queue while the calling thread pumps the main-thread queue until a handler
 * sets a flag. Its output goes to a temporary file that becomes the target only at the final
 * commit, so a failure before that leaves the target alone.
 */
#include "MixdownEdits.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "CommandRunner.h"
#include "EditSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

namespace {

constexpr char kForm[] = "--mixdown \"OUT.wav FILE[@START] ... [type=8|16|24|float]\"";

// Gives back false so that a caller can print the reason and leave in one return statement.
bool Fail(const std::string& why)
{
    std::fprintf(stderr, "hvhost: mixdown: %s\n", why.c_str());
    return false;
}

struct Input {
    std::string path;
    std::string startText; // a time at the file's rate, read once the file is open
    // In samples. Starts of different files can be compared because RunMixdown refuses inputs
    // whose rates differ.
    int64_t start = 0;
    boost::intrusive_ptr<hbe::AudioSourceSequence> audio;
};

// Pumps until the operation has ended, with a progress line per tenth once it has run a second.
void Wait(const hbe::AsyncOperationPtr& op, bool& finished, bool quiet)
{
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    ProgressLines progress;
    // RunUntil gives false when 200 ms pass without the end, so progress is looked at about five
    // times a second. The flag is a reference because the handler in RunMixdown sets it while this
    // loop runs.
    while (!queue.RunUntil([&] { return finished; }, std::chrono::milliseconds(200))) {
        const std::string line = quiet ? std::string() : progress.Look(*op);
        if (!line.empty()) {
            ErrorOutput() << zvcore::UTF8to16(line) << zvcore::endl;
            ErrorOutput().Flush();
        }
    }
}

} // namespace

bool ParseMixdownRequest(const std::string& line, MixdownRequest& request, std::string& why)
{
    // Clears what an earlier parse left, so a reused request does not gather inputs from two
    // lines.
    request = MixdownRequest();
    for (const std::string& word : SplitWords(line)) {
        // The type word may stand anywhere, even before the target, and a later one replaces an
        // earlier one. The first other word is the target and the rest are inputs.
        if (word.rfind("type=", 0) == 0) {
            const std::string t = word.substr(5);
            request.type = t == "8" ? pliox::kAudioSampleType_8Bit
                      : t == "16" ? pliox::kAudioSampleType_16Bit
                      : t == "24" ? pliox::kAudioSampleType_24Bit
                      : t == "float" ? pliox::kAudioSampleType_32BitFloat
                                     : pliox::kAudioSampleType_Unknown;
            // Unknown doubles as the mark of a bad word, so an empty "type=" is refused too
            // instead of falling back to float.
            if (request.type == pliox::kAudioSampleType_Unknown) {
                why = "unknown sample type \"" + t + "\"; the form is " + kForm;
                return false;
            }
        } else if (request.target.empty()) {
            request.target = word;
        } else {
            MixdownRequest::Input input{word, {}};
            if (const size_t at = word.rfind('@'); at != std::string::npos) {
                input.startText = word.substr(at + 1);
                input.path = word.substr(0, at);
            }
            request.inputs.push_back(std::move(input));
        }
    }
    if (request.target.empty() || request.inputs.empty()) {
        why = std::string("nothing to mix; the form is ") + kForm;
        return false;
    }
    if (!IsWaveFileName(request.target)) {
        why = NotAWaveFileName(request.target);
        return false;
    }
    return true;
}

bool RunMixdown(const std::string& line, zvcore::UTF16OutputStream& out, bool quiet)
{
    MixdownRequest request;
    std::string why;
    if (!ParseMixdownRequest(line, request, why))
        return Fail(why);
    const std::string& target = request.target;
    const pliox::AudioSampleType type = request.type;
    std::vector<Input> inputs;
    for (const MixdownRequest::Input& given : request.inputs) {
        Input input;
        input.path = given.path;
        input.startText = given.startText;
        inputs.push_back(std::move(input));
    }

    int rate = 0, channels = 0;
    int64_t end = 0;
    for (Input& input : inputs) {
        zvcore::UTF16String why;
        const auto reader = hbe::MediaReader::OpenAudioFile(input.path, &why);
        // Skipped when the reader is null, which keeps the reason the failed open wrote.
        input.audio = reader ? hbe::AudioSourceSequence::Create(u"mix", reader, u"WAV", &why) : nullptr;
        if (!input.audio)
            return Fail("cannot open \"" + input.path + "\": " + zvcore::UTF16to8(why));
        // The start is read only here because a time needs the file's sample rate to become
        // samples.
        if (!input.startText.empty() &&
            (!ParseTime(input.startText, double(input.audio->GetSampleRate()), input.start) || input.start < 0))
            return Fail("\"" + input.path + "@" + input.startText + "\" has no start of 0 or more after the @; the form is " +
                        kForm);
        // Zero means no file has been taken yet, so the first one sets the rate of the mix.
        // Nothing here resamples, hence the refusal of another rate.
        if (rate == 0)
            rate = input.audio->GetSampleRate();
        if (input.audio->GetSampleRate() != rate)
            return Fail("\"" + input.path + "\" runs at " + std::to_string(input.audio->GetSampleRate()) +
                        " Hz, the mix at " + std::to_string(rate) + " Hz: convert it first");
        channels = std::max(channels, input.audio->GetChannelCount());
        // The mix lasts until the latest end of any input. With 48000 samples at 0 and 48000
        // samples at 24000, end goes from 48000 to 72000.
        end = std::max(end, input.start + input.audio->GetDuration());
    }

    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
    auto session = hbe::MultitrackSequence::Create(u"mixdown", format.GetChannelLayout(), rate);
    if (!session)
        return Fail("no session of " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                    " Hz can be made");
    // One track per file lets inputs that overlap in time sound together. Each clip covers the
    // whole length of its source, shifted by the start.
    for (const Input& input : inputs) {
        auto track = hbe::AudioClipTrack::Create(input.audio->GetAudioFormat(), zvcore::UTF8to16(input.path));
        session->AppendAudioClipTrack(track);
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(input.start, input.start + input.audio->GetDuration(), 0,
                                                             input.audio->GetAudioFormat(), input.audio);
        session->AddAudioSourceSequenceClip(clip, track, false, true);
    }

    zvcore::filesupport::SafeSave save{zvcore::filesupport::File(zvcore::UTF8to16(target))};
    boost::intrusive_ptr<hbe::BounceToTrackOperation> op;
    // Both taking the temporary file and building the operation stand inside the try, so a file
    // exception from either becomes a plain failure message.
    try {
        op = new hbe::BounceToTrackOperation(u"Mixing Down...", u"Mix Down", session, 0, end, type,
                                             save.GetTempFile(), true, format);
    } catch (const zvcore::filesupport::file_exception& e) {
        return Fail("cannot write \"" + target + "\": " + e.what());
    }
    bool finished = false;
    // Connected before the operation is queued, so its end cannot be missed. Declared after the
    // flag, the connection is dropped before the flag goes out of scope.
    const boost::signals2::scoped_connection connection(
        op->ConnectProcessingFinished([&](hbe::AsyncOperationPtr) { finished = true; }, 50));
    if (!hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal))
        return Fail("the mix could not be started");
    Wait(op, finished, quiet);
    // The flag tells only that processing ended; the status separates a complete mix from any
    // other ending.
    if (op->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return Fail(zvcore::UTF16to8(op->GetOperationError().GetErrorText()));
    // The operation outlives the commit, so it has to let go of the temporary file first.
    op->ReleaseFile();
    try {
        save.Commit();
    } catch (const zvcore::filesupport::file_exception& e) {
        return Fail("cannot write \"" + target + "\": " + e.what());
    }
    out << u"Mixed " << inputs.size() << u" file" << (inputs.size() == 1 ? u"" : u"s") << u" into \""
        << zvcore::UTF8to16(target) << u"\": " << end << u" samples, " << channels << u" channel"
        << (channels == 1 ? u"" : u"s") << u" at " << rate << u" Hz\r\n";
    out.Flush();
    return true;
}

} // namespace hvhost
