#pragma once
// Pieces of manual pages (troff with the man macros), for the programs' --manpage output.

#include <string>
#include <string_view>

namespace nv::roff {

// Text that troff shows as written: backslashes, hyphens (as minus signs, so option names can be
// searched and copied), a dot or apostrophe at a line's start, and every character outside ASCII
// (as \[uXXXX], whatever the reader's locale) escaped. Bytes that are not UTF-8 become '?'.
std::string Escape(std::string_view text);

// A usage line or option term in the manual's fonts: words starting with '-' or holding a
// lower-case letter are typed as they stand (bold), the others are placeholders (italic).
std::string Term(std::string_view text);

// The title line (NAME in capitals, section 1, the program and version in the footer), and text
// set ragged right without hyphenation.
std::string Title(std::string_view name, std::string_view version, std::string_view manual);

}  // namespace nv::roff
