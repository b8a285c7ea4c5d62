// Internal to the FBX reader: what each byte is to the ASCII grammar, shared by the tokenizer, the
// number reader (a number ends where the grammar's next token may begin) and the version probe.
#pragma once

#include <string_view>

namespace fbxtext
{

// Looked up once per byte instead of a chain of compares.
enum : unsigned char
{
    kSpace = 1,
    // Everything but whitespace and the grammar's punctuation may stand in a key or a bare word, so
    // names such as "Lcl Translation" flags, "nan(ind)" or UTF-8 bytes never stop the tokenizer.
    kWord = 2,
    kNumberStart = 4,
    // What may follow a number.
    kAfterNumber = 8,
};

struct CharClasses
{
    unsigned char of[256] = {};

    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c)
        {
            const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            const bool punctuation =
                c == ':' || c == ',' || c == '{' || c == '}' || c == '"' || c == ';' || c == '*' || c == '\0';
            unsigned char k = 0;
            if (space)
            {
                k |= kSpace | kAfterNumber;
            }
            if (!space && !punctuation)
            {
                k |= kWord;
            }
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')
            {
                k |= kNumberStart;
            }
            if (c == ',' || c == '}' || c == '{' || c == ';')
            {
                k |= kAfterNumber;
            }
            of[c] = k;
        }
    }
};

inline constexpr CharClasses kClasses;

inline bool Is(char c, unsigned char classes)
{
    return (kClasses.of[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool IsSpace(char c)
{
    return Is(c, kSpace);
}

inline bool IsWordChar(char c)
{
    return Is(c, kWord);
}

inline bool IsNumberStart(char c)
{
    return Is(c, kNumberStart);
}

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsLower(std::string_view word, std::string_view lower)
{
    if (word.size() != lower.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        if (Lower(word[i]) != lower[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace fbxtext
