/*
 * Converts bytes to and from standard base64 text. The encoder packs three bytes at a time into a
 * 24-bit group, emits four alphabet characters per group and pads a short tail with '='. The
 * decoder drops trailing '=' and feeds six bits per character into a running group, emitting a
 * byte whenever eight bits are ready.
 */
#include "common/server/QelBase64.h"

namespace quelmarin {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The index of a character in kAlphabet, or -1 for anything else, including an '=' that is not at
// the end.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string QelBase64Encode(const unsigned char* bytes, std::size_t length) {
    std::string text;
    if (bytes == nullptr) return text;
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // For "Ma" (0x4D, 0x61) the group is 0x4D6100, whose indices 19, 22 and 4 give "TWE=".
        unsigned group = bytes[i] << 16;
        if (rest == 2) group |= bytes[i + 1] << 8;
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::string QelBase64Encode(const std::string& bytes) {
    return QelBase64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool QelBase64Decode(const std::string& text, std::string& bytes) {
    bytes.clear();
    std::string::size_type end = text.size();
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2) --end;
    // One leftover character carries only six bits, too few for a byte; two or three give one or
    // two bytes, so unpadded text is accepted.
    if (end % 4 == 1) return false;
    std::string decoded;
    decoded.reserve(end / 4 * 3 + 2);
    unsigned group = 0;
    int bits = 0;
    for (std::string::size_type i = 0; i < end; ++i) {
        const int value = ValueOf(text[i]);
        if (value < 0) return false;
        group = (group << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Low bits wait for the next byte, and the last two or four are dropped unchecked: "TWE"
        // gives 'M' after W and 'a' after E.
        if (bits >= 8) {
            bits -= 8;
            decoded += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    bytes.swap(decoded);
    return true;
}

}  // namespace quelmarin
