// Parser of the corpus reference readings.
#include "tests/fbx/FBXReference.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

// A "..." string with C escapes starting at text[pos] (the opening quote); pos ends after it.
std::string Quoted(const std::string& text, std::size_t& pos)
{
    std::string out;
    if (pos >= text.size() || text[pos] != '"')
    {
        return out;
    }
    ++pos;
    while (pos < text.size() && text[pos] != '"')
    {
        char c = text[pos++];
        // A backslash at the very end of text has nothing after it to escape, so it is appended as
        // a literal backslash.
        if (c == '\\' && pos < text.size())
        {
            const char e = text[pos++];
            switch (e)
            {
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'x':
                {
                    // The escape takes exactly the next two characters as hex, so "\x41" yields
                    // the byte 0x41 and pos skips both digits.
                    c = static_cast<char>(std::strtol(text.substr(pos, 2).c_str(), nullptr, 16));
                    pos += 2;
                    break;
                }
                // Any other escaped character, such as a quote or a backslash, stands for itself.
                default:
                    c = e;
                    break;
            }
        }
        out += c;
    }
    // Steps past the closing quote, so a caller can go on reading from pos; an unterminated string
    // leaves pos one past the end of text.
    ++pos;
    return out;
}

// The value after "key=" in a line: a quoted string or a word up to the next blank.
bool Field(const std::string& line, const std::string& key, std::string& value)
{
    std::size_t at = 0;
    for (;;)
    {
        // The search repeats until "key=" sits at the line start or right after a space, so key
        // "index" does not match inside "uvindex=3".
        at = line.find(key + "=", at);
        if (at == std::string::npos)
        {
            return false;
        }
        if (at == 0 || line[at - 1] == ' ')
        {
            break;
        }
        ++at;
    }
    // The value starts right after the "=".
    std::size_t pos = at + key.size() + 1;
    if (pos < line.size() && line[pos] == '"')
    {
        value = Quoted(line, pos);
        return true;
    }
    // A bare word runs to the next space, or to the end of the line when no space follows.
    const std::size_t end = line.find(' ', pos);
    value = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    return true;
}

// Gives -1 when the key is missing or written as none, otherwise the decimal value; "points=8"
// gives 8.
long Count(const std::string& line, const std::string& key)
{
    std::string v;
    if (!Field(line, key, v) || v == "none")
    {
        return -1;
    }
    return std::strtol(v.c_str(), nullptr, 10);
}

// Splits on whitespace and then on commas, so "1,2 3" gives {1,2,3}; empty pieces and lone "|"
// pieces are skipped, and strtod turns an unreadable piece into 0.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> out;
    std::string token;
    std::istringstream in(text);
    while (in >> token)
    {
        std::size_t start = 0;
        // The <= bound lets the loop still visit the empty piece after a trailing comma, which the
        // empty check then drops.
        while (start <= token.size())
        {
            std::size_t comma = token.find(',', start);
            const std::string part =
                token.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!part.empty() && part != "|")
            {
                out.push_back(std::strtod(part.c_str(), nullptr));
            }
            if (comma == std::string::npos)
            {
                break;
            }
            start = comma + 1;
        }
    }
    return out;
}

// "(x y z)[source]" after "key=".
void Triple(const std::string& line, const std::string& key, double out[3], std::string* source = nullptr)
{
    // Only the first "key=(" in the line is used, and a missing key leaves out untouched, so the
    // caller's defaults stay.
    const std::size_t at = line.find(key + "=(");
    if (at == std::string::npos)
    {
        return;
    }
    const std::size_t open = at + key.size() + 2;
    const std::size_t close = line.find(')', open);
    const std::vector<double> v = Numbers(line.substr(open, close - open));
    // With fewer than three numbers only the leading slots change.
    for (std::size_t i = 0; i < 3 && i < v.size(); ++i)
    {
        out[i] = v[i];
    }
    // The source is the text inside a "[...]" written directly after ")", so "(1 2 3)[abc]" gives
    // source "abc".
    if (source && close + 1 < line.size() && line[close + 1] == '[')
    {
        *source = line.substr(close + 2, line.find(']', close) - close - 2);
    }
}

// "key=value[source]".
void Single(const std::string& line, const std::string& key, ReferenceProperty& out)
{
    std::string v;
    if (!Field(line, key, v))
    {
        return;
    }
    // Field stops at the first blank, so v holds e.g. "0.5[abc]"; strtod reads only the number
    // before the bracket.
    const std::size_t bracket = v.find('[');
    out.value[0] = std::strtod(v.substr(0, bracket).c_str(), nullptr);
    if (bracket != std::string::npos)
    {
        out.source = v.substr(bracket + 1, v.find(']') - bracket - 1);
    }
}

void Element(const std::string& line, ReferenceElement& e)
{
    // An element reported absent keeps all its fields as they were.
    if (line.find(": absent") != std::string::npos)
    {
        return;
    }
    // Missing map or ref fields leave those strings unchanged, while missing counts become -1.
    e.present = true;
    Field(line, "map", e.mapping);
    Field(line, "ref", e.reference);
    e.directCount = Count(line, "direct");
    e.indexCount = Count(line, "index");
}

std::string Trim(const std::string& s)
{
    // Only leading spaces are removed; tabs and trailing blanks stay in the line.
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

} // namespace

bool ReadReference(const std::string& path, ReferenceFile& out)
{
    // False only when the file cannot be opened; an empty or unrecognised file still gives true.
    std::ifstream in(path);
    if (!in)
    {
        return false;
    }
    std::string raw;
    // node is the node that later lines attach to, and lastElement is the element that the
    // following direct and index lines fill.
    ReferenceNode* node = nullptr;
    ReferenceElement* lastElement = nullptr;
    while (std::getline(in, raw))
    {
        const std::string line = Trim(raw);
        const std::size_t colon = line.find(':');
        // head is the text before the first colon, or empty when the line has none.
        const std::string head = line.substr(0, colon == std::string::npos ? 0 : colon);
        // load_error and node lines are matched on the raw line, so they only count at column
        // zero; skipping 12 characters drops "load_error:" and the blank after it.
        if (raw.rfind("load_error:", 0) == 0)
        {
            out.loadError = line.substr(12);
            continue;
        }
        if (raw.rfind("node ", 0) == 0)
        {
            // node is re-pointed at the newest entry on each node line, and lastElement is cleared
            // so direct or index lines cannot land in the previous node's element.
            out.nodes.emplace_back();
            node = &out.nodes.back();
            lastElement = nullptr;
            Field(line, "name", node->name);
            std::string v;
            Field(line, "depth", v);
            // atoi gives 0 when depth is missing.
            node->depth = std::atoi(v.c_str());
            Field(line, "parent", node->parent);
            Field(line, "attrib", node->attribute);
            continue;
        }
        // Lines that come before the first node line have nothing to attach to and are skipped.
        if (!node)
        {
            continue;
        }
        if (head == "global")
        {
            const std::vector<double> v = Numbers(line.substr(colon + 1));
            // At most 16 values are stored; extra ones are ignored, and with fewer the remaining
            // slots keep their values.
            for (std::size_t i = 0; i < 16 && i < v.size(); ++i)
            {
                node->global[i] = v[i];
            }
        }
        else if (head == "geo")
        {
            Triple(line, "T", node->geoT);
            Triple(line, "R", node->geoR);
            Triple(line, "S", node->geoS);
        }
        else if (head == "mesh")
        {
            node->hasMesh = true;
            node->points = Count(line, "points");
            node->polygons = Count(line, "polygons");
            node->indices = Count(line, "indices");
        }
        else if (line.rfind("p ", 0) == 0)
        {
            const std::vector<double> v = Numbers(line.substr(2));
            // The first number on a p line is dropped and the rest are appended, so "p 5 1 2 3"
            // appends 1, 2 and 3.
            for (std::size_t i = 1; i < v.size(); ++i)
            {
                node->pointValues.push_back(v[i]);
            }
        }
        else if (line.rfind("f ", 0) == 0)
        {
            // Each f line adds one face built from the numbers after its first colon.
            const std::vector<double> v = Numbers(line.substr(colon + 1));
            node->faces.emplace_back(v.begin(), v.end());
        }
        else if (head == "normal" || head == "color" || head == "uv" || head == "texture_elem" ||
                 head == "material_elem")
        {
            // The line's head picks which of the node's five elements to fill.
            ReferenceElement& e = head == "normal"         ? node->normal
                                  : head == "color"        ? node->color
                                  : head == "uv"           ? node->uv
                                  : head == "texture_elem" ? node->texture
                                                           : node->material;
            Element(line, e);
            // Remembered so that the direct and index lines that follow are stored in this
            // element.
            lastElement = &e;
        }
        else if ((head == "direct" || head == "index") && lastElement)
        {
            (head == "direct" ? lastElement->direct : lastElement->index) = Numbers(line.substr(colon + 1));
        }
        else if (head == "node_materials")
        {
            // atoi gives 0 when the text is not a number.
            node->nodeMaterials = std::atoi(line.substr(colon + 1).c_str());
        }
        else if (head == "material0")
        {
            node->hasMaterial0 = true;
            Field(line, "ShadingModel", node->shadingModel);
            Field(line, "class", node->materialClass);
        }
        else if (line.rfind("AmbientColor=", 0) == 0)
        {
            // One line carries all four colours; operator[] creates an entry for each key even
            // when the key is missing from the line, and such an entry keeps its default value.
            for (const char* key : {"AmbientColor", "DiffuseColor", "EmissiveColor", "SpecularColor"})
            {
                ReferenceProperty& p = node->materialProperties[key];
                Triple(line, key, p.value, &p.source);
            }
        }
        else if (line.rfind("TransparencyFactor=", 0) == 0)
        {
            // As above, both scalar properties come from the same line, and each gets a map entry
            // whether or not its key is present.
            Single(line, "TransparencyFactor", node->materialProperties["TransparencyFactor"]);
            Single(line, "ShininessExponent", node->materialProperties["ShininessExponent"]);
        }
        else if (head == "material0_texture")
        {
            std::string prop;
            Field(line, "prop", prop);
            std::string type;
            Field(line, "type", type);
            // The fields are only read while hasDiffuseTexture is false, so a file texture ends
            // the search; a layered one leaves the flag false, so a later file texture can still
            // take its place.
            if (prop == "DiffuseColor" && !node->hasDiffuseTexture)
            {
                // Type 0 is a file texture; a layered one (1) has no file name of its own.
                node->hasDiffuseTexture = type == "0";
                Field(line, "FileName", node->diffuseFileName);
            }
        }
        else if (head == "game_texture")
        {
            const std::string rest = Trim(line.substr(colon + 1));
            // A value starting with none sets the flag; otherwise the value is read as a quoted
            // string from the start of the remaining text.
            node->gameTextureNone = rest.rfind("none", 0) == 0;
            if (!node->gameTextureNone)
            {
                std::size_t pos = 0;
                node->gameTexture = Quoted(rest, pos);
            }
        }
        else if (head == "light")
        {
            node->hasLight = true;
            std::string v;
            Field(line, "LightType", v);
            // atoi gives 0 when LightType is missing.
            node->lightType = std::atoi(v.c_str());
        }
    }
    return true;
}
