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

// The first occurrence of the terminated `what` at or after text, or the
// end of the text.
const wchar_t* SkipPast(const wchar_t* text, const wchar_t* what) {
    const wchar_t* found = std::wcsstr(text, what);
    return found != nullptr ? found + std::wcslen(what) : text + std::wcslen(text);
}

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// Where the element nesting of the text first goes deeper than the limit, or
// null when it never does. The count follows the parser's own reading of
// markup (comments, CDATA, declarations and quoted attribute values hold no
// elements) and never counts less deep than the parser goes.
const wchar_t* FindTooDeep(const wchar_t* text) {
    unsigned depth = 0;
    const wchar_t* p = text;
    while (*p != L'\0') {
        if (*p != L'<') {
            ++p;
            continue;
        }
        if (StartsWith(p, L"<!--")) {
            p = SkipPast(p + 4, L"-->");
        } else if (StartsWith(p, L"<![CDATA[")) {
            p = SkipPast(p + 9, L"]]>");
        } else if (p[1] == L'?') {
            p = SkipPast(p + 2, L"?>");
        } else if (p[1] == L'!') {
            // A declaration: its internal subset in brackets may hold '>'.
            int brackets = 0;
            for (++p; *p != L'\0' && !(*p == L'>' && brackets == 0); ++p) {
                if (*p == L'[') ++brackets;
                if (*p == L']' && brackets > 0) --brackets;
            }
            if (*p != L'\0') ++p;
        } else if (p[1] == L'/') {
            if (depth > 0) --depth;
            p = SkipPast(p + 2, L">");
        } else {
            const wchar_t* const start = p;
            wchar_t last = L'\0';
            wchar_t quote = L'\0';
            for (++p; *p != L'\0' && (quote != L'\0' || *p != L'>'); ++p) {
                if (quote != L'\0') {
                    if (*p == quote) quote = L'\0';
                } else if (*p == L'"' || *p == L'\'') {
                    quote = *p;
                } else {
                    last = *p;
                }
            }
            if (last != L'/' && ++depth > QEL_MAX_NESTING_DEPTH) return start;
            if (*p != L'\0') ++p;
        }
    }
    return nullptr;
}

}  // namespace

void QelXmlParse(QelXmlDocument& document, wchar_t* text) {
    if (const wchar_t* tooDeep = FindTooDeep(text)) {
        throw rapidxml::parse_error("elements nested too deeply", const_cast<wchar_t*>(tooDeep));
    }
    document.parse<0>(text);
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
