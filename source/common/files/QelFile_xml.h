#pragma once

#include <map>

#include <rapidxml/rapidxml.hpp>

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// Parsed XML over wide characters. A document owns the memory of every node,
// attribute and text added to it; nodes live as long as their document.
using QelXmlDocument = rapidxml::xml_document<wchar_t>;
using QelXmlNode = rapidxml::xml_node<wchar_t>;
using QelXmlAttribute = rapidxml::xml_attribute<wchar_t>;

// The parse flags every text is parsed with (QelXmlParse); the read-ahead
// below follows the parser's grammar for exactly these.
constexpr int QEL_XML_PARSE_FLAGS = rapidxml::parse_default;

// What the parser will do with a NUL-terminated text, found beforehand by
// following the parser's own grammar step by step (its character tables,
// names, attributes and values with their character references, comments,
// CDATA, processing instructions, the doctype with its internal subset,
// other "<!" nodes and closing tags) without recursing. The parser recurses
// once per element level; this tells how deep it would go before it does.
struct QelXmlNesting {
    // The deepest element level the parser enters (1 for the outermost
    // element; an empty element counts as a level too), at most
    // QEL_MAX_NESTING_DEPTH + 1.
    unsigned depth = 0;
    // The '<' of the first element at a level beyond QEL_MAX_NESTING_DEPTH;
    // the read-ahead stops there. Null when there is none.
    const wchar_t* tooDeep = nullptr;
    // Where and with which message the parser stops on a fault before any
    // element is too deep; null when it does not.
    const wchar_t* faultAt = nullptr;
    const char* fault = nullptr;
    // The parser would go back over text it has already rewritten: at
    // faultAt stands a character beyond one byte that the parser's tables
    // take for '<' or for the end of the text while its comparisons do not.
    // The read-ahead does not follow it there; QelXmlParse refuses such a
    // text (none that is read from a file, one character per byte, has one).
    bool rereads = false;
};
QelXmlNesting QelXmlReadAhead(const wchar_t* text);

// The deepest element level of a parsed document (0 without elements),
// walked without recursion.
unsigned QelXmlTreeDepth(const QelXmlDocument& document);

// Parses the NUL-terminated text into the document (the text is changed in
// place and must live as long as the document). A text that is no XML, or
// that nests its elements deeper than QEL_MAX_NESTING_DEPTH, throws
// rapidxml::parse_error; the depth is found by QelXmlReadAhead before the
// parser sees the text.
void QelXmlParse(QelXmlDocument& document, wchar_t* text);

// An XML file: a path with the given extension (any case; every caller uses
// "xml") that carries the file's text. Built from a path of another kind, the
// path is empty.
//
// The text is kept one character per byte of the file (UTF-8 is not decoded),
// with each CR LF on disk a line feed in the text.
class QelFile_xml : public QelFile {
public:
    QelFile_xml(const QelFile& file, const QelString& extension);
    QelFile_xml(const QelFile_xml&) = default;
    QelFile_xml& operator=(const QelFile_xml&) = default;

    QelString GetText() const { return m_text; }
    void SetText(const QelString& text) { m_text = text; }

    // Reads the whole file and keeps its text when it parses as XML: 1 (text
    // unchanged) when it does not. A missing or empty file reads as an empty
    // text and gives 0.
    QelError Read();
    // Writes the text to the file: the path itself when the extension member
    // is "xml", else the path with the extension member in place of its own.
    // The new file replaces the old one only once it is whole (written beside
    // it, then renamed over it), so a failed write leaves the old file as it
    // was. 14 when there is no path or the file cannot be created (its folder
    // is not made), 24 when the text holds a character that does not fit one
    // byte or the file cannot be written whole, 16 when the old file cannot be
    // replaced, 1 for an unexpected failure.
    QelError Write();
    // The text becomes the header (when not empty) on a line of its own,
    // followed by the document printed one node per line, indented by tabs;
    // then the text is written as by Write. The extension is not looked at:
    // the file written is the one Write chooses.
    QelError Save(const QelXmlNode* document, const QelString& header, const QelString& extension);

    static QelFileType GetFileType();
    // The open dialog with the XML type; empty when nothing or another kind
    // was picked.
    static QelFile_xml FromOpenDialog();

    // A picked XML file replaces the whole object: the new path, extension
    // "xml" and an empty text. 3 (object unchanged) when nothing or another
    // kind was picked.
    QelError BrowseSave() override;

    // ----- Reading parsed nodes (a null node is tolerated) -----
    // 3 for a null node, 6 when the node has no attribute of exactly this
    // name (letter case counts), else 0 with the first such attribute's value.
    // The out text is changed only on success.
    static QelError GetAttributeValue(const QelXmlNode* node, const QelString& name, QelString& value);
    // The value, or an empty text.
    static QelString GetAttribute(const QelXmlNode* node, const QelString& name);
    // Every attribute by name; of a repeated name the later value.
    static std::map<QelString, QelString> GetAttributes(const QelXmlNode* node);
    static QelString GetNodeName(const QelXmlNode* node);

    // ----- Building a document -----
    // Each copies its texts into the document's memory and returns what it
    // made (null when the node to add to is null).
    static QelXmlNode* AddElement(QelXmlDocument& document, const QelString& name);
    static QelXmlNode* AddChildElement(QelXmlDocument& document, QelXmlNode* parent,
                                       const QelString& name);
    static QelXmlAttribute* AddAttribute(QelXmlDocument& document, QelXmlNode* node,
                                         const QelString& name, const QelString& value);
    // Appends an attribute that belongs to no node yet (null otherwise: an
    // attribute has one owner).
    static QelXmlAttribute* AppendAttribute(QelXmlDocument& document, QelXmlNode* node,
                                            QelXmlAttribute* attribute);
    static QelXmlNode* AddComment(QelXmlDocument& document, const QelString& text);
    static QelXmlNode* AddChildComment(QelXmlDocument& document, QelXmlNode* parent,
                                       const QelString& text);

private:
    QelString m_extension;
    QelString m_text;
};

}  // namespace quelmarin
