// DOS's text rules, in one place: upper-casing, comparison without regard to
// case, and numbers as DOS's C library reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// a-z as A-Z, every other byte as it is (only ASCII letters fold, as in DOS's C library's default
// locale); inline, since every name of every directory searched passes through it
inline char dos_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string dos_upper(std::string_view text);  // the text with a-z as A-Z
// Equal without regard to case (ASCII letters folded)
bool dos_equal(std::string_view a, std::string_view b);
// Text begins with prefix, without regard to case
bool dos_starts_with(std::string_view text, std::string_view prefix);
// Decimal as atoi reads it: blanks, a sign, digits; 0 without digits; held at int's limits
int dos_atoi(std::string_view text);
// The words between runs of blanks (spaces alone unless told: tabs and line ends stay in a word)
std::vector<std::string_view> split_words(std::string_view text, std::string_view blanks = " ");
