#pragma once

#include <vector>

#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/settings/QelSetting.h"

namespace quelmarin {

// The options of one suite application: a fixed row of members, each a
// shared setting built with the application's default. Set hands a loaded
// setting to the member of its name (compared upper-cased), which from then
// on shares the loaded object. Copies share the settings.
class QelSettingsSection {
public:
    // Every member in order (a member may be empty).
    const QelSettingPtrList& GetMembers() const { return m_members; }

protected:
    // One default member: name, value (its type is the declared type),
    // description, product.
    struct Default {
        const char* name;
        QelValue value;
        const char* description;
        const char* product;
    };
    // One upper-case name that Set recognises and the index of its member.
    struct Name {
        const char* name;
        int member;
    };

    explicit QelSettingsSection(const std::vector<Default>& defaults);
    // An empty member row of the given size.
    explicit QelSettingsSection(size_t emptyMembers);

    // 0 when a recognised name matched (the member takes the setting), else 3.
    QelError SetByName(const QelSettingPtr& setting, const std::vector<Name>& names);
    QelSettingPtr Member(size_t index) const { return index < m_members.size() ? m_members[index] : nullptr; }

private:
    QelSettingPtrList m_members;
};

class QelSettingsBrennick : public QelSettingsSection {
public:
    QelSettingsBrennick();
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetConnectorPlacementUsesComponentInterface() const { return Member(0); }
    QelSettingPtr GetConnectorCommonEntryFeatureName() const { return Member(1); }
    QelSettingPtr GetConnectorMateFeatureName() const { return Member(2); }
    QelSettingPtr GetBackshellMateFeatureName() const { return Member(3); }
    QelSettingPtr GetFindNumberComponentParameter() const { return Member(4); }
};

// No product routes here (its last two members carry Dellwyn's product); Set
// is offered all the same.
class QelSettingsCalvoran : public QelSettingsSection {
public:
    QelSettingsCalvoran();
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetDesignationMethod() const { return Member(0); }
    QelSettingPtr GetReferenceDesignationComponentParameter() const { return Member(1); }
    QelSettingPtr GetCompoundDesignationDelimiter() const { return Member(2); }
    QelSettingPtr GetAttachDesignationImportToWindchill() const { return Member(3); }
    QelSettingPtr GetLeaderLineAttachMethod() const { return Member(4); }
};

class QelSettingsDellwyn : public QelSettingsSection {
public:
    QelSettingsDellwyn();
    // Members 3 to 5 have no name that Set recognises: they keep their defaults.
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetCreateGeometryCopiesAsStandAlone() const { return Member(0); }
    QelSettingPtr GetCreateSingleCopyGeomPerComponent() const { return Member(1); }
    QelSettingPtr GetAttemptToUsePublishGeoms() const { return Member(2); }
    QelSettingPtr GetForceUseOfPublishGeoms() const { return Member(3); }
    QelSettingPtr GetPlacementUsesCopyGeom() const { return Member(4); }
    QelSettingPtr GetPublisherCreateOnePublishGeometryPerEntry() const { return Member(5); }
    QelSettingPtr GetPublisherGroupCreatedFeatures() const { return Member(6); }
    QelSettingPtr GetPublisherMoveCreatedFeaturesToFooter() const { return Member(7); }
    QelSettingPtr GetPublisherCreateComponentInterfaceFeatures() const { return Member(8); }
    QelSettingPtr GetDrawingsAddComponentParams() const { return Member(9); }
    QelSettingPtr GetDrawingsAddModelParams() const { return Member(10); }
    QelSettingPtr GetDrawingsCreateTablesAsRepeatRegions() const { return Member(11); }
};

// Five empty members and no getters; Set takes nothing (10).
class QelSettingsOstravel : public QelSettingsSection {
public:
    QelSettingsOstravel();
    QelError Set(const QelSettingPtr& setting);
};

class QelSettingsPimbrook : public QelSettingsSection {
public:
    QelSettingsPimbrook();
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetDefaultSelectionMethod() const { return Member(0); }
    QelSettingPtr GetDefaultExtractionMethod() const { return Member(1); }
    QelSettingPtr GetDefaultCenterlineMethod() const { return Member(2); }
    QelSettingPtr GetExtractAsMultipleSolids() const { return Member(3); }
    QelSettingPtr GetExtractConnectors() const { return Member(4); }
    QelSettingPtr GetCreateSweeps() const { return Member(5); }
    QelSettingPtr GetFixLargeGaps() const { return Member(6); }
};

// Plain values: Set copies a setting's value in and does not keep the setting.
class QelSettingsSelveth {
public:
    QelSettingsSelveth() = default;
    // 0 for one of the six names (a switch takes a BOOL's bool, any other
    // value gives false; a feature name takes the value's text), else 3.
    QelError Set(const QelSettingPtr& setting);

    bool IsAutoSyncPipingFiles() const { return m_autoSyncPipingFiles; }
    bool IsOnlySyncValidatedFittings() const { return m_onlySyncValidatedFittings; }
    bool IsForcePipingFeatureNames() const { return m_forcePipingFeatureNames; }
    QelString GetFittingInletFeatureName() const { return m_fittingInletFeatureName; }
    QelString GetFittingOutletFeatureName() const { return m_fittingOutletFeatureName; }
    QelString GetFittingBranchFeatureName() const { return m_fittingBranchFeatureName; }

private:
    bool m_autoSyncPipingFiles = false;
    bool m_onlySyncValidatedFittings = false;
    bool m_forcePipingFeatureNames = true;
    QelString m_fittingInletFeatureName;
    QelString m_fittingOutletFeatureName;
    QelString m_fittingBranchFeatureName;
};

class QelSettingsUlmarch : public QelSettingsSection {
public:
    QelSettingsUlmarch();
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetDefaultConfigurationDirectory() const { return Member(0); }
    QelSettingPtr GetForceMapkeyValues() const { return Member(1); }
    QelSettingPtr GetAutoApplyConfigSetting() const { return Member(2); }
};

class QelSettingsQuarnish : public QelSettingsSection {
public:
    QelSettingsQuarnish();
    QelError Set(const QelSettingPtr& setting);

    QelSettingPtr GetExportReportToCsv() const { return Member(0); }
    QelSettingPtr GetReportDelimiter() const { return Member(1); }
    QelSettingPtr GetIncludeTableHeader() const { return Member(2); }
    QelSettingPtr GetExportedFileNamePrefix() const { return Member(3); }
    QelSettingPtr GetExportedFileNameSuffix() const { return Member(4); }
    QelSettingPtr GetIgnoreDrawingSheetsWithoutFormats() const { return Member(5); }
};

}  // namespace quelmarin
