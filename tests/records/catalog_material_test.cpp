// Materials: their JSON form (a density only from floating-point numbers or
// texts), the material type check, host material parameters, and where their
// REST operations differ from the other catalogue records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/QelMaterial.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::JsonOf;
using testing::ParseJson;
using testing::RecordedRequest;
using testing::Utf8;

// Builds a material with only a code, no type, a density of -1 and the given id, leaving
// description and filename empty.
QelMaterial Material(int id, const wchar_t* code) {
    QelMaterial material(code, L"", L"", -1.0, L"");
    material.SetId(id);
    return material;
}

TEST(CatalogMaterial, SetMaterialTypeKeepsTheTextAsGiven) {
    const struct {
        const wchar_t* text;
        int code;
        const wchar_t* stored;  // starting from "fitting"
    } cases[] = {
        {L"pipe", 0, L"pipe"},
        {L" Pipe ", 0, L" Pipe "},
        {L"INSULATION", 0, L"INSULATION"},
        {L"\tfitting\n", 0, L"\tfitting\n"},
        {L"pipes", 18, L"fitting"},
        {L"", 18, L"fitting"},
        {L"steel", 18, L"fitting"},
    };
    for (const auto& c : cases) {
        // Each case starts from the type fitting. The three types are accepted in any case and
        // with surrounding whitespace, and the text is stored as given; anything else returns 18
        // and keeps fitting.
        QelMaterial material(L"A1", L"fitting", L"", -1.0, L"");
        const QelError result = material.SetMaterialType(c.text);
        EXPECT_EQ(result.GetCode(), c.code) << Utf8(c.text);
        EXPECT_EQ(material.MaterialType(), c.stored) << Utf8(c.text);
    }
    EXPECT_EQ(QelError::ErrorText(18), L"Invalid Type.");

    // The constructor drops a type outside the three.
    EXPECT_TRUE(QelMaterial(L"A1", L"steel", L"", 1.0, L"").MaterialType().empty());
}

TEST(CatalogMaterial, ToJson) {
    const struct {
        QelMaterial material;
        const char* expected;
    } cases[] = {
        {QelMaterial(), R"({"description":"","filename":""})"},
        {QelMaterial(L"A1", L"", L"", -1.0, L""), R"({"code":"A1","description":"A1","filename":"A1"})"},
        {QelMaterial(L"A1", L"", L"", 0.0, L""), R"({"code":"A1","description":"A1","filename":"A1","density":1.0})"},
        {QelMaterial(L"A1", L"pipe", L"Carbon steel", 7.85, L"a1.mtl"),
         R"({"code":"A1","material_type":"pipe","description":"Carbon steel","filename":"a1.mtl","density":7.85})"},
        {QelMaterial(L"", L"", L"d", -0.5, L"f"), R"({"description":"d","filename":"f"})"},
    };
    // From the rows: an empty description or filename is written as the code, a density below 0 is
    // left out, 0.0 is written as 1.0, and an empty code is left out like the missing id.
    for (const auto& c : cases) EXPECT_EQ(JsonOf(c.material), c.expected);

    QelMaterial saved = Material(0, L"B2");
    // An id of 0 is written.
    EXPECT_EQ(JsonOf(saved), R"({"id":0,"code":"B2","description":"B2","filename":"B2"})");
}

TEST(CatalogMaterial, FromJson) {
    const struct {
        const char* json;
        int code;
        int id;
        const wchar_t* materialCode;
        const wchar_t* type;
        double density;
    } cases[] = {
        // Start: id 2, code "OLD", type "pipe", density 3.5.
        {R"({"id": 5, "code": "A1", "material_type": "steel", "density": 7.85})", 0, 5, L"A1", L"steel", 7.85},
        {R"({"density": "7.85"})", 0, 2, L"OLD", L"pipe", 7.85},
        {R"({"density": 7})", 0, 2, L"OLD", L"pipe", 3.5},
        {R"({"density": 7.0})", 0, 2, L"OLD", L"pipe", 7.0},
        {R"({"density": 7e0})", 0, 2, L"OLD", L"pipe", 7.0},
        {R"({"density": "heavy"})", 0, 2, L"OLD", L"pipe", 0.0},
        {R"({"density": null, "code": 4, "id": 1.5})", 0, 2, L"OLD", L"pipe", 3.5},
        {R"({"density": true, "material_type": null})", 0, 2, L"OLD", L"pipe", 3.5},
        {"null", 3, 2, L"OLD", L"pipe", 3.5},
        {"[{\"id\": 5}]", 3, 2, L"OLD", L"pipe", 3.5},
    };
    // Each row starts from the same record. Only a floating-point number or a text sets the
    // density: "7.85" and 7e0 are read, the integer 7, null and true are not, and text that is no
    // number gives 0.0. JSON sets material_type to steel, which SetMaterialType refuses. A numeric
    // code and a fractional id are ignored, and a document that is no object returns 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QelMaterial material(L"OLD", L"pipe", L"desc", 3.5, L"old.mtl");
        material.SetId(2);
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(material.FromJson(document).GetCode(), c.code);
        EXPECT_EQ(material.Id(), c.id);
        EXPECT_EQ(material.Code(), c.materialCode);
        EXPECT_EQ(material.MaterialType(), c.type);
        EXPECT_DOUBLE_EQ(material.Density(), c.density);
        EXPECT_EQ(material.Description(), L"desc");
        // No row changes the description or the filename.
        EXPECT_EQ(material.Filename(), L"old.mtl");
    }

    // Written and read back.
    QelJsonDocument document;
    ParseJson(document, JsonOf(QelMaterial(L"A1", L"insulation", L"Wool", 0.1, L"wool.mtl")));
    const QelMaterial back(document);
    EXPECT_EQ(back.Code(), L"A1");
    EXPECT_EQ(back.MaterialType(), L"insulation");
    EXPECT_EQ(back.Description(), L"Wool");
    EXPECT_DOUBLE_EQ(back.Density(), 0.1);
    EXPECT_EQ(back.Filename(), L"wool.mtl");
}

TEST(CatalogMaterial, FromTableReadsHostMaterialParameters) {
    QelMaterial material(L"OLD", L"pipe", L"desc", 3.5, L"old.mtl");
    material.SetId(4);
    // Each row pairs a parameter name with a value; only exact names such as MATL_CODE are taken,
    // and shorter rows and unknown names are skipped.
    const std::vector<std::vector<QelValue>> rows = {
        {QelValue(L"PRO_UNIT_SYS"), QelValue(L"x")},
        {QelValue(L"MATL_CODE"), QelValue(L"A1")},
        {QelValue(L"MATL_DENSITY"), QelValue(7.85)},
        {QelValue(L"MATL_CODE")},  // too short: skipped
        {},
        {QelValue(L"matl_desc"), QelValue(L"names are exact")},
        {QelValue(L"UNKNOWN"), QelValue(L"y")},
    };
    EXPECT_EQ(material.FromTable(rows).GetCode(), 0);
    EXPECT_EQ(material.Code(), L"A1");
    EXPECT_DOUBLE_EQ(material.Density(), 7.85);
    // Members without a row keep their values, and the type and id are never set from the table.
    EXPECT_EQ(material.Description(), L"desc");
    EXPECT_EQ(material.Filename(), L"old.mtl");
    EXPECT_EQ(material.MaterialType(), L"pipe");
    EXPECT_EQ(material.Id(), 4);

    // Later rows win; an int density is converted, a text one is no number.
    EXPECT_EQ(material
                  .FromTable({{QelValue(L"MATL_DESC"), QelValue(L"first")},
                              {QelValue(L"MATL_DESC"), QelValue(L"second")},
                              {QelValue(L"MATL_FILE"), QelValue(L"a1.mtl")},
                              {QelValue(L"MATL_DENSITY"), QelValue(8)}})
                  .GetCode(),
              0);
    EXPECT_EQ(material.Description(), L"second");
    EXPECT_EQ(material.Filename(), L"a1.mtl");
    EXPECT_DOUBLE_EQ(material.Density(), 8.0);
    material.FromTable({{QelValue(L"MATL_DENSITY"), QelValue(L"7.85")}});
    EXPECT_DOUBLE_EQ(material.Density(), 0.0);

    // An empty table returns 3 and leaves the code as it was.
    EXPECT_EQ(material.FromTable({}).GetCode(), 3);
    EXPECT_EQ(material.Code(), L"A1");
}

TEST(CatalogMaterial, IdentityAndStatics) {
    // Equal ids decide even across codes, and ids 4 and 5 differ. With an id of -1 the codes
    // decide, and id 0 acts the same way here, so A and A match despite ids 0 and 5.
    EXPECT_TRUE(Material(4, L"A") == Material(4, L"B"));
    EXPECT_TRUE(Material(4, L"A") == Material(-1, L"A"));
    EXPECT_FALSE(Material(4, L"A") == Material(-1, L"B"));
    EXPECT_FALSE(Material(4, L"A") == Material(5, L"A"));
    EXPECT_TRUE(Material(0, L"A") == Material(5, L"A"));
    // Ordering follows the ids in these cases: 3 comes before 9 although Z sorts after A.
    EXPECT_TRUE(Material(3, L"Z") < Material(9, L"A"));
    EXPECT_TRUE(Material(-1, L"A") < Material(3, L"Z"));

    EXPECT_FALSE(QelMaterial::IsValid(nullptr));
    EXPECT_EQ(QelMaterial::GetId(nullptr), -1);
    EXPECT_TRUE(QelMaterial::GetCode(nullptr).empty());
    EXPECT_TRUE(QelMaterial::GetMaterialType(nullptr).empty());
    EXPECT_TRUE(QelMaterial::GetDescription(nullptr).empty());
    EXPECT_TRUE(QelMaterial::GetFilename(nullptr).empty());
    // A null pointer gives -1.0 as the density.
    EXPECT_EQ(QelMaterial::GetDensity(nullptr), -1.0);

    const QelMaterial material(L"A1", L"fitting", L"d", 2.5, L"f");
    EXPECT_TRUE(QelMaterial::IsValid(&material));
    EXPECT_EQ(QelMaterial::GetMaterialType(&material), L"fitting");
    EXPECT_EQ(QelMaterial::GetDensity(&material), 2.5);
    const QelMaterial noCode;
    // A material without a code is invalid.
    EXPECT_FALSE(QelMaterial::IsValid(&noCode));

    // Resource returns the shared Material resource itself, at the same address.
    EXPECT_EQ(&QelMaterial::Resource(), &QelAppServerResource::Material);
    EXPECT_EQ(QelMaterial::SingularKey(), L"material");
    EXPECT_EQ(QelMaterial::PluralKey(), L"materials");
}

class CatalogMaterialRest : public testing::CatalogServiceFixture {
protected:
    const std::string path_ = ApiPath("materials");
};

TEST_F(CatalogMaterialRest, DeleteOfAnUnsavedMaterialIsABadInput) {
    QelMaterial material = Material(-1, L"A1");
    // Ids -1 and 0 both count as unsaved: Delete returns 3 and sends no request.
    EXPECT_EQ(material.Delete().GetCode(), 3);
    material.SetId(0);
    EXPECT_EQ(material.Delete().GetCode(), 3);
    EXPECT_EQ(service_.RequestCount(), 0u);

    service_.Answer("DELETE", ApiPath("materials/7"), 200, R"({"material": {"id": 7}})");
    material.SetId(7);
    EXPECT_EQ(material.Delete().GetCode(), 0);
    // A successful delete resets the id to -1.
    EXPECT_EQ(material.Id(), -1);
    EXPECT_EQ(service_.LastRequest().method, "DELETE");
    EXPECT_EQ(service_.LastRequest().path, ApiPath("materials/7"));
}

TEST_F(CatalogMaterialRest, CreateReadsTheListOrTheSingleMember) {
    const struct {
        const char* answer;
        int code;
        int id;
    } cases[] = {
        {R"({"materials": [{"id": 8, "code": "A1"}]})", 0, 8},
        {R"({"material": {"id": 9}})", 0, 9},
        {R"({"materials": [], "material": {"id": 9}})", 5, -1},
        {R"({"materials": {"id": 9}, "material": {"id": 9}})", 0, -1},
        {R"({"errors": {"code": ["taken"]}})", 1, -1},
    };
    // Create reads the plural list when one is present: an empty list gives 5 even beside a
    // singular member, and a plural member that is no list gives 0 with the id unchanged. The
    // singular member is read only when no plural member exists, and an errors answer gives 1
    // despite status 200.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        service_.Answer("POST", path_, 200, c.answer);
        QelMaterial material(L"A1", L"pipe", L"", 7.85, L"");
        EXPECT_EQ(material.Create().GetCode(), c.code);
        EXPECT_EQ(material.Id(), c.id);
        // The body fills the empty description and filename with the code.
        EXPECT_EQ(service_.LastRequest().body,
                  R"({"materials":[{"code":"A1","material_type":"pipe","description":"A1","filename":"A1",)"
                  R"("density":7.85}]})");
    }
}

TEST_F(CatalogMaterialRest, CreateListRetriesOneByOneAfterAnErrorAnswer) {
    const std::string error = R"({"errors": ["invalid"]})";
    service_.Answer("POST", path_, 422, error);
    const auto first = std::make_shared<QelMaterial>(Material(-1, L"A1"));
    const auto second = std::make_shared<QelMaterial>(Material(-1, L"B2"));
    // After a 422 on the whole list, CreateList posts each material on its own, three requests in
    // all with the last carrying B2 alone; the result keeps code 1 and the error body.
    const QelError result = QelMaterial::CreateList({first, second});
    EXPECT_EQ(result.GetCode(), 1);
    EXPECT_EQ(Utf8(result.GetMessage()), error);
    const std::vector<RecordedRequest> requests = service_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].body, R"({"materials":[{"code":"B2","description":"B2","filename":"B2"}]})");

    service_.ClearRequests();
    service_.Answer("POST", path_, 200, R"({"materials": [{"id": 2, "code": "B2"}, {"id": 1, "code": "A1"}]})");
    // Answered ids are matched by equality, not position: with every id at -1 the codes decide.
    EXPECT_EQ(QelMaterial::CreateList({first, second}).GetCode(), 0);
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(second->Id(), 2);
    EXPECT_EQ(service_.RequestCount(), 1u);
}

TEST_F(CatalogMaterialRest, FetchAndFetchList) {
    service_.Answer("GET", ApiPath("materials/3"), 200, R"({"material": {"id": 3, "code": "C3", "density": "2.7"}})");
    const QelMaterial material = QelMaterial::Fetch(3);
    EXPECT_EQ(material.Code(), L"C3");
    // A density sent as text is parsed.
    EXPECT_DOUBLE_EQ(material.Density(), 2.7);

    service_.Answer("GET", path_, 200, R"({"materials": [{"id": 3, "code": "C3"}, [], {"id": 4, "code": "D4"}]})");
    // The array entry in the list is skipped.
    const std::vector<QelMaterial> list = QelMaterial::FetchList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Code(), L"D4");
    service_.Stop();
    // With the service stopped, FetchList returns an empty list.
    EXPECT_TRUE(QelMaterial::FetchList().empty());
}

}  // namespace
}  // namespace quelmarin
