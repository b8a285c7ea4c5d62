// Reading a file into an FBXDocument: the opening check that tells the encodings apart and finds the
// version, then the front end that parses it. It sits above both front ends: an ASCII file without a
// version line states its version in its first record, read into a scratch document.
#include "engine/fbx/FBXBytes.h"
#include "engine/fbx/FBXDocument.h"
#include "engine/fbx/FBXDocumentBuilder.h"
#include "engine/fbx/FBXTextSyntax.h"

#include <cstring>
#include <string>
#include <utility>

namespace
{

constexpr int kMinVersion = 6000;
constexpr int kMaxVersion = 7700;

// 18 letters, two blanks and a NUL, then 0x1A, the byte-order byte and the version.
constexpr char kBinaryMagic[] = "Kaydara FBX Binary  ";

FBXResult Refuse(std::string reason)
{
    return FBXResult::Failure(FBXStatus::Refused, std::move(reason));
}

// "; FBX 7.4.0 project file" -> 7400.
int VersionFromComment(const char* line, const char* end)
{
    const char* q = line + 1;
    while (q != end && (*q == ' ' || *q == '\t'))
    {
        ++q;
    }
    if (end - q < 10 || std::memcmp(q, "FBX ", 4) != 0)
    {
        return 0;
    }
    q += 4;
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        if (q == end || *q < '0' || *q > '9')
        {
            return 0;
        }
        parts[i] = *q++ - '0';
        if (i < 2)
        {
            if (q == end || *q != '.')
            {
                return 0;
            }
            ++q;
        }
    }
    static const char kTail[] = " project file";
    const std::size_t tail = sizeof(kTail) - 1;
    if (static_cast<std::size_t>(end - q) < tail || std::memcmp(q, kTail, tail) != 0)
    {
        return 0;
    }
    return parts[0] * 1000 + parts[1] * 100 + parts[2] * 10;
}

// The version an ASCII file states: its "; FBX 7.4.0 project file" line, else the FBXVersion of a
// leading FBXHeaderExtension record; 0 when it states none.
int ProbeTextVersion(const unsigned char* data, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    // The leading comment lines; the SDK writes the version into the first.
    for (;;)
    {
        while (p != end && fbxtext::IsSpace(*p))
        {
            ++p;
        }
        if (p == end || *p != ';')
        {
            break;
        }
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* lineEnd = newline ? static_cast<const char*>(newline) : end;
        if (const int version = VersionFromComment(p, lineEnd))
        {
            return version;
        }
        p = lineEnd;
    }
    // No such line: the first record must be FBXHeaderExtension and name the version. A small
    // budget is enough for it; anything larger is not a header.
    FBXDocument scratch;
    FBXLimits limits;
    limits.maxMemory = std::size_t(1) << 20;
    FBXDocumentBuilder builder(scratch, limits);
    builder.AddRoot();
    if (!ReadFirstTextRecord(builder, data, size))
    {
        return 0;
    }
    const FBXRecord header = scratch.Root().FirstChild();
    if (header.Name() != "FBXHeaderExtension")
    {
        return 0;
    }
    std::int64_t version = 0;
    if (!header.Find("FBXVersion").IntegerValue(0, version) || version <= 0 || version > 100000)
    {
        return 0;
    }
    return static_cast<int>(version);
}

} // namespace

FBXResult ProbeFBX(const void* data, std::size_t size, FBXHeader& header)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (size == 0 || bytes == nullptr)
    {
        return Refuse("empty file");
    }
    int version = 0;
    if (size >= 18 && std::memcmp(bytes, kBinaryMagic, 18) == 0)
    {
        if (size < kFBXBinaryHeaderSize)
        {
            return Refuse("binary header cut short");
        }
        if (std::memcmp(bytes, kBinaryMagic, sizeof(kBinaryMagic)) != 0 || bytes[21] != 0x1A)
        {
            return Refuse("damaged binary header");
        }
        if (bytes[22] == 1)
        {
            return Refuse("big-endian binary file");
        }
        if (bytes[22] != 0)
        {
            return Refuse("damaged binary header");
        }
        version = static_cast<int>(LoadLittleEndian<std::uint32_t>(bytes + 23) & 0x7fffffffu);
        header.encoding = FBXEncoding::Binary;
    }
    else
    {
        version = ProbeTextVersion(bytes, size);
        if (version == 0)
        {
            return Refuse("not an FBX file");
        }
        header.encoding = FBXEncoding::Text;
    }
    if (version < kMinVersion || version > kMaxVersion)
    {
        return Refuse("unsupported FBX version " + std::to_string(version));
    }
    header.version = version;
    return FBXResult::Success();
}

FBXResult FBXDocument::Read(const void* data, std::size_t size, const FBXLimits& limits)
{
    Clear();
    FBXHeader probed;
    FBXResult result = ProbeFBX(data, size, probed);
    if (!result.Ok())
    {
        return result;
    }
    FBXDocumentBuilder builder(*this, limits);
    builder.SetHeader(probed);
    builder.SetSource(static_cast<const unsigned char*>(data));
    builder.Reserve(size, probed.version);
    builder.AddRoot();
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    result = probed.encoding == FBXEncoding::Binary ? ReadBinaryFBX(builder, bytes, size, probed)
                                                    : ReadTextFBX(builder, bytes, size);
    if (!result.Ok())
    {
        Clear();
    }
    return result;
}
