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
    for (size_t i = text.find(quote, open + 1); i != std::string_view::npos;
         i = text.find(quote, i + 2)) {
        if (i + 1 < text.size() && text[i + 1] == quote)
            continue;  // a doubled quote: the string goes on after it
        return i + 1;
    }
    return std::string_view::npos;
}

std::string sqlQuotedContent(std::string_view text, size_t open) {
    const char quote = text[open];
    const size_t end = sqlQuotedEnd(text, open);
    const size_t stop = end == std::string_view::npos ? text.size() : end - 1;
    std::string content;
    content.reserve(stop - open - 1);
    // Runs between doubled quotes, each taken with one of its two quotes.
    for (size_t from = open + 1; from < stop;) {
        size_t at = text.find(quote, from);
        if (at == std::string_view::npos || at >= stop)
            at = stop;
        else
            ++at;  // the first quote of the pair stays, the second is skipped
        content.append(text.substr(from, at - from));
        from = at + 1;
        if (at == stop)
            break;
    }
    return content;
}

}  // namespace mirvaly
