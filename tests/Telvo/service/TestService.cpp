// A usage-logging service for the tests: offers the nine entry points (or, in the faulty variants,
// all but one, or no log handle) and records what it is given in the host's recorder.

#include <cstdint>
#include <optional>
#include <string>

#include "TestServiceRecorder.h"

// C linkage keeps the names unmangled so they can be looked up as written, and default visibility
// exports them even if the library is built with hidden symbols.
#define SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Borrowed from the host and never freed here; null before the first start and again after a stop.
hvtest::TestServiceRecorder* gRecorder = nullptr;
// These four hold what arrives before the start, when there is no recorder yet, and each start
// copies them into its record. A -1 means the call was not made. A stop does not reset them.
int32_t gDisplayNameMode = -1;
uint32_t gDisplayNameCount = 0;
bool gDisplayNamesNull = false;
int32_t gCrashDetection = -1;
// Owned here: allocated by the first start and deleted by the stop, so a handle must not be used
// after that.
int* gHandle = nullptr;

// Keeps null apart from an empty string. The variant without the initialize function has no caller
// for it, hence the attribute.
[[maybe_unused]] std::optional<std::string> Text(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

} // namespace

#ifndef OMIT_OrvaneVexliInitializeW
SERVICE_EXPORT int32_t OrvaneVexliInitializeW(const char* family, const char* product,
                                              const char* version, const char* build,
                                              const char* language, uint32_t mode, void* host,
                                              const char16_t* folder, const char* familyText,
                                              int32_t a, const char* person,
                                              const char* secondPerson, void* p, int32_t b,
                                              uint8_t c)
{
    // The cast is unchecked, so a host that is not null has to be a TestServiceRecorder that lives
    // until the stop.
    gRecorder = static_cast<hvtest::TestServiceRecorder*>(host);
    hvtest::ServiceStart s;
    s.family = Text(family);
    s.product = Text(product);
    s.version = Text(version);
    s.build = Text(build);
    s.language = Text(language);
    s.mode = mode;
    s.host = host;
    if (folder)
        s.folder = std::u16string(folder);
    s.familyText = Text(familyText);
    s.a = a;
    s.person = Text(person);
    s.secondPerson = Text(secondPerson);
    s.p = p;
    s.b = b;
    s.c = c;
    s.displayNameMode = gDisplayNameMode;
    s.displayNameCount = gDisplayNameCount;
    s.displayNamesNull = gDisplayNamesNull;
    s.crashDetection = gCrashDetection;
    if (gRecorder)
        gRecorder->starts.push_back(s);
    // A repeated start without a stop keeps the same handle, so pointers already given out remain
    // valid.
    if (!gHandle)
        gHandle = new int(42);
    return 0;
}
#endif

#ifndef OMIT_OrvaneVexliSetProductDisplayNameW
SERVICE_EXPORT void OrvaneVexliSetProductDisplayNameW(int32_t mode, const char16_t* const* names,
                                                      uint32_t count)
{
    gDisplayNameMode = mode;
    gDisplayNameCount = count;
    // Notes whether the list was null and never reads or keeps the names.
    gDisplayNamesNull = names == nullptr;
}
#endif

#ifndef OMIT_OrvaneVexliEnableCrashDetection
SERVICE_EXPORT void OrvaneVexliEnableCrashDetection(int32_t enable) { gCrashDetection = enable; }
#endif

#ifndef OMIT_OrvaneVexliGetLogHandle
SERVICE_EXPORT void* OrvaneVexliGetLogHandle()
{
#ifdef NULL_HANDLE
    return nullptr;
#else
    return gHandle;
#endif
}
#endif

#ifndef OMIT_OrvaneVexliTerminate
// The stop is counted before the recorder is forgotten, so a second call counts nothing, and
// deleting the null handle has no effect.
SERVICE_EXPORT void OrvaneVexliTerminate()
{
    if (gRecorder)
        ++gRecorder->terminations;
    gRecorder = nullptr;
    delete gHandle;
    gHandle = nullptr;
}
#endif

#ifndef OMIT_TelvoInitializeW
// This and the three below exist for their names alone, which the loader requires.
SERVICE_EXPORT void TelvoInitializeW() {}
#endif
#ifndef OMIT_TelvoDrevisInitialize
SERVICE_EXPORT void TelvoDrevisInitialize() {}
#endif
#ifndef OMIT_TelvoHBInitialize
SERVICE_EXPORT void TelvoHBInitialize() {}
#endif
#ifndef OMIT_OrvaneVexliIsBrakkNoticeShowed
SERVICE_EXPORT void OrvaneVexliIsBrakkNoticeShowed() {}
#endif
