// The in-memory cache over one record type (schedules here): fetch on
// construction, merge on refresh, reset, reload through the cache file, and
// look-ups that never answer null.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelAppServerCacheGlobal.h"
#include "common/records/QelPipingSchedule.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using Ptr = std::shared_ptr<QelPipingSchedule>;

// Wraps the global cache for schedules. With loadNow the list is fetched during construction, and
// FindByValue exposes FindByKey keyed on the schedule's value.
class ScheduleCache final : public QelAppServerCacheGlobal<QelPipingSchedule> {
public:
    explicit ScheduleCache(bool loadNow)
        : QelAppServerCacheGlobal<QelPipingSchedule>(QelString(L"schedules"), loadNow) {}
    ScheduleCache(const QelAppServerResource& resource, bool loadNow)
        : QelAppServerCacheGlobal<QelPipingSchedule>(resource, loadNow) {}

    // FindByKey fetches first when a fetch is due. It compares keys exactly and returns the first
    // match, and a miss gives a new record with id -1.
    Ptr FindByValue(const QelString& value) {
        return FindByKey(value, [](const QelPipingSchedule& schedule) { return schedule.Value(); });
    }
};

QelPipingSchedule Schedule(int id, const wchar_t* value, const wchar_t* description = L"") {
    QelPipingSchedule schedule(value, description);
    schedule.SetId(id);
    return schedule;
}

std::vector<int> Ids(const std::vector<Ptr>& list) {
    std::vector<int> ids;
    for (const auto& record : list) ids.push_back(record->Id());
    return ids;
}

class CoreCacheGlobal : public testing::CatalogServiceFixture {
protected:
    void AnswerList(const std::string& body) { service_.Answer("GET", ApiPath("schedules"), 200, body); }
    // The standard two-record answer, ids 1 and 2 with values "10" and "20".
    const std::string twoSchedules_ = R"({"schedules": [{"id": 1, "value": "10"}, {"id": 2, "value": "20"}]})";
};

// Once loaded, Refresh makes no new request and returns the very same pointers, even though the
// service now serves another list.
TEST_F(CoreCacheGlobal, LoadNowFetchesOnceAndRefreshKeepsTheList) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    EXPECT_EQ(service_.RequestCount(), 1u);
    EXPECT_FALSE(cache.IsPending());
    const std::vector<Ptr> first = cache.Items();
    EXPECT_EQ(Ids(first), (std::vector<int>{1, 2}));

    AnswerList(R"({"schedules": [{"id": 3, "value": "30"}]})");
    const std::vector<Ptr>& refreshed = cache.Refresh();
    EXPECT_EQ(refreshed, first);
    EXPECT_EQ(service_.RequestCount(), 1u);
}

// Without loadNow nothing is pending, so Refresh neither fetches nor fills the list.
TEST_F(CoreCacheGlobal, WithoutLoadNowNothingIsFetched) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(false);
    EXPECT_TRUE(cache.Refresh().empty());
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(service_.RequestCount(), 0u);
    // Built from a descriptor: the same resource text.
    EXPECT_EQ(ScheduleCache(QelAppServerResource::Schedule, false).GetEndpoint(), L"schedules");
}

// Reset empties the list and marks a fetch as due. The next Refresh builds new objects, while
// pointers held from before stay valid and keep their old values.
TEST_F(CoreCacheGlobal, ResetRebuildsWithNewObjectsAndDetachesTheOldOnes) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    const Ptr old = cache.FindById(1);

    cache.Reset();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_TRUE(cache.IsPending());
    AnswerList(R"({"schedules": [{"id": 1, "value": "ten"}]})");
    EXPECT_EQ(Ids(cache.Refresh()), (std::vector<int>{1}));
    EXPECT_EQ(service_.RequestCount(), 2u);

    const Ptr fresh = cache.FindById(1);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->Value(), L"ten");
    EXPECT_EQ(old->Value(), L"10");
}

// Cached records take the fetched data when ids match (2) or values match ("10" gains id 1 and
// "theirs"). A cached record with no match keeps its data. Fetched records that match nothing,
// such as id 3, are not added: the list stays the three cached pointers in their order.
TEST_F(CoreCacheGlobal, RefreshMergesIntoTheCachedRecordsInPlace) {
    ScheduleCache cache(false);
    cache.Reset();  // a fetch is due
    const Ptr byValue = cache.FindOrAdd(Schedule(-1, L"10", L"mine"));
    const Ptr byId = cache.FindOrAdd(Schedule(2, L"20"));
    const Ptr absent = cache.FindOrAdd(Schedule(-1, L"old"));
    ASSERT_EQ(cache.Items().size(), 3u);

    AnswerList(R"({"schedules": [{"id": 1, "value": "10", "description": "theirs"},
                                 {"id": 2, "value": "twenty"}, {"id": 3, "value": "30"}]})");
    const std::vector<Ptr>& items = cache.Refresh();
    EXPECT_EQ(items, (std::vector<Ptr>{byValue, byId, absent}));
    EXPECT_EQ(byValue->Id(), 1);
    EXPECT_EQ(byValue->Description(), L"theirs");
    EXPECT_EQ(byId->Value(), L"twenty");
    EXPECT_EQ(absent->Id(), -1);
    EXPECT_EQ(absent->Value(), L"old");
    EXPECT_FALSE(cache.IsPending());
}

// An error answer counts as an empty list and clears the pending flag, so a later Refresh makes no
// request even once the list route answers.
TEST_F(CoreCacheGlobal, AFailedFetchIsNotRetried) {
    ScheduleCache cache(false);
    cache.Reset();
    const Ptr kept = cache.FindOrAdd(Schedule(4, L"40"));
    // No route: an error answer, read as an empty list.
    EXPECT_EQ(cache.Refresh(), (std::vector<Ptr>{kept}));
    EXPECT_FALSE(cache.IsPending());
    AnswerList(twoSchedules_);
    cache.Refresh();
    EXPECT_EQ(service_.RequestCount(), 1u);
    EXPECT_EQ(cache.Items().size(), 1u);
}

// A miss returns a new record with id -1 and an empty value on every call, never null and never
// added to the list. Find matches by id first (1 → "10") and otherwise by value ("20").
TEST_F(CoreCacheGlobal, LookUpsNeverAnswerNull) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    for (int id : {0, -1, 99}) {
        const Ptr miss = cache.FindById(id);
        ASSERT_NE(miss, nullptr);
        EXPECT_EQ(miss->Id(), -1);
        EXPECT_NE(miss, cache.FindById(id));
    }
    EXPECT_EQ(cache.FindById(2), cache.Items()[1]);

    EXPECT_EQ(cache.Find(Schedule(-1, L"20")), cache.Items()[1]);
    EXPECT_EQ(cache.Find(Schedule(1, L"other")), cache.Items()[0]);
    const Ptr miss = cache.Find(Schedule(-1, L"30"));
    EXPECT_EQ(miss->Id(), -1);
    EXPECT_TRUE(miss->Value().empty());
    EXPECT_EQ(cache.Items().size(), 2u);
}

// A record with an empty value gets back a record with id -1 and is not added. A known value
// returns the cached pointer. A new value is appended at the end, and asking again returns that
// same pointer.
TEST_F(CoreCacheGlobal, FindOrAdd) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    const Ptr invalid = cache.FindOrAdd(Schedule(7, L"", L"no key"));
    EXPECT_EQ(invalid->Id(), -1);
    EXPECT_EQ(cache.Items().size(), 2u);

    EXPECT_EQ(cache.FindOrAdd(Schedule(-1, L"10")), cache.Items()[0]);
    const Ptr added = cache.FindOrAdd(Schedule(-1, L"80"));
    EXPECT_EQ(cache.Items().size(), 3u);
    EXPECT_EQ(cache.Items()[2], added);
    EXPECT_EQ(cache.FindOrAdd(Schedule(-1, L"80")), added);
    EXPECT_EQ(cache.Items().size(), 3u);
}

// The empty key is answered without any request. Of the two "XS" records the first wins, and "xs"
// and "40 " miss because comparison is exact. The returned pointer is the cached object itself.
TEST_F(CoreCacheGlobal, FindByKeyRefreshesAndComparesExactly) {
    ScheduleCache cache(false);
    cache.Reset();
    EXPECT_EQ(cache.FindByValue(L"")->Id(), -1);
    EXPECT_EQ(service_.RequestCount(), 0u);

    AnswerList(R"({"schedules": [{"id": 1, "value": "XS"}, {"id": 2, "value": "XS"}, {"id": 3, "value": "40"}]})");
    const Ptr hit = cache.FindByValue(L"XS");
    EXPECT_EQ(hit->Id(), 1);
    EXPECT_EQ(service_.RequestCount(), 1u);
    EXPECT_EQ(cache.FindByValue(L"xs")->Id(), -1);
    EXPECT_EQ(cache.FindByValue(L"40 ")->Id(), -1);

    hit->SetDescription(L"changed through the pointer");
    EXPECT_EQ(cache.FindByValue(L"XS")->Description(), L"changed through the pointer");
    EXPECT_EQ(service_.RequestCount(), 1u);
}

// The fetch made during construction wrote no file, so GetAll fetches again (count 2) and writes.
// Its next call reads the file into new objects without any request.
TEST_F(CoreCacheGlobal, GetAllReadsTheFileAgainAndReplacesTheList) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    const std::string file = std::string(kProductFolder) + "/cache/127.0.0.1_" + std::to_string(service_.Port()) +
                             "/api/v1/schedules_cache.json";

    // No file yet: fetched and written.
    AnswerList(R"({"schedules": [{"id": 5, "value": "50"}]})");
    const std::vector<Ptr> all = cache.GetAll();
    EXPECT_EQ(Ids(all), (std::vector<int>{5}));
    EXPECT_EQ(cache.Items(), all);
    EXPECT_EQ(service_.RequestCount(), 2u);
    ASSERT_TRUE(IsOnDisk(file));

    // From the file now, with new objects.
    const std::vector<Ptr> again = cache.GetAll();
    EXPECT_EQ(Ids(again), (std::vector<int>{5}));
    EXPECT_NE(again[0], all[0]);
    EXPECT_EQ(service_.RequestCount(), 2u);
    EXPECT_FALSE(cache.IsPending());
}

// After Reset, a 500 answer with no file makes Reload return 3 and empty both the output and the
// list, dropping the locally added record too.
TEST_F(CoreCacheGlobal, ReloadWithNothingAnywhereEmptiesTheList) {
    AnswerList(twoSchedules_);
    ScheduleCache cache(true);
    cache.Reset();
    cache.FindOrAdd(Schedule(-1, L"10"));
    service_.Answer("GET", ApiPath("schedules"), 500, R"({"error": "down", "status": 500})");
    std::vector<Ptr> out{std::make_shared<QelPipingSchedule>()};
    EXPECT_EQ(cache.Reload(out).GetCode(), 3);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_TRUE(cache.IsPending()) << "Reload leaves the pending flag alone";
}

}  // namespace
}  // namespace quelmarin
