#include "EditSupport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"

namespace hvhost {

Words SplitWords(const std::string& line)
{
    Words words;
    std::istringstream split(line);
    for (std::string word; split >> word;)
        words.push_back(word);
    return words;
}

bool ParseInteger(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* stop = nullptr;
    value = std::strtod(text.c_str(), &stop);
    return stop == text.c_str() + text.size() && std::isfinite(value);
}

EditLine::EditLine(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
    : document_(document), line_(line), out_(out)
{
}

bool EditLine::Fail(const std::string& why)
{
    out_ << u"Edit \"" << zvcore::UTF8to16(line_) << u"\": " << zvcore::UTF8to16(why) << zvcore::endl;
    return false;
}

bool EditLine::Usage(const std::string& form) { return Fail("expected " + form); }

bool EditLine::Posted(const std::string& what, const std::function<void()>& start)
{
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document_.GetUndoer();
    const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
    start();
    Settle();
    if (!undoer || undoer->GetCurSerialNumber() == serial)
        return FailNothingPosted(what);
    return true;
}

bool EditLine::FailNothingPosted(const std::string& what)
{
    // An edit whose operation failed did not run: its reason, not that it changed nothing.
    if (document_.GetAlertType() == app::Document::kAlertType_Error && !document_.GetAlertMessage().empty()) {
        const std::string why = zvcore::UTF16to8(document_.GetAlertMessage());
        document_.ClearAlert(false);
        return Fail(why);
    }
    return Fail(what.empty() ? "changed nothing" : what + " changed nothing");
}

bool HasAudio(app::WaveDocument& document, AudioNeed need)
{
    if (need == AudioNeed::None)
        return true;
    if (!document.GetWaveAsset() || !document.GetWaveAsset()->GetAudioSourceSequence(false))
        return false;
    return need != AudioNeed::Frames || document.GetDuration() > 0;
}

} // namespace hvhost
