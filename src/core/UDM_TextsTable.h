#pragma once
// The table behind UDM_Texts, kept in two parts so that each source stays readable.

#include <cstddef>

namespace UDM_Texts {

struct TNamedText {
    const char* Name;
    const char* Text;
};

// Texts 1 to 46: object source, errors, columns, keys and the object browser's lists.
extern const TNamedText kTextsPart1[];
extern const std::size_t kTextsPart1Count;
// Texts 47 to 95: scripts, tools, sessions and privileges.
extern const TNamedText kTextsPart2[];
extern const std::size_t kTextsPart2Count;

} // namespace UDM_Texts
