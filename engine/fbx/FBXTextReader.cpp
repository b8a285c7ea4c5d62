// ASCII front end: a tokenizer and a recursive record parser over the file's bytes.
//
// The grammar is small: "Key: value, value, ... { children }", where a value is a number, a quoted
// string, a bare word (Shading: T) or a "*N { a: ... }" array. Newlines are plain whitespace, so a
// value list goes on for as long as a comma follows a value, wherever the line breaks fall (the SDK
// puts the comma at the start of the next line, Blender at the end of the line). Comments run from
// ';' to the end of the line and may stand wherever whitespace may, also inside arrays.
#include "engine/fbx/FBXDocumentBuilder.h"
#include "engine/fbx/FBXTextNumber.h"

#include <cstring>
#include <limits>
#include <string>

using namespace fbxtext;

namespace
{

// inf, infinity, nan and nan(...) in any letter case, as some exporters write them bare.
bool SpecialReal(std::string_view word, double& out)
{
    if (EqualsLower(word, "inf") || EqualsLower(word, "infinity"))
    {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (EqualsLower(word, "nan") ||
        (word.size() > 4 && EqualsLower(word.substr(0, 4), "nan(") && word.back() == ')'))
    {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

class TextReader
{
public:
    TextReader(FBXDocumentBuilder& b, const unsigned char* data, std::size_t size)
        : builder(b)
        , begin(reinterpret_cast<const char*>(data))
        , p(begin)
        , end(begin + size)
    {
    }

    FBXResult Run()
    {
        for (;;)
        {
            SkipSpace();
            if (p == end)
            {
                return FBXResult::Success();
            }
            if (!ReadRecord(0, 1))
            {
                return Failure();
            }
        }
    }

    // Reads the first top-level record only; false when there is none or it is broken.
    bool RunFirstRecord()
    {
        SkipSpace();
        return p != end && ReadRecord(0, 1);
    }

private:
    FBXResult Failure()
    {
        return FBXResult::Failure(FBXStatus::CannotImport,
                                  error + " at byte " + std::to_string(errorAt - begin));
    }

    bool Fail(const char* what, const char* at)
    {
        error = what;
        errorAt = at;
        return false;
    }

    void SkipSpace()
    {
        while (p != end)
        {
            const char c = *p;
            if (IsSpace(c))
            {
                ++p;
            }
            else if (c == ';')
            {
                const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                p = newline ? static_cast<const char*>(newline) + 1 : end;
            }
            else
            {
                return;
            }
        }
    }

    void SkipBlanks()
    {
        while (p != end && (*p == ' ' || *p == '\t'))
        {
            ++p;
        }
    }

    // True when a word starts at p and is followed by ':', i.e. it begins the next record.
    bool AtKey() const
    {
        const char* q = p;
        while (q != end && IsWordChar(*q))
        {
            ++q;
        }
        while (q != end && (*q == ' ' || *q == '\t'))
        {
            ++q;
        }
        return q != end && *q == ':';
    }

    bool ReadRecord(std::uint32_t parent, std::size_t depth)
    {
        if (depth > builder.Limits().maxRecordDepth)
        {
            return Fail("records nested too deep", p);
        }
        const char* nameStart = p;
        const char* nameEnd = p;
        if (*p == '"')
        {
            // Old files quote some keys: "Transport Tool Settings":
            const void* close = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
            if (!close)
            {
                return Fail("unterminated string", p);
            }
            nameStart = p + 1;
            nameEnd = static_cast<const char*>(close);
            p = nameEnd + 1;
        }
        else
        {
            while (p != end && IsWordChar(*p))
            {
                ++p;
            }
            nameEnd = p;
            if (nameEnd == nameStart)
            {
                return Fail("expected a record name", p);
            }
        }
        SkipBlanks();
        if (p == end || *p != ':')
        {
            return Fail("expected ':' after a record name", p);
        }
        ++p;
        const std::size_t nameLength = static_cast<std::size_t>(nameEnd - nameStart);
        if (nameLength > 0xffffffffu)
        {
            return Fail("record name too long", nameStart);
        }
        const std::uint32_t record =
            builder.AddRecord(parent, nameStart, static_cast<std::uint32_t>(nameLength));
        if (record == FBXDocumentBuilder::kNone)
        {
            return Fail("memory limit reached", nameStart);
        }
        if (!ReadValues())
        {
            return false;
        }
        builder.FinishValues(record);
        SkipSpace();
        if (p != end && *p == '{')
        {
            const char* open = p;
            ++p;
            for (;;)
            {
                SkipSpace();
                if (p == end)
                {
                    return Fail("block not closed", open);
                }
                if (*p == '}')
                {
                    ++p;
                    break;
                }
                if (!ReadRecord(record, depth + 1))
                {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether a value starts at p (after whitespace): not a block, not the end of one, not the
    // next record's key.
    bool AtValue() const
    {
        if (p == end)
        {
            return false;
        }
        const char c = *p;
        if (c == '"' || c == '*' || IsNumberStart(c))
        {
            return true;
        }
        return IsWordChar(c) && !AtKey();
    }

    bool ReadValues()
    {
        SkipSpace();
        // "Content: ," followed by the values on the next lines.
        if (p != end && *p == ',')
        {
            ++p;
            SkipSpace();
        }
        if (!AtValue())
        {
            return true;
        }
        for (;;)
        {
            if (!ReadValue())
            {
                return false;
            }
            SkipSpace();
            if (p == end || *p != ',')
            {
                return true;
            }
            ++p;
            SkipSpace();
            if (!AtValue())
            {
                return Fail("expected a value after ','", p);
            }
        }
    }

    bool Add(const FBXValue& value, const char* at)
    {
        return builder.AddValue(value) || Fail("memory limit reached", at);
    }

    bool ReadValue()
    {
        const char* at = p;
        const char c = *p;
        if (c == '"')
        {
            FBXValue value;
            return ReadString(value) && Add(value, at);
        }
        if (c == '*')
        {
            return ReadArray();
        }
        if (IsNumberStart(c))
        {
            FBXValue value;
            return ReadNumber(value) && Add(value, at);
        }
        while (p != end && IsWordChar(*p))
        {
            ++p;
        }
        const std::string_view word(at, static_cast<std::size_t>(p - at));
        double special = 0.0;
        if (SpecialReal(word, special))
        {
            return Add(FBXDocumentBuilder::Real('D', special), at);
        }
        return Add(
            FBXDocumentBuilder::Bytes(FBXValueType::String, 'S', at, static_cast<std::uint32_t>(word.size())),
            at);
    }

    bool ReadString(FBXValue& value)
    {
        const char* open = p;
        const char* first = p + 1;
        // Most strings are short names: one pass over them looks for the closing quote and for
        // entities at once; longer ones are left to memchr.
        const char* last = first;
        bool entity = false;
        const char* shortEnd = end - first > 64 ? first + 64 : end;
        while (last != shortEnd && *last != '"')
        {
            entity = entity || *last == '&';
            ++last;
        }
        if (last == shortEnd)
        {
            const void* close = std::memchr(last, '"', static_cast<std::size_t>(end - last));
            if (!close)
            {
                return Fail("unterminated string", open);
            }
            last = static_cast<const char*>(close);
            entity = std::memchr(first, '&', static_cast<std::size_t>(last - first)) != nullptr;
        }
        p = last + 1;
        const std::size_t length = static_cast<std::size_t>(last - first);
        if (length > 0xffffffffu)
        {
            return Fail("string too long", open);
        }
        if (!entity)
        {
            value = FBXDocumentBuilder::Bytes(FBXValueType::String, 'S', first,
                                              static_cast<std::uint32_t>(length));
            return true;
        }
        // The SDK writes '"' inside strings as &quot; (and line breaks as &lf; and &cr;).
        char* out = reinterpret_cast<char*>(builder.AllocateBlock(length));
        if (!out)
        {
            return Fail("memory limit reached", open);
        }
        std::size_t n = 0;
        for (const char* q = first; q != last;)
        {
            // The text up to the next '&' as it stands.
            const void* amp = std::memchr(q, '&', static_cast<std::size_t>(last - q));
            const char* run = amp ? static_cast<const char*>(amp) : last;
            std::memcpy(out + n, q, static_cast<std::size_t>(run - q));
            n += static_cast<std::size_t>(run - q);
            q = run;
            if (q == last)
            {
                break;
            }
            const std::size_t left = static_cast<std::size_t>(last - q);
            if (left >= 6 && std::memcmp(q, "&quot;", 6) == 0)
            {
                out[n++] = '"';
                q += 6;
            }
            else if (left >= 4 && std::memcmp(q, "&lf;", 4) == 0)
            {
                out[n++] = '\n';
                q += 4;
            }
            else if (left >= 4 && std::memcmp(q, "&cr;", 4) == 0)
            {
                out[n++] = '\r';
                q += 4;
            }
            else
            {
                out[n++] = *q++;
            }
        }
        value = FBXDocumentBuilder::Bytes(FBXValueType::String, 'S', out, static_cast<std::uint32_t>(n));
        return true;
    }

    bool ReadNumber(FBXValue& value)
    {
        FBXTextNumber number;
        const char* next = ReadTextNumber(p, end, number);
        if (!next)
        {
            return Fail("malformed number", p);
        }
        p = next;
        value = number.integer ? FBXDocumentBuilder::Integer('L', number.integerValue)
                               : FBXDocumentBuilder::Real('D', number.realValue);
        return true;
    }

    // "*N { a: v, v, ... }": exactly N numbers, stored as doubles.
    bool ReadArray()
    {
        const char* at = p;
        ++p;
        std::uint64_t count = 0;
        const char* digits = p;
        while (p != end && *p >= '0' && *p <= '9' && count <= 0xffffffffu)
        {
            count = count * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == digits || count > 0xffffffffu)
        {
            return Fail("malformed array count", at);
        }
        SkipSpace();
        if (p == end || *p != '{')
        {
            return Fail("expected '{' after an array count", p);
        }
        ++p;
        SkipSpace();
        // The numbers go straight into the array's block when the text left can hold them all (two
        // bytes per number at least) and the budget has room for them; otherwise into the scratch
        // list, charged one by one, so that an array the budget cannot hold fails where it runs out.
        unsigned char* block = nullptr;
        std::size_t n = 0;
        scratch.clear();
        if (p != end && *p == 'a')
        {
            ++p;
            SkipBlanks();
            if (p == end || *p != ':')
            {
                return Fail("expected 'a:' in an array", p);
            }
            ++p;
            const std::size_t room = static_cast<std::size_t>(end - p) / 2 + 1;
            if (count > 0 && count <= room)
            {
                block = builder.AllocateBlock(static_cast<std::size_t>(count) * sizeof(double));
            }
            if (!block)
            {
                scratch.reserve(count < room ? static_cast<std::size_t>(count) : room);
            }
            SkipSpace();
            while (p != end && *p != '}')
            {
                FBXValue value;
                if (!IsNumberStart(*p))
                {
                    const char* word = p;
                    while (p != end && IsWordChar(*p))
                    {
                        ++p;
                    }
                    double special = 0.0;
                    if (p == word ||
                        !SpecialReal(std::string_view(word, static_cast<std::size_t>(p - word)), special))
                    {
                        return Fail("expected a number in an array", word);
                    }
                    value = FBXDocumentBuilder::Real('D', special);
                }
                else if (!ReadNumber(value))
                {
                    return false;
                }
                const double number =
                    value.type == FBXValueType::Integer ? static_cast<double>(value.integer) : value.real;
                if (block && n < count)
                {
                    std::memcpy(block + n * sizeof(double), &number, sizeof(double));
                }
                else
                {
                    // Numbers past the stated count are charged too; the array fails at its end.
                    if (!builder.Charge(sizeof(double)))
                    {
                        return Fail("memory limit reached", p);
                    }
                    if (!block)
                    {
                        scratch.push_back(number);
                    }
                }
                ++n;
                SkipSpace();
                if (p != end && *p == ',')
                {
                    ++p;
                    SkipSpace();
                }
                else
                {
                    break;
                }
            }
        }
        SkipSpace();
        if (p == end || *p != '}')
        {
            return Fail("array not closed", at);
        }
        ++p;
        if (n != count)
        {
            return Fail("array holds another number of values than it states", at);
        }
        if (!block && n > 0)
        {
            // The elements were charged as they were read; the block itself needs no second charge.
            const std::size_t bytes = n * sizeof(double);
            builder.Release(bytes);
            block = builder.AllocateBlock(bytes);
            if (!block)
            {
                return Fail("memory limit reached", at);
            }
            std::memcpy(block, scratch.data(), bytes);
        }
        return Add(FBXDocumentBuilder::Array('d', block, static_cast<std::uint32_t>(count)), at);
    }

    FBXDocumentBuilder& builder;
    const char* begin;
    const char* p;
    const char* end;
    std::vector<double> scratch;
    std::string error;
    const char* errorAt = nullptr;
};

} // namespace

FBXResult ReadTextFBX(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size)
{
    return TextReader(builder, data, size).Run();
}

bool ReadFirstTextRecord(FBXDocumentBuilder& builder, const unsigned char* data, std::size_t size)
{
    return TextReader(builder, data, size).RunFirstRecord();
}
