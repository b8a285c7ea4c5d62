// FBXDocument: record queries, the inflating of compressed arrays when they are asked for, and the
// conversion of arrays and plain value lists into numbers. Knows neither front end: FBXDocumentRead.cpp
// chooses and runs one.
#include "engine/fbx/FBXDocument.h"

#include "engine/fbx/FBXBytes.h"

#include <cmath>
#include <cstring>
#include <libdeflate.h>
#include <limits>
#include <string>

namespace
{

// Reads one stored element at p as a double. 'l' values beyond 2^53 round, and 'b' and 'c' bytes
// become 0 to 255. Returns false only for a code that is no array type.
bool ElementAsReal(char code, const unsigned char* p, double& out)
{
    switch (code)
    {
        case 'd':
            out = LoadLittleEndian<double>(p);
            return true;
        case 'f':
            out = LoadLittleEndian<float>(p);
            return true;
        case 'i':
            out = LoadLittleEndian<std::int32_t>(p);
            return true;
        case 'l':
            out = static_cast<double>(LoadLittleEndian<std::int64_t>(p));
            return true;
        case 'b':
        case 'c':
            out = *p;
            return true;
        default:
            return false;
    }
}

// True only for a whole number within int's range: 3.0 gives 3, while 2.5 and 3e9 give false.
bool RealToInt(double v, int& out)
{
    // Also false for NaN: every comparison with it fails.
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) || std::floor(v) != v)
    {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool IntegerToInt(std::int64_t v, int& out)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

} // namespace

FBXDocument::FBXDocument() = default;
FBXDocument::~FBXDocument() = default;

// Frees the decompressor that Inflate allocated on its first use.
void FBXDocument::InflaterDeleter::operator()(libdeflate_decompressor* d) const
{
    libdeflate_free_decompressor(d);
}

// Returns the document to its empty state. The decompressor, the scratch block and its size are
// kept, so later requests for compressed arrays reuse them.
void FBXDocument::Clear()
{
    header = FBXHeader();
    records.clear();
    values.clear();
    blocks.clear();
    chunkNext = nullptr;
    chunkLeft = 0;
    memoryUsed = 0;
    source = nullptr;
    arrayFailure.clear();
}

bool FBXDocument::Inflate(const FBXValue& value, void* out) const
{
    // The exact inflated size: 1000 'd' elements need 8000 bytes.
    const std::size_t bytes = std::size_t(value.size) * ArrayElementSize(value.code);
    if (!inflater)
    {
        // Made once per document, on first need. If allocation fails it stays null, and the
        // message below then reports a lack of memory rather than a bad stream.
        inflater.reset(libdeflate_alloc_decompressor());
    }
    // The whole stream into a buffer of exactly the array's size, checksum included: anything but
    // a stream that fills it to the last byte is refused.
    unsigned char none = 0;
    // With no place to return the actual size, libdeflate accepts only a stream that fills the
    // buffer exactly. An empty array inflates into a local byte instead of out.
    if (!inflater ||
        libdeflate_zlib_decompress(inflater.get(), value.elements, DeflatedLength(value),
                                   bytes == 0 ? &none : out, bytes, nullptr) != LIBDEFLATE_SUCCESS)
    {
        // Only the first failure is kept, so ArrayFailure names the earliest array that was asked
        // for and refused.
        if (arrayFailure.empty())
        {
            // The type byte and the 12-byte array header come before the stream.
            const std::size_t at = static_cast<std::size_t>(value.elements - 13 - source);
            arrayFailure = (inflater ? "compressed array does not inflate to its element count at byte "
                                     : "no memory to inflate a compressed array at byte ") +
                           std::to_string(at);
        }
        return false;
    }
    return true;
}

// Uncompressed elements are returned where they stand. Compressed ones are inflated into the
// scratch block, which only grows: after an 800-byte array, a 400-byte one reuses the same block.
// A later compressed request overwrites what an earlier one returned, and elements is set even
// when inflating fails.
bool FBXDocument::Elements(const FBXValue& value, const unsigned char*& elements) const
{
    elements = value.elements;
    if (!value.deflated)
    {
        return true;
    }
    // Charged while the file was read; one block serves every array asked for, the largest so far.
    const std::size_t bytes = std::size_t(value.size) * ArrayElementSize(value.code);
    // The null test covers an empty array asked for first, while scratchSize is still 0. One byte
    // is allocated then, so scratch is never null afterwards.
    if (scratchSize < bytes || !scratch)
    {
        scratch.reset(new unsigned char[bytes == 0 ? 1 : bytes]);
        scratchSize = bytes;
    }
    elements = scratch.get();
    return Inflate(value, scratch.get());
}

// Record 0 is the nameless root whenever any record exists; an empty document gives a null record.
FBXRecord FBXDocument::Root() const
{
    return records.empty() ? FBXRecord() : FBXRecord(this, 0);
}

std::string_view FBXRecord::Name() const
{
    if (!document)
    {
        return {};
    }
    const FBXDocument::RecordData& r = document->records[index];
    return std::string_view(r.name, r.nameLength);
}

std::size_t FBXRecord::ValueCount() const
{
    return document ? document->records[index].valueCount : 0;
}

// firstValue is where this record's contiguous run of values starts in values.
const FBXValue& FBXRecord::Value(std::size_t i) const
{
    return document->values[document->records[index].firstValue + i];
}

FBXRecord FBXRecord::FirstChild() const
{
    if (!document)
    {
        return {};
    }
    const std::uint32_t child = document->records[index].firstChild;
    // kNone marks a missing child or sibling.
    return child == FBXDocument::kNone ? FBXRecord() : FBXRecord(document, child);
}

FBXRecord FBXRecord::NextSibling() const
{
    if (!document)
    {
        return {};
    }
    const std::uint32_t next = document->records[index].nextSibling;
    return next == FBXDocument::kNone ? FBXRecord() : FBXRecord(document, next);
}

// A linear scan of the children in file order that returns the first match.
FBXRecord FBXRecord::Find(std::string_view name) const
{
    for (FBXRecord child : Children())
    {
        if (child.Name() == name)
        {
            return child;
        }
    }
    return {};
}

std::string_view FBXRecord::StringValue(std::size_t i) const
{
    if (i >= ValueCount())
    {
        return {};
    }
    const FBXValue& v = Value(i);
    // Raw values give an empty view as well.
    return v.type == FBXValueType::String ? std::string_view(v.bytes, v.size) : std::string_view();
}

bool FBXRecord::NumberValue(std::size_t i, double& out) const
{
    if (i >= ValueCount())
    {
        return false;
    }
    const FBXValue& v = Value(i);
    if (v.type == FBXValueType::Integer)
    {
        // Integers beyond 2^53 round to the nearest double.
        out = static_cast<double>(v.integer);
        return true;
    }
    if (v.type == FBXValueType::Real)
    {
        out = v.real;
        return true;
    }
    return false;
}

bool FBXRecord::IntegerValue(std::size_t i, std::int64_t& out) const
{
    if (i >= ValueCount())
    {
        return false;
    }
    const FBXValue& v = Value(i);
    if (v.type == FBXValueType::Integer)
    {
        out = v.integer;
        return true;
    }
    // 2^63 itself is not representable; the bound keeps the conversion defined.
    if (v.type == FBXValueType::Real && std::floor(v.real) == v.real && v.real >= -9.2233720368547758e18 &&
        v.real < 9.2233720368547758e18)
    {
        // 3.0 gives 3, while 3.5 and 1e19 give false.
        out = static_cast<std::int64_t>(v.real);
        return true;
    }
    return false;
}

bool FBXRecord::ArrayElements(const unsigned char*& elements) const
{
    // The count test comes first, so Value(0) is never read on a record that has no values.
    return ValueCount() > 0 && Value(0).type == FBXValueType::Array && document->Elements(Value(0), elements);
}

bool FBXRecord::CopyArray(void* out) const
{
    if (ValueCount() == 0 || Value(0).type != FBXValueType::Array)
    {
        return false;
    }
    const FBXValue& v = Value(0);
    if (v.deflated)
    {
        return document->Inflate(v, out);
    }
    // An empty array copies nothing.
    if (v.size > 0)
    {
        std::memcpy(out, v.elements, std::size_t(v.size) * ArrayElementSize(v.code));
    }
    return true;
}

// Called only when the single value is an array. When its code equals own ('d' for double, 'i' for
// int), the elements land straight in out. Otherwise elements is set, and the caller converts each
// element into out's slots.
template <class T>
bool FBXRecord::ArrayInto(std::vector<T>& out, char own, const unsigned char*& elements) const
{
    const FBXValue& v = Value(0);
    out.resize(v.size);
    elements = nullptr;
    const bool ok = v.code == own ? CopyArray(out.data()) : document->Elements(v, elements);
    if (!ok)
    {
        out.clear();
    }
    return ok;
}

// A single array value is converted element by element. Any other list is read as scalars, so an
// array among several values fails NumberValue. The values 1 and 2.5 give {1.0, 2.5}.
bool FBXRecord::ReadReals(std::vector<double>& out) const
{
    out.clear();
    const std::size_t n = ValueCount();
    if (n == 1 && Value(0).type == FBXValueType::Array)
    {
        const FBXValue& v = Value(0);
        const unsigned char* elements = nullptr;
        if (!ArrayInto(out, 'd', elements))
        {
            return false;
        }
        // Null means the array was already of type 'd' and was copied straight into out.
        if (!elements)
        {
            return true;
        }
        const std::size_t step = ArrayElementSize(v.code);
        for (std::size_t i = 0; i < v.size; ++i)
        {
            if (!ElementAsReal(v.code, elements + i * step, out[i]))
            {
                out.clear();
                return false;
            }
        }
        return true;
    }
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (!NumberValue(i, out[i]))
        {
            out.clear();
            return false;
        }
    }
    return true;
}

// Array elements are converted by code: 'i' is copied straight, 'l' must fit in an int, 'b' and
// 'c' widen, and 'f' and 'd' must be whole numbers in range. A 'd' element of 2.5 fails the whole
// list.
bool FBXRecord::ReadInts(std::vector<int>& out) const
{
    out.clear();
    const std::size_t n = ValueCount();
    if (n == 1 && Value(0).type == FBXValueType::Array)
    {
        const FBXValue& v = Value(0);
        const unsigned char* elements = nullptr;
        if (!ArrayInto(out, 'i', elements))
        {
            return false;
        }
        if (!elements)
        {
            return true;
        }
        bool ok = true;
        switch (v.code)
        {
            case 'l':
                // Having ok in the loop condition stops at the first element out of int's range.
                for (std::size_t i = 0; i < v.size && ok; ++i)
                {
                    ok = IntegerToInt(LoadLittleEndian<std::int64_t>(elements + i * 8), out[i]);
                }
                break;
            case 'b':
            case 'c':
                for (std::size_t i = 0; i < v.size; ++i)
                {
                    out[i] = elements[i];
                }
                break;
            default:
            {
                const std::size_t step = ArrayElementSize(v.code);
                double real = 0.0;
                for (std::size_t i = 0; i < v.size && ok; ++i)
                {
                    ok = ElementAsReal(v.code, elements + i * step, real) && RealToInt(real, out[i]);
                }
                break;
            }
        }
        // A failed conversion leaves no partial list.
        if (!ok)
        {
            out.clear();
        }
        return ok;
    }
    // Scalars follow the same rules: integers must fit in an int, and reals must be whole and in
    // range.
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const FBXValue& v = Value(i);
        const bool ok = (v.type == FBXValueType::Integer && IntegerToInt(v.integer, out[i])) ||
                        (v.type == FBXValueType::Real && RealToInt(v.real, out[i]));
        if (!ok)
        {
            out.clear();
            return false;
        }
    }
    return true;
}
