/*
 * Converts between UTF-8 and wide text by hand, one code point per wchar_t. Decoding reads a lead
 * byte, which fixes the sequence length and the allowed range of its second byte, then folds the
 * low six bits of each following byte into the code point. Encoding picks one to four bytes by the
 * size of the code point.
 */
#include "platform/windows/WinText.h"

#include <cstdint>

namespace quelmarin {
namespace platform {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::wstring Utf8ToWide(const char* data, std::size_t size) {
    std::wstring out;
    // Null or empty input gives an empty string without reading data.
    if (data == nullptr || size == 0) return out;
    out.reserve(size);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte;
        // the narrowed ranges exclude overlong forms, surrogates and values
        // beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        std::uint32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2; cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3; cp = lead & 0x0F;
            // E0 80 80 would be an overlong form of U+0000; with the floor at A0 it fails at its
            // second byte.
            if (lead == 0xE0) low = 0xA0;
            // ED A0 through ED BF would start surrogates D800 to DFFF.
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4; cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            // F4 90 would start U+110000, past the last code point.
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool ok = true;
        for (; taken < length; ++taken) {
            // A sequence cut short by the end of input gives one U+FFFD for the bytes it took.
            if (i + taken >= size) { ok = false; break; }
            const unsigned char byte = bytes[i + taken];
            const bool fits = taken == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
            if (!fits) { ok = false; break; }
            cp = (cp << 6) | (byte & 0x3F);
        }
        // A broken sequence is replaced once, as far as it was valid; the
        // byte that broke it starts afresh.
        out.push_back(ok ? static_cast<wchar_t>(cp) : kReplacement);
        // Trace: for C3 28, only C3 is taken and U+FFFD is emitted, then 28 is read afresh as '('.
        // A valid sequence advances by its full length.
        i += taken;
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& utf8) {
    return Utf8ToWide(utf8.data(), utf8.size());
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        std::uint32_t cp = static_cast<std::uint32_t>(wc);
        // Values that a wchar_t can hold but UTF-8 cannot carry are written as U+FFFD, that is EF
        // BF BD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Example: U+00E9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Example: U+1F600 gives F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform
}  // namespace quelmarin
