#include "common/caches/QelAppServerCache.h"

#include <cwctype>

#include "common/foundation/QelStringUtil.h"
#include "common/foundation/QelSystem.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelUser.h"

namespace quelmarin {
namespace QelCacheFiles {
namespace {

const QelString kApplicationKey(L"application");
const QelString kUpdatedAtKey(L"updated_at");

bool IsForbiddenInName(wchar_t c) {
    if (c < 0x20) return true;
    switch (c) {
        case L'<': case L'>': case L':': case L'"': case L'|': case L'?': case L'*':
        case L'/': case L'\\':
            return true;
        default:
            return false;
    }
}

// Names that Windows takes for devices whatever folder they are in.
bool IsDeviceName(const QelString& segment) {
    QelString stem = segment.substr(0, segment.find(L'.'));
    stem = stem.MakeUpper();
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    for (const wchar_t* device : kDevices) {
        if (stem == device) return true;
    }
    if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
        stem[3] >= L'1' && stem[3] <= L'9') {
        return true;
    }
    return false;
}

// One folder name made from one segment of the URL.
QelString SafeSegment(const QelString& segment) {
    QelString safe;
    for (wchar_t c : segment) safe.push_back(IsForbiddenInName(c) ? L'_' : c);
    // Windows drops dots and blanks at the end of a name, so "..", "." and
    // "a." would not name the folder they seem to; they become underscores.
    for (size_t i = safe.size(); i > 0 && (safe[i - 1] == L'.' || safe[i - 1] == L' '); --i) safe[i - 1] = L'_';
    if (IsDeviceName(safe)) safe.insert(safe.begin(), L'_');
    return safe;
}

}  // namespace

const QelString& TimeFormat() {
    static const QelString format(L"%Y-%m-%dT%H:%M:%SZ");
    return format;
}

QelString FolderFromApiUrl(const QelString& apiUrl) {
    const QelString text =
        apiUrl.ReplaceAll(L"http://", L"").ReplaceAll(L"https://", L"").ReplaceAll(L":", L"_").MakeLower();
    QelString folder;
    QelString segment;
    auto flush = [&]() {
        if (!segment.empty()) {
            folder += SafeSegment(segment);
            folder += L'\\';
        }
        segment.clear();
    };
    for (wchar_t c : text) {
        if (c == L'/' || c == L'\\') {
            flush();
        } else {
            segment.push_back(c);
        }
    }
    flush();
    return folder;
}

QelString CurrentApiUrl() { return QelGlobal::Instance().GetServerEnvironment().GetApiUrl(); }

QelString CacheFolder() {
    const QelString product = QelSystem::GetProductDirectory();
    // Without a product data folder the cache would land in whatever the
    // current directory is; there is no cache folder then.
    if (product.empty()) return QelString();
    return product + L"cache\\" + FolderFromApiUrl(CurrentApiUrl());
}

QelFile CacheFile(const QelString& endpoint) {
    const QelString folder = CacheFolder();
    if (folder.empty()) return QelFile();
    return QelFile(folder, endpoint + L"_cache", QelString(L"json"), -1);
}

QelError ReadFile(const QelFile& file, const QelString& listName, Header& header, QelError& updatedAtCode,
                  const std::function<void(std::size_t listSize)>& start, const QelJsonElementFunction& element) {
    if (!file.Exists()) return QelError(3);
    QelFile_json json(file);
    QelJsonDocument head;
    QelError result(0);
    const auto accept = [&](std::size_t listSize) {
        if (!head.IsObject()) return false;
        QelValueJson::GetValueString(head, kApplicationKey, header.application);
        if (header.application != CurrentApiUrl()) {
            result = QelError(9);
            return false;
        }
        QelValueJson::GetValueInt(head, QelUser::IdKey(), header.userId);
        QelValueJson::GetValueInt(head, QelOrganization::IdKey(), header.organizationId);
        QelString stamp;
        updatedAtCode = QelValueJson::GetValueString(head, kUpdatedAtKey, stamp);
        header.updatedAt = QelDateTime::Parse(stamp, TimeFormat(), false);
        start(listSize);
        return true;
    };
    const QelError read = json.ReadDocumentList(listName, head, accept, element);
    if (read.IsError()) return read;
    if (!head.IsObject()) {
        // The text goes with the code; it is read again only in this case.
        json.Read();
        return QelError(1, json.GetContent());
    }
    return result;
}

void WriteHeader(QelJsonDocument& document) {
    QelGlobal& global = QelGlobal::Instance();
    document.SetObject();
    QelValueJson::AddMemberString(document, kApplicationKey, CurrentApiUrl());
    QelValueJson::AddMemberInt(document, QelUser::IdKey(), global.GetUser().GetId());
    QelValueJson::AddMemberInt(document, QelOrganization::IdKey(), global.GetOrganization().GetId());
    QelValueJson::AddMemberString(document, kUpdatedAtKey, QelDateTime::Now().FormatIso());
}

QelError WriteDocument(const QelFile& file, const QelJsonDocument& document) {
    QelFile_json json(file);
    // Cache files are JSON files; any other path is refused.
    if (!json.IsSet()) return QelError(3);
    QelFile(file.GetDirectory()).CreateDirectoryPath(true);
    json.SetContent(document);
    return json.WritePretty(' ', 2);
}

}  // namespace QelCacheFiles
}  // namespace quelmarin
