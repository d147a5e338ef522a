// The one redaction every output of a request goes through: each secret is
// hidden in every form it can take in a request, an answer or an error text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/server/QelAnswerRedaction.h"
#include "common/server/QelBase64.h"

namespace quelmarin {
namespace {

bool Contains(const QelString& text, const std::wstring& part) { return text.find(part) != QelString::npos; }

TEST(Redaction, HidesEveryFormOfASecret) {
    // A password with characters that every encoding treats differently.
    const QelString secret(L"p\"a/s&s w\u00e9");
    const struct {
        const char* label;
        std::wstring text;
    } cases[] = {
        {"raw in plain text", L"refused: p\"a/s&s w\u00e9!"},
        {"percent-encoded", L"GET /x?pw=p%22a%2Fs%26s%20w%C3%A9 HTTP/1.1"},
        {"percent-encoded, lower-case hex", L"pw=p%22a%2fs%26s%20w%c3%a9"},
        {"form-encoded", L"pw=p%22a%2Fs%26s+w%C3%A9"},
        {"base64", L"Basic cCJhL3MmcyB3w6k="},
        {"JSON string", L"{\"error\":\"bad password p\\\"a/s&s w\u00e9\"}"},
        {"JSON with escaped solidus and HTML characters",
         L"{\"error\":\"bad password p\\\"a\\/s\\u0026s w\\u00e9\"}"},
        {"JSON-escaped inside text that is no JSON", L"<pre>\"p\\\"a\\/s\\u0026s w\\u00E9\"</pre>"},
        {"deep in a JSON array", L"[[{\"seen\":[\"x p\\\"a/s&s w\u00e9 y\"]}]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QelString redacted = RedactAnswer(QelString(c.text), {QelString(), secret});
        EXPECT_TRUE(Contains(redacted, L"[hidden]")) << redacted.GetUtf8();
        for (const wchar_t* piece : {L"s&s", L"s\\u0026s", L"s%26s", L"w\u00e9", L"w\\u00e9", L"cCJhL3Mm"}) {
            EXPECT_FALSE(Contains(redacted, piece)) << redacted.GetUtf8();
        }
    }
}

TEST(Redaction, KeepsTextsWithoutSecretsAsTheyAre) {
    for (const wchar_t* text : {L"{\"errors\": {\"name\": [\"taken\"]}}", L"plain text", L"", L"[1, 2 ,3]"}) {
        EXPECT_EQ(QelString(text), RedactAnswer(QelString(text), {QelString(L"secret-token")}));
    }
    // Credential members go whatever their value.
    const QelString member = RedactAnswer(L"{\"user\":{\"authentication_token\":\"new\",\"id\":1}}", {});
    EXPECT_FALSE(Contains(member, L"new"));
    EXPECT_TRUE(Contains(member, L"\"id\":1"));
}

TEST(Redaction, DeeplyNestedTextDoesNotExhaustTheStack) {
    const std::wstring deep = std::wstring(50000, L'[') + std::wstring(50000, L']');
    EXPECT_EQ(RedactAnswer(QelString(deep), {QelString(L"t")}).size(), deep.size());
}

TEST(Redaction, SecretsOfAuthorizationLines) {
    using List = std::vector<QelString>;
    // base64 of "TestWriteKey:" and of "user:pa:ss".
    EXPECT_EQ((List{L"VGVzdFdyaXRlS2V5Og==", L"TestWriteKey:", L"TestWriteKey"}),
              AuthorizationSecrets(L"Authorization: Basic VGVzdFdyaXRlS2V5Og=="));
    EXPECT_EQ((List{L"dXNlcjpwYTpzcw==", L"user:pa:ss", L"user", L"pa:ss"}),
              AuthorizationSecrets(L"Authorization: Basic dXNlcjpwYTpzcw=="));
    EXPECT_EQ((List{L"tok-1"}), AuthorizationSecrets(L"Authorization: JWT tok-1"));
    EXPECT_TRUE(AuthorizationSecrets(L"Authorization: JWT ").empty());
    EXPECT_TRUE(AuthorizationSecrets(L"").empty());
}

TEST(Redaction, SecretsOfAProxyAddress) {
    const std::vector<QelString> secrets = ProxySecrets(L"http://user:p@ss word%21@proxy.example:8080");
    for (const wchar_t* expected :
         {L"http://user:p@ss word%21@proxy.example:8080", L"user:p@ss word%21", L"user", L"p@ss word%21",
          L"p@ss word!", L"dXNlcjpwQHNzIHdvcmQh"}) {
        EXPECT_NE(std::find(secrets.begin(), secrets.end(), QelString(expected)), secrets.end())
            << QelString(expected).GetUtf8();
    }
    EXPECT_TRUE(ProxySecrets(L"http://proxy.example:8080").empty());
    EXPECT_TRUE(ProxySecrets(L"").empty());

    // libcurl quotes an address it cannot parse in its error text.
    const QelString error = RedactAnswer(
        L"Unsupported proxy syntax in 'http://user:p@ss word%21@proxy.example:8080': Bad hostname", secrets);
    EXPECT_FALSE(Contains(error, L"p@ss")) << error.GetUtf8();
    EXPECT_FALSE(Contains(error, L"user")) << error.GetUtf8();
    EXPECT_TRUE(Contains(error, L"Unsupported proxy syntax"));
}

TEST(Base64, DecodesWhatItEncodes) {
    const struct {
        std::string text;
        bool valid;
        std::string bytes;
    } cases[] = {
        {"", true, ""},
        {"Zg==", true, "f"},
        {"Zm8=", true, "fo"},
        {"Zm9v", true, "foo"},
        {"Zm8", true, "fo"},
        {"//4A", true, std::string("\xFF\xFE\x00", 3)},
        {"Zm9v!", false, ""},
        {"Z", false, ""},
        {"Zm 9v", false, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "old";
        EXPECT_EQ(c.valid, QelBase64Decode(c.text, bytes)) << c.text;
        EXPECT_EQ(c.bytes, bytes) << c.text;
        if (c.valid && c.text.size() % 4 == 0) {
            EXPECT_EQ(c.text, QelBase64Encode(c.bytes));
        }
    }
}

}  // namespace
}  // namespace quelmarin
