/*
 * Turns numeric codes of a session plug-in into localized text for errors, progress steps and
 * warnings. The three functions in the session namespace are the entry points by category: each
 * handles its own small codes and hands codes from 3000 to 3999 to GetOMFMessage. That function
 * searches three constant tables, in which a code is a table's first code plus the position of the
 * entry, and passes the key it finds to GetLocString. The categories differ on a miss: the error
 * path ends in a general "unknown" message, while the progress and warning paths give an empty
 * string. Nothing here keeps state between calls, so the functions can be called in any order.
 */
#include "SessionRecords/SessionMessages.h"

#include <iterator>

#include "Localization/LocString.h"
#include "SessionRecords/private/SessionObjects.h"

namespace app {

namespace {

// Codes 3000 to 3216: the plug-in's own errors (to 3008), then one per error of the interchange
// toolkit.
constexpr int32_t kFirstErrorCode = 3000;
// The position of an entry is its code, so the order is part of the contract with whoever produces
// the codes. Entry 0 (NotOMF) is 3000, entry 8 (InvalidFileID) is 3008 and entry 9
// (OM_ERR_BADOBJ), the first of the toolkit's errors, is 3009; the last, OM_ERR_TEST_FAILED, is
// 3216. Inserting, removing or moving a line gives other codes the wrong text. Each string holds a
// slash-separated path and, after the equals sign, the English wording, and the whole of it is
// what GetLocString receives.
const char* const kErrorKeys[] = {
    "$$$/app/sessionHost/OMF_Errors/NotOMF=This is not an OMFI file.",
    "$$$/app/sessionHost/OMF_Errors/CreateFileInfoError=Could not create file info.",
    "$$$/app/sessionHost/OMF_Errors/NoSourceFiles=There are no source files.",
    "$$$/app/sessionHost/OMF_Errors/UnsupportedBitDepth=Unsupported bit depth.",
    "$$$/app/sessionHost/OMF_Errors/UnsupportedSampleRate=Unsupported sample rate.",
    "$$$/app/sessionHost/OMF_Errors/NoAudioTracks=This OMF file does not contain any audio tracks.",
    "$$$/app/sessionHost/OMF_Errors/OpenFileError=Unable to open a required file.",
    "$$$/app/sessionHost/OMF_Errors/BitDepthMismatch=File bit depth does not match sequence.",
    "$$$/app/sessionHost/OMF_Errors/InvalidFileID=Invalid 'FileID' in sequence.",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADOBJ=OMFI_ERR: Null OMFI/Bento object",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INULLMOBIDPTR=OMFI_ERR(Import): NULL Mob ID pointer in GetNthMediaDesc/SetMediaDesc",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INULLMTPTR=OMFI_ERR(Import): NULL media type pointer in GetNthMediaDesc/SetMediaDesc",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INULLDESCPTR=OMFI_ERR(Import): NULL media descriptor pointer in GetNthMediaDesc/SetMediaDesc",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_IBADMEDIAINDEX=OMFI_ERR(Import): Media index out of range in GetNthMediaDesc/SetMediaDesc",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_LRC_DISABLED=OMFI_ERR: The LRC codec is disabled",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_LRC_BADSAMPLESIZE=OMFI_ERR: The LRC codec does not support this sample size",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_LRC_MONOONLY=OMFI_ERR: The LRC codec supports mono audio only",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADSESSION=OMFI_INTERNAL_ERR: Bad session handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_BADOBJ=OMFI_INTERNAL_ERR: Bad object handle inside the toolkit",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADSAMPLEOFFSET=OMFI_ERR: Sample offset out of range",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_SESSION=OMFI_ERR: The session is not valid",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADSESSIONOPEN=OMFI_ERR: Could not open the session",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADSESSIONMETA=OMFI_ERR: Could not set up the session's meta-data handler",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADSESSIONCLOSE=OMFI_ERR: Could not close the session",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADCONTAINER=OMFI_ERR: Could not open the container",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_FILEREV_NOT_SUPP=OMFI_ERR: This file revision is not supported",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_FILEREV_DIFF=OMFI_ERR: The files of this operation have different revisions",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADOPEN=OMFI_ERR: Could not open the file",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADCLOSE=OMFI_ERR: Could not close the file",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_FHDL=OMFI_ERR: Bad file handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADHEAD=OMFI_ERR: Could not read the file's header object",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOBYTEORDER=OMFI_ERR: The file header has no byte order",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_BYTEORDER=OMFI_ERR: The file header has an invalid byte order",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOTOMFIFILE=OMFI_ERR: The file is not an OMFI file",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_WRONG_FILETYPE=OMFI_ERR: The file is of the wrong type for this operation",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_WRONG_OPENMODE=OMFI_ERR: The file is open in the wrong mode for this operation",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CONTAINERWRITE=OMFI_ERR: Could not write to the container",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_FILE_NOT_FOUND=OMFI_ERR: File not found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CANNOT_SAVE_CLSD=OMFI_ERR: Could not save the class dictionary",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CANNOT_LOAD_CLSD=OMFI_ERR: Could not load the class dictionary",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_FILE_REV_200=OMFI_ERR: Revision 2.0 files are not supported for this operation",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NEED_PRODUCT_IDENT=OMFI_ERR: A product identification is needed to create a file",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DESCSAMPRATE=OMFI_ERR: Could not read the sample rate of the media descriptor",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SOURCEMOBLIST=OMFI_ERR: Could not read the source mob list",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DESCLENGTH=OMFI_ERR: Could not read the length of the media descriptor",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_MDO=OMFI_ERR: Media data object in an unexpected state",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_3COMPONENT=OMFI_ERR: Only three-component video is supported",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_CORRUPTVINFO=OMFI_INTERNAL_ERR: The video information is corrupt",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ONESAMPLEREAD=OMFI_ERR: Only one sample can be read at a time with this format",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ONESAMPLEWRITE=OMFI_ERR: Only one sample can be written at a time with this format",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DECOMPRESS=OMFI_ERR: Software decompression failed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NODATA=OMFI_ERR: No data was read",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SMALLBUF=OMFI_ERR: The sample buffer is too small",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERN_TOO_SMALL=OMFI_ERR: An internal buffer is too small",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_UNKNOWN_LOC=OMFI_ERR: Unknown media location",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRANSLATE=OMFI_ERR: Could not translate the media to the requested form",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_EOF=OMFI_ERR: Read past the end of the data",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADCOMPR=OMFI_ERR: Unknown compression type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADPIXFORM=OMFI_ERR: Unknown pixel format",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADLAYOUT=OMFI_ERR: Unknown frame layout",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_COMPRLINESWR=OMFI_ERR: Compressed video cannot be written a line at a time",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_COMPRLINESRD=OMFI_ERR: Compressed video cannot be read a line at a time",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADMEDIATYPE=OMFI_ERR: Unknown media type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADDATAADDRESS=OMFI_ERR: Bad address of the media data",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_MDHDL=OMFI_ERR: Bad media handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MEDIA_NOT_FOUND=OMFI_ERR: The media could not be found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ILLEGAL_MEMFMT=OMFI_ERR: Illegal format in memory",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ILLEGAL_FILEFMT=OMFI_ERR: Illegal format in the file",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SWABBUFSIZE=OMFI_ERR: The byte-swap buffer has the wrong size",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MISSING_SWAP_PROC=OMFI_ERR: No byte-swap routine for this format",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULL_STREAMPROC=OMFI_ERR: No stream routine was given",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULLBUF=OMFI_ERR: Null transfer buffer",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SWAP_SETUP=OMFI_ERR: The byte swap is not set up",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_FILE_MOB=OMFI_ERR: Invalid file mob",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SINGLE_CHANNEL_OP=OMFI_ERR: This operation works on one channel only",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_CACHE_SIZE=OMFI_ERR: Invalid stream cache size",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_FILEMOB=OMFI_ERR: The mob is not a file mob",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRANSLATE_SAMPLE_SIZE=OMFI_ERR: Cannot translate to this sample size",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRANSLATE_NON_INTEGRAL_RATE=OMFI_ERR: Cannot translate between rates that are not integral multiples",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MISSING_MEDIA_REP=OMFI_ERR: The requested media representation is missing",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_LONGWORD=OMFI_ERR: The buffer is not aligned to a long word",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_XFER_DUPCH=OMFI_ERR: The same channel appears twice in one transfer",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MEDIA_NOT_INIT=OMFI_ERR: The media is not initialized",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BLOCKING_SIZE=OMFI_ERR: The blocking size is too small",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_WRONG_MEDIATYPE=OMFI_ERR: The media has the wrong type for this operation",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MULTI_WRITELEN=OMFI_ERR: The channels of a multi-channel write have different lengths",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_STREAM_REOPEN=OMFI_ERROR: The stream cannot be opened again",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TOO_MANY_FMT_OPS=OMFI_ERROR: Too many format operations were given",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MEDIASTREAM_NOTALLOWED=OMFI_ERR: Media streams are not allowed for this media",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_STILLFRAME_BADLENGTH=OMFI_ERR: A still frame must have a length of one",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DATA_NONCONTIG=OMFI_ERR: The data is not contiguous",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_OPLIST_OVERFLOW=OMFI_ERR: The operation list overflowed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_STREAM_CLOSED=OMFI_ERR: The stream is closed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_USE_MULTI_CREATE=OMFI_ERR: Use the multi-channel create for media of several channels",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MEDIA_OPENMODE=OMFI_ERR: The media is open in the wrong mode",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MEDIA_CANNOT_CLOSE=OMFI_ERR: The media cannot be closed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_XFER_NOT_BYTES=OMFI_ERR: The transfer is not a whole number of bytes",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ZERO_SAMPLESIZE=OMFI_ERR: The sample size is zero",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ZERO_PIXELSIZE=OMFI_ERR: The pixel size is zero",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CODEC_INVALID=CODEC invalid or not loaded",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_OP_CODEC=OMFI_ERR: This operation is not valid for the codec",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_CODEC_REV=OMFI_ERR: The codec revision is not supported",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CODEC_CHANNELS=OMFI_ERR: The codec does not support this channel count",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_VARIETY=OMFI_ERR: Unknown codec variety",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CODEC_NAME_SIZE=OMFI_ERR: The codec name is too long",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TIFFVERSION=OMFI_ERR: Unsupported TIFF version",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADTIFFCOUNT=OMFI_ERR: Bad count in a TIFF tag",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_24BITVIDEO=OMFI_ERR: 24-bit video only",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_JPEGBASELINE=OMFI_ERR: Only baseline JPEG is supported",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADJPEGINFO=OMFI_ERR: Bad JPEG information",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADQTABLE=OMFI_ERR: Bad JPEG quantization table",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADACTABLE=OMFI_ERR: Bad JPEG AC Huffman table",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADDCTABLE=OMFI_ERR: Bad JPEG DC Huffman table",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOFRAMEINDEX=OMFI_ERR: The media has no frame index",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADFRAMEOFFSET=OMFI_ERR: Bad frame offset in the frame index",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_JPEGPCM=OMFI_ERR: JPEG with PCM data is not supported",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_JPEGDISABLED=OMFI_ERR: The JPEG codec is disabled",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_JPEGPROBLEM=OMFI_ERR: A JPEG codec problem occurred",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADEXPORTPIXFORM=OMFI_ERR: Bad pixel format for export",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADEXPORTLAYOUT=OMFI_ERR: Bad frame layout for export",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADRWLINES=OMFI_ERR: Bad line count for reading or writing",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADAIFCDATA=OMFI_ERR: Bad AIFC data",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADWAVEDATA=OMFI_ERR: Bad WAVE data",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOAUDIOCONV=OMFI_ERR: No audio conversion is available for this format",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULLOBJECT=OMFI_ERR: Null object",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADINDEX=OMFI_ERR: Index out of range",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_LINKAGE=OMFI_ERR: Invalid link between objects",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_PROP=OMFI_ERR: Bad property",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_TYPE=OMFI_ERR: Bad type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_SWAB=OMFI_ERR: Could not swap the bytes",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_END_OF_DATA=OMFI_ERR: End of data",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_PROP_NOT_PRESENT=OMFI_ERR: The property is not present",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_DATAKIND=OMFI_ERR: Invalid data kind",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DATAKIND_EXIST=OMFI_ERR: The data kind exists already",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TOO_MANY_TYPES=OMFI_ERR: Too many types",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_SOURCE_CLIP=OMFI_ERR: The object is not a source clip",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_FILL_FOUND=OMFI_ERR: A filler was found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_LENGTH=OMFI_ERR: Bad length",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BADRATE=OMFI_ERR: Bad edit rate",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_ROUNDING=OMFI_ERR: Invalid rounding",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_PULLDOWN_DIRECTION=OMFI_ERR: Invalid pulldown direction",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_PULLDOWN_FUNC=OMFI_ERR: Invalid pulldown function",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_COMPOSITION=OMFI_ERR: The mob is not a composition",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TIMECODE_NOT_FOUND=OMFI_ERR: No timecode was found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NO_TIMECODE=OMFI_ERR: The mob has no timecode track",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TIMECODE=OMFI_ERR: Invalid timecode",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRACK_NOT_FOUND=OMFI_ERR: Track not found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_SLOTLENGTH=OMFI_ERR: Bad slot length",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MISSING_TRACKID=OMFI_ERR: The track identifier is missing",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRACK_EXISTS=OMFI_ERR: The track exists already",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_A_TRACK=OMFI_ERR: The object is not a track",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MOB_NOT_FOUND=OMFI_ERR: Mob not found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NO_MORE_MOBS=OMFI_ERR: No more mobs",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DUPLICATE_MOBID=OMFI_ERR: Duplicate mob identifier",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_MISSING_MOBID=OMFI_ERR: The mob identifier is missing",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_EFFECTDEF_EXIST=OMFI_ERR: The effect definition exists already",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_EFFECTDEF=OMFI_ERR: Invalid effect definition",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_EFFECT=OMFI_ERR: Invalid effect",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_EFFECTARG=OMFI_ERR: Invalid effect argument",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_CVAL=OMFI_ERR: Invalid constant value",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_RENDER_NOT_FOUND=OMFI_ERR: The rendering was not found",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_ITHDL=OMFI_ERR: Bad iterator handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NO_MORE_OBJECTS=OMFI_ERR: No more objects",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ITER_WRONG_TYPE=OMFI_ERR: The iterator is of the wrong type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_SEARCH_CRIT=OMFI_ERR: Invalid search criteria",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_ITERATOR=OMFI_INTERNAL_ERR: The iterator is in an unexpected state",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_SRCH_ITER=OMFI_ERR: Bad search iterator",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULL_MATCHFUNC=OMFI_ERR: No match function was given",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULL_CALLBACKFUNC=OMFI_ERR: No callback function was given",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TRAVERSAL_NOT_POSS=OMFI_ERR: The mob cannot be traversed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_PARSE_EFFECT_AMBIGUOUS=OMFI_ERR: The effect is ambiguous",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TRAN_EFFECT=OMFI_ERR: Invalid transition effect",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ADJACENT_TRAN=OMFI_ERR: Two transitions are adjacent",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_LEADING_TRAN=OMFI_ERR: A sequence begins with a transition",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INSUFF_TRAN_MATERIAL=OMFI_ERR: Not enough material for the transition",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_STRACKHDL=OMFI_ERR: Bad stream track handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_STRACK_APPEND_ILLEGAL=OMFI_ERR: This stream track cannot be appended to",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOMEMORY=OMFI_ERR: Memory allocation failed, no more heap memory",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_OFFSET_SIZE=OMFI_ERR: The offset is too large",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_NEG64=OMFI_ERR: A 64-bit value is negative",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_OVERFLOW64=OMFI_ERR: A 64-bit value overflowed",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_IN_15=OMFI_ERR: Not available in revision 1.5 files",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_IN_20=OMFI_ERR: Not available in revision 2.0 files",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NOT_IMPLEMENTED=OMFI_ERR: Not implemented",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_NULL_PARAM=OMFI_ERR: A required parameter is null",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_ZERO_DIVIDE=OMFI_ERR: Division by zero",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_REQUIRED_POSITIVE=OMFI_ERR: The value must be positive",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TRACKKIND=OMFI_ERR: Invalid track kind",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_EDGETYPE=OMFI_ERR: Invalid edge code type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_FILMTYPE=OMFI_ERR: Invalid film type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TAPECASETYPE=OMFI_ERR: Invalid tape case type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_VIDEOSIGNALTYPE=OMFI_ERR: Invalid video signal type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TAPEFORMATTYPE=OMFI_ERR: Invalid tape format type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_EDITHINT=OMFI_ERR: Invalid edit hint",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_INTERPKIND=OMFI_ERR: Invalid interpolation kind",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_MOBTYPE=OMFI_ERR: Invalid mob type",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_TRACK_REF=OMFI_ERR: Invalid track reference",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_OBJ=OMFI_ERR: Invalid object",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BAD_VIRTUAL_CREATE=OMFI_ERR: Cannot create an object of an abstract class",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_CLASS_ID=OMFI_ERR: Invalid class identifier",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_OBJECT_SEMANTIC=OMFI_ERR: The object breaks a semantic rule",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DATA_IN_SEMANTIC=OMFI_ERR: The input data breaks a semantic rule",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DATA_OUT_SEMANTIC=OMFI_ERR: The output data breaks a semantic rule",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TYPE_SEMANTIC=OMFI_ERR: The type breaks a semantic rule",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_ATTRIBUTEKIND=OMFI_ERR: Invalid attribute kind",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_DATA_MDES_DISAGREE=OMFI_ERR: The media data and its descriptor disagree",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_CODEC_SEMANTIC_WARN=OMFI_ERR: The codec found a semantic problem",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INVALID_BOOLTYPE=OMFI_ERR: Invalid boolean value",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TABLE_DUP_KEY=OMFI_INTERNAL_ERR: Duplicate key in a table",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TABLE_MISSING_COMPARE=OMFI_INTERNAL_ERR: A table has no compare function",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TABLE_BAD_HDL=OMFI_INTERNAL_ERR: Bad table handle",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TABLE_BAD_ITER=OMFI_INTERNAL_ERR: Bad table iterator",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BENTO_PROBLEM=OMFI_ERR: Bento container problem",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_BENTO_HANDLER=OMFI_INTERNAL_ERR: Bento handler problem",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_PROPID_MATCH=OMFI_INTERNAL_ERR: The property identifier does not match",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_INTERNAL_DIVIDE=OMFI_ERR: Division by zero inside the toolkit",
    "$$$/app/sessionHost/OMF_Errors/OM_ERR_TEST_FAILED=OMFI_TESTING_ERR: Test Failed",
};

// Progress codes run from 3400 to 3410. The gap from 3217 to 3399 belongs to no table, so the
// error table can grow by up to 183 entries before its codes would meet these.
constexpr int32_t kFirstProgressCode = 3400;
// Ordered by code like the error table, and not by the order in which the steps are run: 3400 is
// CheckingMediaFiles, 3407 is MakingMediaObjEncapsulating and 3410 is FinishingExport. A new step
// belongs at the end, where it takes 3411 and leaves the existing codes alone.
const char* const kProgressKeys[] = {
    "$$$/app/sessionHost/OMF_Progress/CheckingMediaFiles=Checking Media Files",
    "$$$/app/sessionHost/OMF_Progress/ConvertingMediaFile=Converting Media File",
    "$$$/app/sessionHost/OMF_Progress/ConvertingOMFFile=Converting OMF File",
    "$$$/app/sessionHost/OMF_Progress/ConvertingSoundFile=Converting Sound File",
    "$$$/app/sessionHost/OMF_Progress/ExtractingSoundData=Extracting Sound Data",
    "$$$/app/sessionHost/OMF_Progress/MakingCompositionTracks=Making Composition Tracks",
    "$$$/app/sessionHost/OMF_Progress/MakingGainControlPoints=Making Gain Control Points",
    "$$$/app/sessionHost/OMF_Progress/MakingMediaObjEncapsulating=Making Media Objects (Encapsulating Audio)",
    "$$$/app/sessionHost/OMF_Progress/MakingMediaObjReference=Making Media Object References",
    "$$$/app/sessionHost/OMF_Progress/MakingTapeReels=Making Tape Reels",
    "$$$/app/sessionHost/OMF_Progress/FinishingExport=Finishing Export",
};

// Warning codes run from 3500 to 3510. Codes from 3411 to 3499 before them, and from 3511 to 3999
// after them, have no entry and count as misses.
constexpr int32_t kFirstWarningCode = 3500;
// Position decides the code here too: 3500 is FailureOpeningFile, 3508 is NegativeStartOffset
// (3508 - 3500 = 8) and 3510 is IncompatibleOMF. The wording is part of the string passed to
// GetLocString, down to the double space in EncapsulatedWave, so a change to the punctuation or
// spacing changes the argument as well.
const char* const kWarningKeys[] = {
    "$$$/app/sessionHost/OMF_Warnings/FailureOpeningFile=Failure opening file.",
    "$$$/app/sessionHost/OMF_Warnings/FileHasNoSoundData=File has no sound data.",
    "$$$/app/sessionHost/OMF_Warnings/NoMediaFound=No Media Found.",
    "$$$/app/sessionHost/OMF_Warnings/CreateAIFFFileFailed=Failed to create AIFF file.",
    "$$$/app/sessionHost/OMF_Warnings/EncapsulatedStereo=Encapsulated stereo files within OMF files are not supported.",
    "$$$/app/sessionHost/OMF_Warnings/EncapsulatedWave=This OMF file contains audio media encapsulated in a proprietary way.  The media will not be extracted.",
    "$$$/app/sessionHost/OMF_Warnings/NoTracksInImportFile=There are no tracks in this OMF file.",
    "$$$/app/sessionHost/OMF_Warnings/InsufficientSourceMedia=Clip duration is longer than source.",
    "$$$/app/sessionHost/OMF_Warnings/NegativeStartOffset=Start time offset is negative. This will be changed to zero.",
    "$$$/app/sessionHost/OMF_Warnings/MissingSourceFile=A source file is missing.",
    "$$$/app/sessionHost/OMF_Warnings/IncompatibleOMF=This OMF might not be compatible with Avid products.",
};

// Guards the link between position and code at compile time. Its main use is a dropped comma: the
// compiler would join two neighbouring literals into one entry, and every later code in that table
// would silently move down by one. The total of 239 is 217 + 11 + 11. Only the sizes are checked,
// so two swapped lines, or one line added and another removed in the same table, still pass. When
// a table grows on purpose, change its count here and the total in the message.
static_assert(std::size(kErrorKeys) == 217 && std::size(kProgressKeys) == 11 && std::size(kWarningKeys) == 11,
              "the interchange table has 239 keys");

// Finds the key for a code in one table, or returns null when the code lies outside it. Taking the
// array by reference lets the compiler deduce N, so the upper bound follows the table's real
// length and no count has to be passed. A plain pointer parameter would lose that length. The
// returned pointer refers to a string literal, which lives as long as the program, so the caller
// has nothing to free.
template <size_t N>
const char* Lookup(const char* const (&keys)[N], int32_t first, int32_t code)
{
    // The lower bound has to be tested first. It stops a negative index, and it also keeps the
    // subtraction from overflowing for very negative codes, since it is then evaluated only when
    // the code is at least the table's first code. For the error table, 3216 gives 216, which is
    // below 217 and selects the last entry, while 3217 gives 217 and yields null. N is converted
    // to int32_t so that both sides of the comparison are signed.
    return code >= first && code - first < int32_t(N) ? keys[code - first] : nullptr;
}

} // namespace

// Gives the text for the plug-in interface's own return codes, 0 down to -7. It is also the
// fallback of session::GetErrorCodeText, which is why it has an answer for every value of the
// code, including codes from the interchange range that no table lists.
zvcore::UTF16String GetSessionReturnCodeMessage(int32_t code)
{
    // The keys are written out per case and not kept in a table because these codes count
    // downwards from zero, which the position rule of Lookup does not cover. Where a key is split
    // over two source lines, the compiler joins the pieces with nothing between them, so the space
    // that ends the first piece is needed to keep the words apart.
    switch (code) {
    // Success has a text of its own, so a caller that passes 0 gets "No Error" and not an empty
    // string. Callers cannot use an empty result to recognise success.
    case 0:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_Success=No Error");
    case -1:
        return GetLocString(
            "$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_GeneralError=General Session Error");
    case -2:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_UnknownCommand=The plug-in "
                            "does not know about the given command");
    case -3:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_UnsupportedCommand=The "
                            "plug-in does not support the given command");
    case -4:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_CorruptOrUnsupported=The "
                            "file is either corrupt or using an unsupported format");
    case -5:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_NoSuchItem=A request was "
                            "given for an unknown item");
    case -6:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_ParameterOutOfRange=A size "
                            "or other parameter is beyond a valid range");
    case -7:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/kSessionInterfaceReturnCode_PlugInException=The plug-in "
                            "generated an exception");
    // Takes everything outside -7 to 0, for example -8, 200 or 3300. A new return code added to
    // the interface shows this general text until it gets a case above.
    default:
        return GetLocString("$$$/HvBackEnd/SessionPlugIn/Unknown=Unknown Session plug-in error");
    }
}

// Gives the text for a code from any of the three interchange tables, or an empty string when none
// of them lists it. The empty result is a signal to the callers: GetErrorCodeText replaces it with
// a general message, while the progress and warning functions pass it on. The function does not
// know which category the caller wants, so 3405 gives "Making Composition Tracks" even when it is
// asked for as an error.
zvcore::UTF16String GetOMFMessage(int32_t code)
{
    // The tables are tried in turn, and the next one only after a miss. Their ranges (3000 to
    // 3216, 3400 to 3410, 3500 to 3510) do not overlap, so at most one can match and the order
    // does not affect the result. If a table grew into the range of the next, the earlier one in
    // this sequence would win and hide entries of the later one.
    const char* key = Lookup(kErrorKeys, kFirstErrorCode, code);
    if (!key)
        key = Lookup(kProgressKeys, kFirstProgressCode, code);
    // By this point key is null unless one of the two earlier tables matched. For 3504 both have
    // missed, and index 3504 - 3500 = 4 selects EncapsulatedStereo.
    if (!key)
        key = Lookup(kWarningKeys, kFirstWarningCode, code);
    // A null key must not reach GetLocString here, since it means that no table has the code; the
    // default-constructed string stands for that case. For 3300, which falls in the gap between
    // the error and progress tables, all three lookups miss and the result is empty.
    return key ? GetLocString(key) : zvcore::UTF16String();
}

namespace session {

// Gives the text for an error code of either kind: an interchange error from the tables or a
// return code of the plug-in interface. Tables come first, and the return-code messages serve both
// as the answer for 0 to -7 and as the last resort. For example, 3003 gives "Unsupported bit
// depth.", -4 goes straight to the return-code messages, and 3300 is looked up, missed and then
// reported as an unknown error.
zvcore::UTF16String GetErrorCodeText(int32_t code)
{
    // Starts empty, and stays so for codes outside the interchange range. A code that was never
    // looked up and a code that was looked up without success therefore look the same to the
    // return statement and share one fallback.
    zvcore::UTF16String text;
    // The block from 3000 to 3999 is wider than the tables, which leaves room for new entries
    // without a change here. The same bounds are repeated in the progress and warning functions,
    // so a table that reached 4000 or beyond would need all three conditions changed, or its codes
    // would not be looked up from there.
    if (code >= 3000 && code < 4000)
        text = GetOMFMessage(code);
    // The test is on the text and not on the code, so a listed key whose localized text came back
    // empty would also end in the fallback. Falling back with a code of 3000 or more leads to the
    // default case there, the general "Unknown Session plug-in error".
    return text.empty() ? GetSessionReturnCodeMessage(code) : text;
}

// Gives the text for a progress step: 1 to 3 are general conversion steps, and codes from 3000 to
// 3999 come from the interchange tables. Unlike GetErrorCodeText it has no general fallback, so a
// caller must expect an empty string and decide what to show for a step without a name.
zvcore::UTF16String GetProgressCodeText(int32_t code)
{
    // These small numbers have meaning only within this category. The same value 1 passed to
    // GetErrorCodeText gives the unknown-error text, so a code has to go to the function of the
    // category it was reported under.
    switch (code) {
    case 1:
        return GetLocString("$$$/app/sessionHost/progress/ConvertingAutomationData=Converting Automation Data");
    case 2:
        return GetLocString("$$$/app/sessionHost/progress/ConvertingClips=Converting Clips");
    case 3:
        return GetLocString("$$$/app/sessionHost/progress/ConvertingTracks=Converting Tracks");
    // Covers both the interchange codes and everything unnamed. 3402 becomes "Converting OMF File"
    // (3402 - 3400 = 2), while 0, 4 and 3300 all give an empty string: the first two fail the
    // range test, and the last passes it but is in no table.
    default:
        return code >= 3000 && code < 4000 ? GetOMFMessage(code) : zvcore::UTF16String();
    }
}

// Gives the text for a warning, with the same empty-string result for unknown codes as the
// progress function. The return-code messages are not consulted, so 0 or a negative code gives an
// empty string here and not "No Error" or an error text.
zvcore::UTF16String GetWarningCodeText(int32_t code)
{
    // 200 is the one warning code outside the interchange range. It has to be handled before the
    // range test below, which would turn it into an empty string.
    if (code == 200)
        return GetLocString("$$$/app/sessionHost/GeneralWarning=General Warning");
    // 3508 passes the range test and gives the negative start offset warning, while 3511, one past
    // the last entry, passes it too but comes back empty from GetOMFMessage. Codes below 3000 or
    // from 4000 up skip the tables altogether.
    return code >= 3000 && code < 4000 ? GetOMFMessage(code) : zvcore::UTF16String();
}

} // namespace session
} // namespace app
