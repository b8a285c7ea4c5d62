// Internal to the FBX reader: values and array elements as the binary format stores them, shared by
// the binary front end, the document's conversions and the scene's number lists.
#pragma once

#include "engine/fbx/FBXDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The FBX reader copies little-endian array elements as they are; it needs a little-endian host."
#endif

// A binary file's header: the magic, 0x1A, the byte-order byte and the version. Its records follow.
constexpr std::size_t kFBXBinaryHeaderSize = 27;

// The little-endian value at p, which need not be aligned.
template <class T> T LoadLittleEndian(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// The stored length of a deflated array's stream: the last field of the binary array header, which
// stands right before the stream.
inline std::uint32_t DeflatedLength(const FBXValue& value)
{
    return LoadLittleEndian<std::uint32_t>(value.elements - 4);
}

// Bytes per element of an array of the given type code; 0 for a code that is no array type.
inline std::size_t ArrayElementSize(char code)
{
    switch (code)
    {
        case 'd':
        case 'l':
            return 8;
        case 'f':
        case 'i':
            return 4;
        case 'b':
        case 'c':
            return 1;
        default:
            return 0;
    }
}
