#pragma once
// Small helpers of the analytics tests: JSON text of a part or a document,
// and documents parsed from literal text.

#include <gtest/gtest.h>

#include <string>

#include "common/analytics/SegmentJson.h"

namespace quelmarin {
namespace testing {

inline std::string CompactJson(const segment::JsonValue& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// What a part writes into a fresh document.
inline std::string PartJson(const segment::SegmentJsonObject& part) {
    segment::JsonDocument document;
    part.ToJson(document);
    return CompactJson(document);
}

inline segment::JsonDocument ParseJson(const std::string& text) {
    segment::JsonDocument document;
    document.Parse(text.c_str(), text.size());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// A wide document of the program's JSON, for the records that read one.
inline QelJsonDocument ParseJsonWide(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text));
    return document;
}

}  // namespace testing
}  // namespace quelmarin
