#include "common/server/QelServerHttpMessage.h"

#include <curl/curl.h>

#include <cstdio>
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

// The transfer is given up when it stays below this many bytes per second
// for this many seconds.
constexpr long kLowSpeedLimit = 30;
constexpr long kLowSpeedTime = 30;
long g_lowSpeedLimit = kLowSpeedLimit;
long g_lowSpeedTime = kLowSpeedTime;
// The low-speed abort starts only once data flow: connecting (TCP, a proxy's
// CONNECT, the TLS handshake) has a limit of its own.
constexpr long kConnectTimeout = 30;
long g_connectTimeout = kConnectTimeout;
const char* const kUnsafeHeader = "A header line holds a line break; the request was not sent.";

const char* const kBuiltInPublicIpUrl = QEL_PUBLIC_IP_URL;
QelString g_publicIpUrl;
QelString g_publicIp;
int g_publicIpLookups = 0;
constexpr int kPublicIpMaxLookups = 2;

// libcurl's trace in verbose mode, without the value of any authorization
// header or any other secret of the request (secrets: the request's
// Secrets()): tokens and passwords must not reach a terminal or a captured log.
int VerboseTrace(CURL*, curl_infotype type, char* data, size_t size, void* secrets) {
    const char* prefix = nullptr;
    switch (type) {
        case CURLINFO_TEXT: prefix = "* "; break;
        case CURLINFO_HEADER_IN: prefix = "< "; break;
        case CURLINFO_HEADER_OUT: prefix = "> "; break;
        default: return 0;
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

void ReleaseHandle(CURL* handle, curl_slist* headers) {
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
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
        static_cast<QelServerHttpMessageProgress*>(observer)->Progress(downloadTotal, downloaded, uploadTotal,
                                                                       uploaded);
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
                                            const std::vector<QelString>* secrets) const {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, verbose ? 1L : 0L);
    if (verbose) {
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &VerboseTrace);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, secrets);
    }
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    // The peer and its host name are always verified; a build may name the
    // authorities to trust, else the system's are used.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (QEL_CA_BUNDLE[0] != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, QEL_CA_BUNDLE);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // A stalled transfer is given up, and so is a connection that is never
    // made (a server or proxy that accepts and then says nothing).
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_connectTimeout);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, g_lowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_lowSpeedTime);
    ApplyProxy(curl);
    if (m_progress != nullptr) {
        m_progress->SetTransfer(curl);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, m_progress->GetCallback());
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, m_progress);
    }
}

QelError QelServerHttpMessage::Send(const bool& verbose, std::ostream& out) {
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

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return QelError(QelErrorCode::APPLICATION_DOES_NOT_EXIST);

    SetCommonOptions(curl, verbose, errorBuffer, &secrets);
    if (m_timeout > 0) {
        // libcurl counts whole seconds and takes 0 as no limit.
        const long seconds = m_timeout < 1.0 ? 1L : static_cast<long>(m_timeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    }

    const std::string body = BodyBytes(m_body, m_contentType);

    curl_slist* headers = curl_slist_append(nullptr, contentTypeLine.c_str());
    if (!authorization.empty()) headers = curl_slist_append(headers, authorization.c_str());
    for (const QelString& line : m_headers) headers = curl_slist_append(headers, line.GetUtf8().c_str());

    std::string answer;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, QelSharedConstants::USER_AGENT);
    // Without a method libcurl's own choice (GET) stands: an empty method
    // would make a request line no server accepts.
    if (!method.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty() && SendsBody(m_method)) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &QelServerHttpMessage::WriteResponse);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    m_startTime = QelDateTime::Now();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());

    const CURLcode result = curl_easy_perform(curl);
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
        m_endTime = QelDateTime::Now();
    }
    ReleaseHandle(curl, headers);

    if (result != CURLE_OK || answer.empty()) {
        m_endTime = QelDateTime::Now();
        // libcurl's text may quote the proxy address with its password.
        out << RedactAnswer(QelString(errorBuffer), secrets).GetUtf8() << std::endl;
        return QelError(result != CURLE_OK ? CodeOfTransferFailure(result) : QelErrorCode::GENERAL_ERROR);
    }

    const bool confidential = IsBodyConfidential();
    m_response = QelString(answer);
    if (verbose) {
        out << std::endl
            << (confidential ? std::string("[request body hidden]") : RedactAnswer(QelString(body), secrets).GetUtf8())
            << std::endl;
        out << std::endl << std::endl << RedactAnswer(m_response, secrets).GetUtf8() << std::endl << std::endl;
    }
    // In verbose mode the check may show the answer's error in a message box.
    if (QelValueJson::ResponseHasError(verbose ? RedactAnswer(m_response, secrets) : m_response, verbose)) {
        if (debugMode) {
            // A login's body carries the password: it is left out. Whatever
            // else is written loses the secrets sent and any credential the
            // service echoes back.
            if (!confidential) QelDebugLog::WriteLine(RedactAnswer(QelString(body), secrets));
            QelDebugLog::WriteLine(RedactAnswer(m_response, secrets));
        }
        return QelError(QelErrorCode::GENERAL_ERROR);
    }
    return QelError();
}

QelError QelServerHttpMessage::Download(const QelFile& target, const bool& verbose, std::ostream& out) {
    const std::vector<QelString> secrets = Secrets();
    const QelString description = RedactAnswer(DescriptionLine(), secrets);
    if (verbose) out << description.GetUtf8() << std::endl;
    if (QelDebugLog::IsDebugMode()) QelDebugLog::WriteLine(description);
    if (m_url.empty()) return QelError(QelErrorCode::ITEM_EMPTY, QelString(kDownloadNoUrl));

    if (!target.IsSet()) return QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));

    const std::string url = m_url.GetUtf8();
    const QelString targetPath = target.GetFullPath();
    // The partial file is this process's own: two processes fetching the same
    // target never write into one file.
    const QelString partialPath =
        targetPath + L"." + std::to_wstring(platform::GetCurrentProcessId()) + kPartialSuffix;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return QelError(QelErrorCode::APPLICATION_DOES_NOT_EXIST);

    // No overall limit here (builds are large), but a stalled download is
    // given up like any other request.
    SetCommonOptions(curl, verbose, errorBuffer, &secrets);
    // An error page of the server is a failure, not the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &QelServerHttpMessage::WriteFile);

    std::FILE* file = platform::OpenNarrow(partialPath, QelSharedConstants::MODE_WB);
    if (file == nullptr) {
        target.GetParent().CreateDirectoryPath(true);
        file = platform::OpenNarrow(partialPath, QelSharedConstants::MODE_WB);
    }

    QelError error;
    std::vector<char> fileBuffer(kDownloadFileBuffer);
    if (file != nullptr) {
        // Builds run to hundreds of megabytes: large reads from the
        // connection and large writes to the disk, not 16 KB and 4 KB ones.
        // (The buffer outlives the file: it is closed below.)
        std::setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadReceiveBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode result = curl_easy_perform(curl);
        const bool closed = std::fclose(file) == 0;
        if (result != CURLE_OK) {
            error = QelError(QelErrorCode::GENERAL_ERROR,
                             QelString(kDownloadFailed) + RedactAnswer(QelString(errorBuffer), secrets) + "\n");
        } else if (!closed ||
                   !platform::MoveFileEx(partialPath, targetPath, platform::MOVEFILE_REPLACE_EXISTING)) {
            error = QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));
        }
        if (error.IsError()) platform::DeleteFile(partialPath);
    } else {
        error = QelError(QelErrorCode::GENERAL_ERROR, QelString(kDownloadCannotOpen));
    }
    curl_easy_cleanup(curl);
    return error;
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
    static_cast<std::string*>(buffer)->append(data, size * count);
    return size * count;
}

size_t QelServerHttpMessage::WriteFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

void QelServerHttpMessage::SetLowSpeedLimitForTests(long bytesPerSecond, long seconds) {
    g_lowSpeedLimit = bytesPerSecond;
    g_lowSpeedTime = seconds;
}

void QelServerHttpMessage::ResetLowSpeedLimitForTests() {
    g_lowSpeedLimit = kLowSpeedLimit;
    g_lowSpeedTime = kLowSpeedTime;
    g_connectTimeout = kConnectTimeout;
}

void QelServerHttpMessage::SetConnectTimeoutForTests(long seconds) { g_connectTimeout = seconds; }

// ----- Process-wide functions -----

QelString GetPublicIp() {
    if (g_publicIp.empty() && g_publicIpLookups < kPublicIpMaxLookups) {
        ++g_publicIpLookups;
        const QelString url = g_publicIpUrl.empty() ? QelString(kBuiltInPublicIpUrl) : g_publicIpUrl;
        const QelServerHttpMessage message = QelServerHttpMessage::Get(url);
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
