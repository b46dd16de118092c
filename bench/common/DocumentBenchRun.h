#pragma once
// What a benchmark of waveform documents sets up around its documents, and takes down again.
//
// Use:
//     hvbench::DocumentBenchRun run;
//     if (!run.Start("hv-wave-document", {.limit = std::chrono::seconds(600)}))
//         return 1;
//     ... write files in run.Folder(), open them (OpenSide), run the benchmarks ...
//     run.CloseDocuments({&gMinute, &gHour});
//     run.Stop();

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "common/OpenWaveDocument.h"

namespace hvbench {

class DocumentBenchRun {
public:
    struct Options {
        bool clipboards = false; // the clipboard manager initialized
        bool mediaHost = true;   // the media host initialized, to open files through it
        /// How long any pump of the run may wait.
        std::chrono::seconds limit = std::chrono::hours(2);
    };

    /// Makes the run folder "<name>-XXXXXX" (MakeRunFolder), registers the main thread and
    /// initializes the application settings, then what the options ask for. False, with a message
    /// on stderr, when a step fails; Stop takes down what was set up.
    bool Start(const std::string& name, const Options& options);

    const std::filesystem::path& Folder() const { return folder_; }
    /// `name` in the run folder.
    std::string File(const std::string& name) const { return (folder_ / name).string(); }
    bool PumpUntil(const std::function<bool()>& done) const;

    /// Removes every document from the document manager, clears the effects rack context and the
    /// transport's player, marks the sides' documents ready for close and lets the sides go.
    void CloseDocuments(std::initializer_list<DocumentSide*> sides);

    /// Waits for the back end's queue, takes down what Start set up and removes the run folder.
    void Stop();

private:
    Options options_;
    std::filesystem::path folder_;
    bool settings_ = false, clipboards_ = false, mediaHost_ = false;
};

} // namespace hvbench
