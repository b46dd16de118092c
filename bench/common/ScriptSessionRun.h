#pragma once
// The start and end the script benchmarks over a session share: the run (its own folder, no media
// host) with the script classes, the session listed and made active, and at the end the documents
// closed, the classes and the run taken down and the peak memory printed. Header only: each
// benchmark links hv_benchdocument and HvApplication.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"

namespace hvbench::script {

/// Starts the run (its own folder, no media host) and the script classes; false when the run
/// cannot start.
inline bool StartSessionRun(DocumentBenchRun& run, const std::string& name,
                            std::chrono::seconds limit = DocumentBenchRun::Options{}.limit)
{
    if (!run.Start(name, {.mediaHost = false, .limit = limit}))
        return false;
    hsc::dom::InitializeScriptClasses();
    return true;
}

/// Lists the session with the document manager and makes it the active document.
inline void ActivateSession(const boost::intrusive_ptr<app::MultitrackDocument>& session)
{
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
}

/// Closes the documents, takes the script classes and the run down, prints the peak memory; the
/// exit status of hvbench::Finish.
inline int FinishSessionRun(DocumentBenchRun& run)
{
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    run.CloseDocuments({});
    hsc::dom::TerminateScriptClasses();
    run.Stop();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return Finish();
}

} // namespace hvbench::script
