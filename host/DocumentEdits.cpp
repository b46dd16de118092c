/*
 * Takes one text line and carries it out as one edit of an open waveform document. RunEdits looks
 * the document up afresh for a line and passes it to RunEdit, which offers the line to the
 * families of verbs in a fixed order: an empty optional hands it on to the next, a set one settles
 * the result. What no family takes goes to the local Edit class, provided the document has audio.
 * Commands that must leave a history entry are judged by the undoer's serial number, read before
 * the start and again after Settle, so the work has to have ended by the second reading. Whether
 * the line worked or failed, RunEdit then settles once more and, unless quiet, prints the
 * document's state.
 */
#include "DocumentEdits.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "AnalysisEdits.h"
#include "Asset/WaveAsset.h"
#include "CDEdits.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "EffectParameters.h"
#include "LineRunner.h"
#include "UserDocuments.h"
#include "TransportEdits.h"
#include "BatchEdits.h"
#include "WriteEdits.h"
#include "EffectEdits.h"
#include "FormatEdits.h"
#include "PasteEdits.h"
#include "RackEdits.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Asset/AssetSpecifier.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "zvaudiodsp/nosilence/SilenceParam.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

/// "START:LENGTH[,START:LENGTH...]" as the ranges of a silence removal; false for anything else.
bool ParseRanges(const std::string& text, dsp::nosilence::SilenceParam& ranges)
{
    std::istringstream items(text);
    // An empty item between commas has no colon and is refused, as in "0:5,,9:2". A comma at the
    // very end gives no further item, so "0:5," reads as one range.
    for (std::string item; std::getline(items, item, ',');) {
        const size_t colon = item.find(':');
        int64_t start = 0, length = 0;
        // The length has to fit the 32-bit field it is narrowed to below; the start stays 64 bits
        // wide.
        if (colon == std::string::npos || !ParseInteger(item.substr(0, colon), start) ||
            !ParseInteger(item.substr(colon + 1), length) || length < 0 || length > INT32_MAX)
            return false;
        // Ranges are added as they are read, in the order typed. When a later item is bad, the
        // earlier ones are already in `ranges`, so a caller must drop it on false.
        ranges.ranges.push_back({start, int32_t(length)});
    }
    // Empty text yields no item at all and fails here.
    return !ranges.ranges.empty();
}

// The verbs that belong to no family. Its one-argument Posted hides the two-argument one of
// EditLine, so a failure here reads "changed nothing" with no name in front.
class Edit : public EditLine {
public:
    using EditLine::EditLine;

    /// Starts the command and settles; false when it made no history entry.
    bool Posted(const std::function<void()>& start)
    {
        // The pointer is held across the command so that both serial numbers come from the same
        // undoer, which stays alive in between.
        const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
        const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
        start();
        Settle();
        // Without an undoer there is no telling whether an entry was made, so the line counts as
        // failed even though the command was started.
        if (!undoer || undoer->GetCurSerialNumber() == serial)
            return FailNothingPosted({});
        return true;
    }

    // `words` must not be empty, since the first word is read at once; RunEdit deals with an empty
    // line before it comes here.
    bool Run(const std::vector<std::string>& words)
    {
        const std::string& verb = words[0];
        const size_t args = words.size() - 1;
        int64_t a = 0, b = 0;
        if (verb == "select") {
            // Zero is allowed for both times. At 48000 Hz "select 1s 500ms" gives left 48000 and
            // length 24000. A selection is not checked for a history entry.
            if (args != 2 || !Time(words[1], a) || !Time(words[2], b) || a < 0 || b < 0)
                return Usage("select LEFT LENGTH");
            document_.SetTimeSelection(a, b, app::kCTISync_Always, true);
            return true;
        }
        if (verb == "insert-silence") {
            // Unlike in select, a length of zero is a usage error here.
            if (args != 1 || !Time(words[1], a) || a <= 0)
                return Usage("insert-silence LENGTH");
            return Posted([&] { document_.InsertSilence(a); });
        }
        if (verb == "multi-delete") {
            // MultiDelete gets a pointer to this local. It stays valid for as long as the command
            // works, because Posted settles before it returns.
            dsp::nosilence::SilenceParam ranges;
            if (args != 1 || !ParseRanges(words[1], ranges))
                return Usage("multi-delete START:LENGTH[,START:LENGTH...]");
            ranges.sampleRate = float(document_.GetAudioSampleRate());
            // The ranges stand for what an analysis of the whole file found.
            ranges.analysis.push_back({0, document_.GetDuration(), 0.0});
            return Posted([&] {
                document_.MultiDelete(u"Delete Ranges", &ranges, nullptr, 0, document_.GetDuration());
            });
        }
        if (verb == "undo" || verb == "redo") {
            if (args != 0)
                return Usage(verb);
            const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
            // Undo and Redo tell by their return value whether there was a step to take, so no
            // serial numbers are compared here.
            if (!undoer || !(verb == "undo" ? undoer->Undo() : undoer->Redo()))
                return Fail("nothing to " + verb);
            Settle();
            return true;
        }
        if (verb == "info" || verb == "history" || verb == "markers" || verb == "channels") {
            if (args != 0)
                return Usage(verb);
            // These four read the document and write to `out_`; they start nothing, so there is
            // nothing to wait for.
            return verb == "info" ? Info() : verb == "history" ? History() : verb == "markers" ? Markers() : Channels();
        }
        // Copy makes no history entry; it is waited for all the same.
        if (verb == "copy") {
            if (args != 0)
                return Usage(verb);
            document_.Copy();
            Settle();
            return true;
        }
        using Command = void (app::WaveDocument::*)();
        // A verb fits in this table when its command takes no arguments, returns nothing and is
        // expected to leave a history entry; one that leaves none would be reported as a failure
        // by Posted.
        static const std::pair<const char*, Command> kCommands[] = {
            {"silence", &app::WaveDocument::Silence}, {"invert", &app::WaveDocument::Invert},
            {"delete", &app::WaveDocument::Delete},   {"cut", &app::WaveDocument::Cut},
            {"crop", &app::WaveDocument::Crop},
        };
        for (const auto& [name, command] : kCommands) {
            if (verb != name)
                continue;
            if (args != 0)
                return Usage(verb);
            // The structured binding is copied into a capture of its own because C++17 does not
            // let a lambda capture the binding itself.
            return Posted([&, command = command] { (document_.*command)(); });
        }
        return Fail("unknown verb");
    }

private:
    /// Like soxi: where the audio comes from and what it is.
    bool Info()
    {
        // The asset and its sequence are used without a null check: RunEdit comes this far only
        // after HasAudio has found both.
        const auto sequence = document_.GetWaveAsset()->GetAudioSourceSequence(false);
        const hbe::AudioFormat format = sequence->GetAudioFormat();
        const double rate = double(format.GetSampleRate());
        const boost::intrusive_ptr<app::AssetSpecifier> specifier = document_.GetWaveAsset()->GetAssetSpecifier();
        const boost::intrusive_ptr<hbe::MarkerContainer> markers = document_.GetMarkerContainer();
        const int64_t duration = document_.GetDuration();
        // A document without an asset specifier shows an empty path, and one without a marker
        // container shows 0 markers, so info still succeeds for both.
        out_ << u"  path \"" << (specifier ? specifier->GetPath() : zvcore::UTF16String()) << u"\"" << zvcore::endl
             << u"  rate " << format.GetSampleRate() << zvcore::endl
             << u"  channels " << format.GetChannelCount() << u" " << zvcore::UTF8to16(LayoutName(format.GetChannelLayout()))
             << zvcore::endl
             << u"  sample-type " << zvcore::UTF8to16(SampleTypeName(format.GetSampleType())) << zvcore::endl
             << u"  duration " << static_cast<long long>(duration) << u" samples "
             << zvcore::UTF8to16(Clock(duration, rate)) << zvcore::endl
             << u"  markers " << static_cast<unsigned long long>(markers ? markers->GetAllMarkers().size() : 0)
             << zvcore::endl
             << u"  dirty " << (document_.IsDirty(app::Document::kDirtyState_Any) ? u"yes" : u"no") << zvcore::endl;
        return true;
    }

    bool History()
    {
        // Undone entries are listed as well as done ones, so the output also shows what redo could
        // bring back.
        const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
        if (!undoer)
            return Fail("the document has no history");
        int index = 0;
        for (auto entry = undoer->begin(); entry != undoer->end(); ++entry)
            out_ << u"  " << ++index << ((*entry)->IsDone() ? u" done \"" : u" undone \"")
                 << (*entry)->GetActionString() << u"\"" << zvcore::endl;
        return true;
    }

    bool Channels()
    {
        std::vector<zvcore::UTF16String> names;
        document_.GetChannelNames(names);
        // Channels are numbered from 1 in the output, while the vector counts from 0.
        for (size_t i = 0; i < names.size(); ++i)
            out_ << u"  channel " << static_cast<unsigned long long>(i + 1) << u" \"" << names[i] << u"\"" << zvcore::endl;
        return true;
    }

    bool Markers()
    {
        const boost::intrusive_ptr<hbe::MarkerContainer> markers = document_.GetMarkerContainer();
        // A missing container is a failure here, whereas Info counts it as 0. A container that is
        // there but empty succeeds and prints nothing.
        if (!markers)
            return Fail("the document has no markers");
        for (const boost::intrusive_ptr<hbe::Marker>& marker : markers->GetAllMarkers())
            out_ << u"  marker " << static_cast<long long>(marker->GetStart()) << u" length "
                 << static_cast<long long>(marker->GetLength()) << u" type " << static_cast<int>(marker->GetMarkerType())
                 << u" \"" << marker->GetName() << u"\"" << zvcore::endl;
        return true;
    }
};

// Times are printed as plain sample counts, whatever form the line used for them.
void PrintState(const app::WaveDocument& document, zvcore::UTF16OutputStream& out)
{
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document.GetUndoer();
    // Both a missing undoer and a history with nothing to undo end as a null action, printed as an
    // empty name.
    const boost::intrusive_ptr<zvundo::Action> newest = undoer ? undoer->CouldUndoAction() : nullptr;
    out << u"  duration " << static_cast<long long>(document.GetDuration()) << u", selection ("
        << static_cast<long long>(document.GetSelectionLeft()) << u", "
        << static_cast<long long>(document.GetSelectionLength()) << u"), newest entry \""
        << (newest ? newest->GetActionString() : zvcore::UTF16String()) << u"\"" << zvcore::endl;
}

} // namespace

bool RunEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    // The split here serves the empty check and Edit::Run; the families are given the raw line.
    const Words words = SplitWords(line);
    bool ok = false;
    // This test has to come first, as Run reads the first word unchecked.
    if (words.empty()) {
        ok = Edit(document, line, out).Fail("no verb");
    } else if (const std::optional<bool> effect = RunEffectEdit(document, line, out)) {
        // The condition asks whether the optional is set, not what it holds. A set false means the
        // family took the verb and failed, so the later families are not tried.
        ok = *effect;
    } else if (const std::optional<bool> action = RunBatchEdit(document, line, out)) {
        ok = *action;
    } else if (const std::optional<bool> rack = RunRackEdit(document, line, out)) {
        ok = *rack;
    } else if (const std::optional<bool> format = RunFormatEdit(document, line, out)) {
        ok = *format;
    } else if (const std::optional<bool> paste = RunPasteEdit(document, line, out)) {
        ok = *paste;
    } else if (const std::optional<bool> cd = RunCDEdit(document, line, out)) {
        ok = *cd;
    } else if (const std::optional<bool> analysis = RunAnalysisEdit(document, line, out)) {
        ok = *analysis;
    } else if (const std::optional<bool> transport = RunTransportEdit(document, line, out)) {
        ok = *transport;
    } else if (const std::optional<bool> write = RunWriteEdit(document, line, out)) {
        ok = *write;
    } else if (!HasAudio(document, AudioNeed::Sequence)) {
        // The audio check stands before Run, so on a document without audio even an unknown verb
        // is reported as missing audio.
        ok = Edit(document, line, out).Fail("the document has no audio");
    } else {
        ok = Edit(document, line, out).Run(words);
    }
    // Covers the branches that did not settle themselves, such as select, so that the state
    // printed next is that of a document at rest.
    Settle();
    if (!IsQuiet())
        PrintState(document, out);
    out.Flush();
    return ok;
}

bool RunEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out, bool keepGoing)
{
    // The lambda writes to the stream RunLines hands it, not to `out` directly.
    return RunLines("Edit", lines, out, keepGoing, [](const std::string& line, zvcore::UTF16OutputStream& held) {
        // The listing of the effects needs no document.
        if (const Words words = SplitWords(line); !words.empty() && words[0] == "effects") {
            if (words.size() != 1)
                return FailLine(ErrorOutput(), "Edit", line, "expected effects");
            PrintEffects(held);
            return true;
        }
        // The waveform document the user opened or a line made last, never one open only as a
        // session's or a layout's media.
        const boost::intrusive_ptr<app::WaveDocument> document = UserWaveDocument();
        // The pointer found above is held until the line has run, so the reference given to
        // RunEdit stays valid even if the line makes another document the current one.
        if (!document)
            return FailLine(ErrorOutput(), "Edit", line, "no waveform document is open (use --open FILE)");
        // The transport and the verbs that ask for the active document act on it.
        Activate(document);
        return RunEdit(*document, line, held);
    });
}

} // namespace hvhost
