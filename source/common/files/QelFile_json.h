#pragma once

#include "common/files/QelFile.h"
#include "common/files/QelFileType.h"
#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// A JSON file: a path with the extension "json" (any case) that carries the
// file's JSON text. Built from a path of another kind, the path is empty.
//
// The file is UTF-8 on disk. Both writers put a new file in place only once
// it is whole: they write a temporary file beside it and rename it over the
// old one, so a failed write leaves the old file as it was.
class QelFile_json : public QelFile {
public:
    explicit QelFile_json(const QelFile& file);
    QelFile_json(const QelFile_json&) = default;
    QelFile_json& operator=(const QelFile_json&) = default;

    const QelString& GetContent() const { return m_content; }
    // The content becomes the value's compact JSON text.
    void SetContent(const QelJsonValue& value);
    // The content becomes the text as it is, unchecked.
    void SetContentText(const QelString& text) { m_content = text; }
    bool HasContent() const { return !m_content.empty(); }

    // Appends the file's text to the content with its line ends removed (the
    // lines joined directly). UTF-8 is decoded (a byte that is no part of a
    // valid sequence reads as the character of its value) and a leading
    // byte-order mark skipped; a Ctrl-Z byte ends the text. 5 when the content is empty
    // afterwards (also for a missing file), else 0.
    QelError Read();
    // Parses the file's text, as Read gives it, into the document (null when
    // it is no JSON or nests deeper than QEL_MAX_NESTING_DEPTH), without
    // keeping the text: 5 when the text is empty (also for a missing file),
    // else 0. The content is not touched.
    QelError ReadDocument(QelJsonDocument& document) const;
    // Reads the file as ReadDocument does, without ever holding one list of it
    // whole. When the document is an object whose first member named
    // listName is an array, head receives the document with that member as
    // an empty array, else the whole document (null when it is no JSON).
    // Once the whole file has been parsed, accept is called with head's final
    // state and the number of the list's elements (0 without a list); when it
    // returns true, each element goes, in order, to `element`, built for the
    // call only. 5 (nothing called) as ReadDocument, else 0.
    QelError ReadDocumentList(const QelString& listName, QelJsonDocument& head,
                              const std::function<bool(std::size_t listSize)>& accept,
                              const QelJsonElementFunction& element) const;
    // Writes the content indented (indentCount copies of indentChar per
    // level, CR LF between lines, no line end at the end), as UTF-8.
    // 9 for an empty content and 3 for a content that is no JSON or an indent
    // character other than blank, tab, CR or LF (no file touched); 14 when the
    // file cannot be created (its folder is not made), 24 when it cannot be
    // written whole, 16 when the old file cannot be replaced (read-only, a
    // folder). The old file stays as it was on every failure.
    QelError WritePretty(const char& indentChar, const int& indentCount);
    // Writes the content as it is, as UTF-8 with CR LF for each line feed.
    // 13 when the file cannot be created, 24 or 16 as WritePretty.
    QelError Write();

    static QelFileType GetFileType();
    static QelFile_json FromOpenDialog();

    // A picked JSON file replaces the whole object: the new path and an empty
    // content. 3 (object unchanged) when nothing or another kind was picked.
    QelError BrowseSave() override;

private:
    // What the document readers share: parseFile parses the file straight
    // from the disk (open past a UTF-8 signature, with the number of bytes
    // from there); when it fails, the text as Read gives it is parsed into
    // the document and fromText set. 5 when that text is empty.
    QelError ReadParsed(QelJsonDocument& document, const std::function<bool(std::FILE*, std::size_t)>& parseFile,
                        bool& fromText) const;

    QelString m_content;
};

}  // namespace quelmarin
