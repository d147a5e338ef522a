// QelUserProperty: its JSON form, reading answers (one property, a list) and
// the request paths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelUserProperty.h"

namespace quelmarin {
namespace {

// Parses the text and records a non-fatal failure that shows the text, then returns the document
// either way.
QelJsonDocument Parse(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text)) << QelString(text).GetUtf8();
    return document;
}

// The code FromJson returns is the result of reading "value". A missing, numeric or null value
// gives 3 and keeps the old value. "name" is taken only when it is text, and a bad name still
// gives 0. A non-object gives 3 and changes neither field.
TEST(UserPropertyJson, FromJsonResultIsThatOfTheValueRead) {
    struct Case {
        const wchar_t* json;
        int code;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {LR"({"name": "k", "value": "v"})", 0, "k", "v"},
        {LR"({"name": 5, "value": "v"})", 0, "old-key", "v"},
        {LR"({"value": "v"})", 0, "old-key", "v"},
        {LR"({"name": "k"})", 3, "k", "old-value"},
        {LR"({"name": "k", "value": 1})", 3, "k", "old-value"},
        {LR"({"name": "k", "value": null})", 3, "k", "old-value"},
        {LR"(null)", 3, "old-key", "old-value"},
        {LR"(["name", "value"])", 3, "old-key", "old-value"},
    };
    for (const Case& c : cases) {
        QelUserProperty property(L"old-key", L"old-value");
        EXPECT_EQ(c.code, property.FromJson(Parse(c.json)).GetCode()) << QelString(c.json).GetUtf8();
        EXPECT_EQ(QelString(c.key), property.GetKey()) << QelString(c.json).GetUtf8();
        EXPECT_EQ(QelString(c.value), property.GetValue()) << QelString(c.json).GetUtf8();
    }
    // Built from JSON: an empty property first.
    EXPECT_TRUE(QelUserProperty(Parse(LR"({"name": 5, "value": "v"})")).GetKey().empty());
}

// IsValid needs both the key and the value to be non-empty.
TEST(UserPropertyJson, IsValidNeedsBothTexts) {
    EXPECT_TRUE(QelUserProperty(L"k", L"v").IsValid());
    EXPECT_FALSE(QelUserProperty(L"", L"v").IsValid());
    EXPECT_FALSE(QelUserProperty(L"k", L"").IsValid());
    EXPECT_FALSE(QelUserProperty().IsValid());
}

// ToJson writes a compact object with "name" before "value", escapes quotes and keeps é as a
// character. ToJsonList wraps the objects in an array under the given key, writes invalid
// properties as they are, and turns an empty list into an empty array.
TEST(UserPropertyJson, ToJsonAndToJsonList) {
    QelJsonDocument document;
    // The document starts as an array, but the output is an object, so ToJson replaces the
    // document's content.
    document.SetArray();
    EXPECT_EQ(0, QelUserProperty(L"k\u00e9", L"v \"q\"").ToJson(document).GetCode());
    EXPECT_EQ(QelString(L"{\"name\":\"k\u00e9\",\"value\":\"v \\\"q\\\"\"}"), QelValueJson::ToString(document));

    QelJsonDocument list;
    EXPECT_EQ(0, QelUserProperty::ToJsonList(list, L"user_properties",
                                             {QelUserProperty(L"a", L"1"), QelUserProperty(L"", L"")})
                     .GetCode());
    EXPECT_EQ(QelString(LR"({"user_properties":[{"name":"a","value":"1"},{"name":"","value":""}]})"),
              QelValueJson::ToString(list));

    QelJsonDocument empty;
    QelUserProperty::ToJsonList(empty, L"user_properties", {});
    EXPECT_EQ(QelString(LR"({"user_properties":[]})"), QelValueJson::ToString(empty));

    // Round trip through the list reader.
    const std::vector<QelUserProperty> back =
        QelUserProperty::FromAnswerList(QelValueJson::ToString(list), L"user_properties");
    // Reading the written list back gives both properties, including the one with empty texts.
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(QelString("a"), back[0].GetKey());
    EXPECT_EQ(QelString("1"), back[0].GetValue());
}

// FromAnswerMember parses the answer text and reads the named object member. The plural key, a
// null or array member, a top-level array, empty text or non-JSON all give an empty property, not
// an error.
TEST(UserPropertyJson, FromAnswerMember) {
    struct Case {
        const wchar_t* answer;
        const char* key;
    };
    const Case cases[] = {
        {LR"({"user_property": {"name": "k", "value": "v"}})", "k"},
        {LR"({"user_properties": [{"name": "k", "value": "v"}]})", ""},
        {LR"({"user_property": null})", ""},
        {LR"({"user_property": [{"name": "k", "value": "v"}]})", ""},
        {LR"([{"user_property": {"name": "k", "value": "v"}}])", ""},
        {L"", ""},
        {L"<html>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelString(c.key), QelUserProperty::FromAnswerMember(c.answer, L"user_property").GetKey())
            << QelString(c.answer).GetUtf8();
    }
}

// Like the user list reader, this keeps only object elements in order, and any shape other than an
// array under the key gives an empty list.
TEST(UserPropertyJson, FromAnswerListSkipsNonObjects) {
    const std::vector<QelUserProperty> list = QelUserProperty::FromAnswerList(
        LR"({"user_properties": [{"name": "a", "value": "1"}, 7, null, "x", {"name": "b", "value": "2"}]})",
        L"user_properties");
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(QelString("a"), list[0].GetKey());
    EXPECT_EQ(QelString("2"), list[1].GetValue());
    for (const wchar_t* answer : {LR"({"user_properties": {"name": "a"}})", LR"({"user_properties": null})",
                                  LR"({})", L"", L"[]"}) {
        EXPECT_TRUE(QelUserProperty::FromAnswerList(answer, L"user_properties").empty())
            << QelString(answer).GetUtf8();
    }
}

// An empty key gives the bare list path. Any other key is percent-encoded from UTF-8: letters,
// digits, ".", "_", "-" and "~" stay, while "/", space, "?", "=" and "#" are encoded, so "a/b" and
// "../users" each stay one path segment. The é becomes its two bytes, %C3%A9.
TEST(UserPropertyJson, PathsEncodeTheKey) {
    struct Case {
        const wchar_t* key;
        const char* path;
    };
    const Case cases[] = {
        {L"", "user_properties"},
        {L"analytics.id_1-x~", "user_properties/analytics.id_1-x~"},
        {L"a/b", "user_properties/a%2Fb"},
        {L"../users", "user_properties/..%2Fusers"},
        {L"two words?x=1#f", "user_properties/two%20words%3Fx%3D1%23f"},
        {L"caf\u00e9", "user_properties/caf%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelString(c.path), QelUserProperty::PathOf(c.key)) << c.path;
    }
}

}  // namespace
}  // namespace quelmarin
