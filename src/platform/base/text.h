#pragma once
// Text helpers over UTF-8 std::string, counting the way the phone counts: lengths, offsets and cuts
// are in UTF-16 code units, and a cut never splits a code point.
//
// Invalid UTF-8 (stray or truncated sequences, overlong forms, encoded surrogates, values above
// U+10FFFF) is read one byte at a time, each bad byte standing for U+FFFD (one UTF-16 unit).
// Conversions write U+FFFD for it; cuts and trims return byte ranges of the input unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point starting at byte `pos` (U+FFFD for an invalid byte); `pos` moves past it.
// Requires pos < utf8.size().
char32_t decodeNext(std::string_view utf8, std::size_t& pos);
void appendUtf8(std::string& out, char32_t codePoint);  // a surrogate or out-of-range value appends U+FFFD
bool isValidUtf8(std::string_view utf8);
std::vector<char32_t> codePoints(std::string_view utf8);

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);  // an unpaired surrogate becomes U+FFFD

std::size_t utf16Length(std::string_view utf8);
// The byte offset of UTF-16 offset `units`, rounded down to the start of the code point it falls in;
// past the end gives utf8.size().
std::size_t byteOffsetOfUtf16(std::string_view utf8, std::size_t units);
// The UTF-16 offset of byte offset `bytes` (rounded down to the start of its code point).
std::size_t utf16OffsetOfByte(std::string_view utf8, std::size_t bytes);

// The longest prefix of at most `units` UTF-16 units: a surrogate pair that would be cut is left out.
std::string prefixUtf16(std::string_view utf8, std::size_t units);
// The code points lying wholly inside [start, start + length) in UTF-16 units, so the result is never
// longer than asked; the range is clamped to the text.
std::string substringUtf16(std::string_view utf8, std::size_t start, std::size_t length);

// Unicode white space (category Zs, e.g. U+00A0, U+2000–U+200A, U+3000) and tab.
bool isWhitespace(char32_t codePoint);
// Line breaks: U+000A–U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t codePoint);
// Without leading and trailing white space and line breaks.
std::string trim(std::string_view utf8);
// ASCII letters in lower case, every other byte as it was: for names compared without case (URL
// schemes and hosts, header names, setting words).
std::string asciiLower(std::string_view text);

// The number at the start of a text, read as the phone reads it: leading white space and line breaks
// are skipped, then an optional "+" or "-" and ASCII digits up to the first other character; no digits
// give 0. The integer saturates at the int64 range and ignores a decimal part ("12.9" gives 12).
std::int64_t leadingInteger(std::string_view utf8);
// As leadingInteger, with an optional decimal part (".5", "3.", "2.25") and an exponent ("1e3") when
// digits follow the "e". Out of range gives ±infinity.
double leadingDouble(std::string_view utf8);

// How printable() lays a text out: a screen is many lines, so it keeps its line feeds and shows a tab
// as "\t"; a log entry is one line, so it shows a line feed as "\n" and keeps a tab.
enum class PrintableForm { Screen, LogLine };

// The text with everything that could move a terminal's cursor, change what a reader sees or hide in a
// name turned into a visible escape, so that no text from outside can clear a terminal, retitle it, fake
// a line or hide a mark: the C0 controls ("\x1b", "\r"), DEL ("\x7f") and bytes that are not UTF-8
// ("\x9b") as two hex digits; the C1 controls, the format characters (Unicode category Cf: the soft
// hyphen, zero-width characters, direction marks, embeddings, overrides and isolates, the word joiner
// and invisible operators, the byte order mark, the tag characters), the whole tag block (U+E0000 to
// U+E007F, assigned or not), the line and paragraph separators and the Hangul fillers as four
// ("\u202e"), or eight past U+FFFF ("\U000e0041"). Line feed and tab as the form says; everything else
// as it was.
std::string printable(std::string_view utf8, PrintableForm form);

// Marks that join the code point before them into one user-perceived character: combining marks,
// variation selectors, emoji skin tones, tag characters, and the zero-width joiner (which also
// joins the code point after it).
bool isExtender(char32_t codePoint);
// The byte offset where the character (a code point and its extenders, a ZWJ sequence, a flag's two
// regional indicators, or CR LF) starting at `pos` ends.
std::size_t nextCharacterEnd(std::string_view utf8, std::size_t pos);
// The characters of a text in order, each as its own UTF-8 text; typing them one by one types the text.
std::vector<std::string> characters(std::string_view utf8);

}  // namespace platform::text
