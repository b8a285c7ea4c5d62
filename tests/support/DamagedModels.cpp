/*
 * Parses a binary FBX file into a tree of records, changes one part of it, and returns new file
 * bytes, so tests can give the game's import a model that is damaged but still well formed.
 * Document reads the header and then the top-level records until a null record. It keeps each
 * record's properties as raw bytes and everything after the list as the footer. The value edits
 * find a record with Find, check its property bytes and overwrite eight bytes in a copy of the
 * input at the record's propertiesAt offset, so nothing moves. RemoveObjects changes sizes, so it
 * drops records from the tree and lets Document::Write lay the whole file out again.
 */
#include "tests/support/DamagedModels.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
// The magic takes the first 18 bytes and the version the four at offset 23; the first record
// starts right after, at 27.
constexpr std::size_t kHeaderSize = 27;

// One record as read: its name, the count and raw bytes of its properties, and its children in
// file order. The end offset is not kept, because Write computes it again.
struct Record
{
    std::string name;
    // Copied from the file and written back unchanged; nothing here recounts it, so an edit must
    // not change how many properties a record has.
    std::uint64_t propertyCount = 0;
    std::string properties;
    std::vector<Record> children;
    // Whether a null record closes a nested list, which a record may have even with no children.
    bool nested = false;
    // Where the properties start in the original file, for edits in place.
    std::size_t propertiesAt = 0;
};

// Holds the whole input in bytes and the parsed top-level records in top. The propertiesAt offsets
// index into bytes, so they hold only for that input and not for the output of Write.
class Document
{
public:
    explicit Document(const std::string& fbx)
        : bytes(fbx)
    {
        // A full header is needed before the version at offset 23 can be read.
        if (bytes.size() < kHeaderSize || bytes.compare(0, 18, "Kaydara FBX Binary") != 0)
            throw std::runtime_error("not a binary FBX file");
        std::uint32_t version = 0;
        std::memcpy(&version, bytes.data() + 23, 4);
        // From version 7500 on, the three numbers that open each record are 8 bytes wide instead
        // of 4; every read and write below goes by this flag.
        wide = version >= 7500;
        std::size_t pos = kHeaderSize;
        // Reads top-level records up to the null record that ends the list; in a file without one,
        // pos reaches the end and Number throws.
        while (true)
        {
            Record record;
            if (!Read(pos, record))
                break;
            top.push_back(std::move(record));
        }
        // pos now stands after the closing null record, so the footer is everything that follows
        // it.
        footer = bytes.substr(pos);
    }

    std::string Write() const
    {
        std::string out = bytes.substr(0, kHeaderSize);
        for (const Record& record : top)
            Write(out, record);
        // The null record that closes the top-level list, written as zero bytes at the width in
        // use.
        out.append(NullRecordSize(), '\0');
        // The footer holds nothing the reader looks at; it is kept as it was.
        return out + footer;
    }

    std::vector<Record> top;
    std::string bytes;

private:
    // Three header numbers plus the one-byte name length, all zero: 3×8+1 = 25 or 3×4+1 = 13.
    std::size_t NullRecordSize() const { return wide ? 25 : 13; }

    std::uint64_t Number(std::size_t pos) const
    {
        // The bounds are checked before the copy, so a truncated file throws instead of reading
        // past the buffer.
        if (pos + (wide ? 8 : 4) > bytes.size())
            throw std::runtime_error("record header beyond the end of the file");
        std::uint64_t value = 0;
        std::memcpy(&value, bytes.data() + pos, wide ? 8 : 4);
        return value;
    }

    void PutNumber(std::string& out, std::uint64_t value) const
    {
        out.append(reinterpret_cast<const char*>(&value), wide ? 8 : 4);
    }

    // False at a null record, which ends a list; pos then stands after it.
    bool Read(std::size_t& pos, Record& record) const
    {
        const std::size_t width = wide ? 8 : 4;
        // The record header holds the absolute end offset of the record, its property count and
        // the byte length of its property data; a one-byte name length and the name follow.
        const std::uint64_t end = Number(pos);
        record.propertyCount = Number(pos + width);
        const std::uint64_t propertyBytes = Number(pos + 2 * width);
        // An end of 0 marks the null record; the other two fields were read above but are ignored.
        if (end == 0)
        {
            pos += NullRecordSize();
            return false;
        }
        const std::size_t nameLength = static_cast<unsigned char>(bytes.at(pos + 3 * width));
        record.name = bytes.substr(pos + 3 * width + 1, nameLength);
        // Absolute offset of the first property byte, which SetFirstArrayValue and SetTranslationX
        // use to patch the input in place.
        record.propertiesAt = pos + 3 * width + 1 + nameLength;
        record.properties = bytes.substr(record.propertiesAt, propertyBytes);
        pos = record.propertiesAt + propertyBytes;
        // The end must lie inside the file and not before the properties end; a record that claims
        // end 40 while its properties end at 50 is rejected.
        if (end > bytes.size() || end < pos)
            throw std::runtime_error("record " + record.name + " ends outside the file");
        record.nested = end > pos;
        // Children are read until a null record or the stated end; either way the position must
        // then equal end exactly.
        while (pos < end)
        {
            Record child;
            if (!Read(pos, child))
                break;
            record.children.push_back(std::move(child));
        }
        if (pos != end)
            throw std::runtime_error("record " + record.name + " does not end where it says");
        return true;
    }

    void Write(std::string& out, const Record& record) const
    {
        const std::size_t start = out.size();
        // A placeholder, because the real end is known only after the children and the closing
        // null record are written.
        PutNumber(out, 0); // the end, known once the children are written
        PutNumber(out, record.propertyCount);
        PutNumber(out, record.properties.size());
        // The name length is a single byte.
        out += char(record.name.size());
        out += record.name;
        out += record.properties;
        for (const Record& child : record.children)
            Write(out, child);
        if (record.nested)
            out.append(NullRecordSize(), '\0');
        // end is an absolute offset into out, which starts with the unchanged 27-byte header, so
        // it matches file offsets. In a narrow file, a record at 27 with name "A", no properties
        // and no children gets end 27+12+1+1 = 41.
        const std::uint64_t end = out.size();
        std::memcpy(&out[start], &end, wide ? 8 : 4);
    }

    bool wide = false;
    std::string footer;
};

// Searches depth first: a record is checked before its children, and its children before its later
// siblings. It returns the first match, or null when no record has that name.
const Record* Find(const std::vector<Record>& records, const std::string& name)
{
    for (const Record& record : records)
    {
        if (record.name == name)
            return &record;
        if (const Record* found = Find(record.children, name))
            return found;
    }
    return nullptr;
}

// A string property at `at` of a record's properties: its text, and `at` moved past it.
std::string StringProperty(const std::string& properties, std::size_t& at)
{
    // A string property is the type code 'S', a 4-byte length and then that many bytes, so "Model"
    // with length 5 moves at forward by 10.
    if (at + 5 > properties.size() || properties[at] != 'S')
        throw std::runtime_error("expected a string property");
    std::uint32_t length = 0;
    std::memcpy(&length, properties.data() + at + 1, 4);
    const std::string text = properties.substr(at + 5, length);
    at += 5 + length;
    return text;
}

void PutDouble(std::string& bytes, std::size_t at, double value)
{
    // Overwrites eight bytes in place; the size of bytes never changes.
    if (at + 8 > bytes.size())
        throw std::runtime_error("value beyond the end of the file");
    std::memcpy(&bytes[at], &value, 8);
}
} // namespace

namespace damage
{
std::string SetFirstArrayValue(const std::string& fbx, const std::string& array, double value)
{
    Document document(fbx);
    const Record* record = Find(document.top, array);
    if (!record)
        throw std::runtime_error("no record " + array);
    const std::string& p = record->properties;
    std::uint32_t encoding = 1;
    // A raw double array property is 'd', then three 4-byte numbers, of which the one at offset 5
    // is the encoding (0 means raw), then the data at offset 13. Requiring 13 + 8 bytes makes sure
    // at least one double is present.
    if (p.size() < 13 + 8 || p[0] != 'd' || (std::memcpy(&encoding, p.data() + 5, 4), encoding != 0))
        throw std::runtime_error(array + " is not a raw double array");
    // The input is copied and patched at the offsets it was parsed at, so every other byte stays
    // as it was.
    std::string bytes = fbx;
    PutDouble(bytes, record->propertiesAt + 13, value);
    return bytes;
}

std::string SetTranslationX(const std::string& fbx, const std::string& model, double value)
{
    Document document(fbx);
    const Record* objects = Find(document.top, "Objects");
    if (!objects)
        throw std::runtime_error("no Objects");
    // Binary files name an object "Name\0\1Class", after its 64-bit id.
    const std::string objectName = model + std::string("\0\1", 2) + "Model";
    for (const Record& object : objects->children)
    {
        // Skips the first property, an 'L' type code plus an 8-byte id, so that at = 9 points at
        // the object's name.
        std::size_t at = 9;
        if (object.name != "Model" || object.properties.size() < at || object.properties[0] != 'L' ||
            StringProperty(object.properties, at) != objectName)
            continue;
        const Record* block = Find(object.children, "Properties70");
        // Only the first Model with that name is searched; if it has no Lcl Translation, the
        // function throws rather than trying later models.
        for (const Record& p : block ? block->children : std::vector<Record>())
        {
            std::size_t pos = 0;
            if (p.name != "P" || StringProperty(p.properties, pos) != "Lcl Translation")
                continue;
            // Three more string properties follow the property name; the first double after them
            // is x.
            for (int skip = 0; skip < 3; ++skip)
                StringProperty(p.properties, pos);
            if (pos >= p.properties.size() || p.properties[pos] != 'D')
                throw std::runtime_error("Lcl Translation of " + model + " holds no double");
            std::string bytes = fbx;
            // The +1 steps over the 'D' type code to the double's bytes.
            PutDouble(bytes, p.propertiesAt + pos + 1, value);
            return bytes;
        }
        throw std::runtime_error(model + " has no Lcl Translation of its own");
    }
    throw std::runtime_error("no Model " + model);
}

std::string RemoveObjects(const std::string& fbx, const std::string& name)
{
    Document document(fbx);
    // Only the first top-level Objects record is edited.
    for (Record& record : document.top)
    {
        if (record.name != "Objects")
            continue;
        std::vector<Record> kept;
        for (Record& child : record.children)
            if (child.name != name)
                kept.push_back(std::move(child));
        // Removing nothing is an error, so a misspelled name cannot pass as a damaged model.
        if (kept.size() == record.children.size())
            throw std::runtime_error("no " + name + " below Objects");
        record.children = std::move(kept);
        // The sizes have changed, so the file is written anew and every end offset is computed
        // from the edited tree.
        return document.Write();
    }
    throw std::runtime_error("no Objects");
}
} // namespace damage
