#include "common/server/QelServerHttpMessage.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "QelBuildConfig.h"
#include "common/files/QelDebugLog.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "common/server/QelAnswerRedaction.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelProxySettings.h"
#include "common/server/QelServerTransferDescriptors.h"
#include "common/server/QelServerTransferPolicy.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinProcessId.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {

static_assert(std::is_same<curl_off_t, std::int64_t>::value,
              "the progress observer's counts are libcurl's curl_off_t");

namespace {

const char* const kSecurePrefix = "HTTPS ";
const char* const kPlainPrefix = "HTTP ";
const char* const kTo = " to ";
const char* const kPasswordKey = "password";
const char* const kDownloadFailed = "curl_easy_perform() failed: ";
const char* const kDownloadCannotOpen = "couldn't open buffer for libcurl file download\n";
const char* const kDownloadNoUrl = "no address to download from";
// A download is written beside its target under this suffix and moved into
// place only once it is complete.
const wchar_t* const kPartialSuffix = L".part";
constexpr size_t kDownloadFileBuffer = 1024 * 1024;
constexpr long kDownloadReceiveBuffer = 512 * 1024;

const char* const kUnsafeHeader = "A header line holds a line break; the request was not sent.";

const char* const kAnswerTooLarge = "The answer is larger than the limit of ";
const char* const kDownloadTooLarge = "The download is larger than the limit of ";
const char* const kLimitBytes = " bytes; the transfer was stopped.";
const char* const kNotData = "The server answered with HTTP status ";
const char* const kNotDataSend = "; the answer is no data.";
const char* const kNotDataDownload = " instead of the file.\n";
const char* const kNoMemory = "Not enough memory for the answer; the transfer was stopped.";
const char* const kUnexpected = "The transfer failed unexpectedly: ";

const char* const kBuiltInPublicIpUrl = QEL_PUBLIC_IP_URL;
QelString g_publicIpUrl;
QelString g_publicIp;
int g_publicIpLookups = 0;
constexpr int kPublicIpMaxLookups = 2;

// libcurl's trace in verbose mode, without the value of any authorization
// header or any other secret of the request (secrets: the request's
// Secrets()): tokens and passwords must not reach a terminal or a captured log.
void WriteTrace(curl_infotype type, char* data, size_t size, void* secrets) {
    const char* prefix = nullptr;
    switch (type) {
        case CURLINFO_TEXT: prefix = "* "; break;
        case CURLINFO_HEADER_IN: prefix = "< "; break;
        case CURLINFO_HEADER_OUT: prefix = "> "; break;
        default: return;
    }
    const std::string text(data, size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const QelString upper = QelString(line).MakeUpper();
        if (upper.MatchesWildcard("AUTHORIZATION:*") || upper.MatchesWildcard("PROXY-AUTHORIZATION:*")) {
            line = line.substr(0, line.find(':') + 1) + " [hidden]";
        } else if (secrets != nullptr) {
            line = RedactAnswer(QelString(line), *static_cast<const std::vector<QelString>*>(secrets)).GetUtf8();
        }
        std::cerr << prefix << line << '\n';
        start = end + 1;
    }
}

int VerboseTrace(CURL*, curl_infotype type, char* data, size_t size, void* secrets) {
    // No exception may cross libcurl: a line that cannot be written is left out.
    try {
        WriteTrace(type, data, size, secrets);
    } catch (...) {
    }
    return 0;
}

int CodeOfTransferFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT: return QelErrorCode::CANT_ACCESS;
        case CURLE_UNSUPPORTED_PROTOCOL: return QelErrorCode::UNSUPPORTED_PROTOCOL;
        case CURLE_OPERATION_TIMEDOUT: return QelErrorCode::OPERATION_TIMED_OUT;
        default: return QelErrorCode::GENERAL_ERROR;
    }
}

// The bytes libcurl sends for the body.
std::string BodyBytes(const QelString& body, const QelServerHttpContentType& type) {
    switch (type.ToInt()) {
        case QelServerHttpContentType::XML:
            // XML bodies are not sent.
            return std::string();
        case QelServerHttpContentType::JSON: {
            QelJsonDocument document;
            if (QelJsonParse(document, body)) return body.GetUtf8();
            return body.UrlEncode().GetUtf8();
        }
        default:
            return body.GetUtf8();
    }
}

bool SendsBody(const QelServerHttpMethod& method) {
    return method == QelServerHttpMethod::POST || method == QelServerHttpMethod::PATCH;
}

// Statuses are HTTP's: other protocols (FTP's replies, files) are not judged
// by them. Allocates nothing, so the write callbacks can ask.
bool IsHttpTransfer(CURL* handle) {
    char* scheme = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK || scheme == nullptr) return false;
    return curl_strequal(scheme, "http") != 0 || curl_strequal(scheme, "https") != 0;
}

// One libcurl handle, released on every road out.
class CurlHandle {
public:
    CurlHandle() : m_handle(curl_easy_init()) {}
    ~CurlHandle() {
        if (m_handle != nullptr) curl_easy_cleanup(m_handle);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;
    CURL* Get() const { return m_handle; }

private:
    CURL* m_handle;
};

// A request's header list, freed on every road out.
class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(m_list); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    // libcurl gives null when it cannot add a line; the list so far stays.
    void Append(const std::string& line) {
        if (curl_slist* longer = curl_slist_append(m_list, line.c_str())) m_list = longer;
    }
    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// An open C file, closed on every road out unless closed before.
class OpenFile {
public:
    explicit OpenFile(std::FILE* file) : m_file(file) {}
    ~OpenFile() { Close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* Get() const { return m_file; }
    // Takes another file in place of a closed one.
    void Reopen(std::FILE* file) {
        Close();
        m_file = file;
    }
    bool Close() {
        if (m_file == nullptr) return true;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return closed;
    }

private:
    std::FILE* m_file;
};

// The partial file of a download, removed on every road out unless it was
// moved into place.
class PartialFile {
public:
    explicit PartialFile(const QelString& path) : m_path(path) {}
    ~PartialFile() {
        if (m_keep) return;
        try {
            platform::DeleteFile(m_path);
        } catch (...) {
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    void Keep() { m_keep = true; }

private:
    QelString m_path;
    bool m_keep = false;
};

// Where Send gathers the answer: never more than the limit, and no
// exception back into libcurl.
struct AnswerSink {
    std::string bytes;
    std::int64_t limit = 0;
    bool tooLarge = false;
    bool noMemory = false;
};

size_t WriteBoundedAnswer(char* data, size_t size, size_t count, void* sink) {
    AnswerSink& answer = *static_cast<AnswerSink*>(sink);
    const size_t length = size * count;
    const size_t room = static_cast<size_t>(answer.limit) - answer.bytes.size();
    if (length > room) {
        answer.tooLarge = true;
        return 0;  // a short count ends the transfer
    }
    try {
        const size_t needed = answer.bytes.size() + length;
        if (needed > answer.bytes.capacity()) {
            // Grows as a string would, but never past the limit.
            const size_t doubled = answer.bytes.capacity() * 2;
            answer.bytes.reserve(std::min(std::max(doubled, needed), static_cast<size_t>(answer.limit)));
        }
        answer.bytes.append(data, length);
    } catch (...) {
        answer.noMemory = true;
        return 0;
    }
    return length;
}

// Where Download writes: only the body of a 2xx answer, and never more than
// the limit.
struct FileSink {
    CURL* handle = nullptr;
    std::FILE* file = nullptr;
    std::int64_t written = 0;
    std::int64_t limit = 0;
    bool tooLarge = false;
    bool notData = false;
};

size_t WriteBoundedFile(char* data, size_t size, size_t count, void* sink) {
    FileSink& target = *static_cast<FileSink*>(sink);
    const size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(target.handle, CURLINFO_RESPONSE_CODE, &status);
    if (IsHttpTransfer(target.handle) && !QelServerHttpMessage::IsSuccessStatus(status)) {
        target.notData = true;
        return 0;
    }
    if (static_cast<std::int64_t>(length) > target.limit - target.written) {
        target.tooLarge = true;
        return 0;
    }
    const size_t done = std::fwrite(data, 1, length, target.file);
    target.written += static_cast<std::int64_t>(done);
    return done;
}

// What the progress callback of a transfer looks after: the speed floor,
// from the moment the transfer connected, and the caller's observer.
struct TransferWatch {
    CURL* handle = nullptr;
    QelTransferSpeedFloor floor;
    QelServerHttpMessageProgress* observer = nullptr;
    bool tooSlow = false;

    TransferWatch(CURL* curl, const QelTransferSpeedFloor& speedFloor) : handle(curl), floor(speedFloor) {}
};

int WatchTransfer(void* data, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                  curl_off_t uploaded) {
    TransferWatch& watch = *static_cast<TransferWatch*>(data);
    // The observer is told and cannot stop the transfer.
    if (watch.observer != nullptr) {
        watch.observer->GetCallback()(watch.observer, downloadTotal, downloaded, uploadTotal, uploaded);
    }
    // Connecting has a limit of its own; the floor counts from the moment
    // the transfer could move data.
    curl_off_t connected = 0;
    if (curl_easy_getinfo(watch.handle, CURLINFO_PRETRANSFER_TIME_T, &connected) != CURLE_OK || connected <= 0) {
        return 0;
    }
    // No exception may cross libcurl: a floor that cannot keep its samples
    // lets the transfer go on under its other bounds.
    try {
        if (watch.floor.IsTooSlow(QelTransferSpeedFloor::Clock::now(), downloaded + uploaded)) {
            watch.tooSlow = true;
            return 1;  // ends the transfer
        }
    } catch (...) {
    }
    return 0;
}

// The result of a request that threw: 1 with the reason (none for lack of
// memory), or without one when even that cannot be made.
QelError FailedUnexpectedly(const char* reason) {
    try {
        return QelError(QelErrorCode::GENERAL_ERROR,
                        reason == nullptr ? QelString(kNoMemory) : QelString(kUnexpected) + QelString(reason));
    } catch (...) {
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
}

// Runs a request so that nothing it throws (memory, a stream) escapes into
// the host: it ends as a failure, and what the request holds (the handle,
// header list, files) goes with the stack.
template <typename Perform>
QelError Guarded(const Perform& perform) {
    try {
        return perform();
    } catch (const std::bad_alloc&) {
        return FailedUnexpectedly(nullptr);
    } catch (const std::exception& exception) {
        return FailedUnexpectedly(exception.what());
    } catch (...) {
        return FailedUnexpectedly("unknown");
    }
}

QelString LimitText(const char* prefix, std::int64_t limit) {
    return QelString(prefix) + QelString(std::to_string(limit)) + kLimitBytes;
}

}  // namespace

// ----- QelServerHttpMethod -----

QelString QelServerHttpMethod::ToString(const QelServerHttpMethod& method) {
    switch (method.m_value) {
        case POST: return QelString(QelSharedConstants::HTTP_POST);
        case GET: return QelString(QelSharedConstants::HTTP_GET);
        case DELETE: return QelString(QelSharedConstants::HTTP_DELETE);
        case PATCH: return QelString(QelSharedConstants::HTTP_PATCH);
        default: return QelString();
    }
}

int QelServerHttpMethod::FromString(const QelString& text) {
    const QelString upper = text.MakeUpper();
    for (int value : {POST, GET, DELETE, PATCH}) {
        if (upper == ToString(QelServerHttpMethod(value))) return value;
    }
    return NONE;
}

// ----- QelServerHttpContentType -----

QelString QelServerHttpContentType::ToString(const QelServerHttpContentType& type) {
    switch (type.m_value) {
        case FORM_URLENCODED: return QelString(QelSharedConstants::CONTENT_TYPE_FORM);
        case XML: return QelString(QelSharedConstants::CONTENT_TYPE_XML);
        case JSON: return QelString(QelSharedConstants::CONTENT_TYPE_JSON);
        default: return QelString();
    }
}

int QelServerHttpContentType::FromString(const QelString& text) {
    for (int value : {FORM_URLENCODED, XML, JSON}) {
        if (text.EqualsIgnoreCase(ToString(QelServerHttpContentType(value)))) return value;
    }
    return NONE;
}

// ----- QelServerHttpMessageProgress -----

QelServerHttpMessageProgress::QelServerHttpMessageProgress()
    : m_transfer(nullptr), m_callback(&QelServerHttpMessageProgress::TransferCallback), m_self(this) {}

QelServerHttpMessageProgress::QelServerHttpMessageProgress(const QelServerHttpMessageProgress&)
    : QelServerHttpMessageProgress() {}

QelServerHttpMessageProgress& QelServerHttpMessageProgress::operator=(const QelServerHttpMessageProgress&) {
    return *this;
}

int QelServerHttpMessageProgress::TransferCallback(void* observer, std::int64_t downloadTotal,
                                                   std::int64_t downloaded, std::int64_t uploadTotal,
                                                   std::int64_t uploaded) {
    if (observer != nullptr) {
        // An observer that throws is ignored like its result: nothing may
        // cross libcurl.
        try {
            static_cast<QelServerHttpMessageProgress*>(observer)->Progress(downloadTotal, downloaded, uploadTotal,
                                                                           uploaded);
        } catch (...) {
        }
    }
    return 0;
}

// ----- QelServerHttpMessage -----

QelServerHttpMessage::QelServerHttpMessage()
    : m_secure(false),
      m_timeout(-1.0),
      m_progress(nullptr),
      m_startTime(QelDateTime::Zero()),
      m_endTime(QelDateTime::Zero()),
      m_totalTime(0.0),
      m_bytesDownloaded(0.0),
      m_responseCode(0),
      m_bodyConfidential(false) {}

QelServerHttpMessage::QelServerHttpMessage(const QelServerHttpMethod& method, const QelString& url,
                                           const QelString& body, const QelServerHttpContentType& contentType)
    : QelServerHttpMessage() {
    m_method = method;
    m_url = url;
    m_body = body;
    m_contentType = contentType;
    m_secure = !url.empty() && (url.MatchesWildcard("https://*") || url.MatchesWildcard("ftps://*"));
}

bool QelServerHttpMessage::IsBodyConfidential() const {
    if (m_bodyConfidential) return true;
    QelJsonDocument document;
    return QelJsonParse(document, m_body) && document.IsObject() &&
           document.HasMember(QelString(kPasswordKey).c_str());
}

std::vector<QelString> QelServerHttpMessage::Secrets() const {
    std::vector<QelString> secrets = AuthorizationSecrets(m_authorization);
    for (const QelString& secret : JsonSecrets(m_body)) secrets.push_back(secret);
    QelGlobal& global = QelGlobal::Instance();
    secrets.push_back(global.GetUser().GetToken());
    secrets.push_back(global.GetUser().GetPassword());
    for (const QelString& secret : ProxySecrets(global.GetProxySettings().GetUrl())) secrets.push_back(secret);
    return secrets;
}

QelString QelServerHttpMessage::Redact(const QelString& text) const { return RedactAnswer(text, Secrets()); }

bool QelServerHttpMessage::IsHeaderValueSafe(const QelString& value) {
    return value.find_first_of(L"\r\n") == QelString::npos;
}

bool QelServerHttpMessage::HasError() const { return QelValueJson::ResponseHasError(m_response, false); }

QelString QelServerHttpMessage::DescriptionLine() const {
    return QelString(m_secure ? kSecurePrefix : kPlainPrefix) + m_method.ToString() + kTo + m_url;
}

void QelServerHttpMessage::SetCommonOptions(void* handle, const bool& verbose, char* errorBuffer,
                                            const std::vector<QelString>* secrets, void* watch) const {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, verbose ? 1L : 0L);
    if (verbose) {
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &VerboseTrace);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, secrets);
    }
    // The peer and its host name are always verified; a build may name the
    // authorities to trust for the servers, else the system's are used. A
    // proxy is checked against the system's (see the transfer descriptors).
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (QEL_CA_BUNDLE[0] != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, QEL_CA_BUNDLE);
    // No program another thread starts meanwhile receives the transfer's
    // sockets or the authorities' file.
    OpenTransferDescriptorsCloseOnExec(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // A stalled transfer is given up, and so is a connection that is never
    // made (a server or proxy that accepts and then says nothing).
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, QelServerTransferPolicy::ConnectTimeoutMs());
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, QelServerTransferPolicy::StallBytesPerSecond());
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, QelServerTransferPolicy::StallSeconds());
    ApplyProxy(curl);
    // The progress callback keeps the speed floor, and tells the observer.
    if (m_progress != nullptr) m_progress->SetTransfer(curl);
    static_cast<TransferWatch*>(watch)->observer = m_progress;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchTransfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, watch);
}

QelError QelServerHttpMessage::Send(const bool& verbose, std::ostream& out) {
    return Guarded([&] { return PerformSend(verbose, out); });
}

QelError QelServerHttpMessage::PerformSend(const bool& verbose, std::ostream& out) {
    if (m_url.empty()) return QelError(QelErrorCode::ITEM_EMPTY);
    m_responseCode = 0;

    const std::vector<QelString> secrets = Secrets();
    const QelString description = RedactAnswer(DescriptionLine(), secrets);
    if (verbose) out << description.GetUtf8() << std::endl;
    const bool debugMode = QelDebugLog::IsDebugMode();
    if (debugMode) QelDebugLog::WriteLine(description);

    bool headersSafe = IsHeaderValueSafe(m_authorization);
    for (const QelString& line : m_headers) headersSafe = headersSafe && IsHeaderValueSafe(line);
    if (!headersSafe) {
        out << kUnsafeHeader << std::endl;
        return QelError(QelErrorCode::BAD_INPUTS, QelString(kUnsafeHeader));
    }

    const std::string url = m_url.GetUtf8();
    const std::string contentTypeLine = QelSharedConstants::HEADER_CONTENT_TYPE + m_contentType.ToString().GetUtf8();
    const std::string authorization = m_authorization.GetUtf8();
    const std::string method = m_method.ToString().GetUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const CurlHandle handle;
    CURL* curl = handle.Get();
    if (curl == nullptr) return QelError(QelErrorCode::APPLICATION_DOES_NOT_EXIST);

    TransferWatch watch(curl, QelServerTransferPolicy::AnswerFloor());
    SetCommonOptions(curl, verbose, errorBuffer, &secrets, &watch);
    // The request's own time-out, else the overall limit: no answer holds
    // the host for longer.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, QelServerTransferPolicy::SendSeconds(m_timeout));
    // An answer that announces more than the limit is refused before its
    // body; one that does not is stopped when it gets there.
    const std::int64_t sizeLimit = QelServerTransferPolicy::SendSizeLimit();
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sizeLimit));

    const std::string body = BodyBytes(m_body, m_contentType);

    HeaderList headers;
    headers.Append(contentTypeLine);
    if (!authorization.empty()) headers.Append(authorization);
    for (const QelString& line : m_headers) headers.Append(line.GetUtf8());

    AnswerSink answer;
    answer.limit = sizeLimit;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, QelSharedConstants::USER_AGENT);
    // Without a method libcurl's own choice (GET) stands: an empty method
    // would make a request line no server accepts.
    if (!method.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty() && SendsBody(m_method)) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBoundedAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    m_startTime = QelDateTime::Now();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());

    const CURLcode result = PerformTransfer(curl);
    m_endTime = QelDateTime::Now();
    QelServerTransferPolicy::NoteTransferEnd(result == CURLE_OPERATION_TIMEDOUT || watch.tooSlow);
    bool judgedByStatus = false;
    if (result == CURLE_OK) {
        char* contentType = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr) {
            m_responseContentType = QelString(contentType);
        }
        double total = 0.0;
        if (curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &total) == CURLE_OK) m_totalTime = total;
        curl_off_t downloaded = 0;
        if (curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded) == CURLE_OK) {
            m_bytesDownloaded = static_cast<double>(downloaded);
        }
        long status = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) m_responseCode = status;
        judgedByStatus = IsHttpTransfer(curl);
    }

    // Too large: stopped, and nothing of it is kept.
    if (answer.tooLarge || result == CURLE_FILESIZE_EXCEEDED || answer.noMemory) {
        const QelString reason = answer.noMemory ? QelString(kNoMemory) : LimitText(kAnswerTooLarge, sizeLimit);
        out << reason.GetUtf8() << std::endl;
        return QelError(QelErrorCode::GENERAL_ERROR, reason);
    }
    // Too slow: stopped as a time-out is, with the reason.
    if (watch.tooSlow) {
        const QelString reason = watch.floor.Reason();
        out << reason.GetUtf8() << std::endl;
        return QelError(QelErrorCode::OPERATION_TIMED_OUT, reason);
    }
    if (result != CURLE_OK) {
        // libcurl's text may quote the proxy address with its password.
        out << RedactAnswer(QelString(errorBuffer), secrets).GetUtf8() << std::endl;
        return QelError(CodeOfTransferFailure(result));
    }

    // Only a 2xx answer is data. An error status keeps its answer for the
    // caller (web-service error answers); an informational or redirect
    // answer is neither data nor an error answer and is not kept.
    const bool success = !judgedByStatus || QelServerHttpMessage::IsSuccessStatus(m_responseCode);
    const QelString statusText = QelString(kNotData) + QelString(std::to_string(m_responseCode));
    if (!success && m_responseCode < 400) {
        out << (statusText + kNotDataSend).GetUtf8() << std::endl;
        return QelError(QelErrorCode::GENERAL_ERROR, statusText + kNotDataSend);
    }
    if (answer.bytes.empty()) {
        if (!success) {
            out << statusText.GetUtf8() << std::endl;
            return QelError(QelErrorCode::GENERAL_ERROR, statusText + L".");
        }
        out << RedactAnswer(QelString(errorBuffer), secrets).GetUtf8() << std::endl;
        return QelError(QelErrorCode::GENERAL_ERROR);
    }

    const bool confidential = IsBodyConfidential();
    m_response = QelString(answer.bytes);
    if (verbose) {
        out << std::endl
            << (confidential ? std::string("[request body hidden]") : RedactAnswer(QelString(body), secrets).GetUtf8())
            << std::endl;
        out << std::endl << std::endl << RedactAnswer(m_response, secrets).GetUtf8() << std::endl << std::endl;
    }
    // In verbose mode the check may show the answer's error in a message box.
    const bool errorAnswer =
        QelValueJson::ResponseHasError(verbose ? RedactAnswer(m_response, secrets) : m_response, verbose);
    if (errorAnswer || !success) {
        if (debugMode) {
            // A login's body carries the password: it is left out. Whatever
            // else is written loses the secrets sent and any credential the
            // service echoes back.
            if (!confidential) QelDebugLog::WriteLine(RedactAnswer(QelString(body), secrets));
            QelDebugLog::WriteLine(RedactAnswer(m_response, secrets));
        }
        if (!success) return QelError(QelErrorCode::GENERAL_ERROR, statusText + L".");
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return QelError();
}

QelError QelServerHttpMessage::Download(const QelFile& target, const bool& verbose, std::ostream& out) {
    return Guarded([&] { return PerformDownload(target, verbose, out); });
}

QelError QelServerHttpMessage::PerformDownload(const QelFile& target, const bool& verbose, std::ostream& out) {
    const std::vector<QelString> secrets = Secrets();
    const QelString description = RedactAnswer(DescriptionLine(), secrets);
    if (verbose) out << description.GetUtf8() << std::endl;
    if (QelDebugLog::IsDebugMode()) QelDebugLog::WriteLine(description);
    // A failed download is 1, whatever failed.
    if (m_url.empty()) return QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadNoUrl));

    if (!target.IsSet()) return QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));

    const std::string url = m_url.GetUtf8();
    const QelString targetPath = target.GetFullPath();
    // The partial file is this process's own: two processes fetching the same
    // target never write into one file.
    const QelString partialPath =
        targetPath + L"." + std::to_wstring(platform::GetCurrentProcessId()) + kPartialSuffix;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const CurlHandle handle;
    CURL* curl = handle.Get();
    if (curl == nullptr) return QelError(QelErrorCode::APPLICATION_DOES_NOT_EXIST);

    // Builds are large: a generous overall limit in time and size, besides
    // the stall rule and the speed floor of every request.
    TransferWatch watch(curl, QelServerTransferPolicy::DownloadFloor());
    SetCommonOptions(curl, verbose, errorBuffer, &secrets, &watch);
    const std::int64_t sizeLimit = QelServerTransferPolicy::DownloadSizeLimit();
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, QelServerTransferPolicy::DownloadSeconds());
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sizeLimit));
    // An error page of the server is a failure, not the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBoundedFile);

    // The partial file goes away on every road unless it is moved into
    // place; it is closed before (the objects end in the reverse order).
    PartialFile partial(partialPath);
    // Builds run to hundreds of megabytes: large reads from the connection
    // and large writes to the disk, not 16 KB and 4 KB ones. The buffer
    // outlives the file's closing.
    std::vector<char> fileBuffer(kDownloadFileBuffer);
    OpenFile file(platform::OpenNarrow(partialPath, QelSharedConstants::MODE_WB));
    if (file.Get() == nullptr) {
        target.GetParent().CreateDirectoryPath(true);
        file.Reopen(platform::OpenNarrow(partialPath, QelSharedConstants::MODE_WB));
    }
    if (file.Get() == nullptr) return QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));
    std::setvbuf(file.Get(), fileBuffer.data(), _IOFBF, fileBuffer.size());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadReceiveBuffer);

    FileSink sink;
    sink.handle = curl;
    sink.file = file.Get();
    sink.limit = sizeLimit;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = PerformTransfer(curl);
    QelServerTransferPolicy::NoteTransferEnd(result == CURLE_OPERATION_TIMEDOUT || watch.tooSlow);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const bool closed = file.Close();

    // Only the whole body of a 2xx answer within the limits replaces the
    // target; anything else leaves it as it was.
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        return QelError(QelErrorCode::GENERAL_ERROR, LimitText(kDownloadTooLarge, sizeLimit) + L"\n");
    }
    if (watch.tooSlow) return QelError(QelErrorCode::GENERAL_ERROR, watch.floor.Reason() + L"\n");
    if (sink.notData || (result == CURLE_OK && IsHttpTransfer(curl) && !QelServerHttpMessage::IsSuccessStatus(status))) {
        return QelError(QelErrorCode::GENERAL_ERROR,
                        QelString(kNotData) + QelString(std::to_string(status)) + kNotDataDownload);
    }
    if (result != CURLE_OK) {
        return QelError(QelErrorCode::GENERAL_ERROR,
                        QelString(kDownloadFailed) + RedactAnswer(QelString(errorBuffer), secrets) + "\n");
    }
    if (!closed || !platform::MoveFileEx(partialPath, targetPath, platform::MOVEFILE_REPLACE_EXISTING)) {
        return QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));
    }
    partial.Keep();
    return QelError();
}

int QelServerHttpMessage::ApplyProxy(void* handle) const {
    CURL* curl = static_cast<CURL*>(handle);
    const QelProxySettings& proxy = QelGlobal::Instance().GetProxySettings();
    if (!proxy.HasProxy()) return CURLE_OK;
    CURLcode code = curl_easy_setopt(curl, CURLOPT_PROXY, proxy.GetUrl().GetUtf8().c_str());
    if (proxy.GetPort() >= 0) code = curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.GetPort()));
    if (!proxy.GetNoProxyList().empty()) {
        // libcurl keeps one bypass list: every entry goes in at once.
        const QelString list = QelStringUtil::Join(proxy.GetNoProxyList(), QelString(QelSharedConstants::COMMA));
        code = curl_easy_setopt(curl, CURLOPT_NOPROXY, list.GetUtf8().c_str());
    }
    return code;
}

QelServerHttpMessage QelServerHttpMessage::Get(const QelString& url) {
    if (url.empty()) return QelServerHttpMessage();
    QelServerHttpMessage message(QelServerHttpMethod::GET, url, QelString(), QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

QelServerHttpMessage QelServerHttpMessage::Post(const QelString& url, const QelString& body) {
    if (url.empty()) return QelServerHttpMessage();
    QelServerHttpMessage message(QelServerHttpMethod::POST, url, body, QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

QelServerHttpMessage QelServerHttpMessage::Delete(const QelString& url, const QelString& body) {
    if (url.empty()) return QelServerHttpMessage();
    QelServerHttpMessage message(QelServerHttpMethod::DELETE, url, body, QelServerHttpContentType::JSON);
    message.Send(false, std::cout);
    return message;
}

QelServerHttpMessage QelServerHttpMessage::GetToFile(const QelString& url, const QelFile& target) {
    if (url.empty()) return QelServerHttpMessage();
    QelServerHttpMessage message(QelServerHttpMethod::GET, url, QelString(), QelServerHttpContentType::JSON);
    message.Download(target, false, std::cout);
    return message;
}

size_t QelServerHttpMessage::WriteResponse(char* data, size_t size, size_t count, void* buffer) {
    // No exception may cross libcurl: a failed append ends the transfer.
    try {
        static_cast<std::string*>(buffer)->append(data, size * count);
    } catch (...) {
        return 0;
    }
    return size * count;
}

size_t QelServerHttpMessage::WriteFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// ----- Process-wide functions -----

QelString GetPublicIp() {
    if (g_publicIp.empty() && g_publicIpLookups < kPublicIpMaxLookups) {
        ++g_publicIpLookups;
        const QelString url = g_publicIpUrl.empty() ? QelString(kBuiltInPublicIpUrl) : g_publicIpUrl;
        // The request of Get, without its error line: the address serves the
        // analytics, which write nothing to the host's output.
        QelServerHttpMessage message(QelServerHttpMethod::GET, url, QelString(), QelServerHttpContentType::JSON);
        std::ostream quiet(nullptr);
        (void)message.Send(false, quiet);
        if (!message.GetResponse().empty()) g_publicIp = message.GetResponse();
    }
    return g_publicIp;
}

void SetPublicIpUrlForTests(const QelString& url) { g_publicIpUrl = url; }

void ResetPublicIpForTests() {
    g_publicIp.clear();
    g_publicIpLookups = 0;
}

int HttpGlobalInit() { return static_cast<int>(curl_global_init(CURL_GLOBAL_ALL)); }

void HttpGlobalCleanup() { curl_global_cleanup(); }

QelError OpenUrl(const QelString& url) {
    return QelError::FromShellExecuteResult(
        platform::ShellExecute(L"open", url, std::wstring(), std::wstring(), platform::SW_SHOWNORMAL));
}

}  // namespace quelmarin
