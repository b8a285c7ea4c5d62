// The ASCII front end's general number converter, for the numbers its fast path leaves.
#include "engine/fbx/FBXTextNumber.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

const char* fbxtext::ReadLongNumber(const char* start, const char* end, bool negative, FBXTextNumber& number)
{
    // std::from_chars takes no '+'.
    const char* realStart = *start == '+' ? start + 1 : start;
    double real = 0.0;
    const std::from_chars_result r = std::from_chars(realStart, end, real);
    if (r.ec == std::errc::invalid_argument)
    {
        return nullptr;
    }
    const char* p = r.ptr;
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: let strtod give infinity or zero.
        const std::string copy(realStart, r.ptr);
        real = std::strtod(copy.c_str(), nullptr);
    }
    // MSVC's printf forms: 1.#INF, -1.#IND, 1.#QNAN, with any digits after them.
    if (p != end && *p == '#')
    {
        const char* word = ++p;
        while (p != end && IsWordChar(*p))
        {
            ++p;
        }
        const std::string_view kind(word, static_cast<std::size_t>(p - word));
        if (kind.size() >= 3 && EqualsLower(kind.substr(0, 3), "inf"))
        {
            real =
                negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        }
        else
        {
            real = std::numeric_limits<double>::quiet_NaN();
        }
    }
    number.integer = false;
    number.realValue = real;
    return p;
}
