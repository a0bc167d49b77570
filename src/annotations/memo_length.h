#pragma once
// How long a memo is against its limit: an ASCII character counts 1 and every other character 2,
// what the recorder's Korean code page gives (150 Hangul syllables make 300).

#include <string_view>

namespace nv {

inline constexpr int kMemoLimit = 300;

// utf8: the memo's text. A byte that does not start a well-formed sequence counts 2.
int MemoLength(std::string_view utf8);

}  // namespace nv
