// XML files: the XML file reader and the desktop client's user.config and
// project mapping files; and the read-ahead that guards the parser's
// recursion, held against the parser itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "common/files/QelFile_xml.h"
#include "common/files/QelGrabCadDesktop.h"
#include "common/files/QelTextLimits.h"

using namespace quelmarin;

namespace {

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "read-ahead and parser disagree: %s\n", what);
    std::abort();
}

// The read-ahead's account of a text against what the parser does with it.
// The parser only ever runs on texts the read-ahead takes (a text it refuses
// would recurse past the limit), so under AddressSanitizer a stack overflow
// is a finding as well.
void CheckReadAhead(const std::vector<wchar_t>& text) {  // NUL-terminated
    const QelXmlNesting nesting = QelXmlReadAhead(text.data());
    if (nesting.depth > QEL_MAX_NESTING_DEPTH + 1) Disagree("depth beyond the limit and one");

    if (nesting.tooDeep != nullptr) {
        // Where the read-ahead stopped, the parser holds exactly the limit of
        // elements open: the text up to there with that many closing tags
        // parses, and to exactly that depth. So the parser would go deeper,
        // and any text it parses to the limit or less is taken.
        if (nesting.depth != QEL_MAX_NESTING_DEPTH + 1 || *nesting.tooDeep != L'<') {
            Disagree("refused where no element begins");
        }
        std::vector<wchar_t> probe(text.data(), nesting.tooDeep);
        for (unsigned i = 0; i < QEL_MAX_NESTING_DEPTH; ++i) probe.insert(probe.end(), {L'<', L'/', L'>'});
        probe.push_back(L'\0');
        QelXmlDocument document;
        try {
            document.parse<QEL_XML_PARSE_FLAGS>(probe.data());
        } catch (const rapidxml::parse_error&) {
            Disagree("the parser holds another depth where the text was refused");
        }
        if (QelXmlTreeDepth(document) != QEL_MAX_NESTING_DEPTH) Disagree("probe depth");
        return;
    }
    if (nesting.rereads) return;  // refused before the parser sees it

    std::vector<wchar_t> copy(text);
    QelXmlDocument document;
    try {
        document.parse<QEL_XML_PARSE_FLAGS>(copy.data());
    } catch (const rapidxml::parse_error& error) {
        if (nesting.fault == nullptr) Disagree("the parser failed, the read-ahead did not");
        if (std::strcmp(error.what(), nesting.fault) != 0) Disagree("another fault");
        if (error.where<wchar_t>() - copy.data() != nesting.faultAt - text.data()) {
            Disagree("the fault at another place");
        }
        return;
    }
    if (nesting.fault != nullptr) Disagree("the read-ahead failed, the parser did not");
    if (QelXmlTreeDepth(document) != nesting.depth) Disagree("another depth");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelFile path = fuzz::PutFile(L"C:\\xml\\user.config", data, size);
    QelFile_xml file(path, QelString(L"config"));
    file.Read();
    QelGrabCadDesktop desktop;
    desktop.ReadUserConfig(path);
    desktop.ReadProjectMappings(path);

    // The bytes as the readers give them to the parser, one character each;
    // and once more with every byte above 127 made a character beyond one
    // byte that the parser's tables take for the ASCII one below it.
    std::vector<wchar_t> text(data, data + size);
    text.push_back(L'\0');
    CheckReadAhead(text);
    for (wchar_t& c : text) {
        if (c > 0x7F) c = static_cast<wchar_t>(0x100 | (c & 0x7F));
    }
    CheckReadAhead(text);
    return 0;
}
