/*
 * Stops exceptions at the plug-in boundary, collects a session's errors and warnings, and converts
 * between paths and file URLs. Guarded runs work that may throw, and TraceCaughtException turns
 * what it catches into a trace line. SessionError keeps its state in one ExtendedErrorInfo and
 * hands texts back as new string objects.
 */
#include <exception>

#include "SessionRecords/private/SessionObjects.h"
#include "zvcore/debug/Trace.h"

namespace app::session {

// Rethrows the exception being handled to learn its type, so it must be called from inside a catch
// block, as Guarded does; elsewhere `throw;` would end the process. The outer handler swallows
// failures of the tracing itself, such as running out of memory while building the line.
void TraceCaughtException(const char* where) noexcept
{
    try {
        static const zvcore::debug::TraceChannel channel("SessionPlugin", 5);
        if (!channel.Enabled())
            return;
        std::string line = std::string("An exception was caught in ") + where;
        try {
            throw;
        } catch (const std::exception& e) {
            line += std::string(": ") + e.what();
        } catch (...) {
        }
        channel(line);
    } catch (...) {
    }
}

bool ReportProgress(const SessionProgressCallback& progress, int32_t current, int32_t count, int32_t messageCode,
                    const char16_t* text) noexcept
{
    // A progress display that is missing or broken is no reason to stop the plug-in's work.
    return Guarded("ReportProgress", true, [&] {
        // Held in a named variable so that c_str() stays valid during the callback. Code 0 has no
        // words, so the callback then gets `text` as it came, possibly null.
        const zvcore::UTF16String worded = GetProgressCodeText(messageCode);
        if (progress.empty())
            return true;
        return progress(current, count, worded.empty() ? text : worded.c_str());
    });
}

// --- the error collector

void SessionError::SetErrorCode(int32_t code)
{
    Guarded("SetErrorCode", [&] {
        // Looked up first: a throw here leaves the stored code and text unchanged.
        zvcore::UTF16String text = GetErrorCodeText(code);
        mInfo.SetErrorCode(code);
        mInfo.SetErrorText(text);
    });
}

void SessionError::SetErrorText(const char16_t* text)
{
    Guarded("SetErrorText", [&] { mInfo.SetErrorText(TextArgument(text)); });
}

hsdk::IString* SessionError::GetErrorText() { return NewString(mInfo.GetErrorText()); }

// Decided by the text, not the code, so setting a null or empty text makes this false.
bool SessionError::IsErrorSet() { return !mInfo.GetErrorText().empty(); }

void SessionError::AddWarningCode(int32_t code)
{
    Guarded("AddWarningCode", [&] { mInfo.AddWarning(GetWarningCodeText(code), false); });
}

void SessionError::AddWarningText(const char16_t* text)
{
    Guarded("AddWarningText", [&] { mInfo.AddWarning(TextArgument(text), false); });
}

hsdk::IString* SessionError::GetWarningText(uint32_t index)
{
    // NewString has its own guard; this one covers the lookup in mInfo, so an exception there
    // gives null too.
    return Guarded("GetWarningText", static_cast<hsdk::IString*>(nullptr),
                   [&] { return NewString(mInfo.GetWarningText(index)); });
}

uint32_t SessionError::GetWarningCount() { return uint32_t(mInfo.GetWarningCount()); }

void SessionError::ClearWarnings() { mInfo.ClearWarnings(); }

// --- file URLs
// Paths here are "/"-separated, so the URL keeps them as they are; a path that starts with "//"
// is a network path and names its host in the URL.

std::string PathToFileURL(std::string_view path)
{
    static const char kHex[] = "0123456789abcdef";
    std::string body;
    body.reserve(path.size() + 16);
    for (const char c : path) {
        // char may be signed; without the cast, bytes above 0x7F could turn negative and index
        // kHex out of bounds.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            body += "%20";
        } else if (byte >= '!' && byte <= 0x7F && byte != '%' && byte != ':') {
            // '%' is excluded because FileURLToPath would read a bare one as the start of an
            // escape.
            body += c;
        } else {
            body += '%';
            body += kHex[byte >> 4];
            body += kHex[byte & 0xF];
        }
    }
    if (!body.empty() && body.front() != '/')
        body.insert(body.begin(), '/');
    return (body.starts_with("//") ? "file:" : "file://localhost") + body;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string FileURLToPath(std::string_view url)
{
    std::string rest;
    if (url.starts_with("file://localhost") && (url.size() == 16 || url[16] == '/'))
        rest = url.substr(16);
    else if (url.starts_with("file://///"))
        rest = "//" + std::string(url.substr(10)); // a network path keeps its two slashes
    else if (url.starts_with("file:///"))
        rest = url.substr(7);
    else if (url.starts_with("file:"))
        rest = url.substr(5);
    else
        rest = url;

    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%2", i is 1 and 3 < 3 fails, so the tail "%2"
        // is kept as written.
        const bool complete = i + 2 < rest.size();
        const int high = complete ? HexValue(rest[i + 1]) : -1;
        const int low = complete ? HexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0) {
            // A bad escape ends the decoding; the rest stays as it is.
            path.append(rest, i, std::string::npos);
            break;
        }
        const char byte = char(high * 16 + low);
        if (byte == 0)
            break; // no NUL enters a path: it ends there
        path += byte;
        // Skips the two digits; the loop's own step passes the '%'.
        i += 2;
    }
    return path;
}

} // namespace app::session
