#include "common/files/QelFile_json.h"

#include <cstdio>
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

// The file's bytes as a Windows text-mode read gives them, line ends removed:
// the text ends at a Ctrl-Z, a CR LF pair is a line end like a lone LF (a
// lone CR stays), and the lines are joined directly.
bool ReadJoinedLines(const QelString& path, std::string& text) {
    std::FILE* file = platform::OpenNarrow(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, count);
    }
    std::fclose(file);

    const std::size_t end = bytes.find(CTRL_Z);
    if (end != std::string::npos) {
        bytes.resize(end);
    }
    std::size_t start = 0;
    if (bytes.compare(0, 3, UTF8_BOM) == 0) {
        start = 3;
    }
    text.clear();
    text.reserve(bytes.size() - start);
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            continue;
        }
        text += c;
    }
    return true;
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
    if (ReadJoinedLines(GetFullPath(), bytes)) {
        m_content += QelStringUtil::Utf8ToWide(bytes);
    }
    return m_content.empty() ? QelError(QelErrorCode::ITEM_EMPTY) : QelError();
}

QelError QelFile_json::WritePretty(const char& indentChar, const int& indentCount) {
    const std::string utf8 = QelStringUtil::WideToUtf8(m_content);
    if (utf8.empty()) {
        return QelError(QelErrorCode::BAD_CONTEXT);
    }
    QelJsonDocument document;
    if (!QelJsonParseUtf8(document, utf8)) {
        // Writing would put "null" in place of the file's data.
        return QelError(QelErrorCode::BAD_INPUTS,
                        L"The content is no valid JSON (" + QelJsonParseErrorText(document) + L").");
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
