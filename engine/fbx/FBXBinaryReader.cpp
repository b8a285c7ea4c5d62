// Binary front end: record headers (13 bytes, 25 from version 7500 on), typed values, raw and zlib
// arrays. Every offset and length the file gives is checked against the bytes of its enclosing
// record before it is used; the footer after the top-level null record is not read. Zlib arrays are
// left compressed: the document inflates them when they are asked for.
#include "engine/fbx/FBXBytes.h"
#include "engine/fbx/FBXDocumentBuilder.h"

#include <string>

namespace
{

// Deflate cannot expand its input by more than about 1032 to 1; a stream that claims more is
// refused before any memory is set aside for it.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Walks the binary record tree depth-first and hands each record's name and values to the builder
// in file order. It reads the file bytes in place and keeps only its position. The first check
// that fails stores its reason and offset, every caller then returns false at once, and Run turns
// that into the result.
class BinaryReader
{
public:
    // Files of version 7500 and later store the three header counts in 64 bits and earlier ones in
    // 32 bits, which fixes the size of every record header.
    BinaryReader(FBXDocumentBuilder& b, const unsigned char* d, std::size_t s, int version)
        : builder(b)
        , data(d)
        , size(s)
        , wide(version >= 7500)
    {
    }

    // Top-level records start right after the 27-byte file header and are read as children of
    // record 0, the builder's nameless root, at depth 1. Only a null record ends the list
    // successfully. Running into the end of the bytes first is a failure, so a file cut off right
    // after a complete record is still refused.
    FBXResult Run()
    {
        std::size_t pos = kFBXBinaryHeaderSize;
        for (;;)
        {
            if (pos >= size)
            {
                return Failure("the top-level record list has no end", pos);
            }
            bool isNull = false;
            // ReadRecord moves pos past the whole record, children included, so the loop does no
            // arithmetic of its own.
            if (!ReadRecord(pos, size, 0, 1, isNull))
            {
                return Failure(error, errorOffset);
            }
            if (isNull)
            {
                return FBXResult::Success();
            }
        }
    }

private:
    FBXResult Failure(const std::string& what, std::size_t offset)
    {
        // The offset becomes part of the text, e.g. "record header cut short at byte 27".
        return FBXResult::Failure(FBXStatus::CannotImport, what + " at byte " + std::to_string(offset));
    }

    // Returns false so that a check can end with return Fail(...). Every caller stops on false, so
    // the stored reason is the first failure and the only one.
    bool Fail(const char* what, std::size_t offset)
    {
        error = what;
        errorOffset = offset;
        return false;
    }

    // One record starting at `pos`, which must end by `limit`. A null record (all zero) ends the
    // list it stands in: `isNull` is set and nothing is added.
    bool ReadRecord(std::size_t& pos, std::size_t limit, std::uint32_t parent, std::size_t depth,
                    bool& isNull)
    {
        // Three counts of 8 or 4 bytes plus one name-length byte: 3 * 8 + 1 = 25 and 3 * 4 + 1 =
        // 13.
        const std::size_t headerSize = wide ? 25 : 13;
        // pos never passes limit, so the subtraction cannot wrap.
        if (limit - pos < headerSize)
        {
            return Fail("record header cut short", pos);
        }
        std::uint64_t endOffset, valueCount, valuesLength;
        if (wide)
        {
            endOffset = LoadLittleEndian<std::uint64_t>(data + pos);
            valueCount = LoadLittleEndian<std::uint64_t>(data + pos + 8);
            valuesLength = LoadLittleEndian<std::uint64_t>(data + pos + 16);
        }
        else
        {
            endOffset = LoadLittleEndian<std::uint32_t>(data + pos);
            valueCount = LoadLittleEndian<std::uint32_t>(data + pos + 4);
            valuesLength = LoadLittleEndian<std::uint32_t>(data + pos + 8);
        }
        const std::size_t nameLength = data[pos + headerSize - 1];
        // A null record consumes its header bytes, so the parent can check that its children end
        // exactly at its own end.
        if (endOffset == 0 && valueCount == 0 && valuesLength == 0 && nameLength == 0)
        {
            pos += headerSize;
            isNull = true;
            return true;
        }
        // This is checked after the null test, so a list one level past the limit can still be
        // closed by its null record.
        if (depth > builder.Limits().maxRecordDepth)
        {
            return Fail("records nested too deep", pos);
        }
        const std::size_t namePos = pos + headerSize;
        // namePos is at most limit here because the header fitted.
        if (nameLength > limit - namePos)
        {
            return Fail("record name runs past its parent", pos);
        }
        const std::size_t valuesPos = namePos + nameLength;
        // Some Maya files leave EndOffset 0 on leaf records: such a record ends with its values.
        const bool endsWithValues = endOffset == 0;
        // EndOffset counts from the start of the file. It must lie past this record's start and no
        // further than its parent's end.
        if (!endsWithValues && (endOffset <= pos || endOffset > limit))
        {
            return Fail("record end offset outside its parent", pos);
        }
        if (!endsWithValues && endOffset < valuesPos)
        {
            return Fail("record ends inside its own header", pos);
        }
        // A record that ends with its values is bounded only by its parent.
        const std::size_t recordLimit = endsWithValues ? limit : static_cast<std::size_t>(endOffset);
        if (valuesLength > recordLimit - valuesPos)
        {
            return Fail("record values run past the record's end", pos);
        }
        const std::size_t valuesEnd = valuesPos + static_cast<std::size_t>(valuesLength);
        // The smallest value is two bytes (a type code and one byte).
        if (valueCount > valuesLength / 2)
        {
            return Fail("more values than the value bytes can hold", pos);
        }
        // The record is added before its values, which then follow it through AddValue in file
        // order.
        const std::uint32_t record = builder.AddRecord(parent, reinterpret_cast<const char*>(data + namePos),
                                                       static_cast<std::uint32_t>(nameLength));
        if (record == FBXDocumentBuilder::kNone)
        {
            return Fail("memory limit reached", pos);
        }
        std::size_t p = valuesPos;
        for (std::uint64_t i = 0; i < valueCount; ++i)
        {
            if (!ReadValue(p, valuesEnd))
            {
                return false;
            }
        }
        // Leftover bytes between the last value and the end given by valuesLength are refused, not
        // skipped.
        if (p != valuesEnd)
        {
            return Fail("record values do not fill their length", p);
        }
        // Ends this record's values before any child record is read.
        builder.FinishValues(record);
        pos = valuesEnd;
        if (endsWithValues)
        {
            return true;
        }
        // Children are read until the record's end or a null record. A list closed by a null
        // record and one that simply fills the record are both accepted.
        while (pos < recordLimit)
        {
            bool childIsNull = false;
            if (!ReadRecord(pos, recordLimit, record, depth + 1, childIsNull))
            {
                return false;
            }
            if (childIsNull)
            {
                break;
            }
        }
        // Bytes left after a null child, or a child list that stopped short of the record's end,
        // fail here.
        if (pos != recordLimit)
        {
            return Fail("record children do not end at the record's end", pos);
        }
        return true;
    }

    // Reads one value at p: a type code byte, then its payload, all of which must lie before end,
    // and leaves p just past it. Scalars are decoded here. Strings and raw bytes are passed on as
    // pointers into the file with their length.
    bool ReadValue(std::size_t& p, std::size_t end)
    {
        if (p >= end)
        {
            return Fail("value cut short", p);
        }
        const char code = static_cast<char>(data[p]);
        const std::size_t at = p;
        ++p;
        const std::size_t left = end - p;
        FBXValue value;
        switch (code)
        {
            // C, B and Z take one byte, stored as an integer from 0 to 255.
            case 'C':
            case 'B':
            case 'Z':
                if (left < 1)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Integer(code, data[p]);
                p += 1;
                break;
            case 'Y':
                if (left < 2)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Integer(code, LoadLittleEndian<std::int16_t>(data + p));
                p += 2;
                break;
            case 'I':
                if (left < 4)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Integer(code, LoadLittleEndian<std::int32_t>(data + p));
                p += 4;
                break;
            case 'L':
                if (left < 8)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Integer(code, LoadLittleEndian<std::int64_t>(data + p));
                p += 8;
                break;
            case 'F':
                if (left < 4)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Real(code, LoadLittleEndian<float>(data + p));
                p += 4;
                break;
            case 'D':
                if (left < 8)
                {
                    return Fail("value cut short", at);
                }
                value = FBXDocumentBuilder::Real(code, LoadLittleEndian<double>(data + p));
                p += 8;
                break;
            case 'S':
            case 'R':
            {
                if (left < 4)
                {
                    return Fail("value cut short", at);
                }
                const std::uint32_t length = LoadLittleEndian<std::uint32_t>(data + p);
                // left is at least 4 here; with 10 bytes left, a length of at most 6 fits.
                if (length > left - 4)
                {
                    return Fail("string runs past the record's values", at);
                }
                value = FBXDocumentBuilder::Bytes(code == 'S' ? FBXValueType::String : FBXValueType::Raw,
                                                  code, reinterpret_cast<const char*>(data + p + 4), length);
                p += 4 + std::size_t(length);
                break;
            }
            case 'f':
            case 'd':
            case 'l':
            case 'i':
            case 'b':
            case 'c':
                // ReadArray fills value and moves p past the whole array, its header included.
                if (!ReadArray(code, at, p, end, value))
                {
                    return false;
                }
                break;
            default:
                return Fail("unknown value type", at);
        }
        if (!builder.AddValue(value))
        {
            return Fail("memory limit reached", at);
        }
        return true;
    }

    // An array is a 12-byte header (element count, encoding, stored length) followed by
    // storedLength bytes. For encoding 0 these are the elements as they are; for encoding 1 they
    // are a zlib stream.
    bool ReadArray(char code, std::size_t at, std::size_t& p, std::size_t end, FBXValue& value)
    {
        if (end - p < 12)
        {
            return Fail("array header cut short", at);
        }
        const std::uint32_t count = LoadLittleEndian<std::uint32_t>(data + p);
        const std::uint32_t encoding = LoadLittleEndian<std::uint32_t>(data + p + 4);
        const std::uint32_t storedLength = LoadLittleEndian<std::uint32_t>(data + p + 8);
        p += 12;
        // At most 2^32 elements of at most 8 bytes: no overflow in 64 bits.
        const std::uint64_t bytes = std::uint64_t(count) * ArrayElementSize(code);
        if (storedLength > end - p)
        {
            return Fail("array data runs past the record's values", at);
        }
        if (encoding == 0)
        {
            // A raw 'd' array of 3 elements must store exactly 24 bytes.
            if (storedLength != bytes)
            {
                return Fail("raw array length does not match its element count", at);
            }
            value = FBXDocumentBuilder::Array(code, data + p, count);
        }
        else if (encoding == 1)
        {
            // The extra 1024 lets small streams through: a 100-byte stream may claim up to 1032 *
            // 100 + 1024 = 104224 bytes.
            if (bytes > kMaxInflateRatio * storedLength + 1024)
            {
                return Fail("compressed array claims more than its stream can hold", at);
            }
            // Charged now as if inflated, so that the budget is what it would be had every array
            // been inflated; the stream is inflated and checked when the array is asked for.
            if (bytes > builder.Limits().maxMemory || !builder.Charge(static_cast<std::size_t>(bytes)))
            {
                return Fail("memory limit reached", at);
            }
            // The value points at the stream itself, right after the header, so DeflatedLength
            // finds the stored length in the 4 bytes before it.
            value = FBXDocumentBuilder::Deflated(code, data + p, count);
        }
        else
        {
            return Fail("unknown array encoding", at);
        }
        p += storedLength;
        return true;
    }

    // Receives the records and values; its limits bound depth and memory.
    FBXDocumentBuilder& builder;
    // The whole file; every offset the file gives is absolute into these bytes.
    const unsigned char* data;
    std::size_t size;
    bool wide;
    // The reason and byte offset of the first failure, read by Run.
    std::string error;
    std::size_t errorOffset = 0;
};

} // namespace

// The header was probed beforehand, and only its version is used here, to pick the record header
// size.
FBXResult ReadBinaryFBX(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size,
                        const FBXHeader& header)
{
    return BinaryReader(builder, data, size, header.version).Run();
}
