#pragma once
// The catalogue records' and caches' tests against the loopback web service:
// a drive C: of its own (the product data folder lives in a temporary folder),
// a fresh program-wide state pointed at the fake service, and helpers that
// read JSON texts.

#include <gtest/gtest.h>

#include <string>

#include "FakeWebService.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelGlobal.h"
#include "platform/windows/WinText.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace testing {

class CatalogServiceFixture : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        UseService(service_);
        QelGlobal::Instance().GetUser().SetToken(L"tok-42");
    }

    // "/api/v1/" followed by the path: the decoded path the service sees.
    static std::string ApiPath(const std::string& path) { return "/api/v1/" + path; }

    FakeWebService service_;
};

// A JSON text parsed into a document; fails the test when it does not parse.
inline void ParseJson(QelJsonDocument& document, const std::string& utf8) {
    ASSERT_TRUE(QelJsonParseUtf8(document, utf8)) << utf8;
}

// The compact form of a JSON text, so texts compare whatever their spacing.
inline std::string Compact(const std::string& utf8) {
    QelJsonDocument document;
    if (!QelJsonParseUtf8(document, utf8)) return "<not JSON: " + utf8 + ">";
    return QelJsonWriteUtf8(document);
}

inline std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

// A record's (or a unit value's) JSON form as compact text; its ToJson must
// give 0.
template <class Record>
std::string JsonOf(const Record& record) {
    QelJsonDocument document;
    EXPECT_EQ(record.ToJson(document, document.GetAllocator()).GetCode(), 0);
    return QelJsonWriteUtf8(document);
}

// A record made by its JSON constructor from a JSON text.
template <class Record>
Record FromJsonText(const std::string& json) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParseUtf8(document, json)) << json;
    return Record(document);
}

}  // namespace testing
}  // namespace quelmarin
