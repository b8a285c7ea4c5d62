// Internal to the FBX reader: how the two front ends fill an FBXDocument, with the memory budget of
// FBXLimits charged for everything they add. Not for callers of the reader.
#pragma once

#include "engine/fbx/FBXDocument.h"

#include <algorithm>
#include <cstring>

class FBXDocumentBuilder
{
public:
    FBXDocumentBuilder(FBXDocument& doc, const FBXLimits& lim)
        : document(doc)
        , limits(lim)
    {
    }

    static constexpr std::uint32_t kNone = FBXDocument::kNone;

    const FBXLimits& Limits() const { return limits; }
    void SetHeader(const FBXHeader& header) { document.header = header; }
    void SetSource(const unsigned char* bytes) { document.source = bytes; }

    // Charges `bytes` against the budget; false when it would be exceeded.
    bool Charge(std::size_t bytes)
    {
        if (bytes > limits.maxMemory || document.memoryUsed > limits.maxMemory - bytes)
        {
            return false;
        }
        document.memoryUsed += bytes;
        return true;
    }

    // Gives back what an earlier Charge took, when the bytes move into a block charged anew.
    void Release(std::size_t bytes) { document.memoryUsed -= bytes; }

    // Room for the records and values a file of `size` bytes typically holds (real files spend 40
    // to 800 bytes per record; 7.x files 9 to 240 bytes per value, 6.x files, whose number lists are
    // one value per number, down to 7), so large files are not copied over and over as the tables
    // grow. Only address space is set aside; the budget is charged as they fill.
    void Reserve(std::size_t size, int version)
    {
        const std::size_t cap = limits.maxMemory;
        const std::size_t bytesPerValue = version < 7000 ? 7 : 12;
        document.records.reserve(std::min(size / 40, cap / sizeof(FBXDocument::RecordData)) + 1);
        document.values.reserve(std::min(size / bytesPerValue, cap / sizeof(FBXValue)) + 1);
    }

    // The nameless root that holds the top-level records.
    void AddRoot()
    {
        document.records.push_back({"", 0, 0, 0, kNone, kNone, kNone});
        document.memoryUsed += sizeof(FBXDocument::RecordData);
    }

    // A new last child of `parent`, whose values are the ones added until FinishValues.
    // kNone when the budget is spent.
    std::uint32_t AddRecord(std::uint32_t parent, const char* name, std::uint32_t nameLength)
    {
        if (!Charge(sizeof(FBXDocument::RecordData)) || document.records.size() >= kNone - 1)
        {
            return kNone;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(document.records.size());
        // Filled field by field where it lies: a record built aside and copied over is read back
        // in wide loads that the processor cannot serve from the narrow stores just made, a stall
        // paid for every record and value of a file.
        FBXDocument::RecordData& r = document.records.emplace_back();
        r.name = name;
        r.nameLength = nameLength;
        r.firstValue = static_cast<std::uint32_t>(document.values.size());
        r.valueCount = 0;
        r.firstChild = kNone;
        r.lastChild = kNone;
        r.nextSibling = kNone;
        FBXDocument::RecordData& p = document.records[parent];
        if (p.lastChild == kNone)
        {
            p.firstChild = index;
        }
        else
        {
            document.records[p.lastChild].nextSibling = index;
        }
        p.lastChild = index;
        return index;
    }

    // Appends a value to the record added last. False when the budget is spent.
    bool AddValue(const FBXValue& value)
    {
        if (!Charge(sizeof(FBXValue)) || document.values.size() >= kNone - 1)
        {
            return false;
        }
        FBXValue& v = document.values.emplace_back();
        v.type = value.type;
        v.code = value.code;
        v.deflated = value.deflated;
        v.size = value.size;
        std::memcpy(&v.integer, &value.integer, sizeof v.integer); // whichever member is in use
        return true;
    }

    void FinishValues(std::uint32_t record)
    {
        FBXDocument::RecordData& r = document.records[record];
        r.valueCount = static_cast<std::uint32_t>(document.values.size()) - r.firstValue;
    }

    // Storage that lives as long as the document; null when the budget is spent.
    unsigned char* AllocateBlock(std::size_t bytes)
    {
        if (!Charge(bytes))
        {
            return nullptr;
        }
        // Small blocks (most ASCII arrays are a few dozen numbers) are cut from shared chunks, so
        // that a file of many short arrays costs few allocations.
        constexpr std::size_t kChunk = 64 * 1024;
        constexpr std::size_t kSmall = kChunk / 16;
        // Eight-byte steps keep every block aligned for doubles.
        const std::size_t rounded = bytes == 0 ? 8 : (bytes + 7) & ~std::size_t(7);
        if (bytes > kSmall)
        {
            document.blocks.emplace_back(new unsigned char[bytes]);
            return document.blocks.back().get();
        }
        if (document.chunkLeft < rounded)
        {
            document.blocks.emplace_back(new unsigned char[kChunk]);
            document.chunkNext = document.blocks.back().get();
            document.chunkLeft = kChunk;
        }
        unsigned char* block = document.chunkNext;
        document.chunkNext += rounded;
        document.chunkLeft -= rounded;
        return block;
    }

    static FBXValue Integer(char code, std::int64_t v)
    {
        FBXValue value;
        value.type = FBXValueType::Integer;
        value.code = code;
        value.deflated = false;
        value.size = 0;
        value.integer = v;
        return value;
    }
    static FBXValue Real(char code, double v)
    {
        FBXValue value;
        value.type = FBXValueType::Real;
        value.code = code;
        value.deflated = false;
        value.size = 0;
        value.real = v;
        return value;
    }
    static FBXValue Bytes(FBXValueType type, char code, const char* bytes, std::uint32_t size)
    {
        FBXValue value;
        value.type = type;
        value.code = code;
        value.deflated = false;
        value.size = size;
        value.bytes = bytes;
        return value;
    }
    static FBXValue Array(char code, const unsigned char* elements, std::uint32_t count)
    {
        FBXValue value;
        value.type = FBXValueType::Array;
        value.code = code;
        value.deflated = false;
        value.size = count;
        value.elements = elements;
        return value;
    }

    // An array of `count` elements held by the zlib stream at `stream`, which follows the array's
    // header in the file (its stored length is the header's last four bytes); inflated when asked for.
    static FBXValue Deflated(char code, const unsigned char* stream, std::uint32_t count)
    {
        FBXValue value = Array(code, stream, count);
        value.deflated = true;
        return value;
    }

private:
    FBXDocument& document;
    const FBXLimits& limits;
};

// The two front ends. Both expect a document that holds only its root; on failure the caller
// clears it.
FBXResult ReadBinaryFBX(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size,
                        const FBXHeader& header);
FBXResult ReadTextFBX(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size);
// Reads the first top-level record of an ASCII file only; false when there is none or it is broken.
bool ReadFirstTextRecord(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size);
