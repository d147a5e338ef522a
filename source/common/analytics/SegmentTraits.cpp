/*
 * Turns a user's traits into JSON and back, with the address and company as nested parts. Address
 * and Company reset the document and write only members that carry data. Traits nests them through
 * WritePartMember only when they hold something. On reading, Traits merges its own texts and age
 * into the current values, but rebuilds the address and company from scratch out of their members.
 */
#include "common/analytics/SegmentTraits.h"

namespace segment {

namespace {

// An empty text writes no member, so unset traits do not reach the output as empty strings.
void WriteIfSet(JsonDocument& document, const char* key, const std::string& value) {
    if (!value.empty()) WriteTextMember(document, key, value);
}

}  // namespace

// Everything goes through FromJson, so a value that is no object yields an address with all texts
// empty.
Address::Address(const JsonValue& value) { FromJson(value); }

// Only emptiness is checked, so a blank-only text such as " " counts as set.
bool Address::IsSet() const {
    return !street.empty() || !city.empty() || !state.empty() || !postalCode.empty() || !country.empty();
}

void Address::ToJson(JsonDocument& document) const {
    document.SetObject();
    WriteIfSet(document, "street", street);
    WriteIfSet(document, "city", city);
    WriteIfSet(document, "state", state);
    WriteIfSet(document, "postalCode", postalCode);
    WriteIfSet(document, "country", country);
}

void Address::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    ReadTextMember(value, "street", street);
    ReadTextMember(value, "city", city);
    ReadTextMember(value, "state", state);
    ReadTextMember(value, "postalCode", postalCode);
    ReadTextMember(value, "country", country);
}

Company::Company(const JsonValue& value) { FromJson(value); }

void Company::ToJson(JsonDocument& document) const {
    document.SetObject();
    WriteIfSet(document, "id", id);
    WriteIfSet(document, "name", name);
    WriteIfSet(document, "industry", industry);
    WriteIfSet(document, "plan", plan);
    WriteIfSet(document, "domain", domain);
    // Zero is written; only negatives such as the default -1 are left out.
    if (employee_count >= 0) WriteIntMember(document, "employee_count", employee_count);
}

void Company::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    ReadTextMember(value, "id", id);
    ReadTextMember(value, "name", name);
    ReadTextMember(value, "industry", industry);
    ReadTextMember(value, "plan", plan);
    ReadTextMember(value, "domain", domain);
    // A string "250" reads as 250, and "n/a" reads as 0, since strtol finds no leading number and
    // reports no range error.
    ReadIntMember(value, "employee_count", employee_count);
}

Traits::Traits(const std::string& id, const std::string& email, const std::string& firstName,
               const std::string& lastName, const std::string& phone)
    : id(id), email(email), firstName(firstName), lastName(lastName), phone(phone) {}

void Traits::ToJson(JsonDocument& document) const {
    if (!document.IsObject()) document.SetObject();
    WriteIfSet(document, "id", id);
    WriteIfSet(document, "description", description);
    WriteIfSet(document, "email", email);
    WriteIfSet(document, "name", name);
    WriteIfSet(document, "firstName", firstName);
    WriteIfSet(document, "lastName", lastName);
    WriteIfSet(document, "gender", gender);
    WriteIfSet(document, "phone", phone);
    WriteIfSet(document, "title", title);
    WriteIfSet(document, "username", username);
    WriteIfSet(document, "website", website);
    WriteIfSet(document, "createdAt", createdAt);
    WriteIfSet(document, "birthday", birthday);
    if (age >= 0) WriteIntMember(document, "age", age);
    if (address.IsSet()) WritePartMember(document, "address", address);
    // A company with only industry, plan or domain set is not written.
    if (!company.id.empty() || !company.name.empty()) WritePartMember(document, "company", company);
}

void Traits::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    ReadTextMember(value, "description", description);
    ReadTextMember(value, "email", email);
    ReadTextMember(value, "name", name);
    ReadTextMember(value, "firstName", firstName);
    ReadTextMember(value, "lastName", lastName);
    ReadTextMember(value, "gender", gender);
    ReadTextMember(value, "id", id);
    ReadTextMember(value, "phone", phone);
    ReadTextMember(value, "title", title);
    ReadTextMember(value, "username", username);
    ReadTextMember(value, "website", website);
    ReadTextMember(value, "createdAt", createdAt);
    // Age may come as an integer or as a numeric string such as "31".
    ReadIntMember(value, "age", age);
    ReadTextMember(value, "birthday", birthday);
    // The part is rebuilt from defaults, not merged: with a city already set, an "address" of
    // {"street": "x"} leaves the city empty.
    if (const JsonValue* member = FindObjectMember(value, "address")) address = Address(*member);
    // Likewise employee_count falls back to -1 when the company member lacks it.
    if (const JsonValue* member = FindObjectMember(value, "company")) company = Company(*member);
}

}  // namespace segment
