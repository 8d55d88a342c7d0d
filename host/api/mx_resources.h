/* Plug-in resources: the plug-in resource (what the plug-in is, its entry point, enable
 * expression and terminology reference) and its scripting terminology, both as bytes of one
 * encoding. On Windows they are Win32 resources of the plug-in's module; elsewhere the module
 * exports MX_RESOURCES_ENTRY_NAME, which returns the same bytes.
 *
 * Encoding, all integers 32-bit little-endian:
 *   list     := count, property * count
 *   property := key (a four character code), id, length, data (length bytes), zero padding to a
 *               multiple of 4 bytes
 * Texts are UTF-8 without a terminator. A nested list is the data of its property. A reader
 * checks every count and length against the bytes that remain before it uses them. */
#ifndef MX_RESOURCES_H
#define MX_RESOURCES_H

#include "mx_base.h"

MX_BEGIN_DECLS

#define MX_RESOURCE_PLUGIN MX_FOURCC('P', 'i', 'P', 'L')
#define MX_RESOURCE_TERMINOLOGY MX_FOURCC('a', 'e', 't', 'e')
#define MX_RESOURCE_ID 16000

/* Plug-in resource properties. */
#define MX_PROPERTY_KIND MX_FOURCC('k', 'i', 'n', 'd')          /* four character code */
#define MX_PROPERTY_NAME MX_FOURCC('n', 'a', 'm', 'e')          /* text */
#define MX_PROPERTY_CATEGORY MX_FOURCC('c', 'a', 't', 'g')      /* text */
#define MX_PROPERTY_VERSION MX_FOURCC('v', 'e', 'r', 's')       /* major << 16 | minor */
#define MX_PROPERTY_ENTRY_X86 MX_FOURCC('w', 'x', '8', '6')     /* text: entry point name */
#define MX_PROPERTY_MODES MX_FOURCC('m', 'o', 'd', 'e')         /* bit (1 << mxMode) per mode */
#define MX_PROPERTY_TERMINOLOGY MX_FOURCC('h', 's', 't', 'm')   /* list, below */
#define MX_PROPERTY_ENABLE MX_FOURCC('e', 'n', 'b', 'l')        /* text: the enable expression */
#define MX_PROPERTY_MAX_SIZE MX_FOURCC('f', 'x', 'm', 's')      /* width, height */
#define MX_PROPERTY_FLAGS MX_FOURCC('e', 'x', 'p', 'f')         /* 4 bytes as stored */
#define MX_PROPERTY_CASE_INFO MX_FOURCC('f', 'i', 'c', 'i')     /* 7 cases of 4 bytes */

#define MX_KIND_FILTER MX_FOURCC('8', 'B', 'F', 'M')
#define MX_KIND_AUTOMATION MX_FOURCC('8', 'L', 'I', 'Z')

/* Terminology reference (data of MX_PROPERTY_TERMINOLOGY). */
#define MX_TERMS_VERSION MX_FOURCC('v', 'e', 'r', 's')
#define MX_TERMS_CLASS MX_FOURCC('c', 'l', 'a', 's')
#define MX_TERMS_EVENT MX_FOURCC('e', 'v', 'n', 't')
#define MX_TERMS_RESOURCE MX_FOURCC('r', 's', 'i', 'd')
#define MX_TERMS_SCOPE MX_FOURCC('s', 'c', 'o', 'p')

/* Filter case info: one entry per case, in the order flat image, flat with selection, floating
 * selection, editable transparency, editable transparency with selection, preserved
 * transparency, preserved transparency with selection. */
enum { mxFilterCaseCount = 7 };
enum { mxCaseHandlingAsIs = 1 };
#define MX_CASE_FLAG_DONT_COPY_TO_DESTINATION 0x01
#define MX_CASE_FLAG_WORKS_WITH_BLANK_DATA 0x02
#define MX_CASE_FLAG_FILTERS_LAYER_MASK 0x04
#define MX_CASE_FLAG_WRITES_OUTSIDE_SELECTION 0x08

typedef struct MxFilterCaseInfo {
    uint8_t inputHandling;
    uint8_t outputHandling;
    uint8_t flags1;
    uint8_t flags2;
} MxFilterCaseInfo;

/* Scripting terminology (resource MX_RESOURCE_TERMINOLOGY): a list holding version, language,
 * script and one list per suite; a suite holds its texts and codes and one list per event and
 * per enumeration, and so on down to parameters and enumerated values. */
#define MX_AETE_VERSION MX_FOURCC('v', 'e', 'r', 's')
#define MX_AETE_LANGUAGE MX_FOURCC('l', 'a', 'n', 'g')
#define MX_AETE_SCRIPT MX_FOURCC('s', 'c', 'r', 'p')
#define MX_AETE_SUITE MX_FOURCC('s', 'u', 'i', 't')
#define MX_AETE_EVENT MX_FOURCC('e', 'v', 'n', 't')
#define MX_AETE_ENUMERATION MX_FOURCC('e', 'n', 'u', 'm')
#define MX_AETE_ENUMERATED_VALUE MX_FOURCC('e', 'n', 'm', 'v')
#define MX_AETE_PARAMETER MX_FOURCC('p', 'a', 'r', 'm')
#define MX_AETE_DIRECT_PARAMETER MX_FOURCC('d', 'p', 'r', 'm')
#define MX_AETE_NAME MX_FOURCC('n', 'a', 'm', 'e')
#define MX_AETE_DESCRIPTION MX_FOURCC('d', 'e', 's', 'c')
#define MX_AETE_ID MX_FOURCC('i', 'd', ' ', ' ')
#define MX_AETE_CLASS MX_FOURCC('c', 'l', 'a', 's')
#define MX_AETE_LEVEL MX_FOURCC('l', 'e', 'v', 'l')
#define MX_AETE_REPLY MX_FOURCC('r', 'p', 'l', 'y')
#define MX_AETE_KEY MX_FOURCC('k', 'e', 'y', ' ')
#define MX_AETE_TYPE MX_FOURCC('t', 'y', 'p', 'e')
#define MX_AETE_FLAGS MX_FOURCC('f', 'l', 'a', 'g')
#define MX_AETE_CODE MX_FOURCC('c', 'o', 'd', 'e')

typedef struct MxResource {
    MxFourCC type; /* MX_RESOURCE_PLUGIN or MX_RESOURCE_TERMINOLOGY */
    int32_t id;
    uint32_t length;
    const uint8_t* bytes;
} MxResource;

#define MX_RESOURCE_DIRECTORY_VERSION 1

typedef struct MxResourceDirectory {
    MxRecordHeader header;
    uint32_t count;
    const MxResource* resources;
} MxResourceDirectory;

typedef const MxResourceDirectory*(MX_CALL* MxResourcesEntry)(void);

#define MX_RESOURCES_ENTRY_NAME "MaridexPluginResources"

MX_END_DECLS

#endif
