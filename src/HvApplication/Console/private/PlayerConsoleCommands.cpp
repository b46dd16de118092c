/*
 * Console commands that adjust scrubbing, prefetching and input monitoring, or play a file
 * straight from disk. The six setters share one path: TakeSingleToken checks the arguments, Parse
 * turns the token into a number with a fallback chosen by the command, and the value goes to a
 * static setter or to the player that Transport holds. PlayFileOnDisk takes the whole argument
 * text instead. The outcome is written to the caller's stream, and failures go through
 * WriteFailure so that the command is marked as well.
 */
#include "Console/PlayerConsoleCommands.h"

#include <cstdint>

#include "Diagnostics/StringTokenizer.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "Transport/Transport.h"
#include "hbe/AudioTrackGroupRenderer.h"
#include "hbe/NewPlayerFactory.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"
#include "zvcore/utility/NumberConversion.h"
#include "zvplayer/Player.h"

namespace app::player::ConsoleCommands {

namespace {

void WriteLine(zvcore::UTF16OutputStream& out, std::u16string_view text) { out << text << zvcore::endl; }
void WriteLine(zvcore::UTF16OutputStream& out, const char* text) { out << text << zvcore::endl; }

/// A failure answer (the help after wrong use included): the command is marked failed, so whoever
/// ran it learns so.
template <typename Text>
void WriteFailure(zvcore::UTF16OutputStream& out, const Text& text)
{
    zvcore::console::ReportCommandFailure();
    WriteLine(out, text);
}

/// The single blank-separated token of `arguments`; false (after writing the command's help) on
/// wrong use.
bool TakeSingleToken(const zvcore::console::Command& command, const zvcore::UTF16String& arguments,
                     zvcore::UTF16String& token, zvcore::UTF16OutputStream& out)
{
    StringTokenizer tokenizer(arguments, u" ");
    // Exactly one token is accepted: "24" passes, while "24 30" counts two and gets the help text.
    if (arguments.empty() || tokenizer.CountTokens() != 1) {
        WriteFailure(out, command.GetHelp());
        return false;
    }
    // The token is filled only on this path, so a caller has to return at once when the result is
    // false.
    tokenizer.NextToken(token);
    return true;
}

/// The token as a number, or `fallback` where the parse leaves it alone.
template <typename Number>
Number Parse(const zvcore::UTF16String& token, Number fallback)
{
    // The fallback is loaded before the parse, so Parse<double>(token, 24.0) yields 24.0 unless
    // StringToNumber writes another value.
    Number value = fallback;
    zvcore::utility::StringToNumber(token, value, 2);
    return value;
}

} // namespace

void SetScrubbingFrameRate::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    // Called on the class rather than on an object, so this command works without a current
    // player.
    zvplayer::Player::SetScrubbingFrameRate(Parse<double>(token, 24.0));
    WriteLine(out, "Success.");
}

void SetScrubbingFadeLength::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    hbe::AudioTrackGroupRenderer::SetScrubbingFadeLength(Parse<int32_t>(token, 128));
    WriteLine(out, "Success.");
}

void SetScrubbingRequestQueueSize::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    // The arguments are checked before the player is fetched, so wrong use gets the help even when
    // there is no player. The intrusive_ptr holds a reference until Execute returns, which keeps
    // the player alive during the call below.
    boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    if (!player) {
        WriteFailure(out, "Failure.");
        return;
    }
    player->SetScrubRequestQueueSize(Parse<int32_t>(token, 6));
    WriteLine(out, "Success.");
}

void SetNumOfflineProcessPrefetchBuffers::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    hbe::NewPlayerFactory::SetNumOfflineProcessPrefetchBuffers(Parse<int32_t>(token, 8));
    WriteLine(out, "Success.");
}

void SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback::Execute(const zvcore::UTF16String& arguments,
                                                                       zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    // Sends this number only. The buffer count has its own command, with the same fallback of 8,
    // so changing both takes two commands.
    hbe::NewPlayerFactory::SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(Parse<int32_t>(token, 8));
    WriteLine(out, "Success.");
}

// Without a player there is nothing to switch, which is not a failure of the command.
void SetInputMonitoring::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    zvcore::UTF16String token;
    if (!TakeSingleToken(*this, arguments, token, out))
        return;
    // Zero switches monitoring off and other numbers switch it on: "0" gives false, "2" gives
    // true. The fallback of 1 means on.
    const int32_t on = Parse<int32_t>(token, 1);
    if (boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer())
        player->SetInputMonitoring(on != 0);
    WriteLine(out, "Success.");
}

void PlayFileOnDisk::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    // The text is not split into tokens, so a file name with blanks, such as "my take.wav",
    // reaches PlayFile in one piece and needs no quotes.
    if (arguments.empty()) {
        WriteFailure(out, "Player.PlayFileOnDisk <filename>");
        return;
    }
    if (DirectFilePlaybackManager::Get().PlayFile(arguments))
        WriteLine(out, "Success.");
    else
        WriteFailure(out, "Failure.");
}

} // namespace app::player::ConsoleCommands
