// QelFile_xml: reading with a parse check, writing whole or not at all,
// printing a built document, and the node readers, on a drive of the test's
// own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/files/QelFile_xml.h"
#include "common/files/QelTextLimits.h"
#include "path_fixture.h"
#include "platform/windows/WinDialogs.h"

namespace quelmarin {
namespace {

// The shared drive fixture plus two helpers: one builds QelFile_xml values from short relative
// paths, and one parses text in place.
class XmlFileTest : public testing::DriveFixture {
protected:
    // An XML file object below C:\ given with '/' ("data/a.xml").
    static QelFile_xml XmlFile(const std::string& relative, const char* extension = "xml") {
        // Relative paths are written with '/' for readability and turned into a backslashed path
        // under C:.
        std::string path = "C:\\" + relative;
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        // The second argument is the extension the object requires and writes with, "xml" unless a
        // case asks otherwise.
        return QelFile_xml(QelFile(QelString(path)), QelString(extension));
    }

    // A parsed copy of a text; the document points into the buffer.
    static void Parse(QelXmlDocument& document, std::vector<wchar_t>& buffer, const std::wstring& text) {
        // rapidxml's parse works in place and leaves names and values pointing into the buffer, so
        // the caller owns the buffer and it must outlive the document. The trailing NUL is the end
        // mark the parser needs.
        buffer.assign(text.begin(), text.end());
        buffer.push_back(L'\0');
        document.parse<0>(buffer.data());
    }
};

TEST_F(XmlFileTest, BuiltOnlyFromAPathOfItsExtension) {
    // The extension check ignores case and keeps the spelling given. Delimiter, terminator and
    // empty text are set as for text files.
    const QelFile_xml upper = XmlFile("data/Model.XML");
    EXPECT_TRUE(upper.IsSet());
    EXPECT_EQ(QelString(L"XML"), upper.GetExtension());
    EXPECT_EQ(QelString(L" "), upper.GetDelimiter());
    EXPECT_EQ(QelString(L"\r\n"), upper.GetLineTerminator());
    EXPECT_TRUE(upper.GetText().empty());

    // A different extension or none at all leaves the object unset.
    EXPECT_FALSE(XmlFile("data/model.json").IsSet());
    EXPECT_FALSE(XmlFile("data/model").IsSet());

    const QelFileType type = QelFile_xml::GetFileType();
    EXPECT_EQ(QelString(L"XML File"), type.GetLabel());
    ASSERT_EQ(1u, type.GetExtensions().size());
    EXPECT_EQ(QelString(L"xml"), type.GetExtensions()[0]);
}

TEST_F(XmlFileTest, ReadKeepsTheTextOnlyWhenItParses) {
    struct ReadCase {
        const char* what;
        const char* bytes;  // null: no file at all
        int code;
        std::wstring text;  // the text afterwards (the former one is "old")
    };
    // CR LF becomes LF in the text. Bytes are widened one by one without UTF-8 decoding, so two
    // bytes become two characters. On a parse failure Read gives 1 and keeps the earlier "old"
    // text. An empty or missing file gives 0 and empties the text.
    const ReadCase cases[] = {
        {"well-formed, CR LF", "<a x=\"1\">\r\n\t<b/>\r\n</a>\r\n", 0, L"<a x=\"1\">\n\t<b/>\n</a>\n"},
        {"bytes kept one by one", "<a>caf\xC3\xA9</a>", 0, L"<a>caf\u00C3\u00A9</a>"},
        {"elements that do not close", "<a><b>text", 1, L"old"},
        {"not XML at all", "just words", 1, L"old"},
        {"empty file", "", 0, L""},
        {"no file", nullptr, 0, L""},
    };
    // Each case sets "old" first, so replacing and keeping can be told apart, and the file is
    // deleted after each case so the no-file case finds nothing.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes != nullptr) MakeFile("read/case.xml", c.bytes);
        QelFile_xml file = XmlFile("read/case.xml");
        file.SetText(L"old");
        EXPECT_EQ(c.code, file.Read().GetCode());
        EXPECT_EQ(QelString(c.text), file.GetText());
        ::unlink(OnDisk("read/case.xml").c_str());
    }
}

// The part times over, as wide text or as the bytes of a file.
template <class Char>
std::basic_string<Char> Repeat(const Char* part, unsigned times) {
    // Char is deduced from part, so the same helper makes wide parser input and narrow file bytes.
    // The reserve holds the whole result, for example 3 × 50000 characters for "<a>".
    const std::basic_string<Char> one(part);
    std::basic_string<Char> text;
    text.reserve(one.size() * times);
    for (unsigned i = 0; i < times; ++i) text += one;
    return text;
}

std::wstring NestedXml(unsigned depth, const std::wstring& inner = L"") {
    // depth opening tags, then inner, then depth closing tags. For example, 2 with "x" gives
    // "<a><a>x</a></a>".
    return Repeat(L"<a>", depth) + inner + Repeat(L"</a>", depth);
}

// True when QelXmlParse takes the text, false when it refuses it.
bool Parses(const std::wstring& text) {
    // QelXmlParse also works in place, so it gets a NUL-terminated copy. Only
    // rapidxml::parse_error counts as a refusal; any other exception reaches the test.
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(L'\0');
    QelXmlDocument document;
    try {
        QelXmlParse(document, buffer.data());
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    return true;
}

// Exactly QEL_MAX_NESTING_DEPTH levels parse, and one more is refused. An empty element is a level
// too: limit−1 wrappers around "<b/>" reach the limit and parse, while limit wrappers around it go
// one past. Markup inside comments, CDATA, processing instructions and the DTD adds no levels.
// 3000 siblings stay at depth 3. The never-closed case keeps the 150000 characters of opening tags
// and drops every closing tag.
TEST(XmlParse, NestingIsLimited) {
    const unsigned limit = QEL_MAX_NESTING_DEPTH;
    const struct {
        const char* what;
        std::wstring text;
        bool parses;
    } cases[] = {
        {"at the limit", NestedXml(limit), true},
        {"one deeper", NestedXml(limit + 1), false},
        {"far deeper", NestedXml(50000), false},
        {"never closed", NestedXml(50000).substr(0, 50000 * 3), false},
        {"empty elements do not nest", NestedXml(limit - 1, L"<b/><c x='/'/><d y=\"a>b\" />"), true},
        {"attributes with '>' and '/'", NestedXml(limit - 1, L"<b x=\"/>\"></b>"), true},
        {"comments, CDATA and declarations hold no elements",
         L"<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]>" +
             NestedXml(limit, L"<!--" + NestedXml(10) + L"--><![CDATA[" + NestedXml(10) + L"]]><?pi <a>?>"),
         true},
        {"siblings are no deeper", L"<r>" + [] { std::wstring many; for (int i = 0; i < 3000; ++i) many += L"<a><b/></a>"; return many; }() + L"</r>",
         true},
        {"an empty element is a level too", NestedXml(limit, L"<b/>"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.parses, Parses(c.text));
    }
}

// Texts whose nesting only the parser's own reading of names, attributes and
// "<!" nodes tells: none may reach the parser deeper than the limit, and a
// shallow one is no less XML for its odd names.
TEST(XmlParse, NestingIsCountedAsTheParserReadsTheText) {
    const unsigned deep = 300000;
    const struct {
        const char* what;
        std::wstring text;
        bool parses;
    } cases[] = {
        {"a quote in element names",
         L"<r\">" + Repeat(L"<a>", deep) + L"x\"y" + Repeat(L"</a>", deep) + L"</r\">", false},
        {"a quote in an attribute name",
         L"<configuration><userSettings a\"=\"1\">" + Repeat(L"<x>", deep) + L"q\"", false},
        {"an apostrophe in element names", L"<r'>" + NestedXml(deep, L"'") + L"</r'>", false},
        {"a \"<!\" node ends at its first '>', brackets or not",
         L"<r><!x[>" + NestedXml(deep) + L"]></r>", false},
        {"a doctype without white space is such a node",
         L"<!DOCTYPE[>" + NestedXml(deep) + L"]>", false},
        {"shallow elements with quotes in their names",
         L"<r>" + Repeat(L"<a\"></a\">", 600) + L"</r>", true},
        {"shallow elements with apostrophes in their names",
         L"<r>" + Repeat(L"<a' b'='1'></a'>", 600) + L"</r>", true},
        {"references are text, not elements",
         L"<r v=\"&lt;a>\">" + Repeat(L"&lt;a>&#60;a>", 600) + L"</r>", true},
        {"a doctype's subset may hold '>' and brackets",
         L"<!DOCTYPE r [<!ELEMENT r ANY><!ENTITY e \"[]\">]>" + NestedXml(QEL_MAX_NESTING_DEPTH), true},
        {"a '>' in an unknown \"<!\" node ends it",
         L"<r><!x>" + NestedXml(QEL_MAX_NESTING_DEPTH - 1) + L"</r>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.parses, Parses(c.text));
    }
}

// The read-ahead meets what the parser meets: the same fault at the same
// place, or the same deepest level.
TEST(XmlParse, ReadAheadAgreesWithTheParser) {
    const std::wstring texts[] = {
        L"\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><r a='1' b = \"2\"><b/>t&amp;&#x41;&#65;<![CDATA[<x>]]></r>",
        L"<a><b><c/></b><d>text</d></a>",
        L"<a></b>",                        // closing names are not compared
        L"<a>",                            // never closed
        L"< a/>",                          // no name
        L"<a/ >",                          // '/' not followed by '>'
        L"<a b></a>",                      // no '='
        L"<a b=1></a>",                    // no quote
        L"<a b='1></a>",                   // value never closed
        L"<a b='&#xFFFFFFF;'/>",           // beyond Unicode
        L"<a>&#65</a>",                    // reference without ';'
        L"<a>&#;&#x;&bogus;</a>",
        L"<a><!-- open",
        L"<a><![CDATA[ open",
        L"<a><?pi open",
        L"<!DOCTYPE r [ [ ] >",
        L"<!x",
        L"text",
        L"<a></a> trailing",
        L"<a></a \n>",
        L"<a></a x>",
    };
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(QelString(text).GetUtf8());
        const QelXmlNesting nesting = QelXmlReadAhead(text.c_str());
        EXPECT_EQ(nullptr, nesting.tooDeep);
        EXPECT_FALSE(nesting.rereads);
        std::vector<wchar_t> buffer(text.begin(), text.end());
        buffer.push_back(L'\0');
        QelXmlDocument document;
        try {
            document.parse<QEL_XML_PARSE_FLAGS>(buffer.data());
            EXPECT_EQ(nullptr, nesting.fault);
            EXPECT_EQ(QelXmlTreeDepth(document), nesting.depth);
        } catch (const rapidxml::parse_error& error) {
            ASSERT_NE(nullptr, nesting.fault);
            EXPECT_STREQ(error.what(), nesting.fault);
            // Offsets are compared from each string's start, because the parser points into its
            // copied buffer while the read-ahead points into text.
            EXPECT_EQ(error.where<wchar_t>() - buffer.data(), nesting.faultAt - text.c_str());
        }
    }

    // A character beyond one byte that the parser's tables take for '<'
    // would have it read its own rewritten text again: refused.
    const std::wstring wide = L"<a>x\u013Cy</a>";
    // Another character above 255, placed the same way, is not flagged and parses, so the refusal
    // is tied to this particular character rather than to every wide one.
    EXPECT_TRUE(QelXmlReadAhead(wide.c_str()).rereads);
    EXPECT_FALSE(Parses(wide));
    EXPECT_TRUE(Parses(L"<a>x\u4E2Dy</a>"));
}

// Read refuses a file that nests too deeply with code 1, the code for malformed XML, and keeps the
// earlier text. A shallow file with quotes in its names reads with 0.
TEST_F(XmlFileTest, DeepFileIsRefusedLikeMalformedXml) {
    const unsigned deep = 300000;
    const struct {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"plain", Repeat("<a>", 50000) + Repeat("</a>", 50000), 1},
        {"a quote in element names", "<r\">" + Repeat("<a>", deep) + "x\"y" + Repeat("</a>", deep) + "</r\">", 1},
        {"a quote in an attribute name", "<configuration><userSettings a\"=\"1\">" + Repeat("<x>", deep) + "q\"", 1},
        {"behind a \"<!\" node with a bracket", "<r><!x[>" + Repeat("<a>", deep) + "]>" + Repeat("</a>", deep) + "</r>", 1},
        {"shallow, quotes in names", "<r>\r\n" + Repeat("<a\"></a\">\r\n", 600) + "</r>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile("read/deep.xml", c.bytes);
        QelFile_xml file = XmlFile("read/deep.xml");
        file.SetText(L"old");
        EXPECT_EQ(c.code, file.Read().GetCode());
        // The text changes exactly when the read succeeds.
        EXPECT_EQ(c.code == 0, file.GetText() != QelString(L"old"));
    }
}

TEST_F(XmlFileTest, WriteGoesToTheChosenPathWithWindowsLineEnds) {
    MakeFolder("out");
    // The extension member "xml" writes to the file's own path, letter case
    // and all; another extension member replaces the file's extension.
    QelFile_xml upper = XmlFile("out/Model.XML");
    upper.SetText(L"<a>\n\t<b/>\n</a>\n");
    ASSERT_EQ(0, upper.Write().GetCode());
    // Each LF in the text goes out as CR LF.
    EXPECT_EQ("<a>\r\n\t<b/>\r\n</a>\r\n", ReadBytes("out/Model.XML"));

    QelFile_xml other = XmlFile("out/settings.CONFIG", "config");
    other.SetText(L"<c/>");
    ASSERT_EQ(0, other.Write().GetCode());
    // With extension member "config", the file written is settings.config in lower case, replacing
    // the path's "CONFIG".
    EXPECT_EQ("<c/>", ReadBytes("out/settings.config"));

    // Characters up to 255 are single bytes; a shorter text replaces a longer file.
    QelFile_xml latin = XmlFile("out/Model.XML");
    latin.SetText(L"<a>\u00E9</a>");
    ASSERT_EQ(0, latin.Write().GetCode());
    EXPECT_EQ("<a>\xE9</a>", ReadBytes("out/Model.XML"));
    // Only Model.XML and settings.config are in the folder after three writes.
    EXPECT_EQ(2u, Names("out").size());  // no temporary file left behind
}

TEST_F(XmlFileTest, FailedWriteReportsAndLeavesTheOldFile) {
    MakeFile("keep/a.xml", "<old/>");

    struct FailCase {
        const char* what;
        QelFile_xml file;
        std::wstring text;
        int code;
    };
    // Codes: 14 for a missing folder (which is not created), 24 for a character above 255, 16 for
    // a folder standing at the file's path, and 14 again for the unset object that a .txt path
    // gives.
    const FailCase cases[] = {
        {"folder missing", XmlFile("missing/a.xml"), L"<a/>", 14},
        {"character beyond one byte", XmlFile("keep/a.xml"), L"<a>\u4E2D</a>", 24},
        {"a folder in the way", XmlFile("keep/folder.xml"), L"<a/>", 16},
        {"no path", XmlFile("keep/a.txt"), L"<a/>", 14},
    };
    // Made after the path was taken, else the path would read as that folder.
    MakeFolder("keep/folder.xml");
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        QelFile_xml file = c.file;
        file.SetText(c.text);
        const QelError result = file.Write();
        EXPECT_EQ(c.code, result.GetCode());
        // Every failure also carries a non-empty message.
        EXPECT_FALSE(result.GetMessage().empty());
    }
    // The failed 24 write left the old bytes in place. The folder is still there, and keep holds
    // only a.xml and the folder.
    EXPECT_EQ("<old/>", ReadBytes("keep/a.xml"));
    EXPECT_TRUE(IsFolderOnDisk("keep/folder.xml"));
    EXPECT_EQ(2u, Names("keep").size());
    EXPECT_FALSE(IsFolderOnDisk("missing"));
}

TEST_F(XmlFileTest, SavePrintsTheDocumentAfterTheHeader) {
    QelXmlDocument document;
    QelXmlNode* root = QelFile_xml::AddElement(document, L"root");
    QelFile_xml::AddAttribute(document, root, L"version", L"2");
    QelXmlNode* child = QelFile_xml::AddChildElement(document, root, L"item");
    QelFile_xml::AddAttribute(document, child, L"name", L"a&b");
    QelFile_xml::AddChildComment(document, root, L" inside ");
    QelFile_xml::AddComment(document, L" after ");

    QelFile_xml plain = XmlFile("save/plain.xml");
    MakeFolder("save");
    ASSERT_EQ(0, plain.Save(&document, L"", L"xml").GetCode());
    // Children are indented by a tab, lines end in CR LF, and the & in an attribute value is
    // escaped. Only this prefix is compared, so nothing after it is checked.
    const std::string printed =
        "<root version=\"2\">\r\n\t<item name=\"a&amp;b\"/>\r\n\t<!-- inside -->\r\n</root>\r\n<!-- after -->\r\n";
    EXPECT_EQ(printed, ReadBytes("save/plain.xml").substr(0, printed.size()));

    QelFile_xml headed = XmlFile("save/headed.xml");
    ASSERT_EQ(0, headed.Save(&document, L"<?xml version=\"1.0\"?>", L"xml").GetCode());
    // 23 is the 21 characters of the header plus CR LF. The header gets its own line before the
    // document.
    EXPECT_EQ("<?xml version=\"1.0\"?>\r\n" + printed, ReadBytes("save/headed.xml").substr(0, 23 + printed.size()));
    // The held text uses LF where the file has CR LF.
    EXPECT_EQ(0u, headed.GetText().find(L"<?xml version=\"1.0\"?>\n<root"));

    // What was saved reads back, and the attribute comes out as it went in.
    QelFile_xml reread = XmlFile("save/headed.xml");
    ASSERT_EQ(0, reread.Read().GetCode());
    QelXmlDocument parsed;
    std::vector<wchar_t> buffer;
    Parse(parsed, buffer, reread.GetText());
    // Parsing the saved file returns the escaped value as "a&b" again.
    EXPECT_EQ(QelString(L"a&b"),
              QelFile_xml::GetAttribute(parsed.first_node(L"root")->first_node(L"item"), L"name"));

    // A null document gives 3.
    EXPECT_EQ(3, plain.Save(nullptr, L"", L"xml").GetCode());
}

TEST_F(XmlFileTest, AttributeReadersMatchExactNames) {
    QelXmlDocument document;
    std::vector<wchar_t> buffer;
    // The node has two attributes that differ only in case, a duplicated name, and an empty value.
    Parse(document, buffer, L"<n name=\"lower\" Name=\"upper\" dup=\"first\" dup=\"second\" empty=\"\"/>");
    const QelXmlNode* node = document.first_node();

    struct ValueCase {
        const wchar_t* name;
        int code;
        const wchar_t* value;  // the out text afterwards (it starts as "unset")
    };
    // Names match case-sensitively, and the first of two duplicates wins. A missing name gives 6
    // and leaves the output text unchanged, while an empty value is found with 0.
    const ValueCase cases[] = {
        {L"Name", 0, L"upper"}, {L"name", 0, L"lower"}, {L"NAME", 6, L"unset"},
        {L"dup", 0, L"first"},  {L"empty", 0, L""},     {L"missing", 6, L"unset"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(QelString(c.name).GetUtf8());
        QelString value = L"unset";
        EXPECT_EQ(c.code, QelFile_xml::GetAttributeValue(node, c.name, value).GetCode());
        EXPECT_EQ(QelString(c.value), value);
    }

    const std::map<QelString, QelString> all = QelFile_xml::GetAttributes(node);
    // Four distinct names go into the map. For the duplicate the later value ends up in the map,
    // which is the opposite of GetAttributeValue.
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(QelString(L"second"), all.at(L"dup"));
    EXPECT_EQ(QelString(L"upper"), all.at(L"Name"));
    EXPECT_EQ(QelString(L"n"), QelFile_xml::GetNodeName(node));
    EXPECT_EQ(QelString(), QelFile_xml::GetAttribute(node, L"missing"));

    QelString untouched = L"unset";
    // A null node gives 3 and leaves the output untouched. The other readers return empty results.
    EXPECT_EQ(3, QelFile_xml::GetAttributeValue(nullptr, L"name", untouched).GetCode());
    EXPECT_EQ(QelString(L"unset"), untouched);
    EXPECT_EQ(QelString(), QelFile_xml::GetAttribute(nullptr, L"name"));
    EXPECT_TRUE(QelFile_xml::GetAttributes(nullptr).empty());
    EXPECT_EQ(QelString(), QelFile_xml::GetNodeName(nullptr));
}

TEST_F(XmlFileTest, BuildersKeepTheirTextsAndRefuseWhatCannotBeAdded) {
    QelXmlDocument document;
    QelXmlNode* root = nullptr;
    {
        // The texts are copied: the originals may go.
        QelString name = L"root";
        // The builders copy their texts into the document, so changing or destroying name
        // afterwards leaves the element called "root".
        root = QelFile_xml::AddElement(document, name);
        name = L"changed";
    }
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(QelString(L"root"), QelFile_xml::GetNodeName(root));
    // AddElement adds at document level, so the root is the document's first node.
    EXPECT_EQ(root, document.first_node());

    QelXmlAttribute* attribute = QelFile_xml::AddAttribute(document, root, L"id", L"7");
    ASSERT_NE(nullptr, attribute);
    EXPECT_EQ(QelString(L"7"), QelFile_xml::GetAttribute(root, L"id"));

    // An attribute belongs to one node; a free one can be appended.
    QelXmlNode* other = QelFile_xml::AddChildElement(document, root, L"other");
    // An attribute already attached to root is refused with nullptr. One freshly allocated from
    // the document is attached and returned.
    EXPECT_EQ(nullptr, QelFile_xml::AppendAttribute(document, other, attribute));
    QelXmlAttribute* free = document.allocate_attribute(L"k", L"v");
    EXPECT_EQ(free, QelFile_xml::AppendAttribute(document, other, free));
    EXPECT_EQ(QelString(L"v"), QelFile_xml::GetAttribute(other, L"k"));

    // Each builder returns nullptr when given a null parent node.
    EXPECT_EQ(nullptr, QelFile_xml::AddChildElement(document, nullptr, L"x"));
    EXPECT_EQ(nullptr, QelFile_xml::AddAttribute(document, nullptr, L"x", L"y"));
    EXPECT_EQ(nullptr, QelFile_xml::AddChildComment(document, nullptr, L"x"));
    EXPECT_EQ(nullptr, QelFile_xml::AppendAttribute(document, nullptr, free));
}

TEST_F(XmlFileTest, DialogsTakeOnlyXmlPicks) {
    QelFile_xml file = XmlFile("data/a.xml");
    file.SetText(L"<a/>");

    platform::PushDialogCancel();
    // A cancel and a non-XML pick both give 3 and leave the path and text as they were.
    EXPECT_EQ(3, file.BrowseSave().GetCode());
    platform::PushDialogPick(L"C:\\data\\notes.txt");
    EXPECT_EQ(3, file.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"C:\\data\\a.xml"), file.GetFullPath());
    EXPECT_EQ(QelString(L"<a/>"), file.GetText());

    platform::PushDialogPick(L"C:\\data\\other.XML");
    ASSERT_EQ(0, file.BrowseSave().GetCode());
    EXPECT_EQ(QelString(L"C:\\data\\other.XML"), file.GetFullPath());
    // An accepted pick gives a fresh object for the new path, so the held text is gone.
    EXPECT_TRUE(file.GetText().empty());

    platform::PushDialogPick(L"C:\\data\\picked.xml");
    EXPECT_EQ(QelString(L"C:\\data\\picked.xml"), QelFile_xml::FromOpenDialog().GetFullPath());
    platform::PushDialogPick(L"C:\\data\\picked.csv");
    // FromOpenDialog returns an unset object for a pick that is not .xml.
    EXPECT_FALSE(QelFile_xml::FromOpenDialog().IsSet());

    const std::vector<platform::FileDialogRequest> shown = platform::DialogsShown();
    // Three save dialogs came first, then two open dialogs. The first dialog's single filter and
    // default extension match GetFileType.
    ASSERT_EQ(5u, shown.size());
    EXPECT_EQ(platform::FileDialogKind::Save, shown[0].kind);
    EXPECT_EQ(platform::FileDialogKind::Open, shown[3].kind);
    ASSERT_EQ(1u, shown[0].filters.size());
    EXPECT_EQ(L"XML File (*.xml)", shown[0].filters[0].name);
    EXPECT_EQ(L"*.xml", shown[0].filters[0].pattern);
    EXPECT_EQ(L"xml", shown[0].defaultExtension);
}

}  // namespace
}  // namespace quelmarin
