#pragma once
// The host's batch lines (--batch "VERB ARGS"), run after the console commands and the favorites
// lines, each waited for:
//   run FAVORITE list=FILE [shard=I/N] [favorites=FILE] SAVE-WORDS
//     runs the favorite over the files of the list (one path per line; "-" reads standard input)
//     through the batch process manager, saving each by the save words (out=DIR or same-folder=1
//     among them). shard=I/N takes the files on the lines k with k mod N == I; favorites=FILE takes
//     the favorite from that favorites file, only read. One record per file on the output,
//     "k<TAB>done|failed<TAB>INPUT<TAB>OUTPUT<TAB>MESSAGE", as each file ends; at most twice the
//     back end's thread count of files are open at once, the next opened as one is closed.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"
#include "zvcore/filesupport/Dir.h"

namespace hvhost {

/// While it lives, edits do not scan their blocks for display peaks: a batch shows no waveform. The
/// batch passes wait out such a scan where one runs; skipping it only saves the work. With
/// `keepChosen`, a value the run's debug settings give the flag is left as it is.
class NoDisplayPeakScans {
public:
    explicit NoDisplayPeakScans(bool keepChosen = false);
    ~NoDisplayPeakScans();
    NoDisplayPeakScans(const NoDisplayPeakScans&) = delete;
    NoDisplayPeakScans& operator=(const NoDisplayPeakScans&) = delete;

private:
    std::string kept_;
};

/// While it lives, documents made get no crash-recovery copies: a batch's documents are opened,
/// processed, exported and closed unsaved, so a copy would only hold an edit the batch makes again
/// (its records tell which files ended), and writing it (a safe save, synced, several times a file)
/// held the main thread for longer than the file's work. Documents made before keep theirs.
class NoCrashRecoveryCopies {
public:
    NoCrashRecoveryCopies();
    ~NoCrashRecoveryCopies();
    NoCrashRecoveryCopies(const NoCrashRecoveryCopies&) = delete;
    NoCrashRecoveryCopies& operator=(const NoCrashRecoveryCopies&) = delete;

private:
    zvcore::filesupport::Dir kept_;
};

/// The usage text of the batch verbs.
extern const char* const kBatchRunUsage;

/// Runs the lines in order. A line whose files did not all end done says so on the error output
/// and the later lines still run: false at the end. Throws UsageError for a line that is wrong as
/// written (an unknown verb, a missing list=, a shard outside its count, a bad save word). Main
/// thread; the module is up.
bool RunBatchLines(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out);

} // namespace hvhost
