#pragma once
// Who the user is, as an identify call tells the analytics service.

#include <string>

#include "common/analytics/SegmentJson.h"

namespace segment {

class Address : public virtual SegmentJsonObject {
public:
    Address() = default;
    // A default address, then FromJson.
    explicit Address(const JsonValue& value);
    Address(const Address&) = default;
    Address& operator=(const Address&) = default;
    ~Address() = default;

    // True when any of the five texts is set.
    bool IsSet() const;

    // Replaces the document with an object of "street", "city", "state",
    // "postalCode" and "country", each only when set.
    void ToJson(JsonDocument& document) const override;
    void FromJson(const JsonValue& value) override;

    std::string street;
    std::string city;
    std::string state;
    std::string postalCode;
    std::string country;
};

class Company : public virtual SegmentJsonObject {
public:
    Company() = default;
    // A default company, then FromJson.
    explicit Company(const JsonValue& value);
    Company(const Company&) = default;
    Company& operator=(const Company&) = default;
    ~Company() = default;

    // Replaces the document with an object of "id", "name", "industry",
    // "plan", "domain" (each only when set) and "employee_count" (only when
    // 0 or more).
    void ToJson(JsonDocument& document) const override;
    // "employee_count" may also come as a numeric string.
    void FromJson(const JsonValue& value) override;

    std::string id;
    std::string name;
    std::string industry;
    std::string domain;
    int employee_count = -1;  // -1: unknown
    std::string plan;
};

class Traits : public virtual SegmentJsonObject {
public:
    Traits(const std::string& id, const std::string& email, const std::string& firstName,
           const std::string& lastName, const std::string& phone);
    Traits(const Traits&) = default;
    Traits& operator=(const Traits&) = default;
    ~Traits() = default;

    // Adds to the document (members already in it stay) the texts that are
    // set, "age" when 0 or more, "address" when any of its texts is set and
    // "company" when its id or name is set.
    void ToJson(JsonDocument& document) const override;
    // A present "address" or "company" member replaces that part with one
    // read from it, so a null or non-object member clears the part.
    void FromJson(const JsonValue& value) override;

    std::string id;
    std::string email;
    std::string username;
    std::string firstName;
    std::string lastName;
    std::string name;
    std::string description;
    std::string gender;
    std::string phone;
    std::string title;
    std::string website;
    std::string createdAt;
    std::string birthday;
    int age = -1;  // -1: unknown
    Address address;
    Company company;
};

}  // namespace segment
