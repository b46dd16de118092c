/*
 * Carries out the paste verbs on a waveform document through the shared verb runner, which picks
 * the method from a table. Success is judged by what changed: a paste into the document must move
 * the undo serial number, and a paste to a new document must change the number of open documents.
 * Both are read before the paste starts and again after settling.
 */
#include "PasteEdits.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/XmpMetadata.h"

namespace hvhost {

namespace {

bool ParseInt(const std::string& text, int& value)
{
    // Reads through a double: 2.5 fails the floor test, as does a NaN, and the limit of 1e9 keeps
    // the conversion inside the range of int. The value is untouched on failure.
    double number = 0;
    if (!ParseNumber(text, number) || number != std::floor(number) || std::fabs(number) > 1e9)
        return false;
    value = int(number);
    return true;
}

bool ParseFlag(const std::string& text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

class Edit : public EditLine {
public:
    using EditLine::EditLine;

    /// Runs `start`, settles, and tells whether a history entry was posted.
    bool Posted(const std::string& what, const std::function<bool()>& start)
    {
        const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
        // Must be read before the start, or there is nothing to compare with. A document without
        // an undoer fails below even when the start succeeded.
        const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
        if (!start())
            return Fail("no usable source");
        Settle();
        if (!undoer || undoer->GetCurSerialNumber() == serial)
            return FailNothingPosted(what);
        return true;
    }

    bool Paste(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("paste");
        // The start reports true whatever happens, so an empty clipboard shows up only as a
        // missing history entry.
        return Posted("the paste", [&] {
            document_.Paste();
            return true;
        });
    }

    bool PasteNew(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("paste-new");
        app::DocumentManager& manager = app::DocumentManager::Get();
        const auto count = std::distance(manager.DocumentBegin(), manager.DocumentEnd());
        app::WaveDocument::PasteToNew(true, nullptr);
        Settle();
        // The count is compared because the paste itself gives no result here; an equal count
        // means no document was made.
        if (std::distance(manager.DocumentBegin(), manager.DocumentEnd()) == count)
            return Fail("the clipboard holds no audio");
        const auto made = manager.GetActiveDocument();
        out_ << u"New document: " << (made ? made->GetDuration() : int64_t(0)) << u" samples" << zvcore::endl;
        return true;
    }

    bool MixPaste(const std::vector<std::string>& words)
    {
        double copied = 0, existing = 0, amount = 0;
        bool invert = false, crossFade = false;
        int mode = 0, loops = 0;
        // Nine words are the verb and its eight arguments. The chain stops at the first bad one,
        // before the document is touched. SOURCE, word 7, is passed on unchecked, so a bad one is
        // reported by the paste and not as a usage failure.
        if (words.size() != 9 || !ParseNumber(words[1], copied) || !ParseNumber(words[2], existing) ||
            !ParseFlag(words[3], invert) || !ParseInt(words[4], mode) || !ParseFlag(words[5], crossFade) ||
            !ParseNumber(words[6], amount) || !ParseInt(words[8], loops))
            return Usage("mix-paste COPIED EXISTING INVERT MODE CROSSFADE AMOUNT SOURCE LOOPS");
        return Posted("the mix paste", [&] {
            return document_.MixPaste(copied, existing, invert, mode, crossFade, amount, zvcore::UTF8to16(words[7]),
                                      loops);
        });
    }
};

const EditVerb<Edit> kVerbs[] = {
    {"paste", [](Edit& edit, const Words& words) { return edit.Paste(words); }},
    {"paste-new", [](Edit& edit, const Words& words) { return edit.PasteNew(words); }},
    {"mix-paste", [](Edit& edit, const Words& words) { return edit.MixPaste(words); }},
};

} // namespace

std::optional<bool> RunPasteEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Sequence, document, line, out);
}

} // namespace hvhost
