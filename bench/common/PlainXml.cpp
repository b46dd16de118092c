/*
 * Holds one libxml2 tree at a time and saves it by writing a temporary file and renaming it over
 * the target.
 */
#include "common/PlainXml.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace hvbench {

namespace {

bool Flush(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

PlainXml::~PlainXml() { Clear(); }

bool PlainXml::Parse(const std::filesystem::path& path)
{
    // The old tree goes first, so a failed parse does not leave earlier data behind to be saved.
    Clear();
    document_ = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    return document_ && xmlDocGetRootElement(static_cast<xmlDocPtr>(document_));
}

bool PlainXml::Save(const std::filesystem::path& path) const
{
    if (!document_)
        return false;
    std::filesystem::path temp = path;
    temp += ".plain-save";
    // The order matters: the data is flushed before the rename, so that a crash cannot leave the
    // final name on unwritten contents. For "a.xml" the temporary file is "a.xml.plain-save".
    if (xmlSaveFileEnc(temp.c_str(), static_cast<xmlDocPtr>(document_), "UTF-8") < 0 || !Flush(temp, O_RDONLY) ||
        std::rename(temp.c_str(), path.c_str()) != 0)
        return false;
    // A bare file name has no parent path, so "." stands for its folder.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    return Flush(folder, O_RDONLY | O_DIRECTORY);
}

void PlainXml::Clear()
{
    if (document_)
        xmlFreeDoc(static_cast<xmlDocPtr>(document_));
    document_ = nullptr;
}

} // namespace hvbench
