#pragma once
// The tests of bolt-nut codes, end-type compatibilities, pipe instance
// dimensions, their caches and the cache manager: the units fixture with
// every server data cache (and the registered manager) freed before and after
// each test, and a small catalogue the loopback service can answer with.

#include <gtest/gtest.h>

#include <string>

#include "common/caches/QelAppServerCacheManager.h"
#include "common/caches/QelMaterialGlobal.h"
#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/caches/QelPipingBoltNutCodeGlobal.h"
#include "common/caches/QelPipingEndTypeCompatibilityList.h"
#include "common/caches/QelPipingEndTypeGlobal.h"
#include "common/caches/QelPipingFittingCategoryGlobal.h"
#include "common/caches/QelPipingFittingCodeGlobal.h"
#include "common/caches/QelPipingPipeInstanceDimensionList.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/files/QelJson.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace testing {

constexpr const char* kEndTypesAnswer = R"({"end_types": [
    {"id": 1, "code": "FL", "name": "Flanged"},
    {"id": 2, "code": "BW", "name": "Butt weld"},
    {"id": 3, "code": "SW", "name": "Socket weld"}]})";

constexpr const char* kSchedulesAnswer = R"({"schedules": [
    {"id": 10, "value": "40", "description": "standard"},
    {"id": 11, "value": "80", "description": "extra strong"}]})";

// A circular size of diameter 10 mm and a rectangular one of 10 by 20 mm
// (unit 2 is the millimetre of the units answer).
constexpr const char* kSizesAnswer = R"({"sizes": [
    {"id": 20, "name": "DN10", "cross_section_shape": "circular", "diameter": [{"id": 2, "value": 10.0}],
     "unit_id": 2},
    {"id": 21, "name": "R10x20", "cross_section_shape": "rectangular", "pipe_height": [{"id": 2, "value": 10.0}],
     "pipe_width": [{"id": 2, "value": 20.0}], "unit_id": 2},
    {"id": 22, "name": "NOSHAPE", "unit_id": 2}]})";

class ListsFixture : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        FreeAllCaches();
    }

    void TearDown() override {
        FreeAllCaches();
        UnitsFixture::TearDown();
    }

    // The registered manager, the logout slots and every cache object.
    static void FreeAllCaches() {
        FreeCacheManagerSingleton();
        FreeSessionCacheSingleton1();
        FreeSessionCacheSingleton2();
        FreeSessionCacheSingleton3();
        FreeSessionCacheSingleton4();
        QelPipingBoltNutCodeGlobal::FreeInstance();
        QelPipingEndTypeCompatibilityList::FreeInstance();
        QelPipingPipeInstanceDimensionList::FreeInstance();
        QelMaterialGlobal::FreeInstance();
        QelPipingFittingCategoryGlobal::FreeInstance();
        QelPipingFittingCodeGlobal::FreeInstance();
        QelPipingEndTypeGlobal::FreeInstance();
        QelPipingScheduleGlobal::FreeInstance();
        QelPipingSizeGlobal::FreeInstance();
        QelModelUnitSystemGlobal::FreeInstance();
        QelModelUnitGlobal::FreeInstance();
    }

    void Answer(const std::string& method, const std::string& path, const std::string& body, int status = 200) {
        service_.Answer(method, ApiPath(path), status, body);
    }
    void AnswerCatalogue() {
        AnswerUnits();
        AnswerUnitSystems();
        Answer("GET", "end_types", kEndTypesAnswer);
        Answer("GET", "schedules", kSchedulesAnswer);
        Answer("GET", "sizes", kSizesAnswer);
    }

    // The requests received with this method and path (below the API base).
    size_t Sent(const std::string& method, const std::string& path) const { return Count(method, ApiPath(path)); }

    // Points the program at a port where nothing listens.
    static void UseUnreachableService() {
        QelGlobal::Instance().GetServerEnvironment().SetCustom(L"Gone", L"http://127.0.0.1:1/api/v1/",
                                                               L"http://127.0.0.1:1/", QelString());
    }
};

}  // namespace testing
}  // namespace quelmarin
