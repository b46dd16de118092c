// A session plug-in for the host's tests, built once per behaviour (HV_BEHAVIOUR) from this file
// with nothing but the plug-in SDK. It reads and writes a small text format:
//
//     name <sequence name>
//     rate <sample rate>
//     track <id> <name>        (any number)
//
// Every command it receives is appended to "<HV_MODULE_NAME>.calls" in the preferences folder the
// host names in the handshake, so a test can see what reached the module.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"
#include "hses/ISessionGetPlugInInfo.h"
#include "hses/ISessionOpen.h"
#include "hses/QueryInterfaces.h"
#include "hses/SessionInterface.h"

#ifndef HV_MODULE_ID
#define HV_MODULE_ID "0b7f1a52-3c1e-4d5e-9f00-5e55105e0001"
#endif
#ifndef HV_INPUT_EXTENSION
#define HV_INPUT_EXTENSION u"txs"
#endif
#ifndef HV_OUTPUT_EXTENSION
#define HV_OUTPUT_EXTENSION u"txs"
#endif

namespace {

enum Behaviour {
    kGood,          // reads and writes the text format
    kVersion2,      // says it is of interface version 2.0
    kEmptyTitles,   // gives its formats no titles
    kNullInArray,   // lists its input extensions as [a, null, b]
    kAllNull,       // lists only null extensions
    kThrowOnExport, // adds a warning, then throws std::runtime_error from command 5
    kThrowInt,      // throws an int from command 5
    kFailNoText,    // command 5 returns -4 without an error text
    kWarnOnSuccess, // command 5 writes the file, adds a warning and returns 0
    kRefuseOpen,    // command 3 returns -1
    kFailAfterTracks, // command 4 reads the file after a track of its own (99 "Half"), then fails
};
constexpr Behaviour kBehaviour = static_cast<Behaviour>(HV_BEHAVIOUR);

std::string gLogPath;
std::string gOpened;

std::string Narrow(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Take(hsdk::IString* text)
{
    hsdk::InterfacePtr<hsdk::IString> held(text);
    return held ? Narrow(held->GetString()) : std::string("(null)");
}

void Log(const std::string& line)
{
    if (gLogPath.empty())
        return;
    std::ofstream(gLogPath, std::ios::app) << line << "\n";
}

int32_t Handshake(hses::ISessionGetPlugInInfo* info)
{
    gLogPath = Take(info->GetPreferencesFolder()) + "/" HV_MODULE_NAME ".calls";
    uint32_t major = 0, minor = 0;
    info->GetHostInterfaceVersion(&major, &minor);
    Log("0 host " + std::to_string(major) + "." + std::to_string(minor) + " log " + Take(info->GetLogFilePath()));
    info->SetPlugInInterfaceVersion(kBehaviour == kVersion2 ? 2 : 1, 0);
    const std::u16string description = Wide("Test " HV_MODULE_NAME);
    info->SetPlugInIdentity(HV_MODULE_ID, description.c_str());
    const char16_t* title = kBehaviour == kEmptyTitles ? u"" : u"Text Session";
    if (kBehaviour == kNullInArray) {
        const char16_t* extensions[] = {u"a", nullptr, u"b"};
        info->AddInputFormat(title, extensions, 3);
        return 0;
    }
    if (kBehaviour == kAllNull) {
        const char16_t* extensions[] = {nullptr, nullptr};
        info->AddInputFormat(title, extensions, 2);
        info->AddOutputFormat(title, extensions, 2);
        return 0;
    }
    const char16_t* input[] = {HV_INPUT_EXTENSION};
    const char16_t* output[] = {HV_OUTPUT_EXTENSION};
    info->AddInputFormat(title, input, 1);
    info->AddOutputFormat(title, output, 1);
    return 0;
}

int32_t Import(hses::IEditSession* session)
{
    std::ifstream in(gOpened);
    if (!in)
        return hses::kSessionInterfaceReturnCode_GeneralError;
    std::string line;
    uint32_t index = 0;
    uint32_t clipID = 0;
    hsdk::InterfacePtr<hses::IEditAudioTrack> lastTrack;
    hsdk::InterfacePtr<hses::IEditVideoTrack> videoTrack;
    if (kBehaviour == kFailAfterTracks)
        if (hsdk::InterfacePtr<hses::IEditAudioTrack> half(session->AddAudioTrack(99)); half) {
            half->SetTrackType(1);
            half->SetName(u"Half");
        }
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest;
        if (key == "name") {
            std::getline(words >> std::ws, rest);
            session->SetSequenceName(Wide(rest).c_str());
        } else if (key == "rate") {
            uint32_t rate = 0;
            if (!(words >> rate))
                return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
            session->SetSampleRate(rate);
        } else if (key == "track") {
            uint32_t id = 0;
            if (!(words >> id))
                return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
            std::getline(words >> std::ws, rest);
            // A returned object carries no reference: the receiver takes its own.
            hsdk::InterfacePtr<hses::IEditAudioTrack> track(session->AddAudioTrack(id));
            if (!track)
                return hses::kSessionInterfaceReturnCode_GeneralError;
            track->SetIndex(index++);
            track->SetTrackType(1);
            track->SetName(Wide(rest).c_str());
            lastTrack = track;
        } else if (key == "file") {
            // "file ID PATH": a file the session lists.
            uint32_t id = 0;
            if (!(words >> id))
                return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
            std::getline(words >> std::ws, rest);
            hsdk::InterfacePtr<hses::IEditFileInfo> file(session->AddFile(id));
            if (!file)
                return hses::kSessionInterfaceReturnCode_GeneralError;
            file->SetPath(Wide(rest).c_str());
        } else if (key == "clip" || key == "video-clip") {
            // "clip FILEID" on the last track; "video-clip FILEID" on the one video track.
            uint32_t fileID = 0;
            if (!(words >> fileID) || (key == "clip" && !lastTrack))
                return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
            if (key == "clip") {
                hsdk::InterfacePtr<hses::IEditAudioClip> clip(lastTrack->AddClip(++clipID));
                if (!clip)
                    return hses::kSessionInterfaceReturnCode_GeneralError;
                clip->SetFileID(fileID);
            } else {
                if (!videoTrack)
                    videoTrack.Reset(session->AddVideoTrack(1000));
                hsdk::InterfacePtr<hses::IEditVideoClip> clip(videoTrack ? videoTrack->AddClip(++clipID) : nullptr);
                if (!clip)
                    return hses::kSessionInterfaceReturnCode_GeneralError;
                clip->SetFileID(fileID);
            }
        } else if (!key.empty()) {
            return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
        }
    }
    if (kBehaviour == kFailAfterTracks)
        return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
    hsdk::InterfacePtr<hses::ISessionError>(session->GetSessionError())->AddWarningText(u"imported by the test module");
    return 0;
}

int32_t Export(hses::IQuerySession* session)
{
    if (kBehaviour == kThrowOnExport) {
        hsdk::InterfacePtr<hses::ISessionError>(session->GetSessionError())->AddWarningText(u"before the throw");
        throw std::runtime_error("the test module throws");
    }
    if (kBehaviour == kThrowInt)
        throw 5;
    if (kBehaviour == kFailNoText)
        return hses::kSessionInterfaceReturnCode_CorruptOrUnsupported;
    std::ofstream out(gOpened, std::ios::trunc);
    if (!out)
        return hses::kSessionInterfaceReturnCode_GeneralError;
    out << "name " << Take(session->GetSequenceName()) << "\n";
    out << "rate " << session->GetSampleRate() << "\n";
    for (uint32_t i = 0; i < session->GetAudioTrackCount(); ++i) {
        hsdk::InterfacePtr<hses::IQueryAudioTrack> track(session->GetAudioTrack(i));
        if (track)
            out << "track " << track->GetID() << " " << Take(track->GetName()) << "\n";
    }
    out.flush();
    // A stop asked for here leaves a whole file, which the host must still not put in place.
    if (!session->ReportProgress(1, 2, 0, u"Writing"))
        return 0;
    if (kBehaviour == kWarnOnSuccess)
        hsdk::InterfacePtr<hses::ISessionError>(session->GetSessionError())->AddWarningText(u"written with a warning");
    return 0;
}

int32_t Run(int32_t command, void* data)
{
    switch (command) {
    case hses::kSessionInterfaceCommand_GetPlugInInfo:
        return Handshake(static_cast<hses::ISessionGetPlugInInfo*>(data));
    case hses::kSessionInterfaceCommand_Initialize:
    case hses::kSessionInterfaceCommand_Terminate:
        Log(std::to_string(command));
        return 0;
    case hses::kSessionInterfaceCommand_OpenFile: {
        auto* open = static_cast<hses::ISessionOpen*>(data);
        gOpened = Take(open->GetFilePath());
        Log("3 " + gOpened + " settings " + Take(open->GetPrivateSettings()));
        return kBehaviour == kRefuseOpen ? -1 : 0;
    }
    case hses::kSessionInterfaceCommand_Import:
        Log("4");
        return Import(static_cast<hses::IEditSession*>(data));
    case hses::kSessionInterfaceCommand_Export:
        Log("5");
        return Export(static_cast<hses::IQuerySession*>(data));
    default:
        return hses::kSessionInterfaceReturnCode_UnknownCommand;
    }
}

} // namespace

#ifndef HV_NO_ENTRY_POINT
extern "C" __attribute__((visibility("default"))) int32_t SessionInterface(int32_t command, void* data)
{
    return Run(command, data);
}
#else
extern "C" __attribute__((visibility("default"))) int32_t SomethingElse(int32_t command, void* data)
{
    return Run(command, data);
}
#endif
