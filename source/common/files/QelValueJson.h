#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/foundation/QelValue.h"

namespace quelmarin {

// The functions through which the program reads and builds JSON: typed member
// getters that report a missing or mistyped member by code 3, builders that
// add members to a document, conversions, and the check of the web service's
// answers for an error. Stateless.
//
// None of them asserts or throws on a value of an unexpected shape: a getter
// given something that is not an object reports the member as missing.
class QelValueJson {
public:
    // One record's message from a validation answer: the record's index in
    // the request and its first message.
    using RecordError = std::pair<int, QelString>;

    // ----- Members -----
    // The member of that name (the first one when the name is repeated), or
    // null when there is none or the value is no object.
    static const QelJsonValue* FindMember(const QelJsonValue& value, const QelString& name);
    // An item read from an object member: 5 when value is no object, 6 when
    // the member is missing, 3 when it is null or no object (item untouched
    // each time); otherwise item = Item(member) and the result is 0.
    template <typename Item>
    static QelError ReadObjectMember(const QelJsonValue& value, const QelString& name, Item& item);
    // An Item built from each object of an array member, in order (other
    // elements skipped); empty when the member is missing or no array.
    template <typename Item>
    static std::vector<Item> ReadObjectArray(const QelJsonValue& value, const QelString& name);

    // ----- Getters -----
    // 0 and the member's value in out when the member exists and has the type;
    // otherwise 3, out untouched, and a debug record of the reason. An int is
    // an integer within the 32-bit range (7.0 is no int). A string is taken up
    // to its first NUL.
    static QelError GetValueBool(const QelJsonValue& value, const QelString& name, bool& out);
    static QelError GetValueInt(const QelJsonValue& value, const QelString& name, int& out);
    static QelError GetValueString(const QelJsonValue& value, const QelString& name, QelString& out);
    // The same for names that are literals, without a text made for the name.
    static QelError GetValueBool(const QelJsonValue& value, const wchar_t* name, bool& out);
    static QelError GetValueInt(const QelJsonValue& value, const wchar_t* name, int& out);
    static QelError GetValueString(const QelJsonValue& value, const wchar_t* name, QelString& out);
    // An int member read as a server id: stored (widened) only when above 0.
    // The code is that of the int read, so 0 and -5 give 0 with out untouched.
    static QelError GetValueId(const QelJsonValue& value, const QelString& name, std::int64_t& out);
    // Appends the string elements of an array member (others skipped); 3 when
    // the member is missing, null or no array. out is not cleared first.
    static QelError GetValueStringArray(const QelJsonValue& value, const QelString& name,
                                        std::vector<QelString>& out);
    // found = the member exists; 3 when the value is no object or the name is
    // empty (found false then).
    static QelError CheckMember(const QelJsonValue& value, const QelString& name, bool& found);
    static bool HasMember(const QelJsonValue& value, const QelString& name);

    // ----- Conversions -----
    // Compact JSON text (no blanks between tokens; non-ASCII written as itself).
    static QelString ToString(const QelJsonValue& value);
    // The same text by way of UTF-8.
    static QelString ToStringViaUtf8(const QelJsonValue& value);
    // null NONE, true/false BOOL, an int INT, a double DOUBLE, a string
    // STRING; objects, arrays and integers beyond the int range become STRING
    // holding their compact JSON text.
    static QelValue ToValue(const QelJsonValue& value);

    // ----- Builders -----
    // Each first makes the document's root an empty object when it is not an
    // object, then appends the member (a name already there is added again).
    // Names and texts are copied into the document's allocator.
    static QelJsonValue MakeString(const QelString& text, QelJsonAllocator& allocator);
    static QelError AddMemberBool(QelJsonDocument& document, const QelString& name, bool value);
    static QelError AddMemberInt(QelJsonDocument& document, const QelString& name, int value);
    static QelError AddMemberInt64(QelJsonDocument& document, const QelString& name,
                                   std::int64_t value);
    static QelError AddMemberDouble(QelJsonDocument& document, const QelString& name, double value);
    static QelError AddMemberString(QelJsonDocument& document, const QelString& name,
                                    const QelString& value);
    static QelError AddMemberStringArray(QelJsonDocument& document, const QelString& name,
                                         const std::vector<QelString>& values);
    // Adds an object member and leaves value null; 3 (nothing added) when
    // value is no object. The value is copied into the document's allocator,
    // so it may come from any document.
    static QelError AddMemberObject(QelJsonDocument& document, const QelString& name,
                                    QelJsonValue& value);
    // An array of the ids above 0, in order.
    static QelJsonValue MakeIdArray(const std::vector<int>& ids, QelJsonAllocator& allocator);

    // ----- Web-service answers -----
    // True for an error answer: anything but an object; an internal server
    // error; an object whose "errors" is a non-empty array or an object; an
    // object without "errors" but with "error". With verbose, the texts of an
    // internal server error or of an "error" with an "exception" are shown in
    // a message box before the call returns.
    static bool HasServerError(const QelJsonValue& value, const bool& verbose);
    // False for an empty text, else HasServerError of the parsed text (a text
    // that is no JSON is an error answer).
    static bool ResponseHasError(const QelString& text, const bool& verbose);
    // An object with "error" and a "status" of 500 (an int, or a text that
    // reads as 500).
    static bool IsInternalServerError(const QelJsonValue& value, const bool& verbose);
    static bool ResponseIsInternalServerError(const QelString& text, const bool& verbose);
    // An error answer whose "exception" names a pending database migration.
    static bool NeedsMigration(const QelJsonValue& value, const bool& verbose);
    static bool ResponseNeedsMigration(const QelString& text, const bool& verbose);
    // The first message of each record of a validation answer
    // (errors.detailed.new.<index>.errors.value[0]) appended to errors; 3
    // when the text is no JSON or lacks errors.detailed.new.
    static QelError GetNewRecordErrors(const QelString& text, std::vector<RecordError>& errors);
};

template <typename Item>
QelError QelValueJson::ReadObjectMember(const QelJsonValue& value, const QelString& name, Item& item) {
    if (!value.IsObject()) {
        return QelErrorCode::ITEM_EMPTY;
    }
    const QelJsonValue* member = FindMember(value, name);
    if (member == nullptr) {
        return QelErrorCode::ITEM_NOT_FOUND;
    }
    if (!member->IsObject()) {
        return QelErrorCode::BAD_INPUTS;
    }
    item = Item(*member);
    return QelErrorCode::NO_ERROR;
}

template <typename Item>
std::vector<Item> QelValueJson::ReadObjectArray(const QelJsonValue& value, const QelString& name) {
    std::vector<Item> items;
    const QelJsonValue* array = FindMember(value, name);
    if (array == nullptr || !array->IsArray()) {
        return items;
    }
    for (const QelJsonValue& element : array->GetArray()) {
        if (element.IsObject()) {
            items.emplace_back(element);
        }
    }
    return items;
}

}  // namespace quelmarin
