#pragma once

// The one scanner of SQL words and quoted strings that the script splitter,
// the CREATE DATABASE reader and the INSERT literal binding share (pure, no
// database).
//
// A word is a run of the ASCII letters, digits, "_" and "$"; keywords compare
// without regard to ASCII case. A quoted string (or identifier) runs from its
// opening quote to the next single one of the same kind; a doubled quote
// stands for one and does not end it.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"

namespace mirvaly {

inline bool isSqlWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '$';
}

// One past the last word character of the run that starts at `from` (`from`
// itself when no word starts there).
size_t sqlWordEnd(std::string_view text, size_t from);

// The word in ASCII upper case.
std::string sqlUpper(std::string_view word);

// Whether `word` is the keyword `upperKeyword` (given in upper case).
bool isSqlKeyword(std::string_view word, std::string_view upperKeyword);

// One past the quote that closes the quoted text opening at `open` (whose
// character is the quote, ' or "); npos when it is not closed.
size_t sqlQuotedEnd(std::string_view text, size_t open);

// The text of the quoted string opening at `open`, doubled quotes undone, up
// to its closing quote (or to the end of `text` when it is not closed).
std::string sqlQuotedContent(std::string_view text, size_t open);

// Walks the words at the start of a statement: calls `onWord(word, end)` for
// each, `end` being one past it, and stops when it returns false, at a
// character that is neither a word character nor a blank, or at the end.
template <typename OnWord>
void forEachLeadingWord(std::string_view text, OnWord&& onWord) {
    size_t i = 0;
    for (;;) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const size_t start = i;
        i = sqlWordEnd(text, i);
        if (i == start || !onWord(text.substr(start, i - start), i))
            return;
    }
}

}  // namespace mirvaly
