// hvhost: what a person runs to drive the application core from a shell.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Batch/Favorites/FavoriteManager.h"
#include "AutoSaveStatus.h"
#include "BatchRun.h"
#include "CommandRunner.h"
#include "FavoriteCommands.h"
#include "DocumentEdits.h"
#include "EditSupport.h"
#include "FileOpener.h"
#include "LineRunner.h"
#include "HostBrowse.h"
#include "HostChecks.h"
#include "CDLayoutEdits.h"
#include "SessionEdits.h"
#include "MixdownEdits.h"
#include "PreviewPlayback.h"
#include "ScriptRun.h"
#include "SelfTests.h"
#include "TransportEdits.h"
#include "Diagnostics/LogAdapter.h"
#include "Diagnostics/TraceAdapter.h"
#include "Localization/Localizer.h"
#include "Preferences/ImportPreferences.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Startup/Initializer.h"
#include "Telvo/UsageLoggerInitializer.h"
#include "hbe/AppConstants.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvaudiodsp/WhiteNoise.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

// Holds three markers between @ signs that UsageText replaces with the verb forms and the script
// options. Each marker must stay in the text with its line break: find would otherwise give npos
// and the replace would throw std::out_of_range, so even --help would fail.
const char kUsage[] =
    "Usage: hvhost [options]\n"
    "\n"
    "Starts the Halvern application core, opens the given files, runs the given console commands in\n"
    "order, and shuts the core down again. The exit status is 0 when every file opened and every\n"
    "command ran, 1 when a file could not be opened or a recovery record recovered, a command was\n"
    "unknown or failed, a script failed, a folder could not be browsed or a settings file could not\n"
    "be written, 2 for a usage error (an unknown option or verb, a line wrong as written). Results go\n"
    "to the standard output, one record a line, each line ending in a plain LF; every failure is a\n"
    "line on the error output, and so are warnings (\"warning: N samples clipped\" on a write) and\n"
    "the \"progress NN%\" lines of work that runs longer than a second (ending with \"progress\n"
    "100%\"). A line that fails prints nothing on the standard output, and the first --edit,\n"
    "--session or --cd line that fails ends the run: no later line, mixdown or command runs and\n"
    "nothing more is written (see --keep-going).\n"
    "Alerts of the audio hardware (settings of the last run that could not be restored) are printed\n"
    "on the error output as \"hvhost: audio hardware: MESSAGE\".\n"
    "\n"
    "A TIME (a position, length or offset of a verb, at=) is a bare number of samples at the\n"
    "document's rate, or seconds as 1.5s, 250ms, mm:ss or hh:mm:ss.fff.\n"
    "\n"
    "The line of --edit, --session, --cd, --batch, --favorite and --mixdown is split into words as a\n"
    "POSIX shell splits them: in 'single' or \"double\" quotes, or after a backslash, a blank belongs\n"
    "to the word, so paths and names may hold spaces (--session \"insert 'My Take.wav'\"); a quote\n"
    "or backslash meant as itself is escaped. A verb that takes the rest of its line as a text\n"
    "(text, rename, rename-track, add-marker, property) takes a quoted text as one word and joins\n"
    "unquoted words with one space. The -c lines are the console's own.\n"
    "\n"
    "--edit acts on the waveform document --open opened last, or that a line made last (mixdown-new,\n"
    "paste-new, a chain's new file), never on one open only as a session's or a layout's media;\n"
    "--session acts on the session opened or made last (new), --cd on the CD layout opened or made\n"
    "last. Without one, the line fails.\n"
    "\n"
    "Options:\n"
    "  --recover           before the files are opened, reopen the documents whose crash-recovery\n"
    "                      records an earlier run left behind, then print each record, each\n"
    "                      document recovered and how many documents came back (\"Recovered N\n"
    "                      documents from M recovery records\"); of several crashed runs of one\n"
    "                      session the newest comes back as the session and each older one as a\n"
    "                      document of its own, \"NAME (run of YYYY-MM-DD HH.MM.SS)\" beside it (a\n"
    "                      warning says so); each record that gave nothing is named on the error\n"
    "                      output; the copies and records go once the documents are saved or closed\n"
    "  --checksums         in the listing of --open and --recover, one line per clip of a\n"
    "                      multitrack document: ROW:CLIP, its name and the MD5 of its source's samples\n"
    "  --open FILE         open a file as the editor does (may be given several times; all are\n"
    "                      opened in one request before the commands run), then print each\n"
    "                      document opened (each file that failed, and each warning, on the error\n"
    "                      output)\n"
    "  --edit \"VERB ARGS\"  edit the open waveform document before the commands run (may be given\n"
    "                      several times; each is waited for, then the document's duration,\n"
    "                      selection and newest history entry are printed): info (path, rate,\n"
    "                      channels and layout, sample type, duration, markers, dirty state),\n"
    "                      history, markers, channels, select LEFT LENGTH,\n"
    "                      silence, insert-silence LENGTH, invert, delete, cut, crop, copy,\n"
    "                      multi-delete START:LENGTH[,...], undo, redo, write PATH [16|24|float]\n"
    "                      [format=wav|aiff|flac|ogg|mp3|m4a] [quality=Q] [bitrate=KBPS] (a .wav\n"
    "                      file unless a format is given, named with the format's extension, in\n"
    "                      the document's sample type unless one is given; quality 0 to 1 and bit\n"
    "                      rate for the lossy formats; \"-\" is refused; clipped samples are\n"
    "                      warned of), save, save-as PATH and export PATH (a copy)\n"
    "                      [format=wav|aiff|flac|ogg|mp3|m4a] [bits=16|24|float] [rate=HZ]\n"
    "                      [quality=Q|bitrate=KBPS] [metadata=0] [selection=1] (as the editor\n"
    "                      saves: quality 0 to 1 and bit rate as the format's writer takes them,\n"
    "                      settings it refuses failing with its reason, options the format\n"
    "                      does not take warned of and ignored; the format by the name unless\n"
    "                      given, a save in the file's own format at its own bit rate or\n"
    "                      quality, a conversion first when asked, an existing file replaced\n"
    "                      through a \"~$\" name beside it and kept whole when the write fails;\n"
    "                      prints the file and the export type; clipped samples are warned of),\n"
    "                      batch-save [out=DIR] [same-folder=1] [prefix=P]\n"
    "                      [postfix=P] [template=T] [format=wav|aiff|flac|ogg|mp3|m4a]\n"
    "                      [bits=16|24|float] [rate=HZ] [channels=1|2|6] [dither=0|1]\n"
    "                      [overwrite=1] [copy=1] [metadata=0] [dry=1] (saved as a batch saves:\n"
    "                      the batch-export settings with these changes; prints the file saved,\n"
    "                      or with dry=1 where and in which format it would be, failing as the\n"
    "                      save would where its folder, a template's sub-folder too, is missing),\n"
    "                      effects (each effect's ID and name, its parameters with their ranges and\n"
    "                      units; needs no open document), the effect verbs effect ID|NAME\n"
    "                      [PARAMETER=VALUE...] and rack-add SLOT ID|NAME [PARAMETER=VALUE...]\n"
    "                      (VALUE a plain number in the parameter's unit, or with its unit: -6dB,\n"
    "                      12ms), rack-apply, fade in|out\n"
    "                      START END|+LENGTH, gain, the undoable\n"
    "                      rack edits rack-remove SLOT, rack-move FROM TO, rack-power on|off,\n"
    "                      slot-power SLOT on|off (each prints the rack, with the latency of its\n"
    "                      effects when they lag: \"; latency N\", made up for when applied), band,\n"
    "                      spectral-edit, repair, reverse, normalize, convert-rate, reinterpret-rate,\n"
    "                      convert-type 16|24|float [dither] (no dither unless asked),\n"
    "                      paste, paste-new, mix-paste, burn-cd FOLDER (a disc image in FOLDER),\n"
    "                      extract-cd TRACK FILE... (track TRACK, from 1, of a disc of the FILEs,\n"
    "                      appended), and the scans stats [RMS_MS], match-stats [RMS_MS],\n"
    "                      spectrum [FFT_SIZE_CODE WINDOW_CODE], click-scan, capture-noise,\n"
    "                      capture-sound-model, split-mono,\n"
    "                      action ID [KEY=VALUE...] [last=1] [print=1] (the batch action ID\n"
    "                      applied: with last=1 from its last-used settings, each KEY=VALUE\n"
    "                      written into its settings first, KEY.SUB=VALUE into a sub-list, a list\n"
    "                      value comma-separated; an effect step's ID=EFFECT is taken first and\n"
    "                      its Settings start from the effect's defaults; print=1 gives a\n"
    "                      NoiseReduction or DynamicNoiseRemoval step the noise print or sound\n"
    "                      model captured last; an unknown ID or KEY or a bad VALUE is a usage\n"
    "                      error)\n"
    "                      the transport verbs play, play-once, pause, unpause, stop,\n"
    "                      loop on|off, skip-selection, start-at POS, wait-stopped [SECONDS]\n"
    "                      (until stopped and no timed recording waits), record (start, punch\n"
    "                      in or out, resume, or stop a recording), schedule-recording START\n"
    "                      DURATION_SECONDS|until-stopped (START in local time, as\n"
    "                      2027-01-01T09:30:00), cancel-recording, shuttle left|right, speed VALUE\n"
    "  --session \"VERB ARGS\"\n"
    "                      edit the active multitrack session, in order with the --edit lines (may\n"
    "                      be given several times; each is waited for, then the session's duration,\n"
    "                      track and clip counts, time selection and newest history entry are\n"
    "                      printed). Tracks are rows from 1, the master last; clips are ROW:CLIP,\n"
    "                      from 1 in start order. EXPORT-WORDS are those of --edit export\n"
    "                      (format=, bits=, rate=, quality=, bitrate=, metadata=0), the format by\n"
    "                      the file's name unless given, options it does not take warned of and\n"
    "                      clipped samples warned of with the file's name. Verbs: the transport\n"
    "                      verbs of --edit on the session's player, and\n"
    "@SESSION_VERBS@\n"
    "  --cd \"VERB ARGS\"  edit the active CD layout, in order with the --edit and --session lines (may\n"
    "                      be given several times; each is waited for, then the layout's track count,\n"
    "                      length and newest history entry are printed). Tracks are numbered from 1;\n"
    "                      at=N and to=N give the number the first added or moved track takes (past\n"
    "                      the end appends); NAME is an open waveform document's name, with or\n"
    "                      without its extension. Verbs:\n"
    "@CD_VERBS@\n"
    "  --mixdown \"OUT.wav FILE[@START] ... [type=8|16|24|float]\"\n"
    "                      after the edits, mix the audio files (each from START, a TIME at its\n"
    "                      rate, 0 by default, at unity and the centre) into one WAV file, 32-bit\n"
    "                      float unless a type is given (may be given several times)\n"
    "  --play-to FILE.wav  send what the device plays to FILE.wav (32-bit float, at the document's\n"
    "                      rate), attached before the edit lines run; without a transport verb\n"
    "                      among them (a --script counts as one: it drives the transport itself)\n"
    "                      the active document is played once from its start to its end\n"
    "  --record-from FILE.wav\n"
    "                      feed the device's input from FILE.wav, from its first frame, so that\n"
    "                      recordings record its samples (silence after its end); a device\n"
    "                      without input ports gets port 1 over its channels for armed tracks\n"
    "  --device-clock FACTOR\n"
    "                      run the output device's clock FACTOR times faster than real time\n"
    "  -c \"command args\"   run one console command (may be given several times); with --play-to,\n"
    "                      a file previewed by \"Player.PlayFileOnDisk PATH\" plays there to its end\n"
    "                      (at its own rate when no document is open) instead of the document\n"
    "  --favorite \"VERB ARGS\"\n"
    "                      change the favorites list after the console commands (may be given\n"
    "                      several times; the favorites file is written at shut-down): add NAME\n"
    "                      ID [KEY=VALUE...] [+ ID [KEY=VALUE...]...] (a favorite of one batch\n"
    "                      action, as the action verb takes it, or of a chain of them run step\n"
    "                      after step), list (one name per line), remove NAME, rename OLD NEW,\n"
    "                      order NAME... (every favorite once: the manual order); --edit\n"
    "                      \"favorite NAME\" runs one on the active document (a chain to its last\n"
    "                      step; a new file a chain made is printed)\n"
    "  --batch \"VERB ARGS\" after the console commands and the --favorite lines, run a batch over a\n"
    "                      list of files (may be given several times, each waited for): run\n"
    "                      FAVORITE list=FILE [shard=I/N] [favorites=FILE] SAVE-WORDS runs the\n"
    "                      favorite over the files of FILE (one path per line, blank lines and\n"
    "                      lines starting with # skipped; - reads the standard input) and saves\n"
    "                      each by the save words of batch-save (out=DIR or same-folder=1 among\n"
    "                      them); shard=I/N takes only the files on the lines k with k mod N = I,\n"
    "                      so N runs share a list; favorites=FILE takes the favorite from that\n"
    "                      favorites file, only read (a missing, damaged or newer file is said).\n"
    "                      One line per file as it ends:\n"
    "                      k<TAB>done|failed<TAB>INPUT<TAB>OUTPUT<TAB>MESSAGE (k its line in the\n"
    "                      list, from 1; a new file a favorite made gets a record of its own under\n"
    "                      its origin's k; the message of a file saved under another name than\n"
    "                      asked says why: an existing file is kept unless overwrite=1, a killed\n"
    "                      run's empty claim on the name is taken over); at most twice the back\n"
    "                      end's thread count of files are open at once; the line fails at its end\n"
    "                      when a file failed; match-loudness list=FILE type=NAME (target=V |\n"
    "                      target-file=PATH) [tolerance=T] [ceiling=DB] [limiter=0|1]\n"
    "                      [lookahead=MS] [release=MS] [shard=I/N] SAVE-WORDS brings each file to\n"
    "                      the target loudness (NAME: itu, rms, peak, true-peak, average,\n"
    "                      perceived, atsc, ebu; a target file is measured by each run, once,\n"
    "                      before any file is corrected, and is not corrected itself) and saves\n"
    "                      it, its record done, missed (further from the target than the\n"
    "                      tolerance, the type's own unless given) or skipped (too short or silent\n"
    "                      to measure: saved unchanged), ending before=R after=R change=DB\n"
    "                      limiter=0|1 clipped=P, then for missed and skipped \"; WHY\" (limited by\n"
    "                      the ceiling, clipped in the written file, too short to measure, silent);\n"
    "                      after= is read from the file written; the line fails at its end when a\n"
    "                      file failed or missed; analyze-loudness list=FILE [type=NAME]\n"
    "                      [shard=I/N] measures each file (the six readings in its record) and\n"
    "                      writes nothing\n"
    "@SCRIPT_USAGE@\n"
    "  --prefs DIR         keep the preferences in DIR instead of the default folder\n"
    "  --import-prefs FILE migrate an earlier version's settings file before the commands run,\n"
    "                      printing each value taken over (also its VST plug-in folders)\n"
    "  --import-machine-prefs FILE\n"
    "                      the earlier version's machine-specific settings file to go with it\n"
    "  --browse DIR        after the commands, list the folder DIR as the media browser does: its\n"
    "                      sub-folders and files, each with the texts of the browser's columns\n"
    "                      (may be given several times)\n"
    "  --self-test [NAME|list]\n"
    "                      run the module's built-in self-tests (NAME: \"HvApplication\", the default,\n"
    "                      or a dotted path to one suite or case, as HvApplication.UndoTests) right\n"
    "                      after the set-up options, before anything opens: each failed check as a\n"
    "                      FAILED line on standard error, the tests' trace lines with --trace, then\n"
    "                      \"self-test NAME passed=P failed=F\"; the run fails when a check failed or\n"
    "                      no test has the name. \"list\" prints the name of every suite and case, one\n"
    "                      a line, and runs none\n"
    "  --keep-going        run the later --edit and --session lines, mixdowns and commands after a\n"
    "                      line failed (the exit status is still 1)\n"
    "  --idle SECONDS      after the commands, keep the core running SECONDS more, so its timers\n"
    "                      (auto-save) run\n"
    "  --seed N            seed the program's random choices (the hues of new tracks), so the same\n"
    "                      lines with the same seed make the same session\n"
    "  --quiet             print no progress lines, no auto-save status lines and no summaries\n"
    "                      after the edit lines\n"
    "  --trace [CHANNELS]  print trace lines (all channels, or a comma-separated list of\n"
    "                      channel patterns such as HvLog.*)\n"
    "  --version           print the version\n"
    "  -h, --help          show this text\n"
    "\n"
    "Try: hvhost -c help (the console commands), hvhost -c \"help TEXT\" (those whose name holds TEXT,\n"
    "in any case), hvhost --session effects (the effects and their parameters)\n";

/// An --edit, --session or --cd line, kept in the order given.
struct EditOption {
    // Chooses the runner in RunEditLines and marks where one group of lines ends and the next
    // begins.
    enum Kind { kEdit, kSession, kCD } kind;
    std::string line;
};

// What the command line asked for. ParseArguments fills it and main reads it; an empty text or
// list means the option was not given, unless a default stands here.
struct Options {
    std::vector<std::string> openFiles;
    // One list for three options, because their order among each other matters: a session line may
    // need what an edit line before it made.
    std::vector<EditOption> edits;
    std::vector<std::string> mixdowns;
    std::vector<std::string> commands;
    std::vector<std::string> favoriteLines;
    std::vector<std::string> batchLines;
    std::vector<hvhost::ScriptLine> scripts;
    hvhost::ScriptLimits scriptLimits;
    std::vector<std::string> browseFolders;
    std::string prefsDir;
    std::string importPrefs;
    // Read only together with importPrefs; given alone it has no effect.
    std::string importMachinePrefs;
    bool recover = false;
    bool quiet = false;
    bool keepGoing = false;
    double idleSeconds = 0.0;
    // Kept apart from the number, since 0 is a seed the user may ask for.
    bool seeded = false;
    uint64_t seed = 0;
    bool trace = false;
    // Used when --trace comes without a list; the pattern covers every channel.
    std::string traceChannels = "*";
    bool selfTest = false;
    std::string selfTestName = "HvApplication";
    // While this is empty no file is attached to the device, and the document is not played by
    // itself after the edits.
    std::string playTo;
    std::string recordFrom;
    double deviceClock = 1.0;
};

/// The usage text with the session verbs in their place.
std::string UsageText()
{
    // Works on a copy of the template and puts the forms in at each marker. The session and layout
    // forms come from the modules that run those verbs, so the help follows their lists without a
    // change here.
    std::string text = kUsage;
    std::string verbs;
    for (const std::string& form : hvhost::SessionVerbForms())
        verbs += "                        " + form + "\n";
    // sizeof counts the closing zero, hence the -1: the marker has 15 characters and a line break,
    // sizeof gives 17 and 16 are replaced. The line break goes with the marker, so the text put in
    // must end its own last line.
    text.replace(text.find("@SESSION_VERBS@\n"), sizeof("@SESSION_VERBS@\n") - 1, verbs);
    std::string cdVerbs;
    for (const std::string& form : hvhost::CDLayoutVerbForms())
        cdVerbs += "                        " + form + "\n";
    text.replace(text.find("@CD_VERBS@\n"), sizeof("@CD_VERBS@\n") - 1, cdVerbs);
    text.replace(text.find("@SCRIPT_USAGE@\n"), sizeof("@SCRIPT_USAGE@\n") - 1, hvhost::kScriptUsage);
    return text;
}

/// Runs the --edit and --session lines in the order given, each run of consecutive lines of one
/// kind together. The first line that fails ends the chain unless `keepGoing`. False when a line
/// failed.
bool RunEditLines(const std::vector<EditOption>& edits, zvcore::UTF16OutputStream& out,
                  zvcore::UTF16OutputStream& err, bool keepGoing)
{
    // Lines given as edit, edit, session, edit become three calls with two, one and one lines.
    // Grouping only neighbours keeps the order of the command line while a runner still gets its
    // lines together.
    bool allRan = true;
    for (size_t first = 0; first < edits.size();) {
        // Starts at `first`, so the inner loop takes at least that one line and the outer loop
        // moves on each time.
        size_t end = first;
        std::vector<std::string> lines;
        while (end < edits.size() && edits[end].kind == edits[first].kind)
            lines.push_back(edits[end++].line);
        const auto kind = edits[first].kind;
        const bool ran = kind == EditOption::kSession ? hvhost::RunSessionEdits(lines, out, err, keepGoing)
                         : kind == EditOption::kCD    ? hvhost::RunCDLayoutEdits(lines, out, err, keepGoing)
                                                      : hvhost::RunEdits(lines, out, keepGoing);
        // Once false it stays false, so with keepGoing a later group that runs well does not hide
        // an earlier failure.
        allRan = allRan && ran;
        // The runner has already stopped inside its own group; this break keeps the groups after
        // it from starting.
        if (!ran && !keepGoing)
            break;
        first = end;
    }
    return allRan;
}

/// A number of seconds, at least 0 and at most a day; false for anything else.
bool ParseSeconds(const char* text, double& seconds)
{
    // strtod stops at the first character it cannot use, so "1.5s" is refused because `end` points
    // at the s, and an empty text because `end` did not move. A NaN fails both range comparisons
    // and an infinity the upper one. `seconds` is written even when the answer is false.
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end && end != text && *end == '\0' && seconds >= 0.0 && seconds <= 86400.0;
}

// Gives -1 when the run should go on, otherwise the exit status to leave with: 0 after the help or
// the version, 2 for a usage error. Except for the checksum switch, it only fills `options`, so
// leaving early needs no clean-up.
int ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts at once, wherever it stands: options after it are not looked at, while a wrong
        // option before it has already ended the parse with 2.
        if (arg == "-h" || arg == "--help") {
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("hvhost (%s) %s\n", zvcore::UTF16to8(hbe::AppConstants::GetAppName()).c_str(),
                        zvcore::UTF16to8(hbe::AppConstants::GetMajorMinor(0)).c_str());
            return 0;
        }
        // An option that needs a value matches only when a word follows it. As the last word it
        // falls through to the final branch and is reported as incomplete. The next word is taken
        // as the value whatever it looks like, so "--open --quiet" opens a file named --quiet.
        if (arg == "-c" && i + 1 < argc) {
            options.commands.emplace_back(argv[++i]);
        } else if (arg == "--favorite" && i + 1 < argc) {
            options.favoriteLines.emplace_back(argv[++i]);
        } else if (arg == "--batch" && i + 1 < argc) {
            options.batchLines.emplace_back(argv[++i]);
        } else if (arg == "--script" || arg == "--script-all") {
            // Caught here because parsing happens before main enters the block that handles usage
            // errors during the run.
            try {
                options.scripts.push_back(hvhost::TakeScriptLine(argc, argv, i));
            } catch (const hvhost::UsageError& e) {
                std::fprintf(stderr, "hvhost: %s\n\n%s", e.what(), UsageText().c_str());
                return 2;
            }
        } else if (arg == "--script-time" && i + 1 < argc) {
            double seconds = 0.0;
            // ParseSeconds lets 0 through, which suits --idle but not a time limit, so 0 is
            // refused here in addition.
            if (!ParseSeconds(argv[++i], seconds) || seconds <= 0.0) {
                std::fprintf(stderr, "hvhost: --script-time takes a number of seconds above 0, at most 86400\n\n%s",
                             UsageText().c_str());
                return 2;
            }
            options.scriptLimits.seconds = seconds;
        } else if (arg == "--script-memory" && i + 1 < argc) {
            const std::string text = argv[++i];
            size_t megabytes = 0;
            // from_chars skips no blanks and takes no sign for an unsigned type. Comparing `stop`
            // with the end of the text refuses trailing characters: "512MB" stops at the M. A
            // number too large for size_t comes back as an error.
            const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
            if (error != std::errc() || stop != text.data() + text.size() || megabytes < 1 || megabytes > 65536) {
                std::fprintf(stderr, "hvhost: --script-memory takes a whole number of MiB, 1 to 65536\n\n%s",
                             UsageText().c_str());
                return 2;
            }
            options.scriptLimits.megabytes = megabytes;
        } else if (arg == "--edit" && i + 1 < argc) {
            // The edit, session and layout lines go into the same list, tagged with their kind, so
            // RunEditLines can follow the order given.
            options.edits.push_back({EditOption::kEdit, argv[++i]});
        } else if (arg == "--session" && i + 1 < argc) {
            options.edits.push_back({EditOption::kSession, argv[++i]});
        } else if (arg == "--cd" && i + 1 < argc) {
            options.edits.push_back({EditOption::kCD, argv[++i]});
        } else if (arg == "--mixdown" && i + 1 < argc) {
            options.mixdowns.emplace_back(argv[++i]);
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--keep-going") {
            options.keepGoing = true;
        } else if (arg == "--idle" && i + 1 < argc) {
            if (!ParseSeconds(argv[++i], options.idleSeconds)) {
                std::fprintf(stderr, "hvhost: --idle takes a number of seconds, 0 to 86400\n\n%s", UsageText().c_str());
                return 2;
            }
        } else if (arg == "--seed" && i + 1 < argc) {
            const std::string text = argv[++i];
            // Takes the full range of 64 bits without a sign: "-1" is refused, and so is a number
            // beyond 18446744073709551615.
            const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), options.seed);
            if (error != std::errc() || stop != text.data() + text.size() || text.empty()) {
                std::fprintf(stderr, "hvhost: --seed takes a whole number, 0 or more\n\n%s", UsageText().c_str());
                return 2;
            }
            options.seeded = true;
        } else if (arg == "--browse" && i + 1 < argc) {
            options.browseFolders.emplace_back(argv[++i]);
        } else if (arg == "--open" && i + 1 < argc) {
            options.openFiles.emplace_back(argv[++i]);
        } else if (arg == "--prefs" && i + 1 < argc) {
            options.prefsDir = argv[++i];
        } else if (arg == "--import-prefs" && i + 1 < argc) {
            options.importPrefs = argv[++i];
        } else if (arg == "--import-machine-prefs" && i + 1 < argc) {
            options.importMachinePrefs = argv[++i];
        } else if (arg == "--play-to" && i + 1 < argc) {
            options.playTo = argv[++i];
        } else if (arg == "--record-from" && i + 1 < argc) {
            options.recordFrom = argv[++i];
        } else if (arg == "--device-clock" && i + 1 < argc) {
            char* end = nullptr;
            // An empty text passes the test of `end` but yields 0, which the range test then
            // refuses. Writing that test as !(x > 0.0) also refuses a NaN, which x <= 0.0 would
            // let through.
            options.deviceClock = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(options.deviceClock > 0.0) || options.deviceClock > 1000.0) {
                std::fprintf(stderr, "hvhost: --device-clock takes a factor above 0, at most 1000\n\n%s",
                             UsageText().c_str());
                return 2;
            }
        } else if (arg == "--self-test") {
            options.selfTest = true;
            // The name is optional: the next word is taken unless it begins with a dash.
            // "--self-test --trace" therefore keeps the default name, while "--self-test list"
            // takes list.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                options.selfTestName = argv[++i];
        } else if (arg == "--recover") {
            options.recover = true;
        } else if (arg == "--checksums") {
            // Set directly in the host rather than kept in `options`, so that the listings of
            // --recover and --open find it later.
            hvhost::SetPrintChecksums(true);
        } else if (arg == "--trace") {
            options.trace = true;
            // Optional in the same way as the self-test name: "--trace -c help" traces all
            // channels and leaves -c to the next round.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                options.traceChannels = argv[++i];
        } else {
            std::fprintf(stderr, "hvhost: unknown or incomplete option \"%s\"\n\n%s", arg.c_str(), UsageText().c_str());
            return 2;
        }
    }
    // No exit status is negative, so main can tell "go on" from the 0 of a printed help text.
    return -1;
}

// Documents keep their crash-recovery files in a folder of their own under the temporary root,
// which survives a crash and a reboot. When it cannot be made the folder stays empty and no
// recovery files are written. The back end's shut-down keeps the audio of earlier runs that the
// records there name, whether or not this run opens a document.
void SetUpRecoveryFolder(bool trace)
{
    // A sub-folder of the application's own temporary folder, so the recovery records do not mix
    // with the other temporary files there.
    const zvcore::filesupport::Dir folder(
        zvcore::filesupport::Dir(hbe::AppConstants::GetApplicationSpecificTempFolder()), u"Recovery");
    try {
        // On a failure the return below comes before both registrations, so neither the recovery
        // manager nor the audio file system is given a folder that does not exist. The run itself
        // goes on.
        folder.Create();
    } catch (const zvcore::filesupport::dir_exception& e) {
        std::fprintf(stderr, "hvhost: documents get no crash-recovery files: %s\n", e.what());
        return;
    }
    // The folder is told to two parties: the manager that looks after the documents' recovery
    // files, and the audio file system, which must know which earlier audio the records still
    // name. Telling only the first could let the audio of a recoverable document be cleared at
    // shut-down.
    app::CrashRecoveryManager::GetInstance().Initialize(folder);
    hbe::afs::AudioFileSystem::AddRecoveryFolder(folder.FullPath());
    if (trace)
        std::fprintf(stderr, "hvhost: crash-recovery files go to %s\n", folder.NativePath().c_str());
}

} // namespace

// Brings the core up, does the work in a fixed order and takes everything down again. Until
// start-up has succeeded a failure returns at once; from then on failures only set `status` to 1
// and the shut-down below still runs. The status becomes 2 only at the very end, when a usage
// error was noted on the way.
int main(int argc, char** argv)
{
    Options options;
    // Any status from 0 up ends the run before the core is touched, so asking for the help or the
    // version starts nothing.
    if (int status = ParseArguments(argc, argv, options); status >= 0)
        return status;

    // Tested before the name goes into the environment and before start-up reads stored settings.
    if (!hvhost::PreferencesFolderNameIsUsable(options.prefsDir))
        return 2;
    // Must be in place before start-up, which reads the stored state. The last argument lets the
    // option win over a value inherited from the shell.
    if (!options.prefsDir.empty())
        ::setenv("HV_PREFS_DIR", options.prefsDir.c_str(), 1);

    // Installed before the start-up so that its trace lines are seen too. The callbacks are taken
    // out again at the end of main under the same condition.
    if (options.trace) {
        // The module's trace lines and log records come to us through its adapters.
        app::logging::InstallTraceAdapter();
        app::logging::InstallLogAdapter();
        // A trace line is printed as it comes, whereas a formatted log message gets its line break
        // from the callback below.
        app::logging::RegisterTraceCallback([](std::string line) { std::fputs(line.c_str(), stderr); });
        app::logging::RegisterLogCallback([](boost::shared_ptr<zvcore::logging::LogMessage> message) {
            std::fprintf(stderr, "%s\n", message->Format().c_str());
        });
        // Splits the list at the commas. For "HvLog.*,Foo" the first round enables the characters
        // 0 to 6 and sets `start` to 8, the second enables Foo and sets it to 12, past the size of
        // 11, which ends the loop.
        size_t start = 0;
        const std::string& channels = options.traceChannels;
        while (start <= channels.size()) {
            size_t end = channels.find(',', start);
            if (end == std::string::npos) end = channels.size();
            // Skips empty pieces, as a doubled or a trailing comma leaves them.
            if (end > start)
                zvcore::debug::EnableTraceChannel(channels.substr(start, end - start));
            start = end + 1;
        }
    }

    hvhost::SetQuiet(options.quiet);
    // The same seed gives the same random choices (the hues of new tracks); without one they vary.
    if (options.seeded)
        dsp::WhiteNoise::Seed(options.seed);
    // Has to be called on this thread, and comes before the core starts so that start-up already
    // knows which thread is the main one.
    zvcore::threads::RegisterMainThread();
    // Comes before start-up and before any document is opened, so the folder is known by the time
    // recovery records are looked for or written.
    SetUpRecoveryFolder(options.trace);
    // Texts are in the user's language from here on, start-up progress included; without its
    // dictionary, or with one that is not the maker's, the module goes on in English.
    app::Localizer localizer;
    hvhost::LoadTrustedDictionary();
    // Damaged, unreadable and unwritten settings files are told as they are met.
    const hvhost::SettingsProblemReporter settingsProblems;
    // The audio hardware's alerts are told as they arrive, start-up's included.
    const hvhost::DeviceAlertPrinter deviceAlerts;
    // Usage logging runs around the module's life, so start-up and shut-down changes are logged.
    app::UsageLoggerInitializer::Initialize(nullptr, 0);
    // Declared after the reporters above. Locals are destroyed in reverse order, so the reporters
    // are still there to be told things while the core shuts down, and can be asked afterwards.
    app::Initializer initializer;
    // A copy for the progress callback, which then captures one bool by value and holds no
    // reference to `options`.
    const bool trace = options.trace;
    try {
        initializer.Initialize(
            app::Initializer::kReadStoredState,
            [trace](const zvcore::UTF16String& step) {
                if (trace && !step.empty())
                    std::fprintf(stderr, "hvhost: starting %s\n", zvcore::UTF16to8(step).c_str());
            },
            // The host answers no requests of media-import plug-ins.
            [](const std::string&) { return false; });
    } catch (const std::exception& e) {
        // This return skips the shut-down at the end of main, so the usage logger, which was
        // started before the core, is ended here by hand.
        std::fprintf(stderr, "hvhost: start-up failed: %s\n", e.what());
        app::UsageLoggerInitializer::Terminate();
        return 1;
    }

    // What a background save leaves for the status display is printed as it comes.
    const hvhost::AutoSaveStatusPrinter autoSaveStatus;

    // Only goes up: each step below may set it to 1 and none puts it back to 0, so one failure is
    // enough to fail the run.
    int status = 0;
    zvcore::UTF16OutputStream& out = hvhost::StandardOutput();
    // Whether what the device plays goes to the --play-to file.
    bool playing = false;
    // Nothing the core throws ends the run as an abort: it is told, the run fails, and the core
    // still shuts down.
    try {
        // What start-up set going ends before the first command.
        hvhost::Settle();
        // Comes after the settling, so alerts raised by work that start-up left running are
        // included.
        hvhost::DeliverStartupAlerts();
        // A favorites file that could not be read is only a warning; the exit status stays as it
        // is.
        if (const zvcore::UTF16String unread = app::FavoriteManager::Get().GetUnreadFileMessage(); !unread.empty())
            std::fprintf(stderr, "hvhost: warning: %s\n", zvcore::UTF16to8(unread).c_str());
        // Done before the tests, the recovery and the opening, so that everything after it works
        // with the imported settings.
        if (!options.importPrefs.empty()) {
            // A default File stands for "no machine settings file" when that option was not given.
            const zvcore::filesupport::File machineFile =
                options.importMachinePrefs.empty() ? zvcore::filesupport::File()
                                                   : zvcore::filesupport::File(zvcore::UTF8to16(options.importMachinePrefs));
            app::ImportPreferences importer(zvcore::filesupport::File(zvcore::UTF8to16(options.importPrefs)), machineFile);
            importer.SetLogStream(&out);
            // The plug-in settings are tried only after the main import succeeded; a failure of
            // either one fails the run.
            if (importer.Import() && importer.ImportVSTSettings()) {
                std::fprintf(stderr, "hvhost: imported preferences of schema %u\n", importer.GetImportedSchemaVersion());
            } else {
                std::fprintf(stderr, "hvhost: the preferences in \"%s\" could not be imported\n", options.importPrefs.c_str());
                status = 1;
            }
            // Pushes out the values the importer logged before later steps write, some of them
            // directly to the error output.
            out.Flush();
            hvhost::Settle();
        }
        if (options.selfTest) {
            if (!hvhost::RunSelfTests(options.selfTestName, options.trace, out, hvhost::StandardError()))
                status = 1;
            hvhost::Settle();
        }
        // Recovered documents come back before the named files are opened. As the edit lines act
        // on the newest document, a file given with --open is the later of the two.
        if (options.recover && !hvhost::RecoverDocuments(out))
            status = 1;
        // A file that could not be opened changes the exit status only: the edit lines below still
        // run on what did open.
        if (!options.openFiles.empty() && !hvhost::OpenFiles(options.openFiles, out))
            status = 1;
        // Asked for here, after the edit lines and once more at the end, so that a problem is told
        // near the step that caused it rather than all at once at the end.
        hvhost::ReportRecoveryProblems();
        // The input is attached before the device starts, so that a recording finds the file's
        // samples from the first frame on.
        if (!options.recordFrom.empty() && !hvhost::FeedInput(options.recordFrom))
            status = 1;
        hvhost::StartDevice(options.deviceClock);
        // Needs the console commands before they run, because a preview among them decides how the
        // device must be prepared. It comes before the file is attached below.
        if (!options.playTo.empty())
            hvhost::PrepareDeviceForPreviews(options.commands);
        // True only when a file was asked for and could be attached. It later guards the playing,
        // the wait for a preview and the detaching, so none of them runs without an attached file.
        playing = !options.playTo.empty() && hvhost::AttachPlayTo(options.playTo);
        if (!options.playTo.empty() && !playing)
            status = 1;
        zvcore::UTF16OutputStream& err = hvhost::StandardError();
        // A failed edit line ends the run's work: nothing after it runs and nothing more is written.
        // The edits show no waveform: a history change does not scan peaks for one (the scan
        // would read the source again and outlast a short run), unless the debug settings ask.
        bool editsRan = false;
        {
            // Holds only to the end of this block, so the playback, mixdowns and commands after it
            // run without this setting.
            const hvhost::NoDisplayPeakScans noScans(true);
            editsRan = RunEditLines(options.edits, out, err, options.keepGoing);
        }
        if (!editsRan)
            status = 1;
        // From here on each step asks this flag. It reflects the edit lines alone: a failed
        // mixdown or console command sets the status but does not hold back the steps after it.
        const bool goOn = editsRan || options.keepGoing;
        // Collects the text of the lines of all three kinds, because a transport verb in any of
        // them means the user plays the audio himself, and the document is then not played once
        // more from its start.
        std::vector<std::string> lines;
        for (const EditOption& edit : options.edits)
            lines.push_back(edit.line);
        // A script plays through the "Transport" object itself: the document is not played first.
        if (goOn && playing && !hvhost::HasTransportVerb(lines) && !hvhost::HasPreviewCommand(options.commands) &&
            options.scripts.empty() && !hvhost::PlayActiveDocumentOnce(out))
            status = 1;
        hvhost::ReportRecoveryProblems();
        // When the run has been stopped, the loop goes over an empty list instead. The same form
        // is used for the folders further down.
        for (const std::string& mixdown : goOn ? options.mixdowns : std::vector<std::string>()) {
            // A mixdown that fails does not end the loop, with or without keepGoing; the later
            // ones are still tried.
            if (!hvhost::RunMixdown(mixdown, out, options.quiet))
                status = 1;
            // Lets the work one mixdown set going come to an end before the next begins.
            hvhost::Settle();
        }
        if (goOn && !hvhost::RunCommands(options.commands, out))
            status = 1;
        // Comes after the console commands and before the batches, so that a batch line can run a
        // favorite that was added in the same call.
        if (goOn && !hvhost::RunFavoriteLines(options.favoriteLines, out))
            status = 1;
        if (goOn && !hvhost::RunBatchLines(options.batchLines, out))
            status = 1;
        // Scripts come after the batches and get keepGoing themselves, as they are several lines
        // run by one call.
        if (goOn && !hvhost::RunScriptLines(options.scripts, options.scriptLimits, out, options.keepGoing))
            status = 1;
        // A file preview plays on to its end when it goes to the --play-to file.
        if (goOn && playing && hvhost::HasPreviewCommand(options.commands) && !hvhost::WaitPreviewEnded(out))
            status = 1;
        // Placed after the work and before the documents are closed, so that timers such as the
        // one for auto-save find them still open.
        if (goOn && options.idleSeconds > 0.0)
            hvhost::Idle(options.idleSeconds);
        for (const std::string& folder : goOn ? options.browseFolders : std::vector<std::string>()) {
            if (!hvhost::BrowseFolder(folder, out))
                status = 1;
            hvhost::Settle();
        }
        // The last report, for problems met by the commands, batches and scripts or while idling.
        hvhost::ReportRecoveryProblems();
    } catch (const hvhost::UsageError& e) {
        // Flushing first keeps the results already produced ahead of the error message. This
        // handler stands before the general one, so a usage error is noted and leads to status 2
        // at the end rather than 1.
        out.Flush();
        std::fprintf(stderr, "hvhost: %s\n", e.what());
        hvhost::NoteUsageError();
    } catch (const std::exception& e) {
        // Any other exception lands here. The rest of the work is skipped, and main goes on with
        // the shut-down below.
        out.Flush();
        std::fprintf(stderr, "hvhost: %s\n", e.what());
        status = 1;
    }

    // The device and the documents are taken down in a block each, so an exception while stopping
    // the device does not keep the documents from being closed.
    try {
        // Detached while the device still runs, and only when the file had been attached. A false
        // answer fails the run, since the file the user asked for is then not as promised.
        if (playing && !hvhost::DetachPlayTo())
            status = 1;
        hvhost::StopDevice();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hvhost: %s\n", e.what());
        status = 1;
    }
    try {
        // Has to come before the core is terminated, because closing a document still needs the
        // core's services.
        hvhost::CloseAllDocuments();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hvhost: %s\n", e.what());
        status = 1;
    }
    // The settings are written during this call, which is why the settings reporter is asked about
    // lost changes only afterwards. Asking earlier would miss a failed last write.
    initializer.Terminate();
    // A shut-down commit that did not write its file lost the run's changes.
    if (settingsProblems.ChangesWereLost())
        status = 1;
    // A backup or recovery copy that was not written leaves the user less than the run promised.
    if (autoSaveStatus.Failed())
        status = 1;
    // Ended after the core, in the reverse order of the start, so changes made during shut-down
    // are still logged.
    app::UsageLoggerInitializer::Terminate();
    // Flushed by hand once nothing more is written to the stream, before the exit status is
    // settled.
    out.Flush();
    hvhost::StandardError().Flush();
    // A line wrong as written is a usage error, whatever else failed.
    if (hvhost::UsageErrorSeen())
        status = 2;
    // Done last, so that trace lines of the shut-down are still printed. The handler and the
    // logger are set to null so that nothing logged while main's locals are destroyed goes to the
    // adapters.
    if (options.trace) {
        app::logging::UnregisterTraceCallback();
        app::logging::UnregisterLogCallback();
        zvcore::debug::InstallMasterTraceHandler(nullptr);
        zvcore::logging::SetStructuredLogger(nullptr);
    }
    return status;
}
