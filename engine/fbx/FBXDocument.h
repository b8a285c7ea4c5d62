// FBXDocument: the record tree of an FBX file, the same whichever encoding it came from.
//
// Reads: binary FBX (13-byte record headers, 25-byte ones from 7500 on, raw and zlib arrays, 6.1's
// plain value lists) and ASCII FBX (comments, quoted strings with &quot; &lf; &cr;, "*N { a: ... }"
// arrays, plain comma lists), versions 6000 to 7700. Refuses anything else at the header: other
// versions, big-endian binaries, files that are not FBX. Never reads outside the given bytes; every
// count, offset and length the file gives is checked, and FBXLimits bounds depth and memory.
//
// The document does not copy the file: names, most strings and raw arrays point into the bytes it
// was read from, which must stay alive and unchanged while the document is used. Compressed arrays
// stay compressed until ReadReals or ReadInts asks for them (most files hold animation curves, skin
// weights and edges that a scene never uses): their claimed length is checked and charged against
// the memory budget as the file is read, but a stream that does not inflate to exactly that length
// is only found when it is asked for; that read then fails and ArrayFailure() says why. Asking
// changes the document's scratch state, so one document must not be read from two threads at once.
#pragma once

#include "engine/fbx/FBXResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class FBXEncoding
{
    Binary,
    Text,
};

struct FBXHeader
{
    FBXEncoding encoding = FBXEncoding::Binary;
    // 6100 for FBX 6.1, 7400 for 7.4, ...
    int version = 0;
};

// What the opening step checks: the magic or the ASCII header, and the version. Refused for an
// empty file, a file that is not FBX, a damaged binary header, a big-endian binary or a version
// outside 6000..7700. An ASCII file without the "; FBX 7.4.0 project file" line is accepted when
// its first record is FBXHeaderExtension with an FBXVersion.
FBXResult ProbeFBX(const void* data, std::size_t size, FBXHeader& header);

enum class FBXValueType : std::uint8_t
{
    Integer, // binary Y C B Z I L; ASCII integer literals
    Real,    // binary F D; ASCII numbers with a fraction or an exponent, inf and nan
    String,  // binary S; ASCII quoted strings (entities decoded) and bare words such as T
    Raw,     // binary R
    Array,   // binary f d i l b c; ASCII "*N { a: ... }", held as doubles
};

struct FBXValue
{
    FBXValueType type;
    // The binary format's type code. ASCII values get 'L' (integer), 'D' (real), 'S' (string or
    // bare word) and 'd' (array).
    char code;
    // Arrays: `elements` is still the file's zlib stream, inflated by ReadReals and ReadInts when
    // asked for. Read arrays through those two.
    bool deflated;
    // Bytes of a string or raw value; elements of an array.
    std::uint32_t size;
    union
    {
        std::int64_t integer;
        double real;
        // Strings and raw values: not NUL-terminated, may contain NUL.
        const char* bytes;
        // Arrays: `size` little-endian elements of the code's type, not necessarily aligned (or,
        // when `deflated`, the zlib stream that holds them).
        const unsigned char* elements;
    };
};

class FBXDocument;
struct FBXRecordRange;
struct libdeflate_decompressor;

// A light handle to one record of a document; valid while the document lives. A default handle
// (or one past the last sibling) is null and tests false; its queries give empty results.
class FBXRecord
{
public:
    FBXRecord() = default;

    explicit operator bool() const { return document != nullptr; }
    bool SameAs(const FBXRecord& other) const { return document == other.document && index == other.index; }

    std::string_view Name() const;
    std::size_t ValueCount() const;
    // Value i; unchecked, i < ValueCount().
    const FBXValue& Value(std::size_t i) const;

    FBXRecord FirstChild() const;
    FBXRecord NextSibling() const;
    // First child named `name`, or a null record.
    FBXRecord Find(std::string_view name) const;

    // Value i as a string; empty when there is none or it is not a string.
    std::string_view StringValue(std::size_t i) const;
    // Value i as a number (integers and reals); false when there is none or it is not a number.
    bool NumberValue(std::size_t i, double& out) const;
    // Value i as an integer: an integer value, or a real without fraction in int64's range.
    bool IntegerValue(std::size_t i, std::int64_t& out) const;

    // All values as one list of numbers: the elements of a single array value, or the numeric
    // scalars (6.1 binary and all 6.x ASCII files write plain lists). False, with `out` empty, when
    // some value is not a number or a compressed array does not inflate to its length.
    bool ReadReals(std::vector<double>& out) const;
    // The same list as ints; also false when a number has a fraction or lies outside int's range.
    bool ReadInts(std::vector<int>& out) const;

    // The elements of the first value, an array, without copying them: where they stand in the
    // file, or inflated into the document's scratch block, valid until the next compressed array of
    // the document is asked for. False when that value is no array or does not inflate.
    bool ArrayElements(const unsigned char*& elements) const;

    // The elements of the first value, an array, as stored (little-endian, the size its code
    // gives), copied into `out`, which has room for all of them. A compressed one is inflated
    // straight into `out`, so a caller that converts in place touches no other memory. False when
    // that value is no array or does not inflate; `out` then holds anything.
    bool CopyArray(void* out) const;

    // for (FBXRecord child : record.Children())
    FBXRecordRange Children() const;

private:
    friend class FBXDocument;
    // For ReadReals and ReadInts, with the first value an array: `out` sized for its elements. When
    // they are of the list's own type (code `own`) they are copied or inflated straight into it and
    // `elements` stays null; otherwise `elements` points at them as stored. False, with `out` empty,
    // when they do not inflate.
    template <class T> bool ArrayInto(std::vector<T>& out, char own, const unsigned char*& elements) const;

    FBXRecord(const FBXDocument* doc, std::uint32_t i)
        : document(doc)
        , index(i)
    {
    }

    const FBXDocument* document = nullptr;
    std::uint32_t index = 0;
};

class FBXRecordIterator
{
public:
    explicit FBXRecordIterator(FBXRecord r)
        : record(r)
    {
    }
    FBXRecord operator*() const { return record; }
    FBXRecordIterator& operator++()
    {
        record = record.NextSibling();
        return *this;
    }
    bool operator!=(const FBXRecordIterator& other) const { return record.SameAs(other.record) == false; }

private:
    FBXRecord record;
};

struct FBXRecordRange
{
    FBXRecord first;
    FBXRecordIterator begin() const { return FBXRecordIterator(first); }
    FBXRecordIterator end() const { return FBXRecordIterator(FBXRecord()); }
};

inline FBXRecordRange FBXRecord::Children() const
{
    return FBXRecordRange{FirstChild()};
}

class FBXDocument
{
public:
    FBXDocument();
    ~FBXDocument();
    FBXDocument(const FBXDocument&) = delete;
    FBXDocument& operator=(const FBXDocument&) = delete;

    // Probes the header, then parses the whole file. On failure the document is empty.
    FBXResult Read(const void* data, std::size_t size, const FBXLimits& limits = FBXLimits());

    const FBXHeader& Header() const { return header; }
    // The top-level records are the children of this nameless record.
    FBXRecord Root() const;
    // Bytes allocated for this document (records, values, decoded arrays and strings); compressed
    // arrays count with their inflated size whether or not they were asked for.
    std::size_t MemoryUsed() const { return memoryUsed; }
    // Why the first compressed array that was asked for and did not inflate was refused, with its
    // place in the file ("... at byte N"); empty while every array asked for inflated.
    const std::string& ArrayFailure() const { return arrayFailure; }

private:
    friend class FBXRecord;
    friend class FBXDocumentBuilder;

    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct RecordData
    {
        const char* name;
        std::uint32_t nameLength;
        std::uint32_t firstValue;
        std::uint32_t valueCount;
        std::uint32_t firstChild;
        std::uint32_t lastChild;
        std::uint32_t nextSibling;
    };

    struct InflaterDeleter
    {
        void operator()(libdeflate_decompressor* d) const;
    };

    void Clear();
    // Inflates a deflated array into `out`, which has room for exactly its elements; false, with
    // arrayFailure set, when the stream does not inflate to exactly that.
    bool Inflate(const FBXValue& value, void* out) const;
    // The elements of an array value: in the file, or inflated into the scratch block (valid until
    // the next call). False when a deflated one does not inflate.
    bool Elements(const FBXValue& value, const unsigned char*& elements) const;

    FBXHeader header;
    // The bytes read, for the place of an array that fails to inflate.
    const unsigned char* source = nullptr;
    std::vector<RecordData> records;
    std::vector<FBXValue> values;
    // Decoded data that is not in the file as it stands: inflated arrays, ASCII arrays, strings
    // with entities.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    // The free end of the last chunk that small blocks are cut from.
    unsigned char* chunkNext = nullptr;
    std::size_t chunkLeft = 0;
    std::size_t memoryUsed = 0;
    // Inflating on demand: one decompressor and one scratch block per document, reused by every
    // array asked for.
    mutable std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater;
    mutable std::unique_ptr<unsigned char[]> scratch;
    mutable std::size_t scratchSize = 0;
    mutable std::string arrayFailure;
};
