#pragma once
// The units' and unit systems' tests against the loopback web service: the
// catalogue fixture, with the unit and unit-system caches freed before and
// after every test, and canned answers for the unit, unit-system and
// master-catalogue resources.

#include <gtest/gtest.h>

#include <string>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelJson.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelOrganization.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace testing {

// The units the service knows in most tests: three lengths, two weights (one
// named by the older "mass_unit"), and one time unit.
constexpr const char* kUnitsAnswer = R"({"units": [
    {"id": 2, "name": "Millimetre", "abbreviation": "mm", "unit_type": "length_unit"},
    {"id": 3, "name": "Inch", "abbreviation": "in", "unit_type": "length_unit"},
    {"id": 9, "name": "Metre", "abbreviation": "m", "unit_type": "length_unit"},
    {"id": 11, "name": "Kilogram", "abbreviation": "kg", "unit_type": "weight_unit"},
    {"id": 12, "name": "Pound", "abbreviation": "lb", "unit_type": "mass_unit"},
    {"id": 20, "name": "Second", "abbreviation": "s", "unit_type": "time_unit"}]})";

// Two systems: metric (mm, kg) and imperial (in, lb).
constexpr const char* kUnitSystemsAnswer = R"({"unit_systems": [
    {"id": 4, "name": "Metric", "description": "SI", "unit_length_id": 2, "unit_weight_id": 11},
    {"id": 5, "name": "Imperial", "description": "US", "unit_length_id": 3, "unit_weight_id": 12}]})";

class UnitsFixture : public CatalogServiceFixture {
protected:
    void SetUp() override {
        CatalogServiceFixture::SetUp();
        FreeCaches();
    }

    void TearDown() override {
        FreeCaches();
        CatalogServiceFixture::TearDown();
    }

    static void FreeCaches() {
        QelModelUnitSystemGlobal::FreeInstance();
        QelModelUnitGlobal::FreeInstance();
    }

    void AnswerUnits(const std::string& body = kUnitsAnswer) { service_.Answer("GET", ApiPath("units"), 200, body); }
    void AnswerUnitSystems(const std::string& body = kUnitSystemsAnswer) {
        service_.Answer("GET", ApiPath("unit_systems"), 200, body);
    }
    void AnswerMasterCatalog(int organizationId, const std::string& body) {
        service_.Answer("GET", MasterCatalogPath(organizationId), 200, body);
    }
    static std::string MasterCatalogPath(int organizationId) {
        return ApiPath("organizations/" + std::to_string(organizationId) + "/master_catalog/unit_system");
    }

    // Makes the organization with this id the current one.
    static void SetOrganization(int id) {
        QelJsonDocument document;
        QelJsonParseUtf8(document, "{\"id\": " + std::to_string(id) + "}");
        QelGlobal::Instance().GetOrganization() = QelOrganization(document);
    }

    // Requests received with this method and decoded path.
    size_t Count(const std::string& method, const std::string& path) const {
        size_t count = 0;
        for (const RecordedRequest& request : service_.Requests()) {
            if (request.method == method && request.path == path) ++count;
        }
        return count;
    }
    // The body of the last request with this method and path (below the API
    // base); "<none>" without one.
    std::string LastBody(const std::string& method, const std::string& path) const {
        std::string body = "<none>";
        for (const RecordedRequest& request : service_.Requests()) {
            if (request.method == method && request.path == ApiPath(path)) body = request.body;
        }
        return body;
    }
};

}  // namespace testing
}  // namespace quelmarin
