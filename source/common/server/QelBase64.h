#pragma once
// Standard base64 (RFC 4648, the alphabet A-Z a-z 0-9 + /), as HTTP Basic
// credentials use it.

#include <cstddef>
#include <string>

namespace quelmarin {

// Padded with "=" to a multiple of four characters, without line breaks.
std::string QelBase64Encode(const unsigned char* bytes, std::size_t length);
std::string QelBase64Encode(const std::string& bytes);
// The bytes of a base64 text (padding optional); false, and no bytes, when
// the text holds a character outside the alphabet or has an impossible length.
bool QelBase64Decode(const std::string& text, std::string& bytes);

}  // namespace quelmarin
