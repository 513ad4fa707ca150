// DOS's text rules: case, numbers and words as DOS and its C library take them.
#include "host/dos_text.h"

#include <algorithm>
#include <climits>

// The text with its ASCII letters upper-cased.
std::string dos_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = dos_upper(c);
    return upper;
}

// Equal in length and in every character once letters are folded.
bool dos_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return dos_upper(x) == dos_upper(y);
           });
}

// The prefix compared over its own length only.
bool dos_starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && dos_equal(text.substr(0, prefix.size()), prefix);
}

// Decimal as atoi reads it; a number too large for an int is held at its limit.
int dos_atoi(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A run of blanks is one separator, and blanks at either end give no empty word.
std::vector<std::string_view> split_words(std::string_view text, std::string_view blanks) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        at = std::min(text.find_first_not_of(blanks, at), text.size());
        std::size_t end = text.find_first_of(blanks, at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}
