#pragma once

namespace vb {

// VB's Trim: leading and trailing blanks go, tabs and line breaks stay.
// Works on QString and QByteArray alike.
template <typename Text>
Text trim(const Text &text)
{
    auto start = decltype(text.size())(0);
    auto end = text.size();
    while (start < end && text[start] == ' ')
        ++start;
    while (end > start && text[end - 1] == ' ')
        --end;
    return text.mid(start, end - start);
}

}  // namespace vb
