// The text helpers over text from outside. The first bytes choose the
// arguments; the rest is the text.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelStringUtil.h"
#include "common/foundation/QelValue.h"
#include "common/foundation/QelVersion.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first four bytes are control bytes: the cut, the delimiter, the search length and the
    // split flag.
    if (size < 4) return 0;
    // With size 20 and data[0] 37, 37 % 16 is 5 and cut is 9: head is bytes 4 to 8 and text is
    // bytes 9 to 19. Any size of 8 or less gives cut 4 and an empty head, and since the remainder
    // is at most size - 5, text keeps at least one byte.
    const size_t cut = 4 + (size > 8 ? data[0] % (size - 4) : 0);
    const QelString head(fuzz::Bytes(data + 4, cut - 4));
    const QelString text(fuzz::Bytes(data + cut, size - cut));
    const char delimiter = static_cast<char>(data[1]);
    // search takes 1 to 4 characters from the start of head, fewer when head is shorter, and is
    // empty when head is.
    const QelString search = head.Substr(0, data[2] % 4 + 1);
    const QelString replacement = head.Substr(search.size());

    const QelString replaced = text.ReplaceAll(search, replacement);
    // Replacing an empty search must leave the text unchanged; the trap reports any other result.
    if (search.empty() && replaced != text) __builtin_trap();
    text.Split(delimiter, (data[3] & 1) != 0);
    text.Trim();
    text.TrimLeftNonAscii();
    text.Unquote();
    text.UrlEncode();
    text.ExpandEnvironment();
    text.MakeUpper();
    text.MakeTitleCase();
    text.MakeSentenceCase();
    text.FromBoxDrawing();
    text.MatchesWildcard(head);
    text.MatchesWildcardIgnoreCase(head);
    text.IsNumber();
    text.ToBool();
    text.ToInt();
    text.ToDouble();
    QelString collapsed = text;
    collapsed.CollapseRepeats(delimiter);
    // The conversion gets every byte, the control bytes included.
    QelStringUtil::Utf8ToWide(fuzz::Bytes(data, size));
    QelStringUtil::WideToUtf8(text);
    QelValue::FromString(text).ToString();
    QelVersion::ParseText(text);
    QelString::NaturalCompare(text, head);
    QelDateTime::ParseIso(text);
    return 0;
}
