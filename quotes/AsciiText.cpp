/*
 * Lowers and compares text by changing A to Z alone; the comparisons apply Lower character by
 * character, so they need no lowered copies.
 */
#include "quotes/AsciiText.h"

#include <algorithm>

namespace quotes::ascii {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string ToLower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), Lower);
    return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal with three iterators would read past the end of
    // a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

} // namespace quotes::ascii
