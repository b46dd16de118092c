/*
 * Declares the strings shared by code that handles CD layout files, so that reading and writing
 * can use one spelling. The header sets no order of initialization, so initializers of static
 * objects in other source files should not rely on these values.
 */
#pragma once
// Element and attribute names of the CD layout file format, and its extension (no dot).

#include "zvcore/UTF16String.h"

namespace app {

// Code that builds a file name has to add the dot itself: "album" needs "." and then this text.
extern const zvcore::UTF16String kCDLayout_Extension;
// From here on the values are part of the file format. Changing one means that files written with
// the old name no longer match on reading.
extern const zvcore::UTF16String kCDLayout_Root;
extern const zvcore::UTF16String kCDLayout_Version;
extern const zvcore::UTF16String kCDLayout_AppVersion;
extern const zvcore::UTF16String kCDLayout_Name;
extern const zvcore::UTF16String kCDLayout_Disc;
extern const zvcore::UTF16String kCDLayout_CDText;
extern const zvcore::UTF16String kCDLayout_Tracks;
extern const zvcore::UTF16String kCDLayout_CDTrack;
extern const zvcore::UTF16String kCDLayout_Files;
extern const zvcore::UTF16String kCDLayout_File;
extern const zvcore::UTF16String kCDLayout_ID;
extern const zvcore::UTF16String kCDLayout_FileID;
extern const zvcore::UTF16String kCDLayout_Index;
extern const zvcore::UTF16String kCDLayout_MediaHandler;
extern const zvcore::UTF16String kCDLayout_AbsolutePath;
extern const zvcore::UTF16String kCDLayout_RelativePath;
extern const zvcore::UTF16String kCDLayout_Selection;
extern const zvcore::UTF16String kCDLayout_SourceInPoint;
extern const zvcore::UTF16String kCDLayout_SourceOutPoint;
extern const zvcore::UTF16String kCDLayout_SourceMarker;
extern const zvcore::UTF16String kCDLayout_Pause;
extern const zvcore::UTF16String kCDLayout_Title;
extern const zvcore::UTF16String kCDLayout_Artist;
extern const zvcore::UTF16String kCDLayout_Songwriter;
extern const zvcore::UTF16String kCDLayout_Composer;
extern const zvcore::UTF16String kCDLayout_Arranger;
extern const zvcore::UTF16String kCDLayout_Message;
extern const zvcore::UTF16String kCDLayout_Genre;
extern const zvcore::UTF16String kCDLayout_GenreCode;
extern const zvcore::UTF16String kCDLayout_ISRC;
extern const zvcore::UTF16String kCDLayout_MCN;

} // namespace app
