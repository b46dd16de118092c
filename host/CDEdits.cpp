/*
 * Adds two CD verbs to the edit lines of a wave document: one burns the document as an audio CD
 * into a folder that stands in for the drive, the other appends a track from a list of files that
 * stands in for a disc. Both start the document's own CD operation, let it settle, then answer any
 * alert it left and judge success by what was really produced: the table of contents in the copy,
 * or the growth of the document.
 */
#include "CDEdits.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "CommandRunner.h"
#include "EditSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/FileTrackCDDevice.h"
#include "hbe/ImageWritableCDDevice.h"

namespace hvhost {

namespace {

class Edit : public EditLine {
public:
    using EditLine::EditLine;

    // The folder and the drive's state are tested before the burn, so a refusal here leaves the
    // folder without a started copy.
    bool Burn(const std::vector<std::string>& words)
    {
        if (words.size() != 2)
            return Fail("expected burn-cd FOLDER");
        if (!document_.CanBurnAudioToCD())
            return Fail("the document is too short for an audio CD (4 seconds at least)");
        boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(words[1]));
        zvcore::UTF16String why;
        if (!drive->CanUseFolder(&why))
            return Fail(zvcore::UTF16to8(why));
        if (drive->GetDeviceState() != hbe::kDeviceState_ReadyToWrite)
            return Fail("the drive cannot write into \"" + words[1] + "\"");
        document_.BurnAudioToCD(drive);
        Settle();
        // The alert is taken before the result is judged, so the document is freed on success too.
        // Its text is used only when no finished copy is found.
        const std::string alert = TakeAlert();
        const std::vector<std::string> copies = drive->GetCopyFolders();
        const std::string toc = copies.empty() ? std::string() : TableOfContents(copies.front());
        // Decides success. An empty text, from a missing copy or an unreadable table, fails here
        // as well, so copies.front() below always exists.
        if (toc.find("STATUS finished") == std::string::npos)
            return Fail(alert.empty() ? std::string("the burn wrote no finished copy") : alert);
        int tracks = 0;
        std::istringstream lines(toc);
        // Counts the lines that start with "TRACK " and also name a file; other track lines do not
        // add to the number.
        for (std::string entry; std::getline(lines, entry);)
            if (entry.rfind("TRACK ", 0) == 0 && entry.find(" FILE ") != std::string::npos)
                ++tracks;
        out_ << u"Burned " << tracks << (tracks == 1 ? u" track into \"" : u" tracks into \"")
             << zvcore::UTF8to16(copies.front()) << u"\"" << zvcore::endl;
        return true;
    }

    bool Extract(const std::vector<std::string>& words)
    {
        unsigned long track = 0;
        if (words.size() < 3 || !ParseTrack(words[1], track))
            return Fail("expected extract-cd TRACK FILE... (TRACK from 1)");
        const std::vector<std::string> files(words.begin() + 2, words.end());
        // The files are the disc's tracks in the order given: "extract-cd 3 a.wav b.wav" has two
        // tracks and is refused.
        if (track > files.size())
            return Fail("the disc has no track " + words[1]);
        boost::intrusive_ptr<hbe::FileTrackCDDevice> disc(new hbe::FileTrackCDDevice(u"Disc", files));
        // Measured before the extraction, since the number of samples added is the only sign of
        // success used below.
        const int64_t before = document_.GetDuration();
        // Appended at the end with a CD-track marker, as the editor reads listed tracks.
        document_.ExtractAudioFromCD(disc, {{uint32_t(track - 1), u"Track " + zvcore::UTF8to16(std::to_string(track))}});
        Settle();
        const std::string alert = TakeAlert();
        const int64_t added = document_.GetDuration() - before;
        if (added <= 0)
            return Fail(alert.empty() ? std::string("the track gave no audio") : alert);
        out_ << u"Extracted track " << static_cast<unsigned long long>(track) << u": "
             << static_cast<long long>(added) << u" samples" << zvcore::endl;
        return true;
    }

private:
    // strtoul alone would skip leading blanks and accept a sign, turning "-1" into a huge number,
    // so the first character must be a digit. The stop position refuses trailing text such as
    // "2x", and the range refuses 0 and anything above 99, the most tracks an audio CD can have.
    static bool ParseTrack(const std::string& text, unsigned long& track)
    {
        if (text.empty() || text[0] < '0' || text[0] > '9')
            return false;
        char* stop = nullptr;
        errno = 0;
        track = std::strtoul(text.c_str(), &stop, 10);
        return errno == 0 && stop == text.c_str() + text.size() && track >= 1 && track <= 99;
    }

    // A file that cannot be opened gives an empty string and no error; Burn takes that as an
    // unfinished copy.
    static std::string TableOfContents(const std::string& copy)
    {
        std::ifstream in(std::filesystem::path(copy) / hbe::ImageWritableCDDevice::kTableOfContentsName);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// The message of the alert the work left, which is answered (a prompt for more copies with
    /// Cancel), so the document is not left waiting.
    std::string TakeAlert()
    {
        if (document_.GetAlertType() == app::Document::kAlertType_None)
            return {};
        // Copied out before the alert is cleared. The Settle after it lets whatever the answer
        // sets going finish before the caller reads the document or the drive.
        const std::string message = zvcore::UTF16to8(document_.GetAlertMessage());
        document_.ClearAlert(false);
        Settle();
        return message;
    }
};

const EditVerb<Edit> kVerbs[] = {
    {"burn-cd", [](Edit& edit, const Words& words) { return edit.Burn(words); }},
    {"extract-cd", [](Edit& edit, const Words& words) { return edit.Extract(words); }},
};

} // namespace

std::optional<bool> RunCDEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    // No audio is asked for up front: Burn tests the document itself, and Extract only adds to it.
    return RunVerbOf(kVerbs, AudioNeed::None, document, line, out);
}

} // namespace hvhost
