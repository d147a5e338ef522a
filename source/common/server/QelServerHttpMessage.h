#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/files/QelFile.h"
#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"

namespace quelmarin {

// The HTTP method of a request: POST 1, GET 2, DELETE 3, PATCH 4 (0 none).
class QelServerHttpMethod {
public:
    enum Value : int { NONE = 0, POST = 1, GET = 2, DELETE = 3, PATCH = 4 };

    QelServerHttpMethod() = default;
    QelServerHttpMethod(int value) : m_value(value) {}  // implicit: "QelServerHttpMethod::GET"
    explicit QelServerHttpMethod(const QelString& text) : m_value(FromString(text)) {}

    bool operator==(const QelServerHttpMethod& other) const { return m_value == other.m_value; }
    bool operator!=(const QelServerHttpMethod& other) const { return m_value != other.m_value; }

    // "POST", "GET", "DELETE", "PATCH"; empty for none and unknown numbers.
    QelString ToString() const { return ToString(*this); }
    static QelString ToString(const QelServerHttpMethod& method);
    // Upper-cased, then matched against the four texts; 0 for anything else.
    static int FromString(const QelString& text);
    bool IsSet() const { return m_value != NONE; }
    int ToInt() const { return m_value; }

private:
    int m_value = NONE;
};

// The content type of a request body: form-urlencoded 1, xml 2, json 3 (0 none).
class QelServerHttpContentType {
public:
    enum Value : int { NONE = 0, FORM_URLENCODED = 1, XML = 2, JSON = 3 };

    QelServerHttpContentType() = default;
    QelServerHttpContentType(int value) : m_value(value) {}  // implicit: "QelServerHttpContentType::JSON"
    explicit QelServerHttpContentType(const QelString& text) : m_value(FromString(text)) {}

    bool operator==(const QelServerHttpContentType& other) const { return m_value == other.m_value; }
    bool operator!=(const QelServerHttpContentType& other) const { return m_value != other.m_value; }

    // The MIME text; empty for none and unknown numbers.
    QelString ToString() const { return ToString(*this); }
    static QelString ToString(const QelServerHttpContentType& type);
    // One of the three MIME texts in any letter case; 0 for anything else.
    static int FromString(const QelString& text);
    bool IsSet() const { return m_value != NONE; }
    int ToInt() const { return m_value; }
    bool IsFormUrlEncoded() const { return m_value == FORM_URLENCODED; }
    bool IsXml() const { return m_value == XML; }
    bool IsJson() const { return m_value == JSON; }

private:
    int m_value = NONE;
};

// An observer told of a transfer's progress. It cannot stop the transfer:
// whatever Progress returns is ignored. Not owned by the messages that point
// to it, and never deleted through this class.
class QelServerHttpMessageProgress {
public:
    // libcurl's transfer-information callback (curl_xferinfo_callback).
    using Callback = int (*)(void* observer, std::int64_t downloadTotal, std::int64_t downloaded,
                             std::int64_t uploadTotal, std::int64_t uploaded);

    QelServerHttpMessageProgress();

    virtual QelError Progress(std::int64_t downloadTotal, std::int64_t downloaded, std::int64_t uploadTotal,
                              std::int64_t uploaded) = 0;

    Callback GetCallback() const { return m_callback; }
    // The libcurl handle of the transfer that reports to this observer.
    void SetTransfer(void* handle) { m_transfer = handle; }
    void* GetTransfer() const { return m_transfer; }

    static int TransferCallback(void* observer, std::int64_t downloadTotal, std::int64_t downloaded,
                                std::int64_t uploadTotal, std::int64_t uploaded);

protected:
    ~QelServerHttpMessageProgress() = default;
    QelServerHttpMessageProgress(const QelServerHttpMessageProgress&);
    QelServerHttpMessageProgress& operator=(const QelServerHttpMessageProgress&);

private:
    void* m_transfer;
    Callback m_callback;
    QelServerHttpMessageProgress* m_self;
};

// One HTTP request and its answer, performed synchronously with libcurl:
// Send keeps the answer text, Download writes the answer into a file.
// Every transfer verifies the server's certificate and host name and keeps
// the bounds of QelServerTransferPolicy: a connect limit, the stall rule, the
// speed floor, and an overall limit in time and size (Send: 120 seconds
// unless the request sets a time-out of its own, and 64 MiB of answer;
// Download: 30 minutes and 2 GiB). A transfer beyond a bound is stopped at
// once and fails; nothing of it is kept. Redirects are not followed, and
// only a 2xx answer is data.
class QelServerHttpMessage {
public:
    QelServerHttpMessage();
    QelServerHttpMessage(const QelServerHttpMethod& method, const QelString& url, const QelString& body,
                         const QelServerHttpContentType& contentType);
    QelServerHttpMessage(const QelServerHttpMessage&) = default;
    QelServerHttpMessage& operator=(const QelServerHttpMessage&) = default;
    ~QelServerHttpMessage() = default;

    QelString GetUrl() const { return m_url; }
    std::vector<QelString> GetHeaders() const { return m_headers; }
    void SetHeaders(const std::vector<QelString>& headers) { m_headers = headers; }
    void AddHeader(const QelString& line) { m_headers.push_back(line); }
    QelString GetBody() const { return m_body; }
    bool IsSecure() const { return m_secure; }
    // Seconds for the whole transfer; -1 (or any value not above 0) for none.
    // A positive value under a second counts as one second.
    void SetTimeout(double seconds) { m_timeout = seconds; }
    double GetTimeout() const { return m_timeout; }
    QelString GetAuthorization() const { return m_authorization; }
    // A whole header line ("Authorization: JWT ..."); empty sends none.
    void SetAuthorization(const QelString& line) { m_authorization = line; }
    QelServerHttpMethod GetMethod() const { return m_method; }
    QelServerHttpContentType GetContentType() const { return m_contentType; }
    QelServerHttpMessageProgress* GetProgress() const { return m_progress; }
    void SetProgress(QelServerHttpMessageProgress* progress) { m_progress = progress; }

    // A body that carries credentials (a login) is never written to the debug
    // log or the verbose output. A JSON body with a "password" member counts
    // as such without being marked.
    void SetBodyConfidential(bool confidential) { m_bodyConfidential = confidential; }
    bool IsBodyConfidential() const;

    QelString GetResponse() const { return m_response; }
    void ClearResponse() { m_response.clear(); }
    QelString GetResponseContentType() const { return m_responseContentType; }
    QelDateTime GetStartTime() const { return m_startTime; }
    QelDateTime GetEndTime() const { return m_endTime; }
    double GetTotalTime() const { return m_totalTime; }
    double GetBytesDownloaded() const { return m_bytesDownloaded; }
    // The HTTP status of the answer to the last Send; 0 when it got none (a
    // failed transfer, or a request that was not sent).
    long GetResponseCode() const { return m_responseCode; }

    // The answer is an error answer of the web service or no JSON object
    // (false for an empty answer).
    bool HasError() const;

    // Performs the request. 5 without a URL, 26 without a libcurl handle, 15
    // when the server cannot be reached, 11 for an unsupported protocol, 25
    // on a time-out (the request's own, else the overall limit), a stalled
    // transfer, or one below the speed floor (with a message that says the
    // connection is too slow), 1 for any other transfer failure, an answer
    // above the size limit (with a message), an HTTP status outside 2xx (with
    // a message), an empty answer or an error answer, else 0. 3, and nothing sent, when the
    // authorization line or a header line holds a line break. A failure's
    // text goes to out as one line.
    // The answer text is replaced by a non-empty answer with a 2xx status, or
    // with a status of 400 and above (an error answer the caller may read);
    // a 1xx or 3xx answer, a failed or oversized transfer leave it as it was.
    // No exception leaves it.
    QelError Send(const bool& verbose, std::ostream& out);
    // Writes the answer into the file (its folder is made when missing). The
    // file is replaced only when the whole answer arrived with a 2xx status
    // within the bounds; otherwise it is left as it was and the result is 1
    // with the reason (also without a URL, when no file is touched; below
    // the speed floor the reason says the connection is too slow). 26
    // without a libcurl handle. No exception leaves it.
    QelError Download(const QelFile& target, const bool& verbose, std::ostream& out);

    // The secrets this request carries: the credential of its authorization
    // line (for Basic also the key and password inside it), the credential
    // members of its body, the current user's token and password and the
    // user part of the program-wide proxy address.
    std::vector<QelString> Secrets() const;
    // The text without any of Secrets(), in any of their forms: what every
    // output of a request (debug log, verbose output, error line, messages
    // made of its answer) writes.
    QelString Redact(const QelString& text) const;

    // A successful HTTP status (200 to 299): only such an answer is data.
    static bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

    // A header value may not hold CR or LF: it would end the header line and
    // start another.
    static bool IsHeaderValueSafe(const QelString& value);

    // Sets the proxy of the program-wide proxy settings on a libcurl handle;
    // libcurl's code of the last option set.
    int ApplyProxy(void* handle) const;

    // Build, perform (not verbose, to standard output) and return a message;
    // an empty URL gives a default message and no request.
    static QelServerHttpMessage Get(const QelString& url);
    static QelServerHttpMessage Post(const QelString& url, const QelString& body);
    static QelServerHttpMessage Delete(const QelString& url, const QelString& body);
    static QelServerHttpMessage GetToFile(const QelString& url, const QelFile& target);

    // libcurl write callbacks: into a std::string, and into an open C file.
    static size_t WriteResponse(char* data, size_t size, size_t count, void* buffer);
    static size_t WriteFile(char* data, size_t size, size_t count, void* file);

protected:
    // For requests that build their address after construction.
    void SetUrl(const QelString& url) { m_url = url; }
    void SetSecure(bool secure) { m_secure = secure; }

private:
    QelError PerformSend(const bool& verbose, std::ostream& out);
    QelError PerformDownload(const QelFile& target, const bool& verbose, std::ostream& out);
    QelString DescriptionLine() const;
    // The options of every transfer: tracing, peer checks, the error buffer,
    // the connect limit and the stall rule, the proxy, and the progress
    // callback that keeps the speed floor and tells the observer.
    // secrets: what the verbose trace leaves out; watch: the transfer's
    // floor and observer; both outlive the transfer.
    void SetCommonOptions(void* handle, const bool& verbose, char* errorBuffer,
                          const std::vector<QelString>* secrets, void* watch) const;

    QelString m_url;
    std::vector<QelString> m_headers;
    QelString m_body;
    bool m_secure;
    double m_timeout;
    QelString m_authorization;
    QelServerHttpMethod m_method;
    QelServerHttpContentType m_contentType;
    QelServerHttpMessageProgress* m_progress;
    QelString m_response;
    QelString m_responseContentType;
    QelDateTime m_startTime;
    QelDateTime m_endTime;
    double m_totalTime;
    double m_bytesDownloaded;
    long m_responseCode;
    bool m_bodyConfidential;
};

// The machine's public address from the public IP echo service: at most two
// requests per process, none once an answer is stored; empty while none has
// succeeded. A failed lookup writes nothing to standard output.
QelString GetPublicIp();
// For tests only: the echo service's address (empty restores the built-in
// one), and a fresh store with no lookup made.
void SetPublicIpUrlForTests(const QelString& url);
void ResetPublicIpForTests();

// libcurl's global state, from the start of the toolkit application to its end.
int HttpGlobalInit();
void HttpGlobalCleanup();

// Opens a web address with the user's default browser.
QelError OpenUrl(const QelString& url);

}  // namespace quelmarin
