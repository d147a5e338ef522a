// The cache manager: it brings the eleven caches up in dependency order,
// refreshes them together, tells whether the piping basics are there, picks
// the data-file extension of the host's release, and goes (with every cache)
// when logout frees the account session's slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/caches/QelAppServerCacheManager.h"
#include "common/server/QelSession.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

// The resources of the caches, in the order the manager creates them.
const std::vector<std::string> kCreationOrder = {
    "units",      "unit_systems",           "sizes",        "schedules",          "pipe_instance_dimensions",
    "end_types",  "end_type_compatibilities", "fitting_codes", "fitting_categories", "materials",
    "bolt_nut_families"};

// Counts its own deletion.
class TrackedCache : public QelSessionCacheObject {
public:
    // Holds a reference to a counter that the test owns. The destructor increments it, so each
    // test sees which slots deleted their object.
    explicit TrackedCache(int& deletions) : m_deletions(deletions) {}
    ~TrackedCache() override { ++m_deletions; }

private:
    int& m_deletions;
};

class ListsManager : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        AnswerCatalogue();
    }

    // The GET requests since the last clear, as paths below the API base.
    std::vector<std::string> Gets() const {
        // Strips the API base, whose length ApiPath("") gives, so that paths compare with
        // kCreationOrder.
        std::vector<std::string> paths;
        for (const auto& request : service_.Requests()) {
            if (request.method == "GET") paths.push_back(request.path.substr(ApiPath("").size()));
        }
        return paths;
    }

    static bool AnyCacheExists() {
        // Uses HasInstance on all eleven singletons, so the check never creates a cache.
        return QelModelUnitGlobal::HasInstance() || QelModelUnitSystemGlobal::HasInstance() ||
               QelPipingSizeGlobal::HasInstance() || QelPipingScheduleGlobal::HasInstance() ||
               QelPipingPipeInstanceDimensionList::HasInstance() || QelPipingEndTypeGlobal::HasInstance() ||
               QelPipingEndTypeCompatibilityList::HasInstance() || QelPipingFittingCodeGlobal::HasInstance() ||
               QelPipingFittingCategoryGlobal::HasInstance() || QelMaterialGlobal::HasInstance() ||
               QelPipingBoltNutCodeGlobal::HasInstance();
    }
};

TEST_F(ListsManager, CreatesEveryCacheInDependencyOrderAndRegistersItself) {
    auto* manager = new QelAppServerCacheManager();
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), manager);
    // Constructing the manager issues one GET per cache, in kCreationOrder.
    EXPECT_EQ(Gets(), kCreationOrder);
    EXPECT_EQ(manager->GetSizeCache(), QelPipingSizeGlobal::Instance());
    EXPECT_EQ(manager->GetBoltNutCodeCache(), QelPipingBoltNutCodeGlobal::Instance());
    EXPECT_EQ(manager->GetEndTypeCompatibilityList(), QelPipingEndTypeCompatibilityList::Instance());
    EXPECT_EQ(manager->DataFileExtension(), L"csv");  // no host version known
}

TEST_F(ListsManager, TakesExistingCachesAsTheyAre) {
    QelPipingEndTypeGlobal* endTypes = QelPipingEndTypeGlobal::Instance();
    service_.ClearRequests();
    auto* manager = new QelAppServerCacheManager();
    EXPECT_EQ(manager->GetEndTypeCache(), endTypes);
    EXPECT_EQ(Sent("GET", "end_types"), 0u);
    // The end-type cache already exists and is not fetched again, so one GET fewer is sent.
    EXPECT_EQ(Gets().size(), kCreationOrder.size() - 1);
}

TEST_F(ListsManager, DataFileExtensionFollowsTheHostRelease) {
    const struct {
        const wchar_t* version;
        const wchar_t* extension;
    } cases[] = {
        {L"Creo 2.0", L"ptd"},  {L"Creo 3.0", L"ptd"},  {L"Creo 4.0", L"csv"},  {L"Creo 1.0", L"csv"},
        {L"Creo 12.0", L"csv"}, {L"Creo 13.0", L"csv"}, {L"Creo 20.0", L"csv"}, {L"Creo 32.0", L"csv"},
        {L"", L"csv"},          {L"Creo .0", L"csv"},   {L"Creo", L"csv"},
    };
    for (const auto& c : cases) {
        QelGlobal::Instance().GetApplicationInfo().SetCadVersion(c.version);
        EXPECT_EQ(QelAppServerCacheManager::DesiredDataFileExtension(), c.extension) << c.version;
    }
    QelGlobal::Instance().GetApplicationInfo().SetCadVersion(L"Creo 3.0");
    // The manager takes the extension for the version set at the time it is built.
    EXPECT_EQ((new QelAppServerCacheManager())->DataFileExtension(), L"ptd");
}

TEST_F(ListsManager, RefreshAllFetchesOnlyWhenForced) {
    auto* manager = new QelAppServerCacheManager();
    service_.ClearRequests();
    // Without force, RefreshAll sends no request.
    EXPECT_EQ(manager->RefreshAll(false).GetCode(), 0);
    EXPECT_TRUE(Gets().empty());

    EXPECT_EQ(manager->RefreshAll(true).GetCode(), 0);
    // A forced refresh fetches every list except the bolt-nut families, in creation order.
    std::vector<std::string> expected(kCreationOrder.begin(), kCreationOrder.end() - 1);  // no bolt-nut codes
    EXPECT_EQ(Gets(), expected);
    EXPECT_TRUE(manager->HasPipingData());

    UseUnreachableService();
    // An unreachable service still gives 0, but the caches end up empty and HasPipingData turns
    // false.
    EXPECT_EQ(manager->RefreshAll(true).GetCode(), 0);
    EXPECT_TRUE(manager->GetSizeCache()->IsEmpty());
    EXPECT_TRUE(manager->GetEndTypeCompatibilityList()->IsEmpty());
    EXPECT_FALSE(manager->HasPipingData());
}

TEST_F(ListsManager, CachedBoltNutInstancesStillMatchTableRowsAfterAForcedRefresh) {
    Answer("GET", "bolt_nut_families", R"({"bolt_nut_families": [{"id": 1, "bolt_nut_code": "B1",
        "bolt_nut_instances": [{"id": 11, "size_id": 20, "schedule_id": 10, "quantity": 4, "mccs_code": "M",
                                "bulk_item_name": "STUD-20"}]}]})");
    auto* manager = new QelAppServerCacheManager();
    const auto family = QelPipingBoltNutCodeGlobal::Instance()->FindByCode(L"B1");
    ASSERT_EQ(family->GetInstances().size(), 1u);
    QelRowMap row;
    row[L"SIZE"] = QelValue(L"DN10");
    row[L"SCH_RATE"] = QelValue(L"40");
    row[L"BULK_ITEM_NAME"] = QelValue(L"STUD-20");
    QelString code;
    // The row's SIZE and SCH_RATE match the family's instance by the size and schedule named in
    // the row.
    EXPECT_TRUE(family->GetInstances()[0] == QelPipingBoltNutInstance(row, code));

    // The size and schedule caches hold new records now; the family's
    // instance still names the same size and schedule.
    ASSERT_EQ(manager->RefreshAll(true).GetCode(), 0);
    const QelPipingBoltNutInstance fromRow(row, code);
    // After the refresh the instance from the row points to the new size record, not the one the
    // family holds. Equality still holds, so it compares sizes by value.
    ASSERT_NE(fromRow.GetSize(), family->GetInstances()[0].GetSize());
    EXPECT_TRUE(family->GetInstances()[0] == fromRow);
    row[L"SIZE"] = QelValue(L"R10x20");
    EXPECT_FALSE(family->GetInstances()[0] == QelPipingBoltNutInstance(row, code));
}

TEST_F(ListsManager, PipingDataNeedsEndTypesSizesAndSchedules) {
    // Each of end_types, sizes and schedules in turn answers 404. Every round frees all caches
    // first, so the manager builds them anew.
    for (const char* missing : {"end_types", "sizes", "schedules"}) {
        SCOPED_TRACE(missing);
        FreeAllCaches();
        AnswerCatalogue();
        Answer("GET", missing, R"({"error": "none"})", 404);
        auto* manager = new QelAppServerCacheManager();
        EXPECT_FALSE(manager->HasPipingData());
    }
    FreeAllCaches();
    AnswerCatalogue();
    EXPECT_TRUE((new QelAppServerCacheManager())->HasPipingData());
}

TEST_F(ListsManager, LogoutDeletesTheManagerWithEveryCache) {
    int deletions[4] = {0, 0, 0, 0};
    new QelAppServerCacheManager();
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(SetSessionCacheSingleton(slot, new TrackedCache(deletions[slot - 1])).GetCode(), 0);
    }

    // The teardown that logout runs.
    FreeCacheManagerSingleton();
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), nullptr);
    EXPECT_FALSE(AnyCacheExists());
    // Freeing the manager deletes every cache and session slots 1 to 3 but not slot 4.
    EXPECT_EQ(std::vector<int>(deletions, deletions + 4), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(GetSessionCacheSingleton(1), nullptr);
    // Slots 1 to 3 are already empty, so only FreeSessionCacheSingleton4 deletes anything.
    FreeSessionCacheSingleton1();
    FreeSessionCacheSingleton2();
    FreeSessionCacheSingleton3();
    FreeSessionCacheSingleton4();
    EXPECT_EQ(std::vector<int>(deletions, deletions + 4), (std::vector<int>{1, 1, 1, 1}));
    // A second FreeCacheManagerSingleton and a second free of slot 4 delete nothing further.
    FreeCacheManagerSingleton();  // a second time: nothing left to delete
    FreeSessionCacheSingleton4();
    EXPECT_EQ(deletions[3], 1);

    service_.ClearRequests();
    QelPipingSizeGlobal::Instance();
    EXPECT_EQ(Sent("GET", "sizes"), 1u);  // a new cache fetches again
}

TEST_F(ListsManager, AManagerDestroyedByItsOwnerLeavesTheSlot) {
    int deletions = 0;
    auto* manager = new QelAppServerCacheManager();
    SetSessionCacheSingleton(1, new TrackedCache(deletions));
    // Deleting the manager directly also frees every cache and slot 1, and it clears its
    // registration.
    delete manager;
    EXPECT_FALSE(AnyCacheExists());
    EXPECT_EQ(deletions, 1);
    const bool slotCleared = QelAppServerCacheManager::GetInstance() == nullptr;
    // Never let the teardown below free the deleted manager a second time.
    if (!slotCleared) QelAppServerCacheManager::SetInstance(nullptr);
    EXPECT_TRUE(slotCleared);
    EXPECT_EQ(ResetSessionGlobals().GetCode(), 0);

    // Only the registered manager's destruction clears the slot.
    auto* first = new QelAppServerCacheManager();
    auto* second = new QelAppServerCacheManager();
    // first is no longer the registered manager, so deleting it leaves second registered.
    delete first;
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), second);
    // ResetSessionGlobals clears the registered manager.
    EXPECT_EQ(ResetSessionGlobals().GetCode(), 0);
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), nullptr);
}

TEST_F(ListsManager, WithoutAManagerLogoutLeavesTheCaches) {
    QelPipingSizeGlobal* sizes = QelPipingSizeGlobal::Instance();
    // With no registered manager, neither call frees the size cache, which stays the same object.
    FreeCacheManagerSingleton();
    FreeSessionCacheSingleton1();
    EXPECT_TRUE(QelPipingSizeGlobal::HasInstance());
    EXPECT_EQ(QelPipingSizeGlobal::Instance(), sizes);
}

TEST_F(ListsManager, SessionSlotsTakeOwnership) {
    int deletions = 0;
    // Slot 5 is out of range: the call returns 3 and deletes the object, since no slot would own
    // it.
    EXPECT_EQ(SetSessionCacheSingleton(5, new TrackedCache(deletions)).GetCode(), 3);
    EXPECT_EQ(deletions, 1);  // nothing would own it
    EXPECT_EQ(GetSessionCacheSingleton(0), nullptr);

    int replaced = 0;
    auto* first = new TrackedCache(replaced);
    SetSessionCacheSingleton(2, first);
    EXPECT_EQ(GetSessionCacheSingleton(2), first);
    // Setting a slot that is already filled deletes the object it held before.
    SetSessionCacheSingleton(2, new TrackedCache(deletions));
    EXPECT_EQ(replaced, 1);
    FreeSessionCacheSingleton2();
    EXPECT_EQ(deletions, 2);
}

TEST_F(ListsManager, ASecondManagerTakesTheSlotAndSharesTheCaches) {
    auto* first = new QelAppServerCacheManager();
    auto* second = new QelAppServerCacheManager();
    EXPECT_EQ(QelAppServerCacheManager::GetInstance(), second);
    EXPECT_EQ(first->GetUnitCache(), second->GetUnitCache());
    // SetInstance returns the pointer it was given, here first, which replaces second in the slot.
    EXPECT_EQ(QelAppServerCacheManager::SetInstance(first), first);
    // The account code would delete only the registered one; both go here.
    FreeCacheManagerSingleton();
    QelAppServerCacheManager::SetInstance(second);
    FreeCacheManagerSingleton();
}

}  // namespace
}  // namespace quelmarin
