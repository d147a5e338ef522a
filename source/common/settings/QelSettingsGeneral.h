#pragma once

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/settings/QelSetting.h"

namespace quelmarin {

// The settings that apply to every suite application: the installation
// folder, how feature labels are built, the repair of special characters in
// names, and where application log and metrics files go.
//
// Five members are shared settings (a loaded setting of that name takes the
// member's place, shared with the container's list); the others are plain
// values that Set fills from a setting's value without keeping the setting.
// Copies share the five settings.
class QelSettingsGeneral {
public:
    QelSettingsGeneral();
    QelSettingsGeneral(const QelSettingsGeneral&) = default;
    QelSettingsGeneral& operator=(const QelSettingsGeneral&) = default;
    ~QelSettingsGeneral() = default;

    // Takes one loaded setting by its name (compared upper-cased); 0 for a
    // name of this section, 3 (nothing changed) for any other.
    QelError Set(const QelSettingPtr& setting);

    // The installation folder's text; empty when the member holds no setting.
    QelString GetInstallationPath() const;
    // Special character fixes: a BOOL gives its bool; a text is on unless it
    // reads "DISABLED" or "FALSE" (any case); any other value is off.
    bool IsSwitchOn() const;
    // Feature labels are prefixes (true) or suffixes.
    bool IsLabelPrefix() const { return m_labelPrefix; }
    const QelString& GetDelimiter() const { return m_delimiter; }
    QelString GetPointLabel() const { return m_pointLabel; }
    QelString GetAxisLabel() const { return m_axisLabel; }
    QelString GetDatumPlaneLabel() const { return m_datumPlaneLabel; }
    QelString GetCsysLabel() const { return m_csysLabel; }
    QelString GetCopyGeometryLabel() const { return m_copyGeometryLabel; }
    QelString GetExternalCopyGeomLabel() const { return m_externalCopyGeomLabel; }
    QelString GetPublishGeometryLabel() const { return m_publishGeometryLabel; }

    QelSettingPtr GetInstallationPathSetting() const { return m_installationPath; }
    QelSettingPtr GetSpecialCharacterFixes() const { return m_specialCharacterFixes; }
    QelSettingPtr GetGenerateLogFiles() const { return m_generateLogFiles; }
    QelSettingPtr GetApplicationLogFilePath() const { return m_logFilePath; }
    QelSettingPtr GetGenerateMetricsFiles() const { return m_generateMetricsFiles; }
    QelSettingPtr GetApplicationMetricsFilePath() const { return m_metricsFilePath; }

private:
    // The member takes the setting and its value becomes the expanded text.
    static void TakePath(QelSettingPtr& member, const QelSettingPtr& setting, const QelString& text);

    QelSettingPtr m_installationPath;
    bool m_labelPrefix = true;
    QelString m_delimiter;
    QelString m_pointLabel;
    QelString m_axisLabel;
    QelString m_datumPlaneLabel;
    QelString m_csysLabel;
    QelString m_copyGeometryLabel;
    QelString m_externalCopyGeomLabel;
    QelString m_publishGeometryLabel;
    QelSettingPtr m_specialCharacterFixes;
    QelSettingPtr m_generateLogFiles;
    QelSettingPtr m_logFilePath;
    QelSettingPtr m_generateMetricsFiles;
    QelSettingPtr m_metricsFilePath;
};

}  // namespace quelmarin
