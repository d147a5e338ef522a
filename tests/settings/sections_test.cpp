// The General section and the application sections: their defaults and the
// loaded settings their Set operations take.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/settings/QelSettings.h"
#include "common/settings/QelSettingsGeneral.h"
#include "common/settings/QelSettingsSections.h"
#include "platform/windows/WinEnvironment.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace {

// Wraps a new setting in a shared pointer with an empty description and, unless one is given, an
// empty product. The sections' Set accepts such settings by name, so most cases below leave the
// product out.
QelSettingPtr Make(const QelString& name, const QelValue& value, const QelString& product = L"") {
    return std::make_shared<QelSetting>(name, L"", value, product);
}

// ServerFixture gives LocalAppData = C:\Users\tester\AppData\Local.
using GeneralSection = testing::ServerFixture;
using ApplicationSections = testing::ServerFixture;

// The fixture's LocalAppData is the root of every default path. The members carry no service data:
// they have product "General", an empty description, no default value and id -1.
TEST_F(GeneralSection, Defaults) {
    const QelSettingsGeneral general;
    // Worked: C:\Users\tester\AppData\Local plus "\Quelmarin\" gives the installation path. The
    // log path adds "logs\" to it, and the metrics path adds "logs\metrics" without a closing
    // backslash.
    EXPECT_EQ(general.GetInstallationPath(), L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\");
    EXPECT_EQ(QelSetting::GetValue(general.GetApplicationLogFilePath()),
              QelValue("C:\\Users\\tester\\AppData\\Local\\Quelmarin\\logs\\"));
    EXPECT_EQ(QelSetting::GetValue(general.GetApplicationMetricsFilePath()),
              QelValue("C:\\Users\\tester\\AppData\\Local\\Quelmarin\\logs\\metrics"));
    EXPECT_EQ(QelSetting::GetValue(general.GetGenerateLogFiles()), QelValue(true));
    EXPECT_EQ(QelSetting::GetValue(general.GetGenerateMetricsFiles()), QelValue(true));
    EXPECT_EQ(QelSetting::GetValue(general.GetSpecialCharacterFixes()), QelValue("Disabled"));
    EXPECT_FALSE(general.IsSwitchOn());
    EXPECT_TRUE(general.IsLabelPrefix());
    EXPECT_EQ(general.GetDelimiter(), L"_");
    EXPECT_EQ(general.GetPointLabel(), L"");
    EXPECT_EQ(general.GetPublishGeometryLabel(), L"");

    // The member's name is held in upper case. Its declared type follows the value it was built
    // from: STRING for this text, and BOOL for the log-files switch.
    const QelSettingPtr log = general.GetApplicationLogFilePath();
    EXPECT_EQ(log->GetName(), L"APPLICATION LOG FILE PATH");
    EXPECT_EQ(log->GetProduct(), L"General");
    EXPECT_EQ(log->GetDescription(), L"");
    EXPECT_EQ(log->GetValueType(), QelValueType::STRING);
    EXPECT_EQ(general.GetGenerateLogFiles()->GetValueType(), QelValueType::BOOL);
    EXPECT_FALSE(log->GetDefaultValue().HasValue());
    EXPECT_EQ(log->GetId(), -1);

    // A reference the environment cannot resolve stays as written.
    platform::UnsetEnv(L"LocalAppData");
    // A fresh section is built here because the const one above expanded its paths when it was
    // constructed, before the variable was unset.
    EXPECT_EQ(QelSettingsGeneral().GetInstallationPath(), L"%LocalAppData%\\Quelmarin\\");
}

// Path members keep the loaded pointer itself and expand environment references inside it, in both
// the %NAME% and the $NAME forms.
TEST_F(GeneralSection, PathSettingsAreTakenAndExpanded) {
    // With QELTEST_WORK = D:\projects, "%QELTEST_WORK%\work\" becomes "D:\projects\work\" and
    // "$QELTEST_WORK\logs" becomes "D:\projects\logs".
    platform::SetEnv(L"QELTEST_WORK", L"D:\\projects");
    QelSettingsGeneral general;
    // Names match whatever their case: this mixed-case name and the lower-case log name below both
    // give code 0.
    const QelSettingPtr loaded = Make(L"Installation Path", QelValue("%QELTEST_WORK%\\work\\"), L"General");
    EXPECT_EQ(general.Set(loaded).GetCode(), 0);
    EXPECT_EQ(general.GetInstallationPath(), L"D:\\projects\\work\\");
    // The loaded setting itself now holds the expanded text.
    EXPECT_EQ(loaded->GetValue(), QelValue("D:\\projects\\work\\"));
    // The comparison is of pointers, so the section holds the very object that was loaded, not a
    // copy of it.
    EXPECT_EQ(general.GetInstallationPathSetting(), loaded);

    const QelSettingPtr log = Make(L"application log file path", QelValue("$QELTEST_WORK\\logs"));
    EXPECT_EQ(general.Set(log).GetCode(), 0);
    EXPECT_EQ(general.GetApplicationLogFilePath(), log);
    EXPECT_EQ(log->GetValue(), QelValue("D:\\projects\\logs"));

    // A path setting without a value takes the member with an empty text.
    const QelSettingPtr metrics = Make(L"APPLICATION METRICS FILE PATH", QelValue());
    // A NONE value becomes the empty text "" rather than staying NONE.
    EXPECT_EQ(general.Set(metrics).GetCode(), 0);
    EXPECT_EQ(metrics->GetValue(), QelValue(""));
    // Removed so that later tests do not see the variable.
    platform::UnsetEnv(L"QELTEST_WORK");
}

// Label members keep the text form of whatever value they are given. The delimiter does the same,
// and the feature-style member turns into a prefix or suffix choice.
TEST_F(GeneralSection, LabelsDelimiterAndStyle) {
    QelSettingsGeneral general;
    // Each row holds a name, the loaded value, a pointer to the getter that reads the member back,
    // and the expected text. INT 3 becomes "3" and a NONE value becomes "".
    const struct {
        const wchar_t* name;
        QelValue value;
        QelString (QelSettingsGeneral::*getter)() const;
        const wchar_t* text;
    } labels[] = {
        {L"POINT LABEL", QelValue("PNT"), &QelSettingsGeneral::GetPointLabel, L"PNT"},
        {L"axis label", QelValue("A"), &QelSettingsGeneral::GetAxisLabel, L"A"},
        {L"DATUM PLANE LABEL", QelValue(3), &QelSettingsGeneral::GetDatumPlaneLabel, L"3"},
        {L"CSYS LABEL", QelValue("CS"), &QelSettingsGeneral::GetCsysLabel, L"CS"},
        {L"COPY GEOMETRY LABEL", QelValue("CG"), &QelSettingsGeneral::GetCopyGeometryLabel, L"CG"},
        {L"EXTERNAL COPY GEOM LABEL", QelValue("ECG"), &QelSettingsGeneral::GetExternalCopyGeomLabel, L"ECG"},
        {L"PUBLISH GEOMETRY LABEL", QelValue(), &QelSettingsGeneral::GetPublishGeometryLabel, L""},
    };
    // Every row calls Set on the same section. Each label has a member of its own, so one row does
    // not disturb another.
    for (const auto& label : labels) {
        SCOPED_TRACE(QelString(label.name).GetUtf8());
        EXPECT_EQ(general.Set(Make(label.name, label.value)).GetCode(), 0);
        EXPECT_EQ((general.*label.getter)(), label.text);
    }

    // The delimiter keeps the text of any value: INT 5 gives "5" and BOOL true gives "true".
    EXPECT_EQ(general.Set(Make(L"DELIMITER", QelValue(5))).GetCode(), 0);
    EXPECT_EQ(general.GetDelimiter(), L"5");
    // Only the resulting delimiter text is checked here, not the return code.
    general.Set(Make(L"Delimiter", QelValue(true)));
    EXPECT_EQ(general.GetDelimiter(), L"true");

    // These cases run in order on one section. "PREFIX" and the empty text give a prefix, while
    // "Suffix", "middle" and "suffix" do not. The final "suffix" shows that the style switches
    // back after "".
    const struct {
        const char* value;
        bool prefix;
    } styles[] = {{"Suffix", false}, {"middle", false}, {"PREFIX", true}, {"", true}, {"suffix", false}};
    for (const auto& style : styles) {
        SCOPED_TRACE(style.value);
        EXPECT_EQ(general.Set(Make(L"LABEL FOR FEATURE STYLE", QelValue(style.value))).GetCode(), 0);
        EXPECT_EQ(general.IsLabelPrefix(), style.prefix);
    }

    // A name the section does not know and a null pointer both give code 3.
    EXPECT_EQ(general.Set(Make(L"COLOR LABEL", QelValue("x"))).GetCode(), 3);
    EXPECT_EQ(general.Set(nullptr).GetCode(), 3);
}

// Each case builds a fresh section, so the switch starts from its default of off.
TEST_F(GeneralSection, SpecialCharacterSwitch) {
    // Worked outcomes: the texts "Enabled", "No" and "" switch it on, "false" and "disabled"
    // switch it off, BOOL true and false keep their meaning, and INT 1 leaves it off.
    const struct {
        const char* label;
        QelValue value;
        bool on;
    } cases[] = {
        {"Enabled", QelValue("Enabled"), true}, {"false", QelValue("false"), false},
        {"disabled", QelValue("disabled"), false}, {"No", QelValue("No"), true},
        {"empty text", QelValue(""), true},     {"BOOL false", QelValue(false), false},
        {"BOOL true", QelValue(true), true},    {"INT 1", QelValue(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QelSettingsGeneral general;
        EXPECT_EQ(general.Set(Make(L"Attempt Special Character Fixes", c.value)).GetCode(), 0);
        EXPECT_EQ(general.IsSwitchOn(), c.on);
    }
}

// A copy of the container shares the members' objects, so a value change through one copy is seen
// in the other. Set, by contrast, swaps the pointer in one copy only.
TEST_F(GeneralSection, CopiesShareTheSettings) {
    QelSettings settings;
    QelSettings copy = settings;
    // SetValue changes the shared object in place and leaves the member slot as it is.
    QelSetting::SetValue(settings.GetGeneral().GetGenerateLogFiles(), QelValue(false));
    EXPECT_EQ(QelSetting::GetValue(copy.GetGeneral().GetGenerateLogFiles()), QelValue(false));

    // Set on one copy replaces that copy's member only.
    const QelSettingPtr replacement = Make(L"GENERATE APPLICATION LOG FILES", QelValue(true));
    EXPECT_EQ(copy.GetGeneral().Set(replacement).GetCode(), 0);
    EXPECT_EQ(copy.GetGeneral().GetGenerateLogFiles(), replacement);
    // The original keeps the earlier shared object, which now holds false.
    EXPECT_NE(settings.GetGeneral().GetGenerateLogFiles(), replacement);
}

// Every default member's name, upper-cased, is one its section's Set knows;
// the member then shares the loaded setting. Dellwyn's members 3 to 5 have
// no name Set knows.
template <typename Section>
void ExpectOwnNamesRecognised(const char* label, const std::vector<size_t>& unknown = {}) {
    // Each index gets its own trace, so a failure names the section and the member.
    SCOPED_TRACE(label);
    Section section;
    const QelSettingPtrList defaults = section.GetMembers();
    for (size_t i = 0; i < defaults.size(); ++i) {
        SCOPED_TRACE(QelSetting::GetName(defaults[i]).GetUtf8());
        // The value is always the text "loaded", even for bool members, so Set is shown to accept
        // by name whatever type the value has.
        const QelSettingPtr loaded = Make(QelSetting::GetName(defaults[i]), QelValue("loaded"));
        // Indices in unknown count from zero. GetMembers is read again after each Set, which
        // relies on the member order staying fixed across Set.
        const bool known = std::find(unknown.begin(), unknown.end(), i) == unknown.end();
        EXPECT_EQ(section.Set(loaded).GetCode(), known ? 0 : 3);
        EXPECT_EQ(section.GetMembers()[i], known ? loaded : defaults[i]);
    }
}

TEST_F(ApplicationSections, OwnNamesAreRecognised) {
    ExpectOwnNamesRecognised<QelSettingsBrennick>("Brennick");
    ExpectOwnNamesRecognised<QelSettingsCalvoran>("Calvoran");
    // The zero-based indices 2, 3 and 4 are the third to fifth members.
    ExpectOwnNamesRecognised<QelSettingsDellwyn>("Dellwyn", {2, 3, 4});
    ExpectOwnNamesRecognised<QelSettingsPimbrook>("Pimbrook");
    ExpectOwnNamesRecognised<QelSettingsUlmarch>("Ulmarch");
    ExpectOwnNamesRecognised<QelSettingsQuarnish>("Quarnish");
}

// Member counts per section: Brennick 5, Calvoran 5, Dellwyn 12, Pimbrook 7, Ulmarch 3, Quarnish
// 6.
TEST_F(ApplicationSections, Defaults) {
    const struct {
        const char* label;
        QelSettingPtrList members;
        size_t count;
    } sections[] = {
        {"Brennick", QelSettingsBrennick().GetMembers(), 5},  {"Calvoran", QelSettingsCalvoran().GetMembers(), 5},
        {"Dellwyn", QelSettingsDellwyn().GetMembers(), 12},   {"Pimbrook", QelSettingsPimbrook().GetMembers(), 7},
        {"Ulmarch", QelSettingsUlmarch().GetMembers(), 3},    {"Quarnish", QelSettingsQuarnish().GetMembers(), 6},
    };
    for (const auto& section : sections) {
        SCOPED_TRACE(section.label);
        // ASSERT_EQ ends the whole test on a wrong count, so the member loop never indexes a list
        // of unexpected size.
        ASSERT_EQ(section.members.size(), section.count);
        for (const QelSettingPtr& member : section.members) {
            ASSERT_TRUE(member);
            // Built from a bool or text value: declared so, no default, no id.
            EXPECT_EQ(member->GetValueType(), member->GetValue().GetType());
            EXPECT_TRUE(member->GetValueType() == QelValueType::BOOL || member->GetValueType() == QelValueType::STRING);
            EXPECT_FALSE(member->GetDefaultValue().HasValue());
            EXPECT_EQ(member->GetId(), -1);
            // No default member is flagged.
            EXPECT_FALSE(member->GetFlag());
        }
    }

    const QelSettingsCalvoran calvoran;
    EXPECT_EQ(calvoran.GetCompoundDesignationDelimiter()->GetValue(), QelValue("."));
    EXPECT_EQ(calvoran.GetCompoundDesignationDelimiter()->GetProduct(), L"Calvoran");
    // Products are stored as written: this Calvoran member carries the lower-case product
    // "dellwyn".
    EXPECT_EQ(calvoran.GetAttachDesignationImportToWindchill()->GetProduct(), L"dellwyn");
    EXPECT_EQ(calvoran.GetLeaderLineAttachMethod()->GetValue(), QelValue("Local CSYS"));
    EXPECT_EQ(QelSettingsBrennick().GetConnectorPlacementUsesComponentInterface()->GetValue(), QelValue(true));
    EXPECT_EQ(QelSettingsDellwyn().GetAttemptToUsePublishGeoms()->GetValue(), QelValue(true));
    EXPECT_EQ(QelSettingsPimbrook().GetFixLargeGaps()->GetProduct(), L"Pimbrook");
    EXPECT_EQ(QelSettingsUlmarch().GetDefaultConfigurationDirectory()->GetValue(), QelValue("Working Directory"));
    const QelSettingsQuarnish quarnish;
    EXPECT_EQ(quarnish.GetReportDelimiter()->GetValue(), QelValue("TAB"));
    EXPECT_EQ(quarnish.GetExportedFileNamePrefix()->GetValue(), QelValue(""));
    EXPECT_EQ(quarnish.GetExportedFileNamePrefix()->GetDescription(),
              L"A prefix added to the beginning of every file name exported with Quarnish");

    // Ostravel holds five empty pointers. Its Set gives code 10, where the other sections give 3
    // for a name they do not know.
    QelSettingsOstravel ostravel;
    ASSERT_EQ(ostravel.GetMembers().size(), 5u);
    for (const QelSettingPtr& member : ostravel.GetMembers()) EXPECT_FALSE(member);
    EXPECT_EQ(ostravel.Set(Make(L"anything", QelValue(1))).GetCode(), 10);
}

TEST_F(ApplicationSections, SetByNameAndSecondNames) {
    QelSettingsQuarnish quarnish;
    const QelSettingPtr delimiter = Make(L"report delimiter", QelValue("COMMA"), L"Quarnish");
    EXPECT_EQ(quarnish.Set(delimiter).GetCode(), 0);
    EXPECT_EQ(quarnish.GetReportDelimiter(), delimiter);
    EXPECT_EQ(QelSetting::GetValue(quarnish.GetReportDelimiter()), QelValue("COMMA"));
    // "Report Delimiters" differs only by a trailing s and still gives 3, so a name must match in
    // full, not by its start.
    EXPECT_EQ(quarnish.Set(Make(L"Report Delimiters", QelValue("x"))).GetCode(), 3);
    // A null pointer is refused with the same code 3 as an unknown name.
    EXPECT_EQ(quarnish.Set(nullptr).GetCode(), 3);

    QelSettingsPimbrook pimbrook;
    // Two names reach the same member. After each Set, the member is the pointer just loaded.
    for (const wchar_t* name : {L"DEFAULT CABLE EXTRACTION METHOD", L"Cable Extraction - Default Extraction Method"}) {
        const QelSettingPtr method = Make(name, QelValue("As Surface"));
        EXPECT_EQ(pimbrook.Set(method).GetCode(), 0);
        EXPECT_EQ(pimbrook.GetDefaultExtractionMethod(), method);
    }

    QelSettingsDellwyn dellwyn;
    // This name, which the getter's name echoes, is not one Set knows: it gives 3 and the member
    // keeps its default, true.
    EXPECT_EQ(dellwyn.Set(Make(L"Attempt to use Publish Geoms", QelValue(false))).GetCode(), 3);
    EXPECT_EQ(QelSetting::GetValue(dellwyn.GetAttemptToUsePublishGeoms()), QelValue(true));
    // The name Set knows for this member differs from the getter's name.
    const QelSettingPtr csys = Make(L"Create Stand-alone CSYS instead of Copy Geoms", QelValue(true));
    EXPECT_EQ(dellwyn.Set(csys).GetCode(), 0);
    EXPECT_EQ(dellwyn.GetCreateGeometryCopiesAsStandAlone(), csys);

    QelSettingsCalvoran calvoran;
    const QelSettingPtr attach = Make(L"Attach Designation Import to Windchill", QelValue("Enabled"));
    EXPECT_EQ(calvoran.Set(attach).GetCode(), 0);
    EXPECT_EQ(calvoran.GetAttachDesignationImportToWindchill(), attach);
    // Setting one Calvoran member leaves the delimiter at its default ".".
    EXPECT_EQ(QelSetting::GetValue(calvoran.GetCompoundDesignationDelimiter()), QelValue("."));

    // Copies share the members until one of them takes a new setting.
    QelSettingsUlmarch ulmarch;
    // The copy starts with the same member pointers. Set on the copy replaces only the copy's
    // slot, so the original still reads true.
    QelSettingsUlmarch copy = ulmarch;
    EXPECT_EQ(copy.GetForceMapkeyValues(), ulmarch.GetForceMapkeyValues());
    copy.Set(Make(L"FORCE MAPKEY VALUES", QelValue(false)));
    EXPECT_EQ(QelSetting::GetValue(ulmarch.GetForceMapkeyValues()), QelValue(true));
}

// Selveth keeps plain values taken from the loaded settings, and its getters return bool and text
// rather than pointers.
TEST_F(ApplicationSections, SelvethCopiesValues) {
    QelSettingsSelveth selveth;
    // Defaults: auto-sync off, only-validated off, forced feature names on, and an empty inlet
    // name.
    EXPECT_FALSE(selveth.IsAutoSyncPipingFiles());
    EXPECT_FALSE(selveth.IsOnlySyncValidatedFittings());
    EXPECT_TRUE(selveth.IsForcePipingFeatureNames());
    EXPECT_EQ(selveth.GetFittingInletFeatureName(), L"");

    // The rows run in order on one section, so each overwrites the one before. Only the BOOL true
    // row switches forcing on: the text "true" and INT 1 both leave it off.
    const struct {
        const wchar_t* name;
        QelValue value;
        bool force;
    } switches[] = {
        {L"FORCE PIPING FEATURE NAMES", QelValue("false"), false},
        {L"Force Piping Feature Names", QelValue(true), true},
        {L"FORCE PIPING FEATURE NAMES", QelValue("true"), false},  // only a BOOL true switches on
        {L"FORCE PIPING FEATURE NAMES", QelValue(1), false},
    };
    for (const auto& c : switches) {
        // Set gives 0 even when the value does not switch forcing on.
        EXPECT_EQ(selveth.Set(Make(c.name, c.value)).GetCode(), 0);
        EXPECT_EQ(selveth.IsForcePipingFeatureNames(), c.force);
    }
    // A lower-case, hyphenated name is accepted.
    EXPECT_EQ(selveth.Set(Make(L"auto-sync piping files", QelValue(true))).GetCode(), 0);
    EXPECT_TRUE(selveth.IsAutoSyncPipingFiles());
    EXPECT_EQ(selveth.Set(Make(L"ONLY SYNC VALIDATED FITTINGS", QelValue(true))).GetCode(), 0);
    EXPECT_TRUE(selveth.IsOnlySyncValidatedFittings());

    // Feature names keep the text of any value: INT 12 gives "12" and BOOL true gives "true".
    EXPECT_EQ(selveth.Set(Make(L"FITTING INLET FEATURE NAME", QelValue(12))).GetCode(), 0);
    EXPECT_EQ(selveth.GetFittingInletFeatureName(), L"12");
    EXPECT_EQ(selveth.Set(Make(L"FITTING OUTLET FEATURE NAME", QelValue("OUT"))).GetCode(), 0);
    EXPECT_EQ(selveth.GetFittingOutletFeatureName(), L"OUT");
    EXPECT_EQ(selveth.Set(Make(L"FITTING BRANCH FEATURE NAME", QelValue(true))).GetCode(), 0);
    EXPECT_EQ(selveth.GetFittingBranchFeatureName(), L"true");
    // An unknown name gives 3 and leaves the outlet name set earlier at "OUT".
    EXPECT_EQ(selveth.Set(Make(L"FITTING NAME", QelValue("x"))).GetCode(), 3);
    EXPECT_EQ(selveth.GetFittingOutletFeatureName(), L"OUT");
}

}  // namespace
}  // namespace quelmarin
