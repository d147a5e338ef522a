/*
 * Builds the General section's defaults and takes loaded settings into it by name. The constructor
 * makes shared default settings, with product "General" and empty descriptions, for the
 * installation folder, the special character fixes, the log and metrics switches and their
 * folders; labels start as prefixes with "_" as delimiter. Set compares the upper-cased name with
 * the name constants, then adopts the shared setting, rewrites a path setting's value with
 * environment references expanded, or copies the value's text into a plain field.
 * GetInstallationPath and IsSwitchOn read the shared objects when called, so later changes to them
 * show through.
 */
#include "common/settings/QelSettingsGeneral.h"

#include <memory>

namespace quelmarin {

namespace {

constexpr const char* PRODUCT_GENERAL = "General";

constexpr const char* INSTALLATION_PATH = "INSTALLATION PATH";
constexpr const char* LABEL_FOR_FEATURE_STYLE = "LABEL FOR FEATURE STYLE";
constexpr const char* ATTEMPT_SPECIAL_CHARACTER_FIXES = "ATTEMPT SPECIAL CHARACTER FIXES";
constexpr const char* DELIMITER = "DELIMITER";
constexpr const char* POINT_LABEL = "POINT LABEL";
constexpr const char* AXIS_LABEL = "AXIS LABEL";
constexpr const char* DATUM_PLANE_LABEL = "DATUM PLANE LABEL";
constexpr const char* CSYS_LABEL = "CSYS LABEL";
constexpr const char* COPY_GEOMETRY_LABEL = "COPY GEOMETRY LABEL";
constexpr const char* EXTERNAL_COPY_GEOM_LABEL = "EXTERNAL COPY GEOM LABEL";
constexpr const char* PUBLISH_GEOMETRY_LABEL = "PUBLISH GEOMETRY LABEL";
constexpr const char* GENERATE_APPLICATION_LOG_FILES = "GENERATE APPLICATION LOG FILES";
constexpr const char* APPLICATION_LOG_FILE_PATH = "APPLICATION LOG FILE PATH";
constexpr const char* GENERATE_APPLICATION_METRICS_FILES = "GENERATE APPLICATION METRICS FILES";
constexpr const char* APPLICATION_METRICS_FILE_PATH = "APPLICATION METRICS FILE PATH";

QelSettingPtr MakeDefault(const char* name, const QelValue& value) {
    return std::make_shared<QelSetting>(QelString(name), QelString(), value, QelString(PRODUCT_GENERAL), false);
}

// A path default: environment references are resolved once, now.
QelSettingPtr MakePathDefault(const char* name, const wchar_t* path) {
    return MakeDefault(name, QelValue(QelString(path).ExpandEnvironment()));
}

}  // namespace

QelSettingsGeneral::QelSettingsGeneral()
    : m_installationPath(MakePathDefault(INSTALLATION_PATH, L"%LocalAppData%\\Quelmarin\\")),
      m_labelPrefix(true),
      m_delimiter(L"_"),
      m_specialCharacterFixes(MakeDefault(ATTEMPT_SPECIAL_CHARACTER_FIXES, QelValue("Disabled"))),
      m_generateLogFiles(MakeDefault(GENERATE_APPLICATION_LOG_FILES, QelValue(true))),
      m_logFilePath(MakePathDefault(APPLICATION_LOG_FILE_PATH, L"%LocalAppData%\\Quelmarin\\logs\\")),
      m_generateMetricsFiles(MakeDefault(GENERATE_APPLICATION_METRICS_FILES, QelValue(true))),
      m_metricsFilePath(MakePathDefault(APPLICATION_METRICS_FILE_PATH, L"%LocalAppData%\\Quelmarin\\logs\\metrics")) {}

void QelSettingsGeneral::TakePath(QelSettingPtr& member, const QelSettingPtr& setting, const QelString& text) {
    member = setting;
    // The loaded object itself changes, so the container's list (and a
    // settings file written from it) holds the expanded path too.
    QelSetting::SetValue(member, QelValue(text.ExpandEnvironment()));
}

QelError QelSettingsGeneral::Set(const QelSettingPtr& setting) {
    // An empty pointer gives an empty name, which matches no constant, so it ends in the 3 below
    // with nothing changed.
    const QelString name = QelSetting::GetName(setting).MakeUpper();
    // The value is read as text whatever its type, so a DOUBLE or BOOL delimiter or label arrives
    // as its text form.
    const QelString text = QelSetting::GetValue(setting).ToString();

    if (name == INSTALLATION_PATH) {
        TakePath(m_installationPath, setting, text);
    } else if (name == LABEL_FOR_FEATURE_STYLE) {
        // Compared lower-cased, so "Suffix" works; any other text, such as "middle", keeps the
        // current style and still returns 0.
        const QelString style = text.MakeLower();
        if (style == "prefix") {
            m_labelPrefix = true;
        } else if (style == "suffix") {
            m_labelPrefix = false;
        }
    } else if (name == ATTEMPT_SPECIAL_CHARACTER_FIXES) {
        // The whole setting replaces the default; its value is not checked here, IsSwitchOn reads
        // it when asked.
        m_specialCharacterFixes = setting;
    } else if (name == DELIMITER) {
        // A copy of the text: later changes to the setting object do not reach this field, and an
        // empty text empties the delimiter.
        m_delimiter = text;
    } else if (name == POINT_LABEL) {
        m_pointLabel = text;
    } else if (name == AXIS_LABEL) {
        m_axisLabel = text;
    } else if (name == DATUM_PLANE_LABEL) {
        m_datumPlaneLabel = text;
    } else if (name == CSYS_LABEL) {
        m_csysLabel = text;
    } else if (name == COPY_GEOMETRY_LABEL) {
        m_copyGeometryLabel = text;
    } else if (name == EXTERNAL_COPY_GEOM_LABEL) {
        m_externalCopyGeomLabel = text;
    } else if (name == PUBLISH_GEOMETRY_LABEL) {
        m_publishGeometryLabel = text;
    } else if (name == GENERATE_APPLICATION_LOG_FILES) {
        m_generateLogFiles = setting;
    } else if (name == APPLICATION_LOG_FILE_PATH) {
        TakePath(m_logFilePath, setting, text);
    } else if (name == GENERATE_APPLICATION_METRICS_FILES) {
        m_generateMetricsFiles = setting;
    } else if (name == APPLICATION_METRICS_FILE_PATH) {
        TakePath(m_metricsFilePath, setting, text);
    } else {
        // A General setting with an unknown name stays only in the container's list.
        return QelError(QelErrorCode::BAD_INPUTS);
    }
    return QelError();
}

QelString QelSettingsGeneral::GetInstallationPath() const {
    if (!m_installationPath) return QelString();
    return m_installationPath->GetValue().ToString();
}

bool QelSettingsGeneral::IsSwitchOn() const {
    if (!m_specialCharacterFixes) return false;
    const QelValue value = m_specialCharacterFixes->GetValue();
    // A BOOL comes from a CSV line whose declared type is bool, or from JSON read as that type.
    if (value.GetType() == QelValueType::BOOL) return value.GetBool();
    if (value.GetType() == QelValueType::STRING) {
        const QelString upper = value.GetString().MakeUpper();
        // The default "Disabled" gives false; "Enabled", "yes" or "0" as text give true.
        return upper != "DISABLED" && upper != "FALSE";
    }
    // An INT, DOUBLE or NONE value is off; an INT 1, for example, gives false.
    return false;
}

}  // namespace quelmarin
