// The bolt-nut family cache: one full-detail fetch, look-up by code, merge by
// the family's own equality, and its cache file named after "bolt_nut_codes"
// that keeps each family's instances.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/caches/QelPipingBoltNutCodeGlobal.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

// Family 1 carries one instance naming size 20 and schedule 10. Families 2 and 3 share the code
// B2, so the first-match rule of FindByCode can be checked.
constexpr const char* kFamiliesAnswer = R"({"bolt_nut_families": [
    {"id": 1, "name": "Studs", "bolt_nut_code": "B1",
     "bolt_nut_instances": [{"id": 11, "size_id": 20, "schedule_id": 10, "quantity": 4, "mccs_code": "M",
                             "bulk_item_name": "STUD-20"}]},
    {"id": 2, "name": "Hex", "bolt_nut_code": "B2"},
    {"id": 3, "name": "Again", "bolt_nut_code": "B2"}]})";

class ListsBoltNutCache : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        AnswerCatalogue();
        // Every test starts from this answer; the catalogue answers supply the sizes and schedules
        // that the instances name.
        Answer("GET", "bolt_nut_families", kFamiliesAnswer);
    }

    std::string CacheFileText() const {
        // The file lies under the product folder's cache directory, in a folder named after the
        // host and the test service's port. Its name comes from the "bolt_nut_codes" endpoint, not
        // from the fetched resource.
        const std::string relative = std::string(kProductFolder) + "/cache/127.0.0.1_" +
                                     std::to_string(service_.Port()) + "/api/v1/bolt_nut_codes_cache.json";
        return ReadBytes(relative);
    }
};

TEST_F(ListsBoltNutCache, FetchesOnceInFullDetailAndFindsByCode) {
    QelPipingBoltNutCodeGlobal* cache = QelPipingBoltNutCodeGlobal::Instance();
    EXPECT_EQ(cache, QelPipingBoltNutCodeGlobal::Instance());
    EXPECT_EQ(Sent("GET", "bolt_nut_families"), 1u);
    for (const auto& request : service_.Requests()) {
        if (request.path == ApiPath("bolt_nut_families")) {
            // The single GET asks for full detail, and the answer carries the instances.
            EXPECT_EQ(request.query, "with_full_detail=true");
        }
    }
    EXPECT_EQ(cache->GetEndpoint(), L"bolt_nut_codes");

    const auto b1 = cache->FindByCode(L"B1");
    EXPECT_EQ(b1->Id(), 1);
    ASSERT_EQ(b1->GetInstances().size(), 1u);
    // An instance's size_id is resolved through the size cache to the very same shared record.
    EXPECT_EQ(b1->GetInstances()[0].GetSize(), QelPipingSizeGlobal::Instance()->FindById(20));
    EXPECT_EQ(cache->FindByCode(L"B2")->Id(), 2);  // the first of two with that code
    // Look-up matches the code exactly and is case-sensitive. A miss gives a record of id -1
    // rather than null, which is why ->Id() can be called on the result.
    EXPECT_EQ(cache->FindByCode(L"Studs")->Id(), -1);  // the name is not the code
    EXPECT_EQ(cache->FindByCode(L"b1")->Id(), -1);
    EXPECT_EQ(cache->FindByCode(L"")->Id(), -1);
    EXPECT_EQ(Sent("GET", "bolt_nut_families"), 1u);

    // After FreeInstance the next Instance builds a new cache, and that cache fetches again.
    QelPipingBoltNutCodeGlobal::FreeInstance();
    QelPipingBoltNutCodeGlobal::Instance();
    EXPECT_EQ(Sent("GET", "bolt_nut_families"), 2u);
}

TEST_F(ListsBoltNutCache, ARefreshedFamilyReplacesTheCachedOneWithItsCode) {
    QelPipingBoltNutCodeGlobal* cache = QelPipingBoltNutCodeGlobal::Instance();
    Answer("GET", "bolt_nut_families", R"({"bolt_nut_families": [
        {"id": 1, "bolt_nut_code": "B1"}, {"id": 2, "name": "Hex", "bolt_nut_code": "B2"}]})");
    // Reset empties the cache, so the list holds only the pending family that FindOrAdd puts in.
    cache->Reset();
    QelPipingBoltNutCode pending;
    pending.SetCode(L"B2");
    const auto held = cache->FindOrAdd(pending);
    // The fetched B2 family equals the pending one by code and is read into it. B1 equals nothing
    // held and is dropped.
    cache->Refresh();
    ASSERT_EQ(cache->Items().size(), 1u);  // fetched families equal to none are not added
    EXPECT_EQ(held->Id(), 2);
    EXPECT_EQ(held->Name(), L"Hex");
}

TEST_F(ListsBoltNutCache, TheCacheFileKeepsTheInstances) {
    QelPipingBoltNutCodeGlobal* cache = QelPipingBoltNutCodeGlobal::Instance();
    // With no cache file yet, GetAll fetches and then writes the file.
    EXPECT_EQ(cache->GetAll().size(), 3u);  // no file yet: fetched and written
    const std::string text = CacheFileText();
    EXPECT_NE(text.find("\"bolt_nut_codes\""), std::string::npos) << text;
    // Instances are stored under "bolt_nut_instances_attributes", which is how they reach the
    // file.
    EXPECT_NE(text.find("\"bolt_nut_instances_attributes\""), std::string::npos) << text;

    service_.ClearRequests();
    QelPipingBoltNutCodeGlobal::SharedList fromFile;
    // Reload reads the file alone, and the GET count staying at 0 proves it.
    EXPECT_EQ(cache->Reload(fromFile).GetCode(), 0);
    EXPECT_EQ(Sent("GET", "bolt_nut_families"), 0u);
    ASSERT_EQ(fromFile.size(), 3u);
    ASSERT_EQ(fromFile[0]->GetInstances().size(), 1u);
    EXPECT_EQ(fromFile[0]->GetInstances()[0].GetBulkItemName(), L"STUD-20");
    // Instances read from the file also resolve their size to the shared record in the size cache.
    EXPECT_EQ(fromFile[0]->GetInstances()[0].GetSize(), QelPipingSizeGlobal::Instance()->FindById(20));
}

}  // namespace
}  // namespace quelmarin
