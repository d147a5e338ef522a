#include "common/files/QelFile_json.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/files/QelFileReplace.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "platform/windows/WinFileSystem.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const char CTRL_Z = '\x1A';
const char UTF8_BOM[] = "\xEF\xBB\xBF";

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file; false when it cannot be opened or read.
bool ReadBytes(const QelString& path, std::string& bytes) {
    std::FILE* file = platform::OpenNarrow(path, "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
        std::fseek(file, 0, SEEK_SET);
    }
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, count);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// The file's bytes as a Windows text-mode read gives them, line ends removed,
// in place: the text ends at a Ctrl-Z, a CR LF pair is a line end like a lone
// LF (a lone CR stays), and the lines are joined directly. A UTF-8 signature
// at the start is dropped.
void JoinLines(std::string& bytes) {
    const std::size_t end = bytes.find(CTRL_Z);
    if (end != std::string::npos) {
        bytes.resize(end);
    }
    std::size_t start = 0;
    if (bytes.compare(0, 3, UTF8_BOM) == 0) {
        start = 3;
    }
    char* const data = &bytes[0];
    const std::size_t size = bytes.size();
    std::size_t kept = 0;
    for (std::size_t i = start; i < size;) {
        // Copy up to the next line feed in one step.
        const void* found = std::memchr(data + i, '\n', size - i);
        std::size_t next = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        std::size_t stop = next;
        if (found != nullptr && stop > i && data[stop - 1] == '\r') {
            --stop;  // the CR of a CR LF pair
        }
        std::memmove(data + kept, data + i, stop - i);
        kept += stop - i;
        i = next + 1;
    }
    bytes.resize(kept);
}

// Writes the text as UTF-8, each line feed as CR LF, and puts the file in
// place only once it is whole.
QelError ReplaceWithText(const QelString& target, const std::wstring& text, int cannotCreateCode) {
    if (target.empty()) {
        return QelError(cannotCreateCode, L"The JSON file has no path.");
    }
    return QelReplaceFile(target, QelWithCrLf(QelStringUtil::WideToUtf8(text)), cannotCreateCode);
}

}  // namespace

QelFile_json::QelFile_json(const QelFile& file) : QelFile(file, QelString(K::EXT_JSON)) {
    SetDelimiters(K::SPACE_W, K::CRLF_W);
}

void QelFile_json::SetContent(const QelJsonValue& value) {
    m_content = QelValueJson::ToString(value);
}

QelError QelFile_json::Read() {
    std::string bytes;
    if (ReadBytes(GetFullPath(), bytes)) {
        JoinLines(bytes);
        QelJsonDecodeUtf8(bytes.data(), bytes.size(), m_content);
    }
    return m_content.empty() ? QelError(QelErrorCode::ITEM_EMPTY) : QelError();
}

QelError QelFile_json::ReadParsed(QelJsonDocument& document,
                                  const std::function<bool(std::FILE*, std::size_t)>& parseFile,
                                  bool& fromText) const {
    document.SetNull();
    fromText = false;
    // Closed also when parseFile throws: the list reader hands out elements
    // while the file is open.
    std::unique_ptr<std::FILE, CloseFile> open(platform::OpenNarrow(GetFullPath(), "rb"));
    std::FILE* const file = open.get();
    if (file == nullptr) {
        return QelError(QelErrorCode::ITEM_EMPTY);
    }
    // Most files are valid UTF-8 JSON with line ends only between tokens:
    // those are parsed straight from the disk, without the text in memory.
    char signature[3] = {};
    const std::size_t head = std::fread(signature, 1, sizeof signature, file);
    const std::size_t skip = head == 3 && std::memcmp(signature, UTF8_BOM, 3) == 0 ? 3 : 0;
    bool parsed = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > static_cast<long>(skip) && std::fseek(file, static_cast<long>(skip), SEEK_SET) == 0) {
            parsed = parseFile(file, static_cast<std::size_t>(size) - skip);
        }
    }
    open.reset();
    if (parsed) {
        return QelError();
    }
    // Anything else (a line end inside a string, a Ctrl-Z, bytes that are no
    // UTF-8, no JSON at all) reads exactly as Read gives it.
    QelFile_json text(*this);
    text.m_content.clear();
    const QelError read = text.Read();
    if (read.IsError()) {
        return read;
    }
    QelJsonParse(document, text.m_content);
    fromText = true;
    return QelError();
}

QelError QelFile_json::ReadDocument(QelJsonDocument& document) const {
    bool fromText = false;
    return ReadParsed(
        document, [&](std::FILE* file, std::size_t size) { return QelJsonParseUtf8File(document, file, size); },
        fromText);
}

QelError QelFile_json::ReadDocumentList(const QelString& listName, QelJsonDocument& head,
                                        const std::function<bool(std::size_t listSize)>& accept,
                                        const QelJsonElementFunction& element) const {
    // A name is looked up as far as its first NUL.
    const std::wstring name(listName.c_str());
    // Straight from the disk the text is parsed twice: once whole, keeping
    // all but the list, and, once it has been accepted, again for the list's
    // elements one by one.
    const auto parseFile = [&](std::FILE* file, std::size_t size) {
        std::size_t listSize = 0;
        const long start = std::ftell(file);
        if (!QelJsonParseUtf8FileHead(head, file, size, name, listSize)) {
            return false;
        }
        if (accept(listSize) && listSize > 0 && std::fseek(file, start, SEEK_SET) == 0) {
            QelJsonReadListUtf8File(file, name, element);
        }
        return true;
    };
    bool fromText = false;
    const QelError read = ReadParsed(head, parseFile, fromText);
    if (read.IsError() || !fromText) {
        return read;
    }
    // The text's whole document: its list is taken out of it the same way.
    QelJsonValue list;
    if (head.IsObject()) {
        const auto member = head.FindMember(name.c_str());
        if (member != head.MemberEnd() && member->value.IsArray()) {
            list = member->value;  // moves the elements out
            member->value.SetArray();
        }
    }
    const std::size_t listSize = list.IsArray() ? list.Size() : 0;
    if (accept(listSize) && listSize > 0) {
        for (const QelJsonValue& item : list.GetArray()) element(item);
    }
    return read;
}

QelError QelFile_json::WritePretty(const char& indentChar, const int& indentCount) {
    const std::string utf8 = QelStringUtil::WideToUtf8(m_content);
    if (utf8.empty()) {
        return QelError(QelErrorCode::BAD_CONTEXT);
    }
    QelJsonDocument document;
    std::wstring error;
    if (!QelJsonParseUtf8(document, utf8, &error)) {
        // Writing would put "null" in place of the file's data.
        return QelError(QelErrorCode::BAD_INPUTS, L"The content is no valid JSON (" + error + L").");
    }
    std::wstring text;
    if (indentCount < 0 ||
        !QelJsonWritePretty(document, indentChar, static_cast<unsigned>(indentCount), text)) {
        return QelError(QelErrorCode::BAD_INPUTS, L"The indent must be blanks, tabs or line ends.");
    }
    return ReplaceWithText(GetFullPath(), text, QelErrorCode::CANT_OPEN);
}

QelError QelFile_json::Write() {
    return ReplaceWithText(GetFullPath(), m_content, QelErrorCode::NO_CHANGE);
}

QelFileType QelFile_json::GetFileType() {
    return QelFileType(QelString(K::FILE_TYPE_JSON), QelString(K::EXT_JSON));
}

QelFile_json QelFile_json::FromOpenDialog() {
    return QelFile_json(ShowOpenDialog(QelFileTypeList(1, GetFileType())));
}

QelError QelFile_json::BrowseSave() {
    const QelFile_json picked(ShowSaveDialog(QelFileTypeList(1, GetFileType())));
    if (!picked.IsSet()) {
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    *this = picked;
    return QelError();
}

}  // namespace quelmarin
