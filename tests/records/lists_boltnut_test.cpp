// Bolt-nut families and their instances: identity, the JSON forms (instances
// read from "bolt_nut_instances", written as "bolt_nut_instances_attributes"),
// rows of the host's bolt-nut table, and the REST operations of families and
// instances against the loopback service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelPipingBoltNutCode.h"
#include "common/records/QelPipingBoltNutInstance.h"
#include "records/lists_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::FromJsonText;
using testing::JsonOf;
using Family = QelPipingBoltNutCode;
using Instance = QelPipingBoltNutInstance;

// The organization whose master-catalog answer supplies the default unit system in
// FamilyReadsItsInstancesAndUnitSystem.
constexpr int kOrganization = 6;

class ListsBoltNut : public testing::ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        // After this the size and schedule caches hold the records with ids 20, 21, 10 and 11 that
        // the helpers below look up.
        AnswerCatalogue();
    }

    // Both helpers give the caches' own shared pointers, so tests can check by pointer equality
    // that a read resolved an id to the cached record.
    static std::shared_ptr<QelPipingSize> Size(int id) { return QelPipingSizeGlobal::Instance()->FindById(id); }
    static std::shared_ptr<QelPipingSchedule> Schedule(int id) {
        return QelPipingScheduleGlobal::Instance()->FindById(id);
    }

    // A complete instance of a cached size and schedule.
    static Instance Complete(int sizeId, int scheduleId, const wchar_t* bulkItem = L"BOLT-A") {
        // 4 is the quantity; the texts are the mccs code, bulk item, bolt type, material
        // description and mcat file, as the JSON and getter checks below show. Such an instance
        // has no id and no family id.
        return Instance(Size(sizeId), Schedule(scheduleId), 4, L"MC-1", bulkItem, L"stud", L"A193", L"bolts.mcat");
    }

    // Sets only code and id; the name stays empty, so ToJson leaves it out.
    static Family Coded(int id, const wchar_t* code) {
        Family family;
        family.SetCode(code);
        family.SetId(id);
        return family;
    }

    // withInstances decides whether "bolt_nut_instances_attributes" is written; ToJson must report
    // 0 either way.
    static std::string FamilyJson(const Family& family, bool withInstances) {
        QelJsonDocument document;
        EXPECT_EQ(family.ToJson(document, document.GetAllocator(), withInstances).GetCode(), 0);
        return QelJsonWriteUtf8(document);
    }
};

// ----- Families: identity and JSON -----

TEST_F(ListsBoltNut, FamiliesAreEqualByAnyEqualIdOrByCode) {
    // Two families are equal when their ids are equal, two -1 ids included, or when their codes
    // are equal: 4 and 5 with code "B1" match, a new "B1" and a saved "B2" do not.
    const struct {
        Family a;
        Family b;
        bool equal;
    } cases[] = {
        {Coded(-1, L"B1"), Coded(-1, L"B2"), true},  // two new families
        {Coded(4, L"B1"), Coded(5, L"B1"), true},
        {Coded(4, L"B1"), Coded(4, L"B2"), true},
        {Coded(4, L"B1"), Coded(5, L"B2"), false},
        {Coded(-1, L"B1"), Coded(4, L"B2"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // Saved ids order families (3 before 9 despite "Z"), new families order by code, and an empty
    // code orders neither way against "B".
    EXPECT_TRUE(Coded(3, L"Z") < Coded(9, L"A"));
    EXPECT_TRUE(Coded(-1, L"A") < Coded(-1, L"B"));
    EXPECT_FALSE(Coded(-1, L"") < Coded(-1, L"B"));
    EXPECT_FALSE(Coded(-1, L"B") < Coded(-1, L""));

    // A family is valid with a saved id or a non-empty code; the default one has neither. The
    // null-pointer statics give an empty code and -1.
    EXPECT_FALSE(Family::IsValid(nullptr));
    const Family empty;
    const Family saved = Coded(2, L"");
    const Family coded = Coded(-1, L"B1");
    EXPECT_FALSE(Family::IsValid(&empty));
    EXPECT_TRUE(Family::IsValid(&saved));
    EXPECT_TRUE(Family::IsValid(&coded));
    EXPECT_EQ(Family::GetCode(nullptr), L"");
    EXPECT_EQ(Family::GetId(nullptr), -1);
}

TEST_F(ListsBoltNut, TheTwoTextConstructorNamesTheFamilyAfterItsCode) {
    // The two texts are code and description, and the code also becomes the name; GetKey gives the
    // member the instances are read from.
    const Family family(L"B7", L"studs");
    EXPECT_EQ(family.Name(), L"B7");
    EXPECT_EQ(family.Code(), L"B7");
    EXPECT_EQ(family.Description(), L"studs");
    EXPECT_EQ(family.GetKey(), L"bolt_nut_instances");
}

TEST_F(ListsBoltNut, FamilyWritesItsInstancesOnlyWhenAsked) {
    Family family = Coded(-1, L"B1");
    // With no instances no empty attributes array is written, and the -1 id and empty name are
    // left out.
    EXPECT_EQ(FamilyJson(family, true), R"({"bolt_nut_code":"B1"})");
    family.SetId(9);
    family.SetName(L"Studs");
    family.AddInstance(Complete(20, 10));
    EXPECT_EQ(FamilyJson(family, false), R"({"id":9,"name":"Studs","bolt_nut_code":"B1"})");
    // The instance has no id and is written with size and schedule ids rather than nested records;
    // its mcat file is not part of the JSON.
    EXPECT_EQ(FamilyJson(family, true),
              R"({"id":9,"name":"Studs","bolt_nut_code":"B1","bolt_nut_instances_attributes":[)"
              R"({"size_id":20,"schedule_id":10,"quantity":4,"mccs_code":"MC-1","bulk_item_name":"BOLT-A",)"
              R"("bolt_type":"stud","MATL_DESCRIPTION":"A193"}]})");
}

TEST_F(ListsBoltNut, FamilyReadsItsInstancesAndUnitSystem) {
    // The organization is set before its master catalog is answered, since a family without
    // "unit_system_id" takes that catalog's unit system (id 4) and resolves it to the cached
    // record.
    SetOrganization(kOrganization);
    AnswerMasterCatalog(kOrganization, R"({"unit_system": {"id": 4, "name": "Metric"}})");
    // Elements of "bolt_nut_instances" that are not objects are dropped, and size_id 20 resolves
    // to the cached size record itself.
    const Family family = FromJsonText<Family>(R"({"id": 3, "name": "Studs", "bolt_nut_code": "B3", "description": "d",
        "bolt_nut_instances": [{"id": 31, "size_id": 20, "schedule_id": 11, "quantity": 2}, null, "x"]})");
    EXPECT_EQ(family.Id(), 3);
    EXPECT_EQ(family.Code(), L"B3");
    ASSERT_EQ(family.GetInstances().size(), 1u);
    EXPECT_EQ(family.GetInstances()[0].GetSize(), Size(20));
    EXPECT_EQ(family.GetInstances()[0].GetQuantity(), 2u);
    // No unit system named: the organization's default, the cached record.
    ASSERT_TRUE(family.GetUnitSystem());
    EXPECT_EQ(family.GetUnitSystem(), QelModelUnitSystemGlobal::Instance()->FindById(4));

    // With "unit_system_id" 5 the family takes that unit system instead of the organization's
    // default.
    const Family named = FromJsonText<Family>(R"({"unit_system_id": 5})");
    ASSERT_TRUE(named.GetUnitSystem());
    EXPECT_EQ(named.GetUnitSystem()->Name(), L"Imperial");
}

TEST_F(ListsBoltNut, DiffResultsApplyToTheFamilysInstances) {
    // "bolt_nut_instances" may also be a diff object: on a family without instances its "created"
    // entries are added in order, and the "updated" entry for id 7 finds nothing and adds nothing.
    const Family family = FromJsonText<Family>(R"({"bolt_nut_code": "B1", "bolt_nut_instances": {
        "created": [{"id": 1, "bulk_item_name": "A"}, {"id": 2, "bulk_item_name": "B"}], "updated": [{"id": 7}]}})");
    ASSERT_EQ(family.GetInstances().size(), 2u);
    EXPECT_EQ(family.GetInstances()[1].GetId(), 2);

    // Changed instances take the answer's values and keep what it leaves out;
    // destroyed ones go; created ones are added.
    Family existing = Coded(5, L"B1");
    Instance changed = Complete(20, 10);
    changed.SetId(1);
    Instance destroyed = Complete(21, 11, L"BOLT-B");
    destroyed.SetId(2);
    existing.AddInstance(changed);
    existing.AddInstance(destroyed);
    QelJsonDocument diff;
    QelJsonParseUtf8(diff, R"({"bolt_nut_instances": {"created": [{"id": 8}], "updated": [{"id": 1, "quantity": 9,
        "schedule_id": 11}], "destroyed": [{"id": 2}]}})");
    // Updated id 1 keeps its place, its size and its bulk item while taking quantity 9 and
    // schedule 11; destroyed id 2 is removed; created id 8 is appended, leaving two instances.
    EXPECT_EQ(existing.FromJson(diff).GetCode(), 0);
    ASSERT_EQ(existing.GetInstances().size(), 2u);
    const Instance& updated = existing.GetInstances()[0];
    EXPECT_EQ(updated.GetId(), 1);
    EXPECT_EQ(updated.GetQuantity(), 9u);
    EXPECT_EQ(updated.GetSize(), Size(20));
    EXPECT_EQ(updated.GetSchedule(), Schedule(11));
    EXPECT_EQ(updated.GetBulkItemName(), L"BOLT-A");
    EXPECT_EQ(existing.GetInstances()[1].GetId(), 8);

    // The same through the instance list, with the answer's code.
    QelPipingBoltNutInstanceList list(L"bolt_nut_instances");
    // The list applies the same diff when given the key its results sit under; destroying its only
    // id empties it with code 0.
    list.GetInstances().push_back(changed);
    QelJsonParseUtf8(diff, R"({"bolt_nut_instances": {"destroyed": [{"id": 1}]}})");
    EXPECT_EQ(list.ApplyDiffResults(diff, L"bolt_nut_instances").GetCode(), 0);
    EXPECT_TRUE(list.GetInstances().empty());

    // An empty array keeps the instances.
    QelJsonParseUtf8(diff, R"({"bolt_nut_instances": [], "name": "N"})");
    // The empty array adds and removes nothing, so the two instances stay, while the rest of the
    // document, such as "name", is still read.
    existing.FromJson(diff);
    EXPECT_EQ(existing.GetInstances().size(), 2u);
    EXPECT_EQ(existing.Name(), L"N");
}

TEST_F(ListsBoltNut, AFamilyReadBackFromItsOwnFormKeepsItsInstances) {
    Family family = Coded(5, L"B1");
    family.AddInstance(Complete(20, 10));
    family.AddInstance(Complete(21, 11, L"BOLT-B"));
    // The written form puts instances under "bolt_nut_instances_attributes", and the reader takes
    // that key back as well: both instances return, their size ids resolved to the cached records.
    const Family read = FromJsonText<Family>(FamilyJson(family, true));
    ASSERT_EQ(read.GetInstances().size(), 2u);
    EXPECT_EQ(read.GetInstances()[1].GetSize(), Size(21));
    EXPECT_EQ(read.GetInstances()[1].GetBulkItemName(), L"BOLT-B");
}

TEST_F(ListsBoltNut, InstanceListReadCodes) {
    QelPipingBoltNutInstanceList list(L"items");
    QelPipingBoltNutInstanceList keyless((QelString()));
    QelJsonDocument document;
    QelJsonParseUtf8(document, R"({"items": {"created": [], "updated": [], "destroyed": []}})");
    // The codes: 9 for a list with no key, before reading; 13 for a diff whose three arrays are
    // all empty; 0 for an update naming an id the list lacks, which adds nothing; 0 for an array,
    // whose objects are added (two here); 3 for a document that is no object, which keeps the
    // instances.
    EXPECT_EQ(keyless.ReadJson(document).GetCode(), 9);
    EXPECT_EQ(list.ReadJson(document).GetCode(), 13);
    QelJsonParseUtf8(document, R"({"items": {"updated": [{"id": 1}]}})");
    EXPECT_EQ(list.ReadJson(document).GetCode(), 0);
    EXPECT_TRUE(list.GetInstances().empty());
    QelJsonParseUtf8(document, R"({"items": [{"id": 1}, {"id": 2}]})");
    EXPECT_EQ(list.ReadJson(document).GetCode(), 0);
    EXPECT_EQ(list.GetInstances().size(), 2u);
    QelJsonParseUtf8(document, "null");
    EXPECT_EQ(list.ReadJson(document).GetCode(), 3);
    EXPECT_EQ(list.GetInstances().size(), 2u);
}

// ----- Instances: identity, JSON and table rows -----

TEST_F(ListsBoltNut, InstancesCompareBulkItemsAndTheSizesAndSchedulesTheyName) {
    Instance noSize = Complete(20, 10);
    // Reassigned to an instance with no size and a different quantity, mccs code, bolt type and
    // material, yet still equal to Complete(20, 10): only bulk item, size and schedule are
    // compared, and a missing size is skipped.
    noSize = Instance(nullptr, Schedule(10), 9, L"other", L"BOLT-A", L"", L"", L"");
    // Sizes held as other objects than the cached ones, as after a reset of
    // the size cache.
    const auto withSize = [](const QelPipingSize& size) {
        // Each call wraps a copy in a new shared_ptr, so pointer equality with the cached size
        // cannot decide and the comparison has to look into the size records.
        return Instance(std::make_shared<QelPipingSize>(size), Schedule(10), 4, L"", L"BOLT-A", L"", L"", L"");
    };
    // Copies of cached size 20: one saved under id 29, one unsaved with the same name, one unsaved
    // renamed DN15. The cases show that two saved sizes compare by id and an unsaved one by name.
    QelPipingSize sameNameOtherId = *Size(20);
    sameNameOtherId.SetId(29);
    QelPipingSize unsaved = *Size(20);
    unsaved.SetId(-1);
    QelPipingSize unsavedOtherName = unsaved;
    unsavedOtherName.SetName(L"DN15");
    const struct {
        Instance a;
        Instance b;
        bool equal;
    } cases[] = {
        {Complete(20, 10), Complete(20, 10), true},
        {Complete(20, 10), Complete(20, 10, L"BOLT-B"), false},
        {Complete(20, 10), Complete(21, 10), false},
        {Complete(20, 10), Complete(20, 11), false},
        {Complete(20, 10), withSize(*Size(20)), true},           // the same saved size, another object
        {Complete(20, 10), withSize(sameNameOtherId), false},    // another saved size of that name
        {Complete(20, 10), withSize(unsaved), true},             // an unsaved size of that name
        {Complete(20, 10), withSize(unsavedOtherName), false},
        {Complete(20, 10), noSize, true},                        // a missing size is not compared
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }

    // An id alone makes an instance valid, as do the members of a complete one; a default instance
    // has neither.
    Instance saved;
    saved.SetId(3);
    EXPECT_TRUE(saved.IsValid());
    EXPECT_TRUE(Complete(20, 10).IsValid());
    EXPECT_FALSE(Instance().IsValid());

    Instance lowId = Complete(21, 10);
    lowId.SetId(2);
    Instance highId = Complete(20, 10);
    highId.SetId(8);
    // Both saved, so ids order them (2 before 8) although size 21 would follow size 20.
    EXPECT_TRUE(lowId < highId);
    // Different sizes order as the sizes do; the same size, held twice, does
    // not decide.
    EXPECT_TRUE(Complete(20, 10) < withSize(sameNameOtherId));
    EXPECT_FALSE(withSize(sameNameOtherId) < Complete(20, 10));
    EXPECT_TRUE(withSize(unsaved) < withSize(unsavedOtherName));
    const Instance cached(Size(20), Schedule(10), 4, L"", L"BOLT-A", L"", L"", L"");
    EXPECT_FALSE(cached < withSize(*Size(20)) || withSize(*Size(20)) < cached);
    // Without size and schedule the bolt type orders first ("hex" before "stud"), then the
    // quantity; an instance is never less than itself.
    const Instance a(nullptr, nullptr, 1, L"", L"X", L"hex", L"", L"");
    const Instance b(nullptr, nullptr, 1, L"", L"X", L"stud", L"", L"");
    const Instance c(nullptr, nullptr, 2, L"", L"X", L"stud", L"", L"");
    EXPECT_TRUE(a < b);  // bolt type
    EXPECT_TRUE(b < c);  // then quantity
    EXPECT_FALSE(c < c);
}

TEST_F(ListsBoltNut, InstanceJsonRoundTrip) {
    const struct {
        const char* json;
        const char* written;
    } cases[] = {
        {"{}", R"({"size_id":-1,"schedule_id":-1,"quantity":0})"},
        {R"({"id": 4, "size": {"id": 21}, "schedule_id": 11, "quantity": 3, "mccs_code": "M",
            "bulk_item_name": "B", "bolt_type": "T", "MATL_DESCRIPTION": "D", "bolt_nut_family_id": 7})",
         R"({"id":4,"size_id":21,"schedule_id":11,"quantity":3,"mccs_code":"M","bulk_item_name":"B",)"
         R"("bolt_type":"T","MATL_DESCRIPTION":"D"})"},
    };
    // Read from "{}" the instance gets size and schedule records of id -1, so their ids are
    // written, while a default instance writes only the quantity. The second case shows a nested
    // "size" object read for its id and "bolt_nut_family_id" read but never written.
    for (const auto& c : cases) EXPECT_EQ(JsonOf(FromJsonText<Instance>(c.json)), c.written) << c.json;
    EXPECT_EQ(JsonOf(Instance()), R"({"quantity":0})");

    const Instance withFamily = FromJsonText<Instance>(R"({"bolt_nut_family": {"id": 12}})");
    EXPECT_EQ(withFamily.GetFamilyId(), 12);
    // Reading fills the size with a record of id -1 when the JSON names none.
    EXPECT_EQ(withFamily.GetSize()->Id(), -1);  // never null after a read

    // Zero, negative, fractional and string quantities are each ignored: the code stays 0 and the
    // quantity stays 4.
    for (const char* quantity : {"0", "-2", "1.5", "\"6\""}) {
        Instance kept = Complete(20, 10);
        QelJsonDocument document;
        QelJsonParseUtf8(document, std::string(R"({"quantity": )") + quantity + "}");
        EXPECT_EQ(kept.FromJson(document).GetCode(), 0);
        EXPECT_EQ(kept.GetQuantity(), 4u) << quantity;
    }
}

TEST_F(ListsBoltNut, CompleteJsonNeedsSizeScheduleQuantityCodeAndBulkItem) {
    const struct {
        const char* json;
        // Completeness asks only that each key be present, size and schedule by id or as nested
        // object: empty texts, a null bulk item and empty nested objects still count, while a
        // missing key or a document that is no object does not.
        bool complete;
    } cases[] = {
        {R"({"size_id": 1, "schedule_id": 1, "quantity": 1, "mccs_code": "", "bulk_item_name": null})", true},
        {R"({"size": {}, "schedule": {}, "quantity": 1, "mccs_code": "", "bulk_item_name": ""})", true},
        {R"({"schedule_id": 1, "quantity": 1, "mccs_code": "", "bulk_item_name": ""})", false},
        {R"({"size_id": 1, "quantity": 1, "mccs_code": "", "bulk_item_name": ""})", false},
        {R"({"size_id": 1, "schedule_id": 1, "mccs_code": "", "bulk_item_name": ""})", false},
        {R"({"size_id": 1, "schedule_id": 1, "quantity": 1, "bulk_item_name": ""})", false},
        {R"({"size_id": 1, "schedule_id": 1, "quantity": 1, "mccs_code": ""})", false},
        {"[]", false},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        QelJsonParseUtf8(document, c.json);
        EXPECT_EQ(Instance::IsCompleteJson(document), c.complete) << c.json;
    }
}

TEST_F(ListsBoltNut, ReadsATableRowInAnyLetterCase) {
    // Column names match whatever their letter case; "DN10" resolves to cached size 20; the
    // bolt-nut code goes out through code rather than into the instance; MATL_DESC feeds the
    // material description; the empty and unknown columns are ignored.
    QelRowMap row;
    row[L"size"] = QelValue(L"DN10");
    row[L"Sch_Rate"] = QelValue(L"160");  // not cached: added to the schedule cache
    row[L"quantity"] = QelValue(8);
    row[L"BOLT_NUT_CODE"] = QelValue(L"B9");
    row[L"MATL_DESC"] = QelValue(L"A193");
    // A value-less cell is skipped, so the bulk item copied in by CopyDescriptionFrom below
    // survives.
    row[L"BULK_ITEM_NAME"] = QelValue();  // no value: skipped
    row[L"MCAT_FILE"] = QelValue(L"bolts.mcat");
    row[L""] = QelValue(L"ignored");
    row[L"COLOUR"] = QelValue(L"ignored");
    QelString code;
    Instance instance;
    instance.CopyDescriptionFrom(Complete(20, 10, L"KEPT"));
    // The schedule value "160" is not cached, so FromTable adds it to the schedule cache and the
    // instance holds that new cached record, the one FindByValue returns.
    EXPECT_EQ(instance.FromTable(row, code).GetCode(), 0);
    EXPECT_EQ(code, L"B9");
    EXPECT_EQ(instance.GetSize(), Size(20));
    EXPECT_EQ(instance.GetSchedule()->Value(), L"160");
    EXPECT_EQ(instance.GetSchedule(), QelPipingScheduleGlobal::Instance()->FindByValue(L"160"));
    EXPECT_EQ(instance.GetQuantity(), 8u);
    EXPECT_EQ(instance.GetMaterialDescription(), L"A193");
    EXPECT_EQ(instance.GetBulkItemName(), L"KEPT");
    EXPECT_EQ(instance.GetMcatFile(), L"bolts.mcat");
    EXPECT_EQ(instance.GetMccsCode(), L"");

    QelRowMap negative;
    // A negative quantity is ignored with code 0, and an empty row gives 3.
    negative[L"QUANTITY"] = QelValue(-3);
    EXPECT_EQ(instance.FromTable(negative, code).GetCode(), 0);
    EXPECT_EQ(instance.GetQuantity(), 8u);  // no count below zero

    EXPECT_EQ(instance.FromTable(QelRowMap(), code).GetCode(), 3);
}

// ----- REST -----

TEST_F(ListsBoltNut, EveryGetAsksForFullDetail) {
    Answer("GET", "bolt_nut_families", R"({"bolt_nut_families": [{"id": 1, "bolt_nut_code": "B1"}, {"id": 2}]})");
    Answer("GET", "bolt_nut_families/2", R"({"bolt_nut_family": {"id": 2, "bolt_nut_code": "B2"}})");
    EXPECT_EQ(Family::FetchList().size(), 2u);
    EXPECT_EQ(Family::Fetch(2).Code(), L"B2");
    // Like the schedule's, Fetch(0) asks the list route and returns a default family.
    EXPECT_EQ(Family::Fetch(0).Id(), -1);
    size_t families = 0;
    for (const auto& request : service_.Requests()) {
        // Only family routes are tallied: the list, by-id and Fetch(0) requests make three, each
        // with with_full_detail=true, while MakeGetRequest with false sends no query.
        if (request.path.find("bolt_nut_families") == std::string::npos) continue;
        ++families;
        EXPECT_EQ(request.query, "with_full_detail=true") << request.path;
    }
    EXPECT_EQ(families, 3u);
    Family::MakeGetRequest(2, false);
    EXPECT_EQ(service_.LastRequest().query, "");
}

TEST_F(ListsBoltNut, PatchSendsOnlyCompleteInstances) {
    Family family = Coded(5, L"B1");
    service_.ClearRequests();
    // With no instances MakePatchRequest sends nothing and gives an empty response.
    EXPECT_EQ(family.MakePatchRequest().GetResponse(), L"");
    EXPECT_EQ(service_.RequestCount(), 0u);

    // The instance with an empty bulk item is left out of the PATCH body; only the complete one
    // goes under the attributes key.
    family.AddInstance(Instance(Size(20), Schedule(10), 1, L"M", L"", L"", L"", L""));  // no bulk item
    family.AddInstance(Complete(21, 11));
    family.MakePatchRequest();
    EXPECT_EQ(Compact(LastBody("PATCH", "bolt_nut_families/5")),
              R"({"id":5,"bolt_nut_code":"B1","bolt_nut_instances_attributes":[)"
              R"({"size_id":21,"schedule_id":11,"quantity":4,"mccs_code":"MC-1","bulk_item_name":"BOLT-A",)"
              R"("bolt_type":"stud","MATL_DESCRIPTION":"A193"}]})");
}

TEST_F(ListsBoltNut, CreatePostsThenPatchesTheInstances) {
    // Registered once, this answer serves both creates below with id 5.
    Answer("POST", "bolt_nut_families", R"({"bolt_nut_families": [{"id": 5, "bolt_nut_code": "B1"}]})");
    Answer("PATCH", "bolt_nut_families/5", R"({"bolt_nut_family": {"id": 5, "description": "patched"},
        "bolt_nut_instances": {"created": [{"id": 51, "bulk_item_name": "NEW"}]}})");

    Family bare = Coded(-1, L"B1");
    // A family without instances needs only the POST: its id comes from the answer and no PATCH
    // follows. The POST body holds the family alone in the plural list.
    EXPECT_EQ(bare.Create().GetCode(), 0);
    EXPECT_EQ(bare.Id(), 5);
    EXPECT_EQ(Sent("POST", "bolt_nut_families"), 1u);
    EXPECT_EQ(Sent("PATCH", "bolt_nut_families/5"), 0u);
    EXPECT_EQ(Compact(LastBody("POST", "bolt_nut_families")), R"({"bolt_nut_families":[{"bolt_nut_code":"B1"}]})");

    Family withInstance = Coded(-1, L"B1");
    withInstance.AddInstance(Complete(20, 10));
    // With an instance Create follows the POST with a PATCH to the new id; the PATCH answer's
    // family members, such as the description, are read, and its created instance is appended.
    EXPECT_EQ(withInstance.Create().GetCode(), 0);
    EXPECT_EQ(Sent("PATCH", "bolt_nut_families/5"), 1u);
    EXPECT_EQ(withInstance.Description(), L"patched");
    ASSERT_EQ(withInstance.GetInstances().size(), 2u);  // the created instance is appended
    EXPECT_EQ(withInstance.GetInstances()[1].GetId(), 51);
}

TEST_F(ListsBoltNut, CreateCodes) {
    // Unlike the schedule's, a family's error answer gives 5; an empty answer gives 1; an empty
    // list 5; a list record without id 3; a singular record 0; an answer with neither member 3.
    // Only the first two carry the answer as message.
    const struct {
        const char* answer;
        int code;
        bool answerAsMessage;
    } cases[] = {
        {R"({"errors": ["code taken"]})", 5, true},  // an error answer reads 5 for families
        {"", 1, true},
        {R"({"bolt_nut_families": []})", 5, false},
        {R"({"bolt_nut_families": [{"name": "no id"}]})", 3, false},
        {R"({"bolt_nut_family": {"id": 8}})", 0, false},
        {R"({"something": 1})", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer("POST", "bolt_nut_families", c.answer);
        Family family = Coded(-1, L"B1");
        const QelError result = family.Create();
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetMessage(), c.answerAsMessage ? QelString(c.answer) : QelString());
    }
}

TEST_F(ListsBoltNut, UpdateFallsBackToOneInstanceAtATime) {
    Family family = Coded(-1, L"B1");
    family.AddInstance(Complete(20, 10));
    // An unsaved family gives 9; a saved family without instances gives 5 and sends nothing.
    EXPECT_EQ(family.Update().GetCode(), 9);

    Family empty = Coded(5, L"B1");
    service_.ClearRequests();
    EXPECT_EQ(empty.Update().GetCode(), 5);
    EXPECT_EQ(service_.RequestCount(), 0u);

    family.SetId(5);
    family.AddInstance(Complete(21, 11, L"BOLT-B"));
    const std::string refusal = R"({"errors": {"bolt_nut_instances": ["invalid"]}})";
    // When the PATCH is refused with 422, Update POSTs each instance alone to the family route,
    // two POSTs here; each instance takes family id 5 and the answer's id 90, while the result
    // still reports 1 with the refusal as message.
    Answer("PATCH", "bolt_nut_families/5", refusal, 422);
    Answer("POST", "bolt_nut_families/5", R"({"bolt_nut_instances": [{"id": 90}]})");
    const QelError result = family.Update();
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(result.GetMessage(), QelString(refusal));
    EXPECT_EQ(Sent("POST", "bolt_nut_families/5"), 2u);
    for (const Instance& instance : family.GetInstances()) {
        EXPECT_EQ(instance.GetFamilyId(), 5);
        EXPECT_EQ(instance.GetId(), 90);
    }
    // The one-by-one POST puts the instance under "bolt_nut_instances", not the attributes key.
    EXPECT_EQ(Compact(LastBody("POST", "bolt_nut_families/5")),
              R"({"bolt_nut_instances":[{"size_id":21,"schedule_id":11,"quantity":4,"mccs_code":"MC-1",)"
              R"("bulk_item_name":"BOLT-B","bolt_type":"stud","MATL_DESCRIPTION":"A193"}]})");
}

TEST_F(ListsBoltNut, UpdateSavesTheUnsavedInstancesInPlace) {
    Family family = Coded(5, L"B1");
    family.AddInstance(Complete(20, 10));
    family.AddInstance(Instance(Size(21), Schedule(11), 1, L"M", L"", L"", L"", L""));  // incomplete: not sent
    family.AddInstance(Complete(21, 11, L"BOLT-B"));
    // The created records come in another order than the instances were sent, and each is matched
    // to the instance it describes by its content, not by position.
    const std::string created =
        R"({"created": [{"id": 81, "size_id": 21, "schedule_id": 11, "quantity": 4, "mccs_code": "MC-1",)"
        R"( "bulk_item_name": "BOLT-B"}, {"id": 80, "size_id": 20, "schedule_id": 10, "quantity": 4,)"
        R"( "mccs_code": "MC-1", "bulk_item_name": "BOLT-A"}]})";
    Answer("PATCH", "bolt_nut_families/5", R"({"bolt_nut_family": {"id": 5}, "bolt_nut_instances": )" + created + "}");
    const auto ids = [&family]() {
        std::vector<int> list;
        for (const Instance& instance : family.GetInstances()) list.push_back(instance.GetId());
        return list;
    };
    EXPECT_EQ(family.Update().GetCode(), 0);
    // 80 goes to the first instance and 81 to the third; the incomplete one was not sent and keeps
    // -1. Members that never travel, such as the mcat file, stay.
    EXPECT_EQ(ids(), (std::vector<int>{80, -1, 81}));
    EXPECT_EQ(family.GetInstances()[0].GetMcatFile(), L"bolts.mcat");  // what never travels stays

    // The next update names them by their ids; an answer that lists them as
    // created again, in both of its places, adds nothing.
    Answer("PATCH", "bolt_nut_families/5", R"({"bolt_nut_family": {"id": 5, "bolt_nut_instances": )" + created +
                                               R"(}, "bolt_nut_instances": )" + created + "}");
    // Created records naming ids the family already holds, inside the family object and at the top
    // level, add no instances, and the body names both sent instances by id.
    EXPECT_EQ(family.Update().GetCode(), 0);
    EXPECT_EQ(ids(), (std::vector<int>{80, -1, 81}));
    const std::string body = LastBody("PATCH", "bolt_nut_families/5");
    EXPECT_NE(body.find(R"("id":80,)"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("id":81,)"), std::string::npos) << body;
}

TEST_F(ListsBoltNut, InstanceCreateNeedsItsFamily) {
    Instance orphan = Complete(20, 10);
    service_.ClearRequests();
    // An instance without a family id is not created: 1, an empty message and no request.
    const QelError result = orphan.Create();
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(result.GetMessage(), L"");
    EXPECT_EQ(service_.RequestCount(), 0u);

    // The answer's references replace the instance's; those it leaves out
    // stay as they were.
    const struct {
        const char* answer;
        int code;
        int id;
        int sizeId;
        int scheduleId;
    } cases[] = {
        {R"({"bolt_nut_instances": [{"id": 77}]})", 0, 77, 20, 10},
        {R"({"bolt_nut_instance": {"id": 78}})", 0, 78, 20, 10},
        {R"({"bolt_nut_instance": {"id": 79, "size_id": 21}})", 0, 79, 21, 10},
        {R"({"bolt_nut_instance": {"id": 80, "schedule": {"id": 11}}})", 0, 80, 20, 11},
        {R"({"bolt_nut_instance": {"id": 81, "size_id": null}})", 0, 81, -1, 10},
        {R"({"bolt_nut_instances": []})", 5, -1, 20, 10},
        {R"({"error": "family locked"})", 1, -1, 20, 10},
    };
    // The POST goes to the family's route. A list record or a singular one gives the id; a size_id
    // of 21 or a nested schedule of 11 replaces that reference, a null size_id leaves a size
    // record of id -1; an empty list gives 5 and an error answer 1, both keeping id -1.
    for (const auto& c : cases) {
        Answer("POST", "bolt_nut_families/3", c.answer);
        Instance instance = Complete(20, 10);
        instance.SetFamilyId(3);
        EXPECT_EQ(instance.Create().GetCode(), c.code) << c.answer;
        EXPECT_EQ(instance.GetId(), c.id) << c.answer;
        EXPECT_EQ(instance.GetSize()->Id(), c.sizeId) << c.answer;
        EXPECT_EQ(instance.GetSchedule()->Id(), c.scheduleId) << c.answer;
    }

    // The family's next PATCH names the instance's size and schedule.
    Answer("POST", "bolt_nut_families/3", R"({"bolt_nut_instances": [{"id": 77}]})");
    Instance created = Complete(20, 10);
    created.SetFamilyId(3);
    ASSERT_EQ(created.Create().GetCode(), 0);
    Family family = Coded(3, L"B1");
    family.AddInstance(created);
    Answer("PATCH", "bolt_nut_families/3", R"({"bolt_nut_family": {"id": 3}})");
    // After the create, the family's PATCH names the instance by id 77 together with its size and
    // schedule ids.
    EXPECT_EQ(family.Update().GetCode(), 0);
    EXPECT_EQ(Compact(LastBody("PATCH", "bolt_nut_families/3")),
              R"({"id":3,"bolt_nut_code":"B1","bolt_nut_instances_attributes":[{"id":77,"size_id":20,)"
              R"("schedule_id":10,"quantity":4,"mccs_code":"MC-1","bulk_item_name":"BOLT-A","bolt_type":"stud",)"
              R"("MATL_DESCRIPTION":"A193"}]})");
}

TEST_F(ListsBoltNut, DeleteFamiliesAndInstances) {
    Family family = Coded(-1, L"B1");
    Instance instance = Complete(20, 10);
    service_.ClearRequests();
    // An unsaved family or instance gives 9 and sends nothing.
    EXPECT_EQ(family.Delete().GetCode(), 9);
    EXPECT_EQ(instance.Delete().GetCode(), 9);
    EXPECT_EQ(service_.RequestCount(), 0u);

    // Instances are deleted through their own route, bolt_nut_instances/<id>, not the family's; a
    // successful delete resets the id to -1 and keeps the code.
    Answer("DELETE", "bolt_nut_families/4", "{}");
    Answer("DELETE", "bolt_nut_instances/40", "{}");
    family.SetId(4);
    instance.SetId(40);
    EXPECT_EQ(family.Delete().GetCode(), 0);
    EXPECT_EQ(instance.Delete().GetCode(), 0);
    EXPECT_EQ(family.Id(), -1);
    EXPECT_EQ(instance.GetId(), -1);
    EXPECT_EQ(family.Code(), L"B1");

    instance.SetId(41);  // no route: an error answer
    // The unanswered route gives 1 and the id stays 41.
    EXPECT_EQ(instance.Delete().GetCode(), 1);
    EXPECT_EQ(instance.GetId(), 41);
}

}  // namespace
}  // namespace quelmarin
