// printf into a string of the text's own length.
#include "host/printf_text.h"

#include <cstdio>

std::string printf_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vprintf_text(format, args);
    va_end(args);
    return text;
}

// Measured first, then written into a string of that length; a format error gives "".
std::string vprintf_text(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}
