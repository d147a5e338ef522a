// Line ends of a long text turned from "\n" into "\r\n":
//   qel-bench-text ours <lines>     through QelString::ReplaceAll
//   qel-bench-text linear <lines>   through a plain one-pass loop
// Both print the length of the result, so the two runs can be checked against
// each other and timed from outside.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/foundation/QelString.h"

namespace {

std::wstring SampleText(unsigned long lines) {
    std::wstring text;
    for (unsigned long i = 0; i < lines; ++i) {
        text += L"line ";
        // Narrow digits widened: far quicker than the wide conversion, which
        // would outweigh the replacement being measured.
        for (char digit : std::to_string(i)) text += static_cast<wchar_t>(digit);
        text += L" of the sample text\n";
    }
    return text;
}

std::wstring OnePass(const std::wstring& text) {
    std::wstring result;
    result.reserve(text.size() * 2);
    for (wchar_t c : text) {
        if (c == L'\n') result += L'\r';
        result += c;
    }
    return result;
}

int Usage() {
    std::fprintf(stderr, "usage: qel-bench-text ours|linear <lines>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    char* end = nullptr;
    const unsigned long lines = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') return Usage();

    const std::wstring text = SampleText(lines);
    std::size_t length = 0;
    if (std::strcmp(argv[1], "ours") == 0) {
        using quelmarin::QelString;
        length = QelString(text).ReplaceAll(QelString(L"\n"), QelString(L"\r\n")).size();
    } else if (std::strcmp(argv[1], "linear") == 0) {
        length = OnePass(text).size();
    } else {
        return Usage();
    }
    std::printf("%zu\n", length);
    return 0;
}
