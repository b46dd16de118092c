/*
 * Provides one shared UTF-16 stream for debug text, which goes to the installed sink or, without
 * one, to stderr as UTF-8.
 */
#include "zvcore/utility/DebugStream.h"

#include <cstdio>
#include <string>

namespace zvcore::utility::streams {

namespace {

DebugSink& Sink()
{
    static DebugSink sink;
    return sink;
}

} // namespace

UTF16OutputStream& Debug()
{
    static UTF16OutputStream stream([](const UTF16String& text) {
        if (Sink()) {
            Sink()(text);
            return;
        }
        const std::string utf8 = UTF16to8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        std::fflush(stderr);
    });
    return stream;
}

DebugSink SetDebugSink(DebugSink sink)
{
    // After the swap the parameter holds the former sink, returned so that the caller can restore
    // it.
    Sink().swap(sink);
    return sink;
}

} // namespace zvcore::utility::streams
