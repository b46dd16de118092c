/*
 * Runs the "app." console commands, which share one pattern: check the argument text, find the
 * target, act, then write a success or failure line. Failures also mark the command as failed,
 * which the text alone would not do. Document commands get their target through one replaceable
 * source, while favorites and batch actions come from their managers. Commands that change the set
 * of favorites write it to disk once the manager has accepted the change. The crash and exception
 * tests stand apart, since they end by abort or by a throw instead of an answer.
 */
#include "Console/AppConsoleCommands.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "Asset/WaveAsset.h"
#include "Batch/Actions/AudioComponentAction.h"
#include "Batch/Actions/BatchAction.h"
#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Diagnostics/String16.h"
#include "Diagnostics/StringTokenizer.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/utility/NumberConversion.h"

namespace app::ConsoleCommands {

namespace {

// A function-local static is built on first use, so a source can be installed at any point of
// start-up without depending on the order in which globals are initialized. It is returned by
// reference because SetActiveDocumentFunction assigns through it.
ActiveDocumentFunction& ActiveDocumentSource()
{
    static ActiveDocumentFunction source;
    return source;
}

boost::intrusive_ptr<Document> GetActiveDocument()
{
    const ActiveDocumentFunction& source = ActiveDocumentSource();
    // The source is tested on each call, so an installed or emptied function takes effect with the
    // next command. Calling an empty boost::function would throw, hence the fallback to the
    // document manager.
    return source ? source() : DocumentManager::Get().GetActiveDocument();
}

boost::intrusive_ptr<WaveDocument> GetActiveWaveDocument()
{
    // The cast gives null both when no document is active and when the active one is of another
    // kind, so callers need a single check.
    return boost::dynamic_pointer_cast<WaveDocument>(GetActiveDocument());
}

// Two overloads let the narrow answer constants and the UTF-16 names go through the same call;
// WriteFailure relies on this to take either kind of text.
void WriteLine(zvcore::UTF16OutputStream& out, std::u16string_view text) { out << text << zvcore::endl; }
void WriteLine(zvcore::UTF16OutputStream& out, const char* text) { out << text << zvcore::endl; }

/// A failure answer (a usage line after wrong arguments included): the command is marked failed,
/// so whoever ran it learns so.
template <typename Text>
void WriteFailure(zvcore::UTF16OutputStream& out, const Text& text)
{
    zvcore::console::ReportCommandFailure();
    WriteLine(out, text);
}

const char* const kSuccess = "Success.";
const char* const kFailure = "Failure.";
const char* const kFavoriteAdded = "Success.  Favorite added.";
const char* const kFavoriteNotAdded = "Failure.  Favorite not added.";

/// Exactly one blank-separated number, preset to `value`; false on wrong use.
bool ParseOneNumber(const zvcore::UTF16String& arguments, int& value)
{
    StringTokenizer tokenizer(arguments, u" ");
    // "24" passes with one token, while "24 16" has two and is refused; empty text is refused
    // before any token is counted.
    if (arguments.empty() || tokenizer.CountTokens() != 1)
        return false;
    zvcore::utility::StringToNumber(tokenizer.NextToken(), value, 2);
    return true;
}

/// The action, with its settings asked for where it has any; null when it is unknown or its
/// settings are refused.
boost::intrusive_ptr<BatchAction> CreateConfiguredAction(const zvcore::UTF16String& id)
{
    BatchActionManager& actions = BatchActionManager::Get();
    boost::intrusive_ptr<BatchAction> action = actions.CreateAction(id);
    // The order of the tests matters: the action must exist before its id is read, and settings
    // are requested only where they can be. An action without settings is returned as created and
    // does not count as refused.
    if (action && actions.CanGetSettings(action->GetID()) && !actions.GetSettings(action))
        return nullptr;
    return action;
}

/// Adds `favorite` and writes the favorites file; the answer of both creating commands.
void AddFavorite(boost::intrusive_ptr<BatchActionFavorite> favorite, zvcore::UTF16OutputStream& out)
{
    FavoriteManager& favorites = FavoriteManager::Get();
    // A favorite that is turned down leaves the file unwritten, so the early return has to stay
    // ahead of SerializeToDisk.
    if (!favorites.AddNewFavorite(favorite, true)) {
        WriteFailure(out, kFavoriteNotAdded);
        return;
    }
    favorites.SerializeToDisk();
    WriteLine(out, kFavoriteAdded);
}

} // namespace

void SetActiveDocumentFunction(ActiveDocumentFunction function) { ActiveDocumentSource() = std::move(function); }

// Tracks are reached through the multitrack asset's sequence, which assets do not carry yet; until
// they do no track is found, so after the argument and document checks the command fails.
void ArmTrackForRecordCommand::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    int trackIndex = -1;
    if (!ParseOneNumber(arguments, trackIndex)) {
        WriteFailure(out, GetHelp());
        return;
    }
    WriteFailure(out, kFailure);
}

void SetRecordingBitDepthCommand::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    int bits = 32;
    // Arguments are checked before the document, so wrong use gets the help text even when no
    // multitrack document is active.
    if (!ParseOneNumber(arguments, bits)) {
        WriteFailure(out, GetHelp());
        return;
    }
    boost::intrusive_ptr<MultitrackDocument> document =
        boost::dynamic_pointer_cast<MultitrackDocument>(GetActiveDocument());
    if (!document) {
        WriteFailure(out, kFailure);
        return;
    }
    // 32-bit float is the starting choice and only 16 and 24 replace it, so 32 ends as float, and
    // so does any other number, such as 20.
    pliox::AudioSampleType type = pliox::kAudioSampleType_32BitFloat;
    if (bits == 16)
        type = pliox::kAudioSampleType_16Bit;
    else if (bits == 24)
        type = pliox::kAudioSampleType_24Bit;
    document->SetBitDepth(type);
    WriteLine(out, kSuccess);
}

void CreateFavoriteFromCurrentEffect::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.createFavoriteFromCurrentEffect <favorite name>");
        return;
    }
    // Each step from the document to its preview effect yields null when the one before it did, so
    // the single test of the effect covers a missing document, asset, sequence or preview.
    const boost::intrusive_ptr<WaveDocument> document = GetActiveWaveDocument();
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
        asset ? asset->GetAudioSourceSequence(false) : nullptr;
    // The effect open for preview.
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect =
        sequence ? sequence->GetHvPreviewComponent() : nullptr;
    if (!effect) {
        WriteFailure(out, kFavoriteNotAdded);
        return;
    }
    // The preset is built over the settings list, and SaveSettings writes through it. The list
    // must therefore be handed to the action after that call; earlier it would still be empty.
    zvcore::proplist::PropList settings;
    zvaudiofilterhost::PresetData preset(settings);
    effect->SaveSettings(preset);
    boost::intrusive_ptr<AudioComponentAction> action(new AudioComponentAction(AudioComponentAction::kID));
    // The settings belong to one particular effect, so its id is stored beside them for the action
    // to know which component they fit.
    action->SetComponentID(effect->GetID());
    action->SetComponentSettings(settings);

    boost::intrusive_ptr<BatchActionFavorite> favorite(new BatchActionFavorite());
    favorite->SetBatchAction(action);
    // The entire argument text is the name, so names with blanks need no quoting here.
    favorite->SetDisplayName(arguments);
    AddFavorite(favorite, out);
}

void CreateNewFavorite::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.createNewFavorite <action id> <favorite name>");
        return;
    }
    StringTokenizer tokenizer(arguments, u" ");
    // Only the first token is taken from the tokenizer; the name is cut from the raw text so that
    // blanks inside it survive.
    const zvcore::UTF16String actionID = tokenizer.NextToken();
    // The name is everything after the id and the blank that ends it; a favorite needs one.
    if (arguments.size() <= actionID.size() + 1) {
        WriteFailure(out, "app.createNewFavorite <action id> <favorite name>");
        return;
    }
    // For "abc My Name" the id has 3 characters and the name starts at index 4, giving "My Name".
    // "abc" and "abc " have sizes 3 and 4, neither above 3 + 1, and were refused before this
    // point.
    const zvcore::UTF16String name = arguments.substr(actionID.size() + 1);

    // Comes after the name check, so nobody is asked for settings when the command was typed
    // incompletely.
    boost::intrusive_ptr<BatchAction> action = CreateConfiguredAction(actionID);
    if (!action) {
        WriteFailure(out, kFavoriteNotAdded);
        return;
    }
    boost::intrusive_ptr<BatchActionFavorite> favorite(new BatchActionFavorite());
    favorite->SetBatchAction(action);
    favorite->SetDisplayName(name);
    AddFavorite(favorite, out);
}

void ForceCrashCommand::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream&)
{
    // Abnormal termination, as a crash would end the process: no clean-up, no return.
    std::abort();
}

void ListBatchActions::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream& out)
{
    BatchActionManager& actions = BatchActionManager::Get();
    std::vector<zvcore::UTF16String> ids;
    actions.GetRegisteredBatchActions(ids);
    for (const zvcore::UTF16String& id : ids) {
        out << id;
        // The mark shows which actions will ask for settings when they are run or made into a
        // favorite.
        if (actions.CanGetSettings(id))
            out << " (ui)";
        out << zvcore::endl;
    }
    // The blank line sets the status apart from the list; with nothing registered, the output is
    // just this line and the success line.
    WriteLine(out, u"");
    WriteLine(out, kSuccess);
}

void ListFavorites::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream& out)
{
    std::vector<zvcore::UTF16String> names;
    FavoriteManager::Get().GetFavoriteNames(names);
    // These names are the ones the run, update and remove commands look up, so a line can be used
    // as their argument unchanged.
    for (const zvcore::UTF16String& name : names)
        WriteLine(out, name);
    WriteLine(out, u"");
    WriteLine(out, kSuccess);
}

void RemoveFavorite::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.removeFavorite <favorite name>");
        return;
    }
    FavoriteManager& favorites = FavoriteManager::Get();
    // The whole argument text is matched as the name, blanks included. An unsuccessful removal
    // returns before the write, leaving the file as it was.
    if (!favorites.RemoveFavorite(arguments, true)) {
        WriteFailure(out, kFailure);
        return;
    }
    favorites.SerializeToDisk();
    WriteLine(out, kSuccess);
}

// Refused settings and a failed run are failures: the action did not change the document.
void RunBatchAction::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.runBatchAction <action id>");
        return;
    }
    // The document is looked up before the action is created, so settings are not asked for when
    // there is no wave document to apply them to.
    boost::intrusive_ptr<WaveDocument> document = GetActiveWaveDocument();
    if (!document) {
        WriteFailure(out, kFailure);
        return;
    }
    boost::intrusive_ptr<BatchAction> action = CreateConfiguredAction(arguments);
    if (!action) {
        WriteFailure(out, kFailure);
        return;
    }
    // Reaching this call does not mean success: the result of the run decides the answer.
    if (action->ExecuteOnDocument(document))
        WriteLine(out, kSuccess);
    else
        WriteFailure(out, kFailure);
}

void RunFavorite::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.runFavorite <favorite name>");
        return;
    }
    // An unknown name and a missing wave document give the same plain failure line, so the answer
    // does not tell which of the two it was.
    boost::intrusive_ptr<Favorite> favorite = FavoriteManager::Get().FindFavorite(arguments);
    if (!favorite) {
        WriteFailure(out, kFailure);
        return;
    }
    boost::intrusive_ptr<WaveDocument> document = GetActiveWaveDocument();
    if (!document) {
        WriteFailure(out, kFailure);
        return;
    }
    if (favorite->Run(document))
        WriteLine(out, kSuccess);
    else
        WriteFailure(out, kFailure);
}

void UpdateFavorite::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        WriteFailure(out, "app.updateFavorite <favorite name>");
        return;
    }
    FavoriteManager& favorites = FavoriteManager::Get();
    BatchActionManager& actions = BatchActionManager::Get();
    boost::intrusive_ptr<Favorite> favorite = favorites.FindFavorite(arguments);
    boost::intrusive_ptr<BatchActionFavorite> batchFavorite;
    // Other kinds of favorite hold no batch action to configure; they leave the pointer null and
    // end in the failure answer below.
    if (favorite && favorite->GetTypeID() == BatchActionFavorite::kFavoriteTypeID)
        batchFavorite = boost::dynamic_pointer_cast<BatchActionFavorite>(favorite);
    // A null action stops the chain that follows, so an unknown name, another kind of favorite, an
    // action without settings and refused settings all come out as not updated. No active document
    // is needed, as nothing is run.
    boost::intrusive_ptr<BatchAction> action = batchFavorite ? batchFavorite->GetBatchAction() : nullptr;
    // The changed settings stay in the held action; they reach the file with its next write.
    const bool updated = action && actions.CanGetSettings(action->GetID()) && actions.GetSettings(action);
    if (updated)
        WriteLine(out, kSuccess);
    else
        WriteFailure(out, kFailure);
}

void ThrowErrorCommand::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const zvcore::UTF16String& name = GetName();
    // The usage text spans several lines, so the failure is reported directly here and not through
    // WriteFailure, which writes one line.
    if (arguments.empty()) {
        zvcore::console::ReportCommandFailure();
        out << "Usage:\t" << name << " exception_type <arguments>" << zvcore::endl;
        out << "\t\t" << name
            << " warning\t\t# Test throws a non-fatal (recoverable) exception using zvcore's ErrorManager"
            << zvcore::endl;
        out << "\t\t" << name
            << " error\t\t# Test throws a fatal (non-recoverable) exception using zvcore's ErrorManager"
            << zvcore::endl;
        out << "\t\t" << name << " memory\t\t# Throws std::bad_alloc to simulate low-memory conditions"
            << zvcore::endl;
        out << "\t\t" << name << " file <path>\t# Throws a zvcore::filesupport::file_exception for the given path"
            << zvcore::endl;
        out << "\t\t" << name << " dir <path>\t# Throws a zvcore::filesupport::dir_exception for the given path"
            << zvcore::endl;
        out << "\t\t" << name << " int <number>\t# Throws an int" << zvcore::endl;
        return;
    }
    // Keywords are matched as prefixes without regard to case. Those that take a value include the
    // blank, so "file" without a path matches none of them and ends in the runtime_error at the
    // bottom.
    if (String16::StartsWithIgnoreCase(arguments, u"error")) {
        zvcore::config::TestThrowError(true);
    } else if (String16::StartsWithIgnoreCase(arguments, u"warning")) {
        zvcore::config::TestThrowError(false);
    } else if (String16::StartsWithIgnoreCase(arguments, u"memory")) {
        throw std::bad_alloc();
    } else if (String16::StartsWithIgnoreCase(arguments, u"file ")) {
        // The offset is the length of the keyword with its blank: 5 for "file ", 4 for "dir " and
        // "int ". It has to change along with the keyword.
        throw zvcore::filesupport::file_exception(zvcore::filesupport::File(arguments.substr(5)));
    } else if (String16::StartsWithIgnoreCase(arguments, u"dir ")) {
        throw zvcore::filesupport::dir_exception(zvcore::filesupport::Dir(arguments.substr(4)));
    } else if (String16::StartsWithIgnoreCase(arguments, u"int ")) {
        int value = 0;
        zvcore::iUTF16StringStream stream(arguments.substr(4));
        // "int 42" throws 42. A failed read, as with "int abc", is set to 0 explicitly, so the
        // thrown value does not depend on what the stream left behind.
        if (!(stream >> value))
            value = 0;
        // A plain int does not derive from std::exception, so this exercises handlers that catch
        // other types.
        throw value;
    }
    // Text that matches no keyword is thrown as the message, converted to UTF-8 because
    // runtime_error takes narrow text. Should TestThrowError return, control comes here too, so a
    // non-empty argument ends in an exception either way.
    throw std::runtime_error(zvcore::utility::UTF16to8(arguments));
}

} // namespace app::ConsoleCommands
