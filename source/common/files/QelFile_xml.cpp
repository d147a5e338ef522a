#include "common/files/QelFile_xml.h"

#include <cwchar>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include <rapidxml/rapidxml_print.hpp>

#include "common/files/QelFileReplace.h"
#include "common/files/QelTextLimits.h"
#include "common/foundation/QelSharedConstants.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

// The file's bytes for a text: one byte per character, each line feed as
// CR LF (as a Windows text-mode stream writes). False when a character does
// not fit one byte; position tells which.
bool ToTextModeBytes(const QelString& text, std::string& bytes, size_t& position) {
    bytes.clear();
    bytes.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (static_cast<unsigned long>(c) > 0xFF) {
            position = i;
            return false;
        }
        if (c == L'\n') bytes += '\r';
        bytes += static_cast<char>(static_cast<unsigned char>(c));
    }
    return true;
}

// A text of the document's own memory, terminated, so the node keeps a
// pointer that lives as long as the document.
wchar_t* PoolText(QelXmlDocument& document, const QelString& text) {
    return document.allocate_string(text.c_str(), text.size() + 1);
}

// A node's or attribute's text as the parser left it, up to its first NUL.
QelString TextUpToNul(const wchar_t* text, size_t size) {
    if (text == nullptr) return QelString();
    size_t length = 0;
    while (length < size && text[length] != L'\0') ++length;
    return QelString(text, length);
}

// ----- Reading ahead of the parser -----
//
// The parser reads an element in one call that recurses for each child
// element, so a deep text exhausts the stack. ReadAhead walks the text the
// way the parser does, statement for statement of its grammar, with the
// element level as a counter instead of a call per level: it meets the same
// faults at the same places and the same elements at the same levels.

static_assert(QEL_XML_PARSE_FLAGS == 0,
              "the read-ahead follows the grammar of the parser with its default flags");

using ParserTables = rapidxml::internal::lookup_tables<0>;

// The parser classifies a character by its low byte in its tables (wider
// characters included), but compares whole characters elsewhere.
bool InTable(const unsigned char* table, wchar_t c) {
    return table[static_cast<unsigned char>(c)] != 0;
}

const wchar_t* SkipTable(const unsigned char* table, const wchar_t* p) {
    while (InTable(table, *p)) ++p;
    return p;
}

class ReadAhead {
public:
    explicit ReadAhead(const wchar_t* text) : p_(text) {}

    QelXmlNesting Run() {
        // A UTF-8 byte order mark.
        if (static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF) {
            p_ += 3;
        }
        while (!stopped_) {
            if (depth_ == 0) {
                DocumentStep();
            } else {
                ContentStep();
            }
        }
        return result_;
    }

private:
    void Fault(const char* what, const wchar_t* at) {
        result_.fault = what;
        result_.faultAt = at;
        stopped_ = true;
    }

    // One node at the document's top level (no element open).
    void DocumentStep() {
        p_ = SkipTable(ParserTables::lookup_whitespace, p_);
        if (*p_ == L'\0') {
            stopped_ = true;
            return;
        }
        if (*p_ != L'<') return Fault("expected <", p_);
        ++p_;
        Node();
    }

    // One step inside the innermost open element: a closing tag, a child
    // node, or text up to the next '<'.
    void ContentStep() {
        const wchar_t* const contentsStart = p_;
        p_ = SkipTable(ParserTables::lookup_whitespace, p_);
        wchar_t next = *p_;
        if (next != L'<' && next != L'\0') {
            // Text: read again from before the white space.
            p_ = contentsStart;
            if (!Expand(ParserTables::lookup_text, ParserTables::lookup_text_pure_no_ws)) return;
            next = *p_;
            if (next != L'<' && next != L'\0') {
                // The parser would read this text again as it has rewritten it.
                result_.rereads = true;
                return Fault("unreadable character", p_);
            }
        }
        if (next == L'\0') return Fault("unexpected end of data", p_);
        if (p_[1] == L'/') {
            p_ += 2;
            p_ = SkipTable(ParserTables::lookup_node_name, p_);  // the name is not checked
            p_ = SkipTable(ParserTables::lookup_whitespace, p_);
            if (*p_ != L'>') return Fault("expected >", p_);
            ++p_;
            --depth_;
            return;
        }
        ++p_;
        Node();
    }

    // The node after a '<': a declaration, processing instruction, comment,
    // CDATA, doctype or other "<!" node (none holds elements), or an element.
    void Node() {
        const wchar_t* const t = p_;
        if (t[0] == L'?') {
            ++p_;
            if ((p_[0] == L'x' || p_[0] == L'X') && (p_[1] == L'm' || p_[1] == L'M') &&
                (p_[2] == L'l' || p_[2] == L'L') && InTable(ParserTables::lookup_whitespace, p_[3])) {
                p_ += 4;
            }
            return SkipPast(L"?>");
        }
        if (t[0] == L'!') {
            if (t[1] == L'-' && t[2] == L'-') {
                p_ += 3;
                return SkipPast(L"-->");
            }
            if (t[1] == L'[' && t[2] == L'C' && t[3] == L'D' && t[4] == L'A' && t[5] == L'T' && t[6] == L'A' &&
                t[7] == L'[') {
                p_ += 8;
                return SkipPast(L"]]>");
            }
            if (t[1] == L'D' && t[2] == L'O' && t[3] == L'C' && t[4] == L'T' && t[5] == L'Y' && t[6] == L'P' &&
                t[7] == L'E' && InTable(ParserTables::lookup_whitespace, t[8])) {
                p_ += 9;
                return Doctype();
            }
            // Any other "<!" node ends at its first '>'.
            ++p_;
            return SkipPast(L">");
        }
        Element();
    }

    void Element() {
        const unsigned level = depth_ + 1;
        if (level > QEL_MAX_NESTING_DEPTH) {
            result_.depth = level;
            result_.tooDeep = p_ - 1;
            stopped_ = true;
            return;
        }
        if (level > result_.depth) result_.depth = level;

        const wchar_t* const name = p_;
        p_ = SkipTable(ParserTables::lookup_node_name, p_);
        if (p_ == name) return Fault("expected element name", p_);
        p_ = SkipTable(ParserTables::lookup_whitespace, p_);
        if (!Attributes()) return;
        if (*p_ == L'>') {
            ++p_;
            depth_ = level;  // its contents follow
        } else if (*p_ == L'/') {
            ++p_;
            if (*p_ != L'>') return Fault("expected >", p_);
            ++p_;
        } else {
            Fault("expected >", p_);
        }
    }

    bool Attributes() {
        while (InTable(ParserTables::lookup_attribute_name, *p_)) {
            ++p_;
            p_ = SkipTable(ParserTables::lookup_attribute_name, p_);
            p_ = SkipTable(ParserTables::lookup_whitespace, p_);
            if (*p_ != L'=') {
                Fault("expected =", p_);
                return false;
            }
            ++p_;
            p_ = SkipTable(ParserTables::lookup_whitespace, p_);
            const wchar_t quote = *p_;
            if (quote != L'\'' && quote != L'"') {
                Fault("expected ' or \"", p_);
                return false;
            }
            ++p_;
            const bool expanded = quote == L'\''
                                      ? Expand(ParserTables::lookup_attribute_data_1,
                                               ParserTables::lookup_attribute_data_1_pure)
                                      : Expand(ParserTables::lookup_attribute_data_2,
                                               ParserTables::lookup_attribute_data_2_pure);
            if (!expanded) return false;
            if (*p_ != quote) {
                Fault("expected ' or \"", p_);
                return false;
            }
            ++p_;
            p_ = SkipTable(ParserTables::lookup_whitespace, p_);
        }
        return true;
    }

    // Text or an attribute value up to the first character outside `text`,
    // with its character references. The parser writes the expanded text
    // over the text it has read; `dest` follows where it writes, since a
    // reference to no character is reported there.
    bool Expand(const unsigned char* text, const unsigned char* pure) {
        p_ = SkipTable(pure, p_);
        const wchar_t* src = p_;
        const wchar_t* dest = p_;
        while (InTable(text, *src)) {
            if (src[0] == L'&') {
                size_t length = 0;  // of a named reference
                switch (src[1]) {
                    case L'a':
                        if (src[2] == L'm' && src[3] == L'p' && src[4] == L';') {
                            length = 5;
                        } else if (src[2] == L'p' && src[3] == L'o' && src[4] == L's' && src[5] == L';') {
                            length = 6;
                        }
                        break;
                    case L'q':
                        if (src[2] == L'u' && src[3] == L'o' && src[4] == L't' && src[5] == L';') length = 6;
                        break;
                    case L'g':
                    case L'l':
                        if (src[2] == L't' && src[3] == L';') length = 4;
                        break;
                    case L'#': {
                        const unsigned long base = src[2] == L'x' ? 16 : 10;
                        src += base == 16 ? 3 : 2;
                        unsigned long code = 0;  // wraps as the parser's does
                        for (;;) {
                            const unsigned char digit =
                                ParserTables::lookup_digits[static_cast<unsigned char>(*src)];
                            if (digit == 0xFF) break;
                            code = code * base + digit;
                            ++src;
                        }
                        // Written as UTF-8, one character per byte.
                        if (code < 0x80) {
                            dest += 1;
                        } else if (code < 0x800) {
                            dest += 2;
                        } else if (code < 0x10000) {
                            dest += 3;
                        } else if (code < 0x110000) {
                            dest += 4;
                        } else {
                            Fault("invalid numeric character entity", dest);
                            return false;
                        }
                        if (*src != L';') {
                            Fault("expected ;", src);
                            return false;
                        }
                        ++src;
                        continue;
                    }
                    default:
                        break;
                }
                if (length != 0) {
                    src += length;
                    ++dest;
                    continue;
                }
            }
            ++src;
            ++dest;
        }
        p_ = src;
        return true;
    }

    // Up to and past the first `what` (whole characters compared), which
    // must come before the end of the text.
    void SkipPast(const wchar_t* what) {
        const wchar_t* const found = std::wcsstr(p_, what);
        if (found == nullptr) return Fault("unexpected end of data", p_ + std::wcslen(p_));
        p_ = found + std::wcslen(what);
    }

    // A doctype up to its '>', passing over its internal subset in brackets
    // (nested brackets counted, nothing else looked at).
    void Doctype() {
        while (*p_ != L'>') {
            if (*p_ == L'[') {
                ++p_;
                size_t brackets = 1;
                while (brackets > 0) {
                    if (*p_ == L'[') {
                        ++brackets;
                    } else if (*p_ == L']') {
                        --brackets;
                    } else if (*p_ == L'\0') {
                        return Fault("unexpected end of data", p_);
                    }
                    ++p_;
                }
            } else if (*p_ == L'\0') {
                return Fault("unexpected end of data", p_);
            } else {
                ++p_;
            }
        }
        ++p_;
    }

    const wchar_t* p_;
    unsigned depth_ = 0;  // elements open around p_
    bool stopped_ = false;
    QelXmlNesting result_;
};

}  // namespace

QelXmlNesting QelXmlReadAhead(const wchar_t* text) { return ReadAhead(text).Run(); }

unsigned QelXmlTreeDepth(const QelXmlDocument& document) {
    unsigned deepest = 0;
    unsigned level = 1;  // of `node`: only elements have children
    const QelXmlNode* node = document.first_node();
    while (node != nullptr) {
        if (node->type() == rapidxml::node_element && level > deepest) deepest = level;
        if (node->first_node() != nullptr) {
            node = node->first_node();
            ++level;
            continue;
        }
        while (node != &document && node->next_sibling() == nullptr) {
            node = node->parent();
            --level;
        }
        node = node == &document ? nullptr : node->next_sibling();
    }
    return deepest;
}

void QelXmlParse(QelXmlDocument& document, wchar_t* text) {
    const QelXmlNesting nesting = QelXmlReadAhead(text);
    if (nesting.tooDeep != nullptr) {
        throw rapidxml::parse_error("elements nested too deeply", const_cast<wchar_t*>(nesting.tooDeep));
    }
    if (nesting.rereads) {
        throw rapidxml::parse_error(nesting.fault, const_cast<wchar_t*>(nesting.faultAt));
    }
    document.parse<QEL_XML_PARSE_FLAGS>(text);
}

QelFile_xml::QelFile_xml(const QelFile& file, const QelString& extension)
    : QelFile(file, extension), m_extension(extension) {
    SetDelimiters(K::SPACE_W, K::CRLF_W);
}

QelError QelFile_xml::Read() {
    try {
        std::wstring text;
        platform::TextFileReader reader;
        if (reader.Open(GetFullPath())) reader.ReadAll(text);
        reader.Close();

        // The parser works on its own copy (it writes into the text it parses).
        std::vector<wchar_t> buffer(text.begin(), text.end());
        buffer.push_back(L'\0');
        QelXmlDocument document;
        QelXmlParse(document, buffer.data());
        m_text = QelString(std::move(text));
        return QelError();
    } catch (const rapidxml::parse_error& error) {
        return QelError(QelErrorCode::GENERAL_ERROR,
                        QelString(L"The file ") + GetFullPath() + L" is no valid XML (" +
                            QelString(error.what()) + L").");
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelError QelFile_xml::Write() {
    try {
        if (!IsSet()) {
            return QelError(QelErrorCode::CANT_OPEN, L"The XML file has no path.");
        }
        const QelString target = m_extension == QelString(K::EXT_XML)
                                     ? GetFullPath()
                                     : GetDirectory() + GetName() + L"." + m_extension;
        std::string bytes;
        size_t position = 0;
        if (!ToTextModeBytes(m_text, bytes, position)) {
            // Nothing is written rather than a file cut short at that point.
            return QelError(QelErrorCode::OPERATION_INCOMPLETE,
                            L"The XML text holds a character that cannot be written as one byte "
                            L"(position " + std::to_wstring(position) + L"); " + target +
                                L" was left as it was.");
        }
        return QelReplaceFile(target, bytes, QelErrorCode::CANT_OPEN);
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

QelError QelFile_xml::Save(const QelXmlNode* document, const QelString& header,
                           const QelString& /*extension*/) {
    if (document == nullptr) return QelError(QelErrorCode::BAD_INPUTS);
    try {
        std::wstring text;
        if (!header.empty()) {
            text += header;
            text += L'\n';
        }
        rapidxml::print(std::back_inserter(text), *document, 0);
        m_text = QelString(std::move(text));
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return Write();
}

QelFileType QelFile_xml::GetFileType() {
    return QelFileType(QelString(K::FILE_TYPE_XML), QelString(K::EXT_XML));
}

QelFile_xml QelFile_xml::FromOpenDialog() {
    return QelFile_xml(ShowOpenDialog(QelFileTypeList(1, GetFileType())), QelString(K::EXT_XML));
}

QelError QelFile_xml::BrowseSave() {
    const QelFile_xml picked(ShowSaveDialog(QelFileTypeList(1, GetFileType())),
                             QelString(K::EXT_XML));
    if (!picked.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    *this = picked;
    return QelError();
}

QelError QelFile_xml::GetAttributeValue(const QelXmlNode* node, const QelString& name,
                                        QelString& value) {
    if (node == nullptr) return QelError(QelErrorCode::BAD_INPUTS);
    const QelXmlAttribute* attribute = node->first_attribute(name.c_str(), name.size(), true);
    if (attribute == nullptr) return QelError(QelErrorCode::ITEM_NOT_FOUND);
    try {
        value = TextUpToNul(attribute->value(), attribute->value_size());
    } catch (const std::exception&) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return QelError();
}

QelString QelFile_xml::GetAttribute(const QelXmlNode* node, const QelString& name) {
    QelString value;
    GetAttributeValue(node, name, value);
    return value;
}

std::map<QelString, QelString> QelFile_xml::GetAttributes(const QelXmlNode* node) {
    std::map<QelString, QelString> attributes;
    if (node == nullptr) return attributes;
    for (const QelXmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        attributes[TextUpToNul(attribute->name(), attribute->name_size())] =
            TextUpToNul(attribute->value(), attribute->value_size());
    }
    return attributes;
}

QelString QelFile_xml::GetNodeName(const QelXmlNode* node) {
    if (node == nullptr) return QelString();
    return TextUpToNul(node->name(), node->name_size());
}

QelXmlNode* QelFile_xml::AddElement(QelXmlDocument& document, const QelString& name) {
    return AddChildElement(document, &document, name);
}

QelXmlNode* QelFile_xml::AddChildElement(QelXmlDocument& document, QelXmlNode* parent,
                                         const QelString& name) {
    if (parent == nullptr) return nullptr;
    QelXmlNode* element =
        document.allocate_node(rapidxml::node_element, PoolText(document, name), nullptr, name.size());
    parent->append_node(element);
    return element;
}

QelXmlAttribute* QelFile_xml::AddAttribute(QelXmlDocument& document, QelXmlNode* node,
                                           const QelString& name, const QelString& value) {
    if (node == nullptr) return nullptr;
    QelXmlAttribute* attribute = document.allocate_attribute(
        PoolText(document, name), PoolText(document, value), name.size(), value.size());
    node->append_attribute(attribute);
    return attribute;
}

QelXmlAttribute* QelFile_xml::AppendAttribute(QelXmlDocument& /*document*/, QelXmlNode* node,
                                              QelXmlAttribute* attribute) {
    if (node == nullptr || attribute == nullptr || attribute->parent() != nullptr) return nullptr;
    node->append_attribute(attribute);
    return attribute;
}

QelXmlNode* QelFile_xml::AddComment(QelXmlDocument& document, const QelString& text) {
    return AddChildComment(document, &document, text);
}

QelXmlNode* QelFile_xml::AddChildComment(QelXmlDocument& document, QelXmlNode* parent,
                                         const QelString& text) {
    if (parent == nullptr) return nullptr;
    QelXmlNode* comment = document.allocate_node(rapidxml::node_comment, nullptr,
                                                 PoolText(document, text), 0, text.size());
    parent->append_node(comment);
    return comment;
}

}  // namespace quelmarin
