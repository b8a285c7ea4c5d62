// Internal to the ASCII front end: the reading of one number, ReadTextNumber. The forms exporters
// write almost every number in are read here inline, in one pass, where the tokenizer meets them;
// the rest goes to the general converter in FBXTextNumber.cpp.
#pragma once

#include "engine/fbx/FBXTextSyntax.h"

#include <cstdint>
#include <cstring>

// A number as read: an integer, or else a real.
struct FBXTextNumber
{
    bool integer = false;
    std::int64_t integerValue = 0;
    double realValue = 0.0;
};

namespace fbxtext
{

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

inline bool IsDigit(char c)
{
    return static_cast<unsigned>(c - '0') < 10u;
}

// The value of eight digit bytes, the first the most significant: pairs, then fours, then all eight
// combined by multiplications, where a loop would wait on eight dependent steps.
inline std::uint32_t EightDigitsValue(std::uint64_t v)
{
    v = ((v & 0x0F0F0F0F0F0F0F0Fu) * (10 * 256 + 1)) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * ((std::uint64_t(10000) << 32) + 1)) >> 32);
}

// Appends the run of digits at q to `mantissa` a digit at a time; false when the significant
// digits pass 19, so that the mantissa always stays exact in 64 bits. A zero mantissa's leading
// zeros must have been passed over already.
inline bool AppendDigitsOneByOne(const char*& q, const char* end, std::uint64_t& mantissa, int& digits)
{
    for (; q != end && IsDigit(*q); ++q)
    {
        if (++digits > 19)
        {
            return false;
        }
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    }
    return true;
}

// The same, eight bytes at a time where the text allows: the run's length within them is found
// from which bytes are digits, and that many are read at once.
inline bool AppendDigits(const char*& q, const char* end, std::uint64_t& mantissa, int& digits)
{
    while (end - q >= 8)
    {
        std::uint64_t chunk;
        std::memcpy(&chunk, q, sizeof chunk);
        // A byte's high bit is set unless the byte is a digit; a carry out of a non-digit byte can
        // only mark bytes after it, never the first non-digit.
        const std::uint64_t x = chunk ^ 0x3030303030303030u;
        const std::uint64_t nonDigits = ((x + 0x7676767676767676u) | x) & 0x8080808080808080u;
        const int n = nonDigits ? __builtin_ctzll(nonDigits) / 8 : 8;
        if (n == 0)
        {
            return true;
        }
        digits += n;
        if (digits > 19)
        {
            return false;
        }
        // The n digits moved to the end of eight; the zero bytes before them read as '0's.
        const std::uint64_t aligned = n == 8 ? chunk : chunk << (8 * (8 - n));
        mantissa = mantissa * kPowersOfTen[n] + EightDigitsValue(aligned);
        q += n;
        if (n < 8)
        {
            return true;
        }
    }
    return AppendDigitsOneByOne(q, end, mantissa, digits);
}

// The forms exporters write almost every number in ("12", "-0.254629492759705",
// "1.78813934326172e-07"), read in one pass without the general converter; q is past the sign. A
// plain integer of at most 19 digits within int64 is exact, and no other integer is: int64 holds no
// more. A real whose digits make a whole number of at most 2^53 with a power of ten of at most 22
// needs one multiplication or division of two exact doubles. False for every other text (longer
// digit strings, far exponents, inf, nan, MSVC's 1.#INF, no digits at all), which then goes the
// general way. Sets `next` to the byte after the number.
[[gnu::always_inline]] inline bool ReadShortNumber(const char* q, const char* end, bool negative,
                                                   FBXTextNumber& number, const char*& next)
{
    std::uint64_t mantissa = 0;
    int digits = 0;
    const char* integerDigits = q;
    // Integer parts are short: a digit at a time.
    for (; q != end && *q == '0'; ++q)
    {
    }
    if (!AppendDigitsOneByOne(q, end, mantissa, digits))
    {
        return false;
    }
    bool any = q != integerDigits;
    if (any && (q == end || (*q != '.' && *q != 'e' && *q != 'E' && *q != '#')))
    {
        const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
        if (mantissa > limit)
        {
            return false;
        }
        number.integer = true;
        number.integerValue =
            negative ? static_cast<std::int64_t>(0 - mantissa) : static_cast<std::int64_t>(mantissa);
        next = q;
        return true;
    }
    int exponent = 0;
    if (q != end && *q == '.')
    {
        ++q;
        const char* fraction = q;
        if (mantissa == 0)
        {
            for (; q != end && *q == '0'; ++q)
            {
            }
        }
        if (!AppendDigits(q, end, mantissa, digits))
        {
            return false;
        }
        // Every fraction digit moves the point, leading zeros too.
        exponent -= static_cast<int>(q - fraction);
        any = any || q != fraction;
    }
    if (!any)
    {
        return false;
    }
    if (q != end && (*q == 'e' || *q == 'E'))
    {
        const char* e = q + 1;
        bool negativeExponent = false;
        if (e != end && (*e == '-' || *e == '+'))
        {
            negativeExponent = *e == '-';
            ++e;
        }
        if (e == end || !IsDigit(*e))
        {
            return false;
        }
        int power = 0;
        for (; e != end && IsDigit(*e); ++e)
        {
            if (power < 100000)
            {
                power = power * 10 + (*e - '0');
            }
        }
        exponent += negativeExponent ? -power : power;
        q = e;
    }
    if ((q != end && *q == '#') || mantissa > (std::uint64_t(1) << 53))
    {
        return false;
    }
    double value = static_cast<double>(mantissa);
    if (mantissa != 0)
    {
        if (exponent < -22 || exponent > 22)
        {
            return false;
        }
        // Both operands are exact, so the one rounding of this product or quotient gives the
        // double nearest the text, the same the general converter gives. That rests on the
        // arithmetic rounding to nearest in double precision: the default mode, which nothing in the
        // program changes, and SSE2 arithmetic, which x86-64 compilers use for doubles (x87's wider
        // registers would round twice).
        value = exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
    }
    number.integer = false;
    number.realValue = negative ? -value : value;
    next = q;
    return true;
}

// Every number that ReadShortNumber leaves, from `start` (its sign included): long digit strings,
// far exponents, inf and nan, MSVC's printf forms, and the malformed ones. Always a real: every
// integer int64 holds is a short number. Returns the byte after it, null when no number stands there.
const char* ReadLongNumber(const char* start, const char* end, bool negative, FBXTextNumber& number);

} // namespace fbxtext

// The number at p (a sign, a digit or a point stands there), which must end where the text does or
// at whitespace, ',', '{', '}' or ';'. Returns the byte after it; null when the text there is no
// such number.
[[gnu::always_inline]] inline const char* ReadTextNumber(const char* p, const char* end,
                                                         FBXTextNumber& number)
{
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '-' || *q == '+'))
    {
        negative = *q == '-';
        ++q;
    }
    const char* next = nullptr;
    if (!fbxtext::ReadShortNumber(q, end, negative, number, next))
    {
        next = fbxtext::ReadLongNumber(p, end, negative, number);
        if (!next)
        {
            return nullptr;
        }
    }
    return next == end || fbxtext::Is(*next, fbxtext::kAfterNumber) ? next : nullptr;
}
