#include "store/sql_words.h"

namespace mirvaly {
namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

size_t sqlWordEnd(std::string_view text, size_t from) {
    while (from < text.size() && isSqlWordChar(text[from]))
        ++from;
    return from;
}

std::string sqlUpper(std::string_view word) {
    std::string upper(word);
    for (char& c : upper)
        c = upperAscii(c);
    return upper;
}

bool isSqlKeyword(std::string_view word, std::string_view upperKeyword) {
    if (word.size() != upperKeyword.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upperAscii(word[i]) != upperKeyword[i])
            return false;
    return true;
}

size_t sqlQuotedEnd(std::string_view text, size_t open) {
    const char quote = text[open];
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

std::string sqlQuotedContent(std::string_view text, size_t open) {
    const char quote = text[open];
    const size_t end = sqlQuotedEnd(text, open);
    const size_t stop = end == std::string_view::npos ? text.size() : end - 1;
    std::string content;
    for (size_t i = open + 1; i < stop; ++i) {
        content += text[i];
        if (text[i] == quote)
            ++i;  // the second of a doubled quote
    }
    return content;
}

}  // namespace mirvaly
