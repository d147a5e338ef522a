/*
 * Reads and builds the program's JSON values in terms of QelString and QelValue, and sorts
 * web-service answers into error kinds. The typed getters all take one path: the name becomes a
 * Name (pointer and length), FindByName looks it up on an object, and FindForGetter writes a debug
 * record when the member is missing or null; only then is the type checked. The builders first
 * make the document an object, then copy names and strings into the document's allocator. The
 * answer checks parse text into a local document and look at its "error", "errors", "status" and
 * "exception" members; GetNewRecordErrors walks errors.detailed.new, whose members are keyed by
 * request index.
 */
#include "common/files/QelValueJson.h"

#include <cwchar>

#include "common/foundation/QelLog.h"
#include "common/foundation/QelMessageBox.h"
#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const wchar_t* const INTERNAL_SERVER_ERROR_TITLE = L"Internal Server Error";
// Matched against a status given either as a JSON integer or as text that QelString::ToInt turns
// into this number.
const int INTERNAL_SERVER_ERROR_STATUS = 500;

// A string member's text up to its first NUL; the empty text for anything else.
QelString TextOf(const QelJsonValue* value) {
    return value != nullptr && value->IsString() ? QelString(value->GetString()) : QelString();
}

// The text without its first `front` and last `back` characters; empty when
// nothing would be left.
QelString Inner(const QelString& text, std::size_t front, std::size_t back) {
    // Example: "#<X: y>" has 7 characters; with front 2 and back 1 it gives Substr(2, 4), that is
    // "X: y".
    if (text.size() <= front + back) {
        return QelString();
    }
    return text.Substr(front, text.size() - front - back);
}

// True when the name is the decimal text of an index below count, written
// as std::to_wstring writes it (no sign, no leading zero); the index in index.
bool IndexName(const QelJsonValue& name, std::size_t count, std::size_t& index) {
    const wchar_t* text = name.GetString();
    const std::size_t length = name.GetStringLength();
    // A leading zero is refused so that "01" and "1" cannot both name index 1; "0" alone is still
    // accepted.
    if (length == 0 || (length > 1 && text[0] == L'0')) {
        return false;
    }
    index = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        index = index * 10 + static_cast<std::size_t>(text[i] - L'0');
        // Checking after every digit stops at the first prefix that is too big, which also keeps
        // the multiplication from overflowing. Example: count 3 and name "12" pass the "1" and
        // fail at 12.
        if (index >= count) {
            return false;
        }
    }
    return true;
}

// SetObject throws away whatever the document held (null, an array, ...). AddMember needs an
// object, and a failed RapidJSON precondition throws QelJsonError.
void EnsureObject(QelJsonDocument& document) {
    if (!document.IsObject()) {
        document.SetObject();
    }
}

// A member name as the getters take it, without a text of its own.
struct Name {
    // Points at characters owned by the caller; they must outlive the look-up. The text need not
    // end in NUL because the length is carried with it.
    const wchar_t* text;
    std::size_t length;
};

// The line passed is the caller's failing check; the message reads "Value <name><reason>".
void Record(const char* function, int line, Name name, const char* reason) {
    QelLog::DebugRecord(__FILE__, line, function, "Value " + QelString(name.text, name.length) + reason);
}

const QelJsonValue* FindByName(const QelJsonValue& value, Name name) {
    if (!value.IsObject()) {
        return nullptr;
    }
    // StringRef wraps the caller's characters without copying them, so the key costs no
    // allocation. FindMember compares length and content.
    const QelJsonValue key(rapidjson::StringRef(name.text, static_cast<QelJsonSizeType>(name.length)));
    const auto member = value.FindMember(key);
    // RapidJSON's FindMember returns the first member with that name, so an earlier duplicate
    // hides later ones. A non-object value gives nullptr.
    return member == value.MemberEnd() ? nullptr : &member->value;
}

// Steps shared by the typed getters: the member when it exists and is not
// null, with the debug record of the failure otherwise.
const QelJsonValue* FindForGetter(const QelJsonValue& value, Name name, const char* function) {
    // A missing member and a member written as null both fail, so every getter reads null as
    // absent.
    const QelJsonValue* member = FindByName(value, name);
    if (member == nullptr) {
        Record(function, __LINE__, name, " not found");
        return nullptr;
    }
    if (member->IsNull()) {
        Record(function, __LINE__, name, " is null");
        return nullptr;
    }
    return member;
}

Name NameOf(const QelString& name) { return Name{name.data(), name.size()}; }
// A null pointer becomes the empty name of length 0.
Name NameOf(const wchar_t* name) { return Name{name, name != nullptr ? std::wcslen(name) : 0}; }

QelError GetBool(const QelJsonValue& value, Name name, bool& out) {
    // Both overloads report under the public getter's name.
    static const char* const function = "quelmarin::QelValueJson::GetValueBool";
    const QelJsonValue* member = FindForGetter(value, name, function);
    if (member == nullptr) {
        return QelErrorCode::BAD_INPUTS;
    }
    if (!member->IsBool()) {
        Record(function, __LINE__, name, " is not a bool");
        return QelErrorCode::BAD_INPUTS;
    }
    out = member->GetBool();
    return QelErrorCode::NO_ERROR;
}

QelError GetInt(const QelJsonValue& value, Name name, int& out) {
    static const char* const function = "quelmarin::QelValueJson::GetValueInt";
    const QelJsonValue* member = FindForGetter(value, name, function);
    if (member == nullptr) {
        return QelErrorCode::BAD_INPUTS;
    }
    // IsInt holds only for integers that fit int; 3.0, 2147483648 or "3" fail here, and out is
    // then left as it was.
    if (!member->IsInt()) {
        Record(function, __LINE__, name, " is not an int");
        return QelErrorCode::BAD_INPUTS;
    }
    out = member->GetInt();
    return QelErrorCode::NO_ERROR;
}

QelError GetString(const QelJsonValue& value, Name name, QelString& out) {
    static const char* const function = "quelmarin::QelValueJson::GetValueString";
    const QelJsonValue* member = FindForGetter(value, name, function);
    if (member == nullptr) {
        return QelErrorCode::BAD_INPUTS;
    }
    if (!member->IsString()) {
        Record(function, __LINE__, name, " is not a string");
        return QelErrorCode::BAD_INPUTS;
    }
    // The text up to its first NUL.
    const wchar_t* text = member->GetString();
    const std::size_t length = member->GetStringLength();
    // Example: a member "ab\0c" of length 4 gives "ab".
    const wchar_t* nul = std::wmemchr(text, L'\0', length);
    out.assign(text, nul != nullptr ? static_cast<std::size_t>(nul - text) : length);
    return QelErrorCode::NO_ERROR;
}

}  // namespace

// ----- Members -------------------------------------------------------------

const QelJsonValue* QelValueJson::FindMember(const QelJsonValue& value, const QelString& name) {
    // Returns nullptr when value is no object or has no member of that name.
    return FindByName(value, NameOf(name));
}

// ----- Getters -------------------------------------------------------------

QelError QelValueJson::GetValueBool(const QelJsonValue& value, const QelString& name, bool& out) {
    return GetBool(value, NameOf(name), out);
}

QelError QelValueJson::GetValueBool(const QelJsonValue& value, const wchar_t* name, bool& out) {
    return GetBool(value, NameOf(name), out);
}

QelError QelValueJson::GetValueInt(const QelJsonValue& value, const QelString& name, int& out) {
    return GetInt(value, NameOf(name), out);
}

QelError QelValueJson::GetValueInt(const QelJsonValue& value, const wchar_t* name, int& out) {
    return GetInt(value, NameOf(name), out);
}

QelError QelValueJson::GetValueString(const QelJsonValue& value, const QelString& name, QelString& out) {
    return GetString(value, NameOf(name), out);
}

QelError QelValueJson::GetValueString(const QelJsonValue& value, const wchar_t* name, QelString& out) {
    return GetString(value, NameOf(name), out);
}

QelError QelValueJson::GetValueId(const QelJsonValue& value, const QelString& name,
                                  std::int64_t& out) {
    // id starts at 0, so on any failure the check below leaves out untouched.
    int id = 0;
    const QelError result = GetValueInt(value, name, id);
    // The result is returned as is, so a zero or negative id gives NO_ERROR with out unchanged.
    // Example: -3 returns NO_ERROR and out keeps its old value.
    if (id > 0) {
        out = id;
    }
    return result;
}

QelError QelValueJson::GetValueStringArray(const QelJsonValue& value, const QelString& name,
                                           std::vector<QelString>& out) {
    // A missing member or one that is no array gives BAD_INPUTS, and out keeps what it held.
    const QelJsonValue* member = FindMember(value, name);
    if (member == nullptr || !member->IsArray()) {
        return QelErrorCode::BAD_INPUTS;
    }
    // Elements are appended to out, which is not cleared first; elements that are not strings are
    // skipped silently.
    for (const QelJsonValue& element : member->GetArray()) {
        if (element.IsString()) {
            out.push_back(QelString(element.GetString()));
        }
    }
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::CheckMember(const QelJsonValue& value, const QelString& name, bool& found) {
    found = false;
    // The empty name is refused, so HasMember is always false for it.
    if (!value.IsObject() || name.empty()) {
        return QelErrorCode::BAD_INPUTS;
    }
    found = FindMember(value, name) != nullptr;
    return QelErrorCode::NO_ERROR;
}

bool QelValueJson::HasMember(const QelJsonValue& value, const QelString& name) {
    bool found = false;
    // The error code is ignored: found stays false both for an absent member and for bad inputs.
    CheckMember(value, name, found);
    return found;
}

// ----- Conversions ---------------------------------------------------------

QelString QelValueJson::ToString(const QelJsonValue& value) {
    return QelString(QelJsonWrite(value));
}

QelString QelValueJson::ToStringViaUtf8(const QelJsonValue& value) {
    return QelString(QelJsonWriteUtf8(value));
}

QelValue QelValueJson::ToValue(const QelJsonValue& value) {
    if (value.IsNull()) {
        return QelValue();
    }
    if (value.IsBool()) {
        return QelValue(value.GetBool());
    }
    // IsInt comes before IsDouble, so integral numbers that fit int stay ints. An integer beyond
    // int is neither IsInt nor IsDouble and falls to the JSON text below. Example: 5000000000
    // becomes the text "5000000000".
    if (value.IsInt()) {
        return QelValue(value.GetInt());
    }
    if (value.IsDouble()) {
        return QelValue(value.GetDouble());
    }
    if (value.IsString()) {
        // Passing the length keeps any NUL inside the string, unlike TextOf.
        return QelValue(QelString(value.GetString(), value.GetStringLength()));
    }
    // Arrays, objects and numbers not caught above become their compact JSON text.
    return QelValue(ToString(value));
}

// ----- Builders ------------------------------------------------------------

QelJsonValue QelValueJson::MakeString(const QelString& text, QelJsonAllocator& allocator) {
    // The characters are copied into allocator, so the value outlives text; the size is cast to
    // RapidJSON's SizeType.
    return QelJsonValue(text.data(), static_cast<QelJsonSizeType>(text.size()), allocator);
}

QelError QelValueJson::AddMemberBool(QelJsonDocument& document, const QelString& name, bool value) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    // AddMember appends without checking for duplicates; after two calls with one name, FindMember
    // and the getters see only the first.
    document.AddMember(MakeString(name, allocator), QelJsonValue(value), allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberInt(QelJsonDocument& document, const QelString& name, int value) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    document.AddMember(MakeString(name, allocator), QelJsonValue(value), allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberInt64(QelJsonDocument& document, const QelString& name,
                                      std::int64_t value) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    document.AddMember(MakeString(name, allocator), QelJsonValue(value), allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberDouble(QelJsonDocument& document, const QelString& name,
                                       double value) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    document.AddMember(MakeString(name, allocator), QelJsonValue(value), allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberString(QelJsonDocument& document, const QelString& name,
                                       const QelString& value) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    document.AddMember(MakeString(name, allocator), MakeString(value, allocator), allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberStringArray(QelJsonDocument& document, const QelString& name,
                                            const std::vector<QelString>& values) {
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    // The array is built outside the document, but its strings are copied into the document's
    // allocator, so moving it in by AddMember keeps them valid.
    QelJsonValue array(rapidjson::kArrayType);
    for (const QelString& text : values) {
        array.PushBack(MakeString(text, allocator), allocator);
    }
    document.AddMember(MakeString(name, allocator), array, allocator);
    return QelErrorCode::NO_ERROR;
}

QelError QelValueJson::AddMemberObject(QelJsonDocument& document, const QelString& name,
                                       QelJsonValue& value) {
    // A non-object value still turns the document into an object, and value is left untouched.
    if (!value.IsObject()) {
        EnsureObject(document);
        return QelErrorCode::BAD_INPUTS;
    }
    // A deep copy in this document's allocator: a value moved in from another
    // document would keep pointing into that document's memory. The given
    // value is emptied before the document grows, since it may live inside it.
    QelJsonValue copy(value, document.GetAllocator());
    // From here on the caller's value is null; its content lives on only in the document.
    value.SetNull();
    EnsureObject(document);
    QelJsonAllocator& allocator = document.GetAllocator();
    document.AddMember(MakeString(name, allocator), copy, allocator);
    return QelErrorCode::NO_ERROR;
}

QelJsonValue QelValueJson::MakeIdArray(const std::vector<int>& ids, QelJsonAllocator& allocator) {
    QelJsonValue array(rapidjson::kArrayType);
    for (int id : ids) {
        // Ids of zero or below are dropped and order is kept. Example: {3, 0, -1, 7} gives [3,7].
        if (id > 0) {
            array.PushBack(QelJsonValue(id), allocator);
        }
    }
    return array;
}

// ----- Web-service answers ---------------------------------------------------

bool QelValueJson::IsInternalServerError(const QelJsonValue& value, const bool& verbose) {
    const QelJsonValue* error = FindMember(value, K::KEY_ERROR);
    const QelJsonValue* status = FindMember(value, K::KEY_STATUS);
    // Both members are needed; a status of 500 with no "error" member is not reported.
    if (error == nullptr || status == nullptr) {
        return false;
    }
    const bool is500 =
        (status->IsInt() && status->GetInt() == INTERNAL_SERVER_ERROR_STATUS) ||
        (status->IsString() && QelString(status->GetString()).ToInt() == INTERNAL_SERVER_ERROR_STATUS);
    if (!is500) {
        return false;
    }
    if (verbose) {
        // A non-string "error" shows empty text in the box.
        QelMessageBox::Show(TextOf(error), INTERNAL_SERVER_ERROR_TITLE);
    }
    return true;
}

bool QelValueJson::HasServerError(const QelJsonValue& value, const bool& verbose) {
    // A non-object, including the null document left by a failed parse, counts as an error answer.
    if (!value.IsObject()) {
        return true;
    }
    if (IsInternalServerError(value, verbose)) {
        return true;
    }
    // With "errors" present, "error" is not looked at.
    if (const QelJsonValue* errors = FindMember(value, K::KEY_ERRORS)) {
        // An empty array means no errors, and any object, even an empty one, means errors. Any
        // other type is no error. Example: {"errors":[],"error":"x"} gives false.
        if (errors->IsArray()) {
            return !errors->Empty();
        }
        return errors->IsObject();
    }
    const QelJsonValue* error = FindMember(value, K::KEY_ERROR);
    if (error == nullptr) {
        return false;
    }
    if (verbose) {
        // The box is shown only when "exception" exists, but the answer counts as an error either
        // way.
        if (const QelJsonValue* exception = FindMember(value, K::KEY_EXCEPTION)) {
            // An exception reads "#<Name: detail>": the box shows what is inside.
            QelMessageBox::Show(Inner(TextOf(exception), 2, 1), TextOf(error));
        }
    }
    return true;
}

bool QelValueJson::ResponseHasError(const QelString& text, const bool& verbose) {
    if (text.empty()) {
        return false;
    }
    QelJsonDocument document;
    QelJsonParse(document, text);  // a failed parse leaves null: an error answer
    return HasServerError(document, verbose);
}

bool QelValueJson::ResponseIsInternalServerError(const QelString& text, const bool& verbose) {
    if (text.empty()) {
        return false;
    }
    QelJsonDocument document;
    // A failed parse leaves null, which has no members, so the answer is not a 500.
    QelJsonParse(document, text);
    return IsInternalServerError(document, verbose);
}

bool QelValueJson::NeedsMigration(const QelJsonValue& value, const bool& verbose) {
    if (!value.IsObject()) {
        return false;
    }
    // Passed false so that HasServerError shows no box; this function shows its own below.
    if (!HasServerError(value, false)) {
        return false;
    }
    // Both "error" and "exception" must be present, even when "errors" is what made HasServerError
    // true.
    if (!HasMember(value, K::KEY_ERROR) || !HasMember(value, K::KEY_EXCEPTION)) {
        return false;
    }
    QelString exception;
    // A missing or non-string exception leaves the text empty.
    GetValueString(value, K::KEY_EXCEPTION, exception);
    const QelString pattern = QelString(L"*") + K::PENDING_MIGRATION_ERROR + L"*";
    if (!exception.MatchesWildcard(pattern)) {
        return false;
    }
    if (verbose) {
        QelString error;
        GetValueString(value, K::KEY_ERROR, error);
        if (!error.empty()) {
            // Drops the first two and the last two characters of the exception text, one more at
            // the end than HasServerError drops.
            QelMessageBox::Show(Inner(exception, 2, 2), error);
        }
    }
    return true;
}

bool QelValueJson::ResponseNeedsMigration(const QelString& text, const bool& verbose) {
    if (text.empty()) {
        return false;
    }
    QelJsonDocument document;
    QelJsonParse(document, text);
    return NeedsMigration(document, verbose);
}

QelError QelValueJson::GetNewRecordErrors(const QelString& text, std::vector<RecordError>& errors) {
    QelJsonDocument document;
    // Unlike the Response… checks, text that does not parse is reported as BAD_INPUTS here.
    if (!QelJsonParse(document, text)) {
        return QelError(QelErrorCode::BAD_INPUTS, L"The answer is no JSON text.");
    }
    const QelJsonValue* outer = FindMember(document, K::KEY_ERRORS);
    const QelJsonValue* detailed = outer != nullptr ? FindMember(*outer, K::KEY_DETAILED) : nullptr;
    const QelJsonValue* records = detailed != nullptr ? FindMember(*detailed, K::KEY_NEW) : nullptr;
    if (records == nullptr) {
        return QelError(QelErrorCode::BAD_INPUTS, L"The answer holds no errors.detailed.new.");
    }
    // Records are keyed by their index in the request ("0", "1", ...); the
    // count of members bounds the indexes looked at. One pass over the
    // members finds each index's record (the first member of that name).
    const std::size_t count = records->IsObject() ? records->MemberCount() : 0;
    std::vector<const QelJsonValue*> byIndex(count, nullptr);
    if (count > 0) {
        for (auto member = records->MemberBegin(); member != records->MemberEnd(); ++member) {
            std::size_t index = 0;
            // With duplicate names the first member wins, as FindMember would choose.
            if (IndexName(member->name, count, index) && byIndex[index] == nullptr) {
                byIndex[index] = &member->value;
            }
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        const QelJsonValue* record = byIndex[index];
        if (record == nullptr || !record->IsObject()) {
            continue;
        }
        const QelJsonValue* recordErrors = FindMember(*record, K::KEY_ERRORS);
        const QelJsonValue* messages =
            recordErrors != nullptr ? FindMember(*recordErrors, K::KEY_VALUE) : nullptr;
        // A record with no non-empty errors.value array adds nothing.
        if (messages == nullptr || !messages->IsArray() || messages->Empty()) {
            continue;
        }
        // Only the first message of each record is kept; a non-string message gives empty text.
        // Entries are appended to errors in increasing index order.
        errors.emplace_back(static_cast<int>(index), TextOf(messages->Begin()));
    }
    return QelErrorCode::NO_ERROR;
}

}  // namespace quelmarin
