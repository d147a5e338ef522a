/*
 * Builds each suite application's row of default settings and routes loaded settings into that row
 * by name. A section's constructor passes a table of defaults to the base, which wraps each entry
 * in a new shared QelSetting, so entry i becomes member i. Each Set keeps a static table of
 * upper-case names with member indices and hands it to SetByName, which upper-cases the incoming
 * name and swaps the matching member for the caller's object. A table may give several names the
 * same index. Ostravel gets a row of empty members and refuses every setting, while Selveth keeps
 * plain fields and copies values into them.
 */
#include "common/settings/QelSettingsSections.h"

#include <memory>

namespace quelmarin {

namespace {

// Product tags, passed as the last field of each Default; Calvoran's last two entries carry
// DELLWYN instead of CALVORAN.
constexpr const char* BRENNICK = "brennick";
constexpr const char* CALVORAN = "Calvoran";
constexpr const char* DELLWYN = "dellwyn";
constexpr const char* PIMBROOK = "Pimbrook";
constexpr const char* ULMARCH = "ulmarch";
constexpr const char* QUARNISH = "Quarnish";

// Size of Ostravel's row; Ostravel's Set fills none of its members, so each stays null.
constexpr size_t OSTRAVEL_MEMBERS = 5;

}  // namespace

// ----- The common row of members -----

QelSettingsSection::QelSettingsSection(const std::vector<Default>& defaults) {
    // One member per default, so reserving up front avoids reallocation during the loop.
    m_members.reserve(defaults.size());
    for (const Default& entry : defaults) {
        // Table order fixes the index: the getters' Member(n) and every Name table's indices
        // depend on it, so inserting an entry mid-table shifts all later members. The final false
        // is passed through unchanged.
        m_members.push_back(std::make_shared<QelSetting>(QelString(entry.name), QelString(entry.description),
                                                         entry.value, QelString(entry.product), false));
    }
}

// Value-initialised shared pointers, so every member starts null and Member(i) returns nullptr.
QelSettingsSection::QelSettingsSection(size_t emptyMembers) : m_members(emptyMembers) {}

QelError QelSettingsSection::SetByName(const QelSettingPtr& setting, const std::vector<Name>& names) {
    // Upper-casing once makes the match case-insensitive against the upper-case tables, e.g.
    // "Force Mapkey Values" becomes "FORCE MAPKEY VALUES" and hits Ulmarch index 1.
    const QelString name = QelSetting::GetName(setting).MakeUpper();
    for (const Name& entry : names) {
        // The first matching entry wins. The range check means a table index outside the row falls
        // through to BAD_INPUTS instead of writing past the vector.
        if (name == entry.name && entry.member >= 0 && static_cast<size_t>(entry.member) < m_members.size()) {
            // Replaces the pointer rather than copying the value, so the member now shares the
            // caller's setting and sees later changes made through it.
            m_members[static_cast<size_t>(entry.member)] = setting;
            return QelError();
        }
    }
    // No recognised name: the row is left exactly as it was.
    return QelError(QelErrorCode::BAD_INPUTS);
}

// ----- Brennick -----

QelSettingsBrennick::QelSettingsBrennick()
    : QelSettingsSection({
          {"Connector Placement Uses Component Interface", QelValue(true), "", BRENNICK},
          {"Connector Common Entry Feature Name", QelValue("ENTRY"), "", BRENNICK},
          {"Connector Mate Feature Name", QelValue("CONNECTOR_MATE"), "", BRENNICK},
          {"Backshell Mate Feature Name", QelValue("BACKSHELL_MATE"), "", BRENNICK},
          {"FIND NUMBER COMPONENT PARAMETER", QelValue("FIND_NUM"), "", BRENNICK},
      }) {}

QelError QelSettingsBrennick::Set(const QelSettingPtr& setting) {
    // Static, so the table is built on the first call and shared by every instance; the indices
    // follow the constructor's order 0 to 4.
    static const std::vector<Name> names = {
        {"CONNECTOR PLACEMENT USES COMPONENT INTERFACE", 0},
        {"CONNECTOR COMMON ENTRY FEATURE NAME", 1},
        {"CONNECTOR MATE FEATURE NAME", 2},
        {"BACKSHELL MATE FEATURE NAME", 3},
        {"FIND NUMBER COMPONENT PARAMETER", 4},
    };
    return SetByName(setting, names);
}

// ----- Calvoran -----

QelSettingsCalvoran::QelSettingsCalvoran()
    : QelSettingsSection({
          {"DESIGNATION METHOD", QelValue("Cabling Designation"), "", CALVORAN},
          {"REFERENCE DESIGNATION COMPONENT PARAMETER", QelValue("REF_DES"), "", CALVORAN},
          {"Compound Designation Delimiter", QelValue("."),
           "The default value used as a delimiter when evaluating compound designations", CALVORAN},
          {"Attach Designation Import to Windchill", QelValue("Disabled"), "", DELLWYN},
          {"Drawings - Leader Line Attach Method", QelValue("Local CSYS"), "", DELLWYN},
      }) {}

QelError QelSettingsCalvoran::Set(const QelSettingPtr& setting) {
    // The names of indices 3 and 4 are matched here even though their defaults are tagged with
    // Dellwyn's product.
    static const std::vector<Name> names = {
        {"DESIGNATION METHOD", 0},
        {"REFERENCE DESIGNATION COMPONENT PARAMETER", 1},
        {"COMPOUND DESIGNATION DELIMITER", 2},
        {"ATTACH DESIGNATION IMPORT TO WINDCHILL", 3},
        {"DRAWINGS - LEADER LINE ATTACH METHOD", 4},
    };
    return SetByName(setting, names);
}

// ----- Dellwyn -----

QelSettingsDellwyn::QelSettingsDellwyn()
    : QelSettingsSection({
          {"Create Geometry Copies as Stand-alone Geometry", QelValue(false),
           "When False: Dellwyn will create copy geometry features for every item found. When True: Dellwyn "
           "will create independent features per item found instead.",
           DELLWYN},
          {"Create Single Copy Geom per Component", QelValue(false),
           "When False: Dellwyn will create copy geometry features for every entry in every component found. "
           "When True: Dellwyn will only create one copy geometry feature for every component",
           DELLWYN},
          {"Attempt to use Publish Geoms", QelValue(true), "", DELLWYN},
          {"Force the use of Publish Geoms", QelValue(false), "", DELLWYN},
          {"Placement uses Copy Geom", QelValue(false), "", DELLWYN},
          {"Publisher - Create One Publish Geometry Per Entry", QelValue(true),
           "When True: This creates one publish geometry per selected geometry item. When False: This groups "
           "all of the selected items into one publish geometry feature",
           DELLWYN},
          {"Publisher - Group Created Features", QelValue(true), "", DELLWYN},
          {"Publisher - Move Created Features To Footer", QelValue(true), "", DELLWYN},
          {"Publisher - Create Component Interface Features", QelValue(true), "", DELLWYN},
          {"Drawings - Add Component Params", QelValue(true), "", DELLWYN},
          {"Drawings - Add Model Params", QelValue(false), "", DELLWYN},
          {"Drawings - Create Tables as Repeat Regions", QelValue(true), "", DELLWYN},
      }) {}

QelError QelSettingsDellwyn::Set(const QelSettingPtr& setting) {
    // Two names map to index 0, so either one replaces the stand-alone geometry member. Indices 2,
    // 3 and 4 have no entry and keep their constructed defaults.
    static const std::vector<Name> names = {
        {"CREATE GEOMETRY COPIES AS STAND-ALONE GEOMETRY", 0},
        {"CREATE STAND-ALONE CSYS INSTEAD OF COPY GEOMS", 0},
        {"CREATE SINGLE COPY GEOM PER COMPONENT", 1},
        {"PUBLISHER - CREATE ONE PUBLISH GEOMETRY PER ENTRY", 5},
        {"PUBLISHER - GROUP CREATED FEATURES", 6},
        {"PUBLISHER - MOVE CREATED FEATURES TO FOOTER", 7},
        {"PUBLISHER - CREATE COMPONENT INTERFACE FEATURES", 8},
        {"DRAWINGS - ADD COMPONENT PARAMS", 9},
        {"DRAWINGS - ADD MODEL PARAMS", 10},
        {"DRAWINGS - CREATE TABLES AS REPEAT REGIONS", 11},
    };
    return SetByName(setting, names);
}

// ----- Ostravel -----

QelSettingsOstravel::QelSettingsOstravel() : QelSettingsSection(OSTRAVEL_MEMBERS) {}

// The argument is ignored, and NOT_IMPLEMENTED is returned for any input.
QelError QelSettingsOstravel::Set(const QelSettingPtr&) { return QelError(QelErrorCode::NOT_IMPLEMENTED); }

// ----- Pimbrook -----

QelSettingsPimbrook::QelSettingsPimbrook()
    : QelSettingsSection({
          {"Cable Extraction - Default Selection Method", QelValue("Select Cables"), "", PIMBROOK},
          {"Cable Extraction - Default Extraction Method", QelValue("As Solid"), "", PIMBROOK},
          {"Cable Extraction - Default Centerline Method", QelValue("Using Tessellation"), "", PIMBROOK},
          {"Cable Extraction - Extract as Multiple Solids", QelValue(false), "", PIMBROOK},
          {"Cable Extraction - Extract Connectors", QelValue(false), "", PIMBROOK},
          {"Cable Extraction - Create Sweeps", QelValue(false), "", PIMBROOK},
          {"Cable Extraction - Fix Large Gaps", QelValue(true), "", PIMBROOK},
      }) {}

QelError QelSettingsPimbrook::Set(const QelSettingPtr& setting) {
    // "DEFAULT CABLE EXTRACTION METHOD" is a second name for member 1 next to the prefixed form.
    static const std::vector<Name> names = {
        {"CABLE EXTRACTION - DEFAULT SELECTION METHOD", 0},
        {"CABLE EXTRACTION - DEFAULT EXTRACTION METHOD", 1},
        {"DEFAULT CABLE EXTRACTION METHOD", 1},
        {"CABLE EXTRACTION - DEFAULT CENTERLINE METHOD", 2},
        {"CABLE EXTRACTION - EXTRACT AS MULTIPLE SOLIDS", 3},
        {"CABLE EXTRACTION - EXTRACT CONNECTORS", 4},
        {"CABLE EXTRACTION - CREATE SWEEPS", 5},
        {"CABLE EXTRACTION - FIX LARGE GAPS", 6},
    };
    return SetByName(setting, names);
}

// ----- Selveth -----

QelError QelSettingsSelveth::Set(const QelSettingPtr& setting) {
    // Upper-cased so that each comparison below matches regardless of the case in the loaded name.
    const QelString name = QelSetting::GetName(setting).MakeUpper();
    const QelValue value = QelSetting::GetValue(setting);
    // A switch is on only for a BOOL holding true; a text value "true" or an integer 1 both give
    // false.
    const bool on = value.GetType() == QelValueType::BOOL && value.GetBool();

    // The names are tested in order against upper-case literals, and only the matching field
    // changes.
    if (name == "AUTO-SYNC PIPING FILES") {
        m_autoSyncPipingFiles = on;
    } else if (name == "ONLY SYNC VALIDATED FITTINGS") {
        m_onlySyncValidatedFittings = on;
    } else if (name == "FORCE PIPING FEATURE NAMES") {
        m_forcePipingFeatureNames = on;
    } else if (name == "FITTING INLET FEATURE NAME") {
        // Feature names take ToString of whatever type the value has, so a BOOL or number is
        // stored as its text.
        m_fittingInletFeatureName = value.ToString();
    } else if (name == "FITTING OUTLET FEATURE NAME") {
        m_fittingOutletFeatureName = value.ToString();
    } else if (name == "FITTING BRANCH FEATURE NAME") {
        m_fittingBranchFeatureName = value.ToString();
    } else {
        // Unknown name: every field keeps its previous value and BAD_INPUTS is returned.
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    return QelError();
}

// ----- Ulmarch -----

QelSettingsUlmarch::QelSettingsUlmarch()
    : QelSettingsSection({
          {"Default Configuration Directory", QelValue("Working Directory"), "", ULMARCH},
          {"Force Mapkey Values", QelValue(true), "", ULMARCH},
          {"AUTO-APPLY QUELMARIN CONFIG SETTING", QelValue(true), "", ULMARCH},
      }) {}

QelError QelSettingsUlmarch::Set(const QelSettingPtr& setting) {
    // The third name already appears upper-case in the defaults, so the loaded name matches it
    // directly after MakeUpper.
    static const std::vector<Name> names = {
        {"DEFAULT CONFIGURATION DIRECTORY", 0},
        {"FORCE MAPKEY VALUES", 1},
        {"AUTO-APPLY QUELMARIN CONFIG SETTING", 2},
    };
    return SetByName(setting, names);
}

// ----- Quarnish -----

QelSettingsQuarnish::QelSettingsQuarnish()
    : QelSettingsSection({
          {"Export Report to CSV", QelValue(false), "", QUARNISH},
          {"Report Delimiter", QelValue("TAB"), "", QUARNISH},
          {"Include Table Header", QelValue(false), "", QUARNISH},
          {"Exported File Name Prefix", QelValue(""),
           "A prefix added to the beginning of every file name exported with Quarnish", QUARNISH},
          {"Exported File Name Suffix", QelValue(""),
           "A suffix added to the end of every file name exported with Quarnish", QUARNISH},
          {"Ignore Drawing Sheets without Formats", QelValue(true),
           "Ignore sheets without a drawing format When analyzing with Quarnish", QUARNISH},
      }) {}

QelError QelSettingsQuarnish::Set(const QelSettingPtr& setting) {
    // Indices 0 to 5 follow the constructor order; the prefix and suffix defaults are empty texts
    // until a loaded setting replaces them.
    static const std::vector<Name> names = {
        {"EXPORT REPORT TO CSV", 0},
        {"REPORT DELIMITER", 1},
        {"INCLUDE TABLE HEADER", 2},
        {"EXPORTED FILE NAME PREFIX", 3},
        {"EXPORTED FILE NAME SUFFIX", 4},
        {"IGNORE DRAWING SHEETS WITHOUT FORMATS", 5},
    };
    return SetByName(setting, names);
}

}  // namespace quelmarin
