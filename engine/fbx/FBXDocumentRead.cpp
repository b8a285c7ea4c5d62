// Reading a file into an FBXDocument: the opening check that tells the encodings apart, then the
// front end that parses it. It sits above both front ends, as the ASCII one itself fills documents
// (a scratch one to find the version of a file without a version line).
#include "engine/fbx/FBXBytes.h"
#include "engine/fbx/FBXDocument.h"
#include "engine/fbx/FBXDocumentBuilder.h"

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
