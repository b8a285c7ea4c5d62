// The record layer: the ASCII grammar, the binary record format (both header widths, raw and zlib
// arrays), the opening check, and the refusal of every kind of damaged record.
#include "engine/fbx/FBXDocument.h"

#include "tests/fbx/FBXTestSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <zlib.h>

using fbxbuild::ArrayEncoding;
using fbxbuild::Record;
using fbxbuild::Value;

namespace
{

// ASCII version line put in front of most texts here; the opening check reads it as version 7400,
// so the text after it starts at the first record.
const char kHeader74[] = "; FBX 7.4.0 project file\n";

// Reads the text into a fresh document and returns its dump on success, or "FAILED: " plus the
// reason, so a mismatch in EXPECT_EQ prints the reason. When result is given, it also receives the
// full FBXResult, whether the read succeeded or not.
std::string Dump(const std::string& text, FBXResult* result = nullptr)
{
    FBXDocument document;
    const FBXResult r = document.Read(text.data(), text.size());
    if (result)
    {
        *result = r;
    }
    return r.Ok() ? DumpDocument(document) : "FAILED: " + r.reason;
}

// One grammar case: name labels the failure trace, text is appended to kHeader74, and dump is the
// exact DumpDocument output expected. The expected dumps show the dump's own escaping: a quote
// becomes \x22, a line feed \x0a, a backslash \x5c and each non-ASCII byte \xNN, while the text
// entities are already decoded.
struct GrammarCase
{
    const char* name;
    const char* text; // after the version line
    const char* dump;
};

// clang-format off
const GrammarCase kGrammar[] = {
    {"plain values and a block",
     "A: 1, -2, 3.5, \"x\" {\n B: \"y\"\n}\n",
     "A: 1, -2, 3.5, \"x\" {\n  B: \"y\"\n}\n"},
    {"comma at the start of the continuation line (SDK)",
     "V: 1,2\n   ,3,4\n",
     "V: 1, 2, 3, 4\n"},
    {"comma at the end of the line (Blender)",
     "V: 1,2,\n   3,4\n",
     "V: 1, 2, 3, 4\n"},
    {"comments wherever whitespace may be, also inside arrays",
     "; top\nA: *3 { ; c1\n a: 1, ; c2\n 2,3 ; c3\n } ; c4\n",
     "A: *3[1, 2, 3]\n"},
    {"empty array",
     "A: *0 {\n a: \n}\n",
     "A: *0[]\n"},
    {"record without values, followed by a record",
     "TextureId: \nCameraIndexName:\nNext: 1\n",
     "TextureId:\nCameraIndexName:\nNext: 1\n"},
    {"leading comma, strings on the next lines",
     "Content: ,\n \"QUJD\",\n \"REVG\"\n",
     "Content: \"QUJD\", \"REVG\"\n"},
    {"bare words are strings",
     "Shading: T\nCulling: \"CullingOff\"\n",
     "Shading: \"T\"\nCulling: \"CullingOff\"\n"},
    {"entities in strings; backslashes stay literal",
     "N: \"a &quot;q&quot; b\", \"l1&lf;l2&cr;\", \"D:\\Dev\\x.png\", \"&amp;\"\n",
     "N: \"a \\x22q\\x22 b\", \"l1\\x0al2\\x0d\", \"D:\\x5cDev\\x5cx.png\", \"&amp;\"\n"},
    {"CRLF line ends",
     "A: 1,\r\n 2 {\r\n B: 3\r\n}\r\n",
     "A: 1, 2 {\n  B: 3\n}\n"},
    {"64-bit integers stay exact",
     "C: \"OO\",9223372036854775807,-9223372036854775808\n",
     "C: \"OO\", 9223372036854775807, -9223372036854775808\n"},
    {"integer beyond 64 bits becomes a real",
     "N: 18446744073709551616\n",
     "N: 1.8446744073709552e+19\n"},
    {"75 fraction digits",
     "N: 0.123456789012345678901234567890123456789012345678901234567890123456789012345\n",
     "N: 0.12345678901234568\n"},
    {"exponents and a plus sign",
     "N: 1e3, -2.5E-1, +4\n",
     "N: 1000, -0.25, 4\n"},
    {"infinities and NaNs in their many spellings",
     "N: inf, -Infinity, 1.#INF, -1.#INF, 2.#INF3456\nM: nan, -nan(ind), 1.#IND, -1.#QNAN, nan(12345)\n",
     "N: inf, -inf, inf, -inf, inf\nM: nan, nan, nan, nan, nan\n"},
    {"quoted key of old files",
     "\"Transport Tool Settings\": 1\n",
     "Transport Tool Settings: 1\n"},
    {"UTF-8 names",
     "Model: 1, \"Model::\xd0\x9a\xd1\x83\xd0\xb1\", \"Mesh\"\n",
     "Model: 1, \"Model::\\xd0\\x9a\\xd1\\x83\\xd0\\xb1\", \"Mesh\"\n"},
};
// clang-format on

TEST(FBXDocumentTest, TextGrammar)
{
    // Each case is read into its own document, so one failing case cannot change the next.
    for (const GrammarCase& c : kGrammar)
    {
        // Puts the case name into any failure message, since all cases share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dump, Dump(std::string(kHeader74) + c.text));
    }
}

// Each damaged text must be refused with CannotImport, and its reason must contain the given
// phrase.
TEST(FBXDocumentTest, TextErrorsAreImportFailures)
{
    struct Case
    {
        const char* name;
        // A std::string rather than const char*, so the NUL case can carry its embedded zero byte
        // through the length-taking constructor.
        std::string text;
        const char* reason;
    };
    // clang-format off
    const Case cases[] = {
        {"array with fewer values than stated", "A: *3 { a: 1,2 }\n", "another number of values"},
        {"array with more values than stated", "A: *1 { a: 1,2 }\n", "another number of values"},
        {"array not closed", "A: *2 { a: 1,2\n", "array not closed"},
        {"word in an array", "A: *2 { a: 1,x }\n", "expected a number"},
        {"unterminated string", "A: \"abc\n", "unterminated string"},
        {"missing closing brace", "A: {\n B: 1\n", "block not closed"},
        {"stray closing brace", "A: 1\n}\n", "expected a record name"},
        {"missing colon", "A 1\n", "expected ':'"},
        {"dangling comma", "A: 1,\n}", "expected a value after ','"},
        {"number glued to a word", "A: 12abc\n", "malformed number"},
        {"lone minus", "A: -\n", "malformed number"},
        {"fraction glued to the next byte after '9'", "A: 0.12:3\nB: 1\n", "malformed number"},
        {"fraction glued to the byte before '0'", "A: 0.12/3\nB: 1\n", "malformed number"},
        {"NUL byte", std::string("A: 1\n\0", 6), "expected a record name"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FBXResult result;
        // The dump string is not needed; only the status and the reason written into result are
        // checked.
        Dump(std::string(kHeader74) + c.text, &result);
        EXPECT_EQ(FBXStatus::CannotImport, result.status);
        // A substring match, so the reason may add context such as a position around the expected
        // phrase.
        EXPECT_NE(std::string::npos, result.reason.find(c.reason)) << result.reason;
    }
}

// ProbeFBX and a full Read must agree on the status for every input. On success Read must report
// the version from the header line or record; on failure it must give a non-empty reason that
// counts as a load failure.
TEST(FBXDocumentTest, OpeningCheck)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        FBXStatus status;
        int version;
    };
    // A minimal valid binary file with one top-level record, used as the base for the
    // damaged-header cases below.
    const std::string binary74 =
        fbxbuild::WriteBinary({Record("A", {Value::Int(1)})}, {7400, ArrayEncoding::Raw});
    std::string bigEndian = binary74;
    // Byte 22 is set to 1; the case named big-endian must be refused rather than read with swapped
    // bytes.
    bigEndian[22] = 1;
    std::string damaged = binary74;
    // A single changed byte in the magic is enough for a refusal.
    damaged[20] = ' '; // as in assimp's transparentTest.fbx, where every NUL became a blank
    // 5800 here and 8000 below lie outside the versions this suite accepts (6100 to 7700), one on
    // each side, so both must be refused.
    const std::string v5800 =
        fbxbuild::WriteBinary({Record("A", {Value::Int(1)})}, {5800, ArrayEncoding::Raw});
    const std::string v8000 =
        fbxbuild::WriteBinary({Record("A", {Value::Int(1)})}, {8000, ArrayEncoding::Raw});
    // clang-format off
    const Case cases[] = {
        {"empty", "", FBXStatus::Refused, 0},
        {"binary 7.4", binary74, FBXStatus::Ok, 7400},
        {"binary header cut short", binary74.substr(0, 25), FBXStatus::Refused, 0},
        {"binary big-endian", bigEndian, FBXStatus::Refused, 0},
        {"binary magic damaged", damaged, FBXStatus::Refused, 0},
        {"binary 5800", v5800, FBXStatus::Refused, 0},
        {"binary 8000", v8000, FBXStatus::Refused, 0},
        {"ASCII 7.4 line", "; FBX 7.4.0 project file\nA: 1\n", FBXStatus::Ok, 7400},
        {"ASCII 6.1 line after other comments", "; a\n;b\n; FBX 6.1.0 project file\nA: 1\n", FBXStatus::Ok, 6100},
        {"ASCII 5.8", "; FBX 5.8.0 project file\nA: 1\n", FBXStatus::Refused, 0},
        {"ASCII 8.0", "; FBX 8.0.0 project file\nA: 1\n", FBXStatus::Refused, 0},
        {"ASCII without the line, with FBXHeaderExtension",
         "FBXHeaderExtension:  {\n FBXHeaderVersion: 1003\n FBXVersion: 7300\n}\nA: 1\n", FBXStatus::Ok, 7300},
        {"ASCII without the line, FBXVersion missing", "FBXHeaderExtension:  {\n X: 1\n}\n", FBXStatus::Refused, 0},
        {"ASCII without the line, other first record", "Objects:  {\n}\n", FBXStatus::Refused, 0},
        {"plain text", "hello world\n", FBXStatus::Refused, 0},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), FBXStatus::Refused, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FBXHeader header;
        // The header is filled in by the probe, but only its status is compared here; the version
        // is checked through the document below.
        const FBXResult probe = ProbeFBX(c.bytes.data(), c.bytes.size(), header);
        EXPECT_EQ(c.status, probe.status) << probe.reason;
        FBXDocument document;
        const FBXResult read = document.Read(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.status, read.status) << read.reason;
        // A version is only defined for a successful read; refused inputs must instead explain
        // why.
        if (c.status == FBXStatus::Ok)
        {
            EXPECT_EQ(c.version, document.Header().version);
        }
        else
        {
            EXPECT_FALSE(read.reason.empty());
            // Refused, and not only CannotImport, must count as a load failure for the caller.
            EXPECT_TRUE(read.IsLoadFailure());
        }
    }
}

// A scene-shaped document in ASCII: 6.x plain lists and 7.x arrays, names with classes, strings
// with entities, ids beyond 32 bits.
const char kRoundTripText[] = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXVersion: 7400
}
Objects:  {
	Geometry: 2919657087056, "Geometry::tri", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1.5,0,0,0,1,-0.25
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 2919657087057, "Model::a &quot;b&quot;", "Mesh" {
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",1,2,3.5
		}
	}
}
Connections:  {
	C: "OO",2919657087056,2919657087057
	C: "OO",2919657087057,0
}
)";

// The 6.1 form: plain comma lists with a line-end comma continuing onto the next line, a Model
// named only by a string with no numeric id, and a Connect that links objects by name.
const char kRoundTripText6[] = R"(; FBX 6.1.0 project file
FBXHeaderExtension:  {
	FBXVersion: 6100
}
Objects:  {
	Model: "Model::gras1", "Mesh" {
		Vertices: 0,0,0,1,0,0,1,1,0,
		          0,1,0
		PolygonVertexIndex: 0,1,2,-4
	}
}
Connections:  {
	Connect: "OO", "Model::gras1", "Model::Scene"
}
)";

// BinaryTwin turns each text into a binary file of the given version and array encoding. Reading
// that binary must give the same dump as reading the text itself, across both array encodings and
// both header widths (7.5 and later use the wide ones).
TEST(FBXDocumentTest, BinaryTwinsReadAsTheirText)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::uint32_t version;
        ArrayEncoding arrays;
    };
    const Case cases[] = {
        {"7.4 raw arrays", kRoundTripText, 7400, ArrayEncoding::Raw},
        {"7.4 zlib arrays", kRoundTripText, 7400, ArrayEncoding::Zlib},
        {"7.5 wide headers, zlib arrays", kRoundTripText, 7500, ArrayEncoding::Zlib},
        {"7.7 wide headers, raw arrays", kRoundTripText, 7700, ArrayEncoding::Raw},
        {"6.1 plain lists", kRoundTripText6, 6100, ArrayEncoding::Raw},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        // The twin is built from the text, so any difference in the dumps comes from the binary
        // reader.
        const std::string binary = BinaryTwin(text, c.version, c.arrays);
        FBXDocument fromBinary;
        const FBXResult result = fromBinary.Read(binary.data(), binary.size());
        ASSERT_TRUE(result.Ok()) << result.reason;
        // Confirms that the binary path was taken, not the text path.
        EXPECT_EQ(FBXEncoding::Binary, fromBinary.Header().encoding);
        EXPECT_EQ(int(c.version), fromBinary.Header().version);
        std::string textDump = Dump(text);
        EXPECT_EQ(textDump, DumpDocument(fromBinary));
        // The names are split by the scene layer, not here: the binary form is kept as stored.
        FBXRecord objects = fromBinary.Root().Find("Objects");
        FBXRecord model = objects.Find("Model");
        // In 6.x the name is the first value because there is no id; in 7.x value 0 is the id and
        // the name is value 1.
        const std::string_view name = model.StringValue(c.version < 7000 ? 0 : 1);
        // The length 7 is needed because the searched bytes begin with a NUL; a plain C string
        // would stop at it and search for nothing. A binary name holds the object name, then NUL,
        // 0x01 and the class.
        EXPECT_NE(std::string_view::npos, name.find(std::string_view("\0\x01Model", 7)));
    }
}

// Checks that every numeric form can be read as both reals and ints, and that values which cannot
// be ints are refused.
TEST(FBXDocumentTest, NumberListsInEveryForm)
{
    // The same list as an array of each element type, as binary scalars and as ASCII forms.
    const std::vector<double> reals = {0, 1, -3, 7};
    std::vector<Record> records;
    // Four records hold the same four numbers, one per array element type (double, float, int,
    // long). The "scalars" record holds them as four scalar values of mixed types.
    records.emplace_back("d", std::vector<Value>{Value::DoubleArray(reals)});
    records.emplace_back("f", std::vector<Value>{Value::FloatArray(reals)});
    records.emplace_back("i", std::vector<Value>{Value::IntArray({0, 1, -3, 7})});
    records.emplace_back("l", std::vector<Value>{Value::LongArray({0, 1, -3, 7})});
    records.emplace_back(
        "scalars", std::vector<Value>{Value::Double(0), Value::Int(1), Value::Long(-3), Value::Float(7)});
    // Both array encodings must give the same lists.
    for (ArrayEncoding arrays : {ArrayEncoding::Raw, ArrayEncoding::Zlib})
    {
        const std::string binary = fbxbuild::WriteBinary(records, {7400, arrays});
        FBXDocument document;
        ASSERT_TRUE(document.Read(binary.data(), binary.size()).Ok());
        // Every top-level record, whatever its stored type, must widen to the same doubles and
        // narrow to the same ints.
        for (FBXRecord r : document.Root().Children())
        {
            SCOPED_TRACE(std::string(r.Name()));
            std::vector<double> gotReals;
            std::vector<int> gotInts;
            EXPECT_TRUE(r.ReadReals(gotReals));
            EXPECT_EQ(reals, gotReals);
            EXPECT_TRUE(r.ReadInts(gotInts));
            EXPECT_EQ((std::vector<int>{0, 1, -3, 7}), gotInts);
        }
    }
    // a is a counted array, b a plain list with mixed spellings (1.0 and 7e0 are still integral).
    // c holds a fraction, d is 3000000000, which is above int's maximum of 2147483647, e starts
    // with a string, and f is an array containing 1e10.
    const std::string text = std::string(kHeader74) +
                             "a: *4 { a: 0,1,-3,7 }\nb: 0,1.0,-3,7e0\nc: 0.5\nd: 3000000000\n"
                             "e: \"x\", 1\nf: *2 { a: 1, 1e10 }\n";
    FBXDocument document;
    ASSERT_TRUE(document.Read(text.data(), text.size()).Ok());
    FBXRecord root = document.Root();
    std::vector<double> gotReals;
    std::vector<int> gotInts;
    for (const char* name : {"a", "b"})
    {
        SCOPED_TRACE(name);
        // The same gotReals vector is reused across both records, so each read must replace its
        // contents, not add to them.
        EXPECT_TRUE(root.Find(name).ReadReals(gotReals));
        EXPECT_EQ(reals, gotReals);
        EXPECT_TRUE(root.Find(name).ReadInts(gotInts));
        EXPECT_EQ((std::vector<int>{0, 1, -3, 7}), gotInts);
    }
    // A fraction, a number beyond int's range and a string make no int list.
    for (const char* name : {"c", "d", "e", "f"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(root.Find(name).ReadInts(gotInts));
        // gotInts still holds the four values from the loop above, so this shows that a refused
        // read clears the output.
        EXPECT_TRUE(gotInts.empty());
    }
    // A value too large for int is still a valid real.
    EXPECT_TRUE(root.Find("d").ReadReals(gotReals));
    EXPECT_FALSE(root.Find("e").ReadReals(gotReals));
    std::int64_t integer = 0;
    // IntegerValue returns the full 64-bit value, which ReadInts refused above.
    EXPECT_TRUE(root.Find("d").IntegerValue(0, integer));
    EXPECT_EQ(3000000000, integer);
    EXPECT_FALSE(root.Find("c").IntegerValue(0, integer));
    // Find on an absent name yields a record that tests false, and reading a string from it gives
    // an empty view instead of failing.
    EXPECT_FALSE(root.Find("missing"));
    EXPECT_EQ("", root.Find("missing").StringValue(0));
}

// Every spelling of a number that exporters use, and the ones near the edges of the short forms
// (19 and 20 digits, 2^53, powers of ten up to 22 and beyond, leading zeros, eight-digit runs cut
// by the end of the text), read as arrays and as plain lists: each must be the very double strtod
// gives, or for a plain integer the exact int64.
TEST(FBXDocumentTest, NumbersReadAsTheCLibraryReadsThem)
{
    // Hand-picked spellings: signed zeros, missing integer or fraction digits, the 2^53 boundary
    // (9007199254740992), int64 limits and one past them, exact and inexact powers of ten,
    // subnormal and overflowing exponents, long digit runs and leading zeros.
    std::vector<std::string> texts = {
        "0",
        "-0",
        "0.0",
        "-0.0",
        "1",
        "-1",
        "+7",
        "0.5",
        ".5",
        "-.5",
        "5.",
        "1e3",
        "1E-3",
        "2.5e+2",
        "-0.254629492759705",
        "1.78813934326172e-07",
        "0.0631731376051903",
        "0.000000012345678901",
        "9007199254740992",
        "9007199254740993.0",
        "9007199254740993e0",
        "900719925474099.3",
        "1234567890123456789",
        "12345678901234567890",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "-9223372036854775809",
        "1234567890.12345678901",
        "0.1234567812345678",
        "12345678.12345678",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "123456789e-30",
        "4.9e-324",
        "1e-400",
        "1.7976931348623157e308",
        "1e309",
        "0.30000000000000004",
        "00000000000000000000001.5",
        "0.00000000000000000000000000000000000000000000000001",
        "7.0e0000000000000000001",
        "3.14159265358979323846264338327950288",
        "100000000000000000000000",
        "0.1e1",
        "123.456e-2",
        // 2^64 + 5: twenty digits that a 64-bit mantissa would wrap to 5
        "184467440737.09551621",
        "1844674407370.9551621",
    };
    // An xorshift generator with a fixed seed, so the 4000 generated texts are the same on every
    // run and a failure can be repeated.
    std::uint64_t state = 88172645463325252u;
    const auto next = [&state]()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // The value kind is chosen by i % 4 and the format by (i / 4) % 8. Over every 32 iterations
    // each of the four kinds meets all eight formats; 4000 iterations repeat this 125 times.
    const char* formats[] = {"%.15g", "%.17g", "%.6f", "%.9e", "%g", "%.16f", "%.20g", "%.3e"};
    for (int i = 0; i < 4000; ++i)
    {
        double v;
        switch (i % 4)
        {
            case 0: // anywhere in [-10, 10]
                // next() >> 11 keeps 53 bits; dividing by 2^53 gives [0, 1), and (x - 0.5) * 20
                // maps that to [-10, 10).
                v = (static_cast<double>(next() >> 11) / 9007199254740992.0 - 0.5) * 20.0;
                break;
            case 1: // any finite double
            {
                const std::uint64_t bits = next();
                std::memcpy(&v, &bits, sizeof v);
                // Random bit patterns can be infinities or NaNs; only finite numbers are wanted
                // here, so those are replaced by 1.5.
                if (!std::isfinite(v))
                {
                    v = 1.5;
                }
                break;
            }
            case 2: // the values meshes hold: small, with exponents near the short forms' limits
                // A 53-bit integer scaled by 2^-k with k from 0 to 119, so both the digit count
                // and the exponent vary widely.
                v = std::ldexp(static_cast<double>(next() >> 11), -static_cast<int>(next() % 120));
                break;
            default: // integers as reals
                // Integers from -1000000 to 999999, printed in real formats such as "%.6f" or
                // "%.9e".
                v = static_cast<double>(static_cast<std::int64_t>(next() % 2000000) - 1000000);
                break;
        }
        char text[64];
        // "%.16f" of a huge double would be longer than 63 characters and is cut. The expectation
        // below comes from the printed text, not from v, so a cut text is still a valid case.
        std::snprintf(text, sizeof text, formats[(i / 4) % 8], v);
        texts.push_back(text);
    }
    std::string list;
    for (const std::string& t : texts)
    {
        list += (list.empty() ? "" : ",") + t;
    }
    // Every text appears three times: as a counted array A, as a plain list L, and once more as
    // End, the last bytes of the file with no newline after them. This makes a number run into the
    // end of the input.
    const std::string file = std::string(kHeader74) + "A: *" + std::to_string(texts.size()) +
                             " {\n a: " + list + "\n}\nL: " + list + "\nEnd: " + texts.back();
    FBXDocument document;
    const FBXResult result = document.Read(file.data(), file.size());
    ASSERT_TRUE(result.Ok()) << result.reason;
    std::vector<double> array;
    ASSERT_TRUE(document.Root().Find("A").ReadReals(array));
    const FBXRecord plain = document.Root().Find("L");
    ASSERT_EQ(texts.size(), array.size());
    // The plain list must keep one value per text; no commas may be merged or lost.
    ASSERT_EQ(texts.size(), plain.ValueCount());
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE(texts[i]);
        // A plain integer within int64 is read as that integer ("-0" too), and an array holds it
        // as a double.
        errno = 0;
        // strtoll plus errno decides whether the text is an in-range integer. "+7" and "-0" count
        // as integers; "9223372036854775808" sets ERANGE and is expected as a real.
        const long long integer = std::strtoll(texts[i].c_str(), nullptr, 10);
        // For example "-0" is an integer, so the expected double is +0.0, not -0.0; "-0.0"
        // contains a '.' and keeps its sign through strtod.
        const bool exactInteger = texts[i].find_first_of(".eE") == std::string::npos && errno == 0;
        const double expected =
            exactInteger ? static_cast<double>(integer) : std::strtod(texts[i].c_str(), nullptr);
        // The comparison is bit for bit, so +0 and -0 differ, and a result one unit off in the
        // last place fails; EXPECT_EQ on doubles would treat -0 and +0 as equal.
        std::uint64_t wantBits, gotBits;
        std::memcpy(&wantBits, &expected, 8);
        std::memcpy(&gotBits, &array[i], 8);
        EXPECT_EQ(wantBits, gotBits) << "array element " << array[i];
        const FBXValue& value = plain.Value(i);
        if (exactInteger)
        {
            // In a plain list an in-range integer keeps the Integer type and its exact 64-bit
            // value, even beyond 2^53.
            ASSERT_EQ(FBXValueType::Integer, value.type);
            EXPECT_EQ(integer, value.integer);
        }
        else
        {
            ASSERT_EQ(FBXValueType::Real, value.type);
            std::memcpy(&gotBits, &value.real, 8);
            EXPECT_EQ(wantBits, gotBits) << "list value " << value.real;
        }
    }
}

// Decoded arrays and strings share chunks of memory: thousands of them, small and large mixed,
// each keeps its own values.
TEST(FBXDocumentTest, ManyDecodedArraysAndStringsKeepTheirValues)
{
    std::string text = kHeader74;
    const int kRecords = 3000;
    // Most records get 1 to 23 elements, but every 97th gets 700 to 704. For example r = 0 gives
    // 700, r = 1 gives 2 and r = 97 gives 702, which mixes small and large arrays.
    const auto sizeOf = [](int r) { return r % 97 == 0 ? 700 + r % 5 : 1 + r % 23; };
    for (int r = 0; r < kRecords; ++r)
    {
        text += "A: *" + std::to_string(sizeOf(r)) + " {\n a: ";
        for (int i = 0; i < sizeOf(r); ++i)
        {
            // Element i of record r is spelled "r.d" with d = i % 10, so any value that comes from
            // a neighbouring array is seen.
            text += (i ? "," : "") + std::to_string(r) + "." + std::to_string(i % 10);
        }
        // Each string is r % 9 letters x, then an entity and the record number; after decoding it
        // must hold a plain quote in place of the entity.
        text += "\n}\nS: \"" + std::string(static_cast<std::size_t>(r % 9), 'x') + "&quot;" +
                std::to_string(r) + "\"\n";
    }
    FBXDocument document;
    const FBXResult result = document.Read(text.data(), text.size());
    ASSERT_TRUE(result.Ok()) << result.reason;
    // r counts the S records; the records alternate A then S, so each A is checked with the r of
    // its own pair before the S branch advances it.
    int r = 0;
    std::vector<double> reals;
    for (FBXRecord record : document.Root().Children())
    {
        if (record.Name() == "A")
        {
            ASSERT_TRUE(record.ReadReals(reals));
            ASSERT_EQ(static_cast<std::size_t>(sizeOf(r)), reals.size()) << "array " << r;
            for (int i = 0; i < sizeOf(r); ++i)
            {
                // The expected value is parsed from the same spelling by strtod, so the check does
                // not depend on how r.d rounds.
                ASSERT_EQ(std::strtod((std::to_string(r) + "." + std::to_string(i % 10)).c_str(), nullptr),
                          reals[i])
                    << "array " << r << " element " << i;
            }
        }
        else
        {
            ASSERT_EQ(std::string(static_cast<std::size_t>(r % 9), 'x') + "\"" + std::to_string(r),
                      record.StringValue(0));
            ++r;
        }
    }
    EXPECT_EQ(kRecords, r);
}

// ---- Damaged binary records -------------------------------------------------------------------

// Offset of the header of the first record named `name` (found by its name bytes after a length
// byte equal to the name's length).
std::size_t FindRecord(const std::string& bytes, const std::string& name, bool wide)
{
    // The needle is the one-byte name length followed by the name. The search starts at 27 to skip
    // the file header (the 23-byte magic and the 4-byte version).
    const std::string needle = std::string(1, static_cast<char>(name.size())) + name;
    const std::size_t at = bytes.find(needle, 27);
    // EXPECT rather than ASSERT, since the helper returns a value; a miss shows in the output and
    // the offset below is then meaningless.
    EXPECT_NE(std::string::npos, at) << name;
    // at + 1 is the first byte of the name. The header before it is three offset fields and the
    // length byte: 4 + 4 + 4 + 1 = 13 bytes, or 8 + 8 + 8 + 1 = 25 when wide. In the narrow
    // layout, start + 4 is the value count, start + 8 the value byte length and start + 12 the
    // name length.
    return at + 1 - (wide ? 25 : 13);
}

void PatchU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    // Writes v in host byte order with no bounds check; at + 4 must lie inside bytes.
    std::memcpy(&bytes[at], &v, 4);
}

std::uint32_t GetU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

// Top { Str: "hello"  Ints: i*4 (raw)  Reals: d*64 (zlib, in a second file) }  Tail: 1
std::vector<Record> DamageScene()
{
    Record top("Top");
    top.Add("Str", {Value::String("hello")});
    top.Add("Ints", {Value::IntArray({1, 2, 3, 4})});
    std::vector<double> many(64, 0.5);
    top.Add("Reals", {Value::DoubleArray(many)});
    return {top, Record("Tail", {Value::Int(1)})};
}

TEST(FBXDocumentTest, DamagedBinaryRecordsAreImportFailures)
{
    // The same scene in both encodings. Offsets into zlib are taken from the zlib file itself,
    // because compressed arrays move every later record.
    const std::string raw = fbxbuild::WriteBinary(DamageScene(), {7400, ArrayEncoding::Raw});
    const std::string zlib = fbxbuild::WriteBinary(DamageScene(), {7400, ArrayEncoding::Zlib});
    {
        // Both undamaged files must read, so each failure below comes from its patch alone.
        FBXDocument ok;
        ASSERT_TRUE(ok.Read(raw.data(), raw.size()).Ok());
        ASSERT_TRUE(ok.Read(zlib.data(), zlib.size()).Ok());
    }
    const std::size_t top = FindRecord(raw, "Top", false);
    const std::size_t str = FindRecord(raw, "Str", false);
    const std::size_t ints = FindRecord(raw, "Ints", false);
    // 13 header bytes plus the 3 name bytes of "Str" reach the first value's type byte; the same
    // sum with 4 for "Ints" and 5 for "Reals" gives the other value offsets.
    const std::size_t strValue = str + 13 + 3;   // type byte 'S'
    const std::size_t intsValue = ints + 13 + 4; // type byte 'i'
    const std::size_t zReals = FindRecord(zlib, "Reals", false);
    const std::size_t zRealsValue = zReals + 13 + 5;
    // The end offset of Tail, the last top-level record, which is where the closing null record
    // begins.
    const std::size_t tailEnd = GetU32(raw, FindRecord(raw, "Tail", false));

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    // Each patch works on a copy of its base, so the cases are independent and raw and zlib stay
    // intact.
    auto patched =
        [&](const char* name, const std::string& base, std::size_t at, std::uint32_t v, const char* why)
    {
        std::string b = base;
        PatchU32(b, at, v);
        cases.push_back({name, b, why});
    };
    auto patchedByte = [&](const char* name, const std::string& base, std::size_t at, char v, const char* why)
    {
        std::string b = base;
        b[at] = v;
        cases.push_back({name, b, why});
    };
    // Str's end is moved one byte past its parent Top's end.
    patched("end offset past the parent's end", raw, str, GetU32(raw, top) + 1,
            "end offset outside its parent");
    // Top's end is moved one byte past the file's end.
    patched("end offset past the file's end", raw, top, static_cast<std::uint32_t>(raw.size() + 1),
            "end offset outside its parent");
    // str + 18 ends Str two bytes into its value, after the type byte and one byte of the string's
    // length field.
    patched("end offset before the values end", raw, str, str + 13 + 3 + 2, "values run past");
    // An end equal to the record's own start points backwards.
    patched("end offset pointing back", raw, str, str, "end offset outside its parent");
    // str + 14 falls inside the name: the header including "Str" runs to str + 16.
    patched("end offset inside the record's own header", raw, str, str + 14, "ends inside its own header");
    patched("more values than bytes", raw, str + 4, 1000, "more values than the value bytes");
    // A count of 2 while the bytes hold a single string, so the second value finds no bytes left.
    patched("two values in the bytes of one", raw, str + 4, 2, "value cut short");
    patched("value length longer than the record", raw, str + 8, 1000, "values run past");
    // The u32 right after the type byte is the string's length.
    patched("string length past the values", raw, strValue + 1, 1000, "string runs past");
    patchedByte("unknown type byte", raw, strValue, 'Q', "unknown value type");
    // An array value holds the type byte, then the element count at +1, the encoding at +5, the
    // byte length at +9 and the data at +13.
    patched("array encoding 2", raw, intsValue + 5, 2, "unknown array encoding");
    // Four ints need 16 bytes, but 12 is claimed.
    patched("raw array with a wrong byte length", raw, intsValue + 9, 12, "raw array length");
    // Five ints would need 20 bytes, but the length still says 16.
    patched("raw array count too large", raw, intsValue + 1, 5, "raw array length");
    // A count of 2^31 is far more than the stream could inflate to, so it must be refused while
    // reading, not when the array is allocated.
    patched("array count 2^31 with a short stream", zlib, zRealsValue + 1, 0x80000000u,
            "claims more than its stream");
    patched("zlib stream length past the values", zlib, zRealsValue + 9, 100000, "array data runs past");
    // The stream length is cut by 4 bytes. The empty reason matches any reason, because find("")
    // returns 0; only the status is checked.
    patched("zlib stream cut short", zlib, zRealsValue + 9, GetU32(zlib, zRealsValue + 9) - 4, "");
    // The file ends 10 bytes into Str, inside its header.
    cases.push_back({"file cut inside a record", raw.substr(0, str + 10), "outside its parent"});
    // The file stops right after Tail, with no null record to end the top level.
    cases.push_back({"no top-level null record", raw.substr(0, tailEnd), "has no end"});
    {
        // 12 zero bytes, one short of the 13-byte narrow header that a null record needs.
        std::string b = raw.substr(0, tailEnd) + std::string(12, '\0');
        cases.push_back({"top-level null record cut short", b, "cut short"});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FBXDocument document;
        const FBXResult result = document.Read(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(FBXStatus::CannotImport, result.status) << result.reason;
        EXPECT_NE(std::string::npos, result.reason.find(c.reason)) << result.reason;
        // A failed read leaves no root behind.
        EXPECT_FALSE(document.Root());
    }
}

// A zlib array is inflated when it is asked for, not when the file is read: its stream is checked
// then, to the last byte and the checksum, and a bad one fails that read alone.
TEST(FBXDocumentTest, ZlibArraysAreCheckedWhenAskedFor)
{
    const std::string zlib = fbxbuild::WriteBinary(DamageScene(), {7400, ArrayEncoding::Zlib});
    // 13 header bytes plus the 5 name bytes of "Reals" reach its type byte.
    const std::size_t realsValue = FindRecord(zlib, "Reals", false) + 13 + 5; // type byte 'd'
    // The stream starts after the type byte and the three u32 fields: 1 + 4 + 4 + 4 = 13.
    const std::size_t streamStart = realsValue + 13;
    const std::size_t streamEnd = streamStart + GetU32(zlib, realsValue + 9);
    {
        FBXDocument document;
        ASSERT_TRUE(document.Read(zlib.data(), zlib.size()).Ok());
        const FBXRecord reals = document.Root().Find("Top").Find("Reals");
        std::vector<double> numbers;
        std::vector<int> ints;
        // Twice: the second read of an array gives the same, whatever the first left behind.
        for (int pass = 0; pass < 2; ++pass)
        {
            ASSERT_TRUE(reals.ReadReals(numbers));
            EXPECT_EQ(std::vector<double>(64, 0.5), numbers);
            ASSERT_TRUE(document.Root().Find("Top").Find("Ints").ReadInts(ints));
            EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ints);
        }
        EXPECT_FALSE(reals.ReadInts(ints)); // 0.5 is no index
        // A type mismatch such as fractions read as ints is not recorded as an array failure.
        EXPECT_EQ("", document.ArrayFailure());
    }

    struct Case
    {
        const char* name;
        std::size_t at;
        std::uint32_t value; // a new element count, or a mask for one byte of the stream
        // true patches the element count at `at`; false XORs one stream byte with value.
        bool count;
    };
    // The counts 63 and 65 sit on either side of the true 64. The last stream byte belongs to
    // zlib's Adler-32 checksum, and XOR 0x0f on the first byte changes the compression method
    // bits.
    const Case cases[] = {
        {"inflates to more bytes than the count says", realsValue + 1, 63, true},
        {"inflates to fewer bytes than the count says", realsValue + 1, 65, true},
        {"damaged deflate data", streamStart + 4, 0x55, false},
        {"wrong checksum", streamEnd - 1, 0x01, false},
        {"wrong zlib header", streamStart, 0x0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = zlib;
        if (c.count)
        {
            PatchU32(bytes, c.at, c.value);
        }
        else
        {
            bytes[c.at] = static_cast<char>(bytes[c.at] ^ static_cast<char>(c.value));
        }
        FBXDocument document;
        // Read still succeeds, because the stream is only inflated when the array is asked for.
        ASSERT_TRUE(document.Read(bytes.data(), bytes.size()).Ok());
        const FBXRecord top = document.Root().Find("Top");
        // Starts with three values, to show that a failed read empties the vector.
        std::vector<double> numbers(3, 1.0);
        EXPECT_FALSE(top.Find("Reals").ReadReals(numbers));
        EXPECT_TRUE(numbers.empty());
        std::vector<int> ints(3, 1);
        EXPECT_FALSE(top.Find("Reals").ReadInts(ints));
        EXPECT_TRUE(ints.empty());
        // All five damages give the same message, naming the offset of the array's type byte.
        EXPECT_EQ("compressed array does not inflate to its element count at byte " +
                      std::to_string(realsValue),
                  document.ArrayFailure());
        // The other arrays are untouched by it.
        ASSERT_TRUE(top.Find("Ints").ReadInts(ints));
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ints);
        EXPECT_EQ("hello", top.Find("Str").StringValue(0));
    }
}

// Arrays of another type than the list asked for are inflated into one block that the document keeps
// for the next such array: a larger array after a smaller one must get a larger block, in either
// direction and for both widening reads.
TEST(FBXDocumentTest, CompressedArraysOfGrowingSizeInflateWhole)
{
    // The values are multiples of 0.5 or 0.25 below 500, so float holds them exactly and widening
    // to double changes nothing.
    const auto series = [](std::size_t n, double scale)
    {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            v[i] = scale * static_cast<double>(i % 1000);
        }
        return v;
    };
    // Values below 5000 fit in int, so narrowing the longs loses nothing.
    const auto longs = [](std::size_t n)
    {
        std::vector<std::int64_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            v[i] = static_cast<std::int64_t>(i % 5000);
        }
        return v;
    };
    Record top("Top");
    top.Add("SmallFloats", {Value::FloatArray(series(4, 0.5))});
    top.Add("LargeFloats", {Value::FloatArray(series(20000, 0.25))});
    top.Add("SmallLongs", {Value::LongArray(longs(3))});
    top.Add("LargeLongs", {Value::LongArray(longs(30000))});
    const std::string bytes = fbxbuild::WriteBinary({top}, {7400, ArrayEncoding::Zlib});
    FBXDocument document;
    ASSERT_TRUE(document.Read(bytes.data(), bytes.size()).Ok());
    const FBXRecord record = document.Root().Find("Top");

    std::vector<double> reals;
    std::vector<int> ints;
    // The order small, large, small, large makes the kept block grow once and then be reused for
    // both a smaller and a larger array.
    for (const char* name : {"SmallFloats", "LargeFloats", "SmallFloats", "LargeFloats"})
    {
        SCOPED_TRACE(name);
        const bool large = name[0] == 'L';
        ASSERT_TRUE(record.Find(name).ReadReals(reals));
        EXPECT_EQ(series(large ? 20000 : 4, large ? 0.25 : 0.5), reals);
    }
    // The same pattern for long arrays read as ints, the other conversion that needs the shared
    // block.
    for (const char* name : {"SmallLongs", "LargeLongs", "SmallLongs"})
    {
        SCOPED_TRACE(name);
        const std::vector<std::int64_t> expected = longs(name[0] == 'L' ? 30000 : 3);
        ASSERT_TRUE(record.Find(name).ReadInts(ints));
        EXPECT_EQ(std::vector<int>(expected.begin(), expected.end()), ints);
    }
    // Successful conversions leave no array failure recorded.
    EXPECT_EQ("", document.ArrayFailure());
}

// A document read again holds the new file alone: nothing decoded for the first file (ASCII arrays
// and strings with entities, cut from shared chunks) is reused or written into once it is gone, and a
// failed read leaves the document empty and reusable.
TEST(FBXDocumentTest, ADocumentReadAgainHoldsOnlyTheNewFile)
{
    // Builds records arrays of length elements, element i of record r being r + i plus one half,
    // each followed by a string with an entity.
    const auto text = [](int records, int length)
    {
        std::string t = kHeader74;
        for (int r = 0; r < records; ++r)
        {
            t += "A: *" + std::to_string(length) + " {\n a: ";
            for (int i = 0; i < length; ++i)
            {
                t += (i ? "," : "") + std::to_string(r + i) + ".5";
            }
            t += "\n}\nS: \"" + std::to_string(r) + "&quot;\"\n";
        }
        return t;
    };
    const std::string first = text(400, 9);
    const std::string second = text(250, 17);
    // The appended array never closes, so the read fails only after the whole of first has already
    // been decoded.
    const std::string broken = first + "A: *3 {\n a: 1,2\n"; // the last array never closes
    // Expected dumps come from fresh documents, so they do not depend on anything a reused
    // document keeps.
    const std::string expectedFirst = Dump(first);
    const std::string expectedSecond = Dump(second);
    // Guards that the generated texts are valid, so the failures below concern reuse and not the
    // texts.
    ASSERT_EQ(std::string::npos, expectedFirst.find("FAILED")) << expectedFirst;
    ASSERT_EQ(std::string::npos, expectedSecond.find("FAILED")) << expectedSecond;

    FBXDocument document;
    ASSERT_TRUE(document.Read(first.data(), first.size()).Ok());
    ASSERT_TRUE(document.Read(second.data(), second.size()).Ok());
    EXPECT_EQ(expectedSecond, DumpDocument(document));
    EXPECT_FALSE(document.Read(broken.data(), broken.size()).Ok());
    // The failed read must also drop what first left behind.
    EXPECT_FALSE(document.Root());
    // A read after a failure must work as in a fresh document.
    ASSERT_TRUE(document.Read(first.data(), first.size()).Ok());
    EXPECT_EQ(expectedFirst, DumpDocument(document));
}

TEST(FBXDocumentTest, LeafRecordWithZeroEndOffsetEndsWithItsValues)
{
    // Maya wrote some leaf records with EndOffset 0.
    for (std::uint32_t version : {7400u, 7500u})
    {
        SCOPED_TRACE(version);
        // From 7500 the header fields are 8 bytes wide, which changes both FindRecord's offset and
        // the width of the field to clear.
        const bool wide = version >= 7500;
        std::string bytes = fbxbuild::WriteBinary(DamageScene(), {version, ArrayEncoding::Raw});
        const std::size_t str = FindRecord(bytes, "Str", wide);
        // Clears Str's end offset. The reader must then end the record where its values end; Reals
        // and Tail must still be found, which shows that the records after it were placed
        // correctly.
        std::memset(&bytes[str], 0, wide ? 8 : 4);
        FBXDocument document;
        const FBXResult result = document.Read(bytes.data(), bytes.size());
        ASSERT_TRUE(result.Ok()) << result.reason;
        EXPECT_EQ("hello", document.Root().Find("Top").Find("Str").StringValue(0));
        EXPECT_TRUE(document.Root().Find("Top").Find("Reals"));
        EXPECT_TRUE(document.Root().Find("Tail"));
    }
}

// A chain of depth records, each named N with its depth as value and with the next-deeper record
// as its only child.
Record Nested(int depth)
{
    Record r("N", {Value::Int(depth)});
    if (depth > 1)
    {
        r.children.push_back(Nested(depth - 1));
    }
    return r;
}

// depth opening lines, then the same number of closing braces in one run with no newlines between
// them.
std::string NestedText(int depth)
{
    std::string text = kHeader74;
    for (int i = 0; i < depth; ++i)
    {
        text += "N: {\n";
    }
    text += std::string(std::size_t(depth), '}');
    return text;
}

TEST(FBXDocumentTest, NestingDepthIsBounded)
{
    FBXLimits limits;
    // 32, 33 and 40 lie at and just past a depth of 32. Whether each should fit is taken from
    // limits.maxRecordDepth, in both the binary and the text form.
    for (int depth : {32, 33, 40})
    {
        SCOPED_TRACE(depth);
        const bool fits = depth <= int(limits.maxRecordDepth);
        const std::string binary = fbxbuild::WriteBinary({Nested(depth)}, {7400, ArrayEncoding::Raw});
        FBXDocument document;
        // The same document is then reused for the text form.
        EXPECT_EQ(fits, document.Read(binary.data(), binary.size(), limits).Ok());
        const std::string text = NestedText(depth);
        const FBXResult result = document.Read(text.data(), text.size(), limits);
        EXPECT_EQ(fits, result.Ok()) << result.reason;
    }
    // Far deeper than any stack would take if each level recursed without a bound.
    const std::string deep = NestedText(100000);
    FBXDocument document;
    const FBXResult result = document.Read(deep.data(), deep.size());
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    EXPECT_NE(std::string::npos, result.reason.find("nested too deep"));
}

TEST(FBXDocumentTest, MemoryIsBounded)
{
    FBXLimits small;
    // 64 KiB, far below the 1 MiB that the array below inflates to (131072 doubles of 8 bytes).
    small.maxMemory = 64 * 1024;
    // A zlib array of 1 MB of zeros: a few kilobytes in the file, far more once inflated.
    const std::string zlib = fbxbuild::WriteBinary(
        {Record("A", {Value::DoubleArray(std::vector<double>(131072, 0.0))})}, {7400, ArrayEncoding::Zlib});
    // Confirms that the file is small, so the refusal must come from the inflated size, not from
    // the file size.
    ASSERT_LT(zlib.size(), 8000u);
    FBXDocument document;
    FBXResult result = document.Read(zlib.data(), zlib.size(), small);
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    EXPECT_NE(std::string::npos, result.reason.find("memory limit"));
    EXPECT_TRUE(document.Read(zlib.data(), zlib.size()).Ok());
    // With default limits the document counts at least the 1 MiB of the inflated array, even
    // though the array is never read here.
    EXPECT_GE(document.MemoryUsed(), 131072u * 8);

    // Many small values in ASCII: each costs more than its text.
    std::string text = std::string(kHeader74) + "A: 1";
    for (int i = 0; i < 20000; ++i)
    {
        text += ",1";
    }
    text += "\nB: *20000 { a: 1";
    for (int i = 1; i < 20000; ++i)
    {
        text += ",1";
    }
    text += "}\n";
    // The document that has just read the zlib file is reused here, so the limit applies to this
    // text alone.
    result = document.Read(text.data(), text.size(), small);
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    EXPECT_NE(std::string::npos, result.reason.find("memory limit"));
    EXPECT_TRUE(document.Read(text.data(), text.size()).Ok());
}

TEST(FBXDocumentTest, ArrayCountIsNotTrustedForAllocation)
{
    // A claimed count of four billion with no numbers after it must fail at once, not reserve.
    const std::string text = std::string(kHeader74) + "A: *4000000000 { a: 1 }\n";
    FBXDocument document;
    const FBXResult result = document.Read(text.data(), text.size());
    EXPECT_EQ(FBXStatus::CannotImport, result.status);
    const std::string tooMany = std::string(kHeader74) + "A: *99999999999 { a: 1 }\n";
    EXPECT_EQ(FBXStatus::CannotImport, document.Read(tooMany.data(), tooMany.size()).status);
}

} // namespace
