#pragma once

#include "common/files/QelFile_csv.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/settings/QelSetting.h"
#include "common/settings/QelSettingsGeneral.h"
#include "common/settings/QelSettingsSections.h"

namespace quelmarin {

// All settings of the program: the list last loaded and one section per
// product (General and one per suite application), each built with its
// defaults. Loading keeps the list and hands every setting to the section of
// its product, which takes it when it knows its name; the section then
// shares the very object in the list. A load never resets a section.
//
// Settings files: a JSON document {"settings": [ {setting}, ... ]}, and a CSV
// form of a comment line, the column line PRODUCT, SETTING NAME, DESCRIPTION,
// VALUE TYPE, VALUE, DEFAULT VALUE and one line per setting.
class QelSettings {
public:
    QelSettings();
    // The defaults, then the file's settings when the file exists and holds
    // some; nothing is reported.
    explicit QelSettings(const QelFile_json& file);
    explicit QelSettings(const QelFile_csv& file);
    QelSettings(const QelSettings&) = default;
    QelSettings& operator=(const QelSettings&) = default;
    ~QelSettings() = default;

    // The settings of a CSV file already read: those after its column line
    // that have a value. Each line's cells are taken as the text the line
    // holds (QelSetting::FromCsvLine): the value and the default value take
    // the type that the line's VALUE TYPE declares, the other cells stay
    // text. 3 without rows, without a column line, or when no line gave a
    // setting.
    QelError ImportCsv(const QelFile_csv& file);
    // 3 (nothing changes) for an empty list; otherwise the list becomes the
    // loaded list and is routed to the sections; 0.
    QelError SetAll(const QelSettingPtrList& settings);
    // Hands every loaded setting to the section of its product (lower-cased);
    // what a section answers is not reported. Always 0.
    QelError Route();

    bool HasSettings() const { return !m_settings.empty(); }
    QelSettingPtrList GetAll() const { return m_settings; }

    QelSettingsGeneral& GetGeneral() { return m_general; }
    QelSettingsBrennick& GetBrennick() { return m_brennick; }
    QelSettingsCalvoran& GetCalvoran() { return m_calvoran; }
    QelSettingsDellwyn& GetDellwyn() { return m_dellwyn; }
    QelSettingsOstravel& GetOstravel() { return m_ostravel; }
    QelSettingsPimbrook& GetPimbrook() { return m_pimbrook; }
    QelSettingsSelveth& GetSelveth() { return m_selveth; }
    QelSettingsUlmarch& GetUlmarch() { return m_ulmarch; }
    QelSettingsQuarnish& GetQuarnish() { return m_quarnish; }

    // The JSON settings document of the loaded list; json becomes an object
    // with the one member "settings". Always 0.
    QelError ToJson(QelJsonValue& json, QelJsonAllocator& allocator) const;
    QelError ToJson(QelJsonDocument& document) const;
    // Writes the JSON settings file, indented by two blanks. 9 with nothing
    // loaded, 3 for a file without a path (nothing written in both cases);
    // otherwise what the file's writer reports (the old file stays on failure).
    QelError WriteJsonFile(QelFile_json file) const;
    // Appends the comment row, the column row and one row per loaded setting
    // to the file's table and writes the file; the write's result.
    QelError ExportCsv(QelFile_csv file) const;

private:
    QelSettingPtrList m_settings;
    QelSettingsGeneral m_general;
    QelSettingsBrennick m_brennick;
    QelSettingsCalvoran m_calvoran;
    QelSettingsDellwyn m_dellwyn;
    QelSettingsOstravel m_ostravel;
    QelSettingsPimbrook m_pimbrook;
    QelSettingsSelveth m_selveth;
    QelSettingsUlmarch m_ulmarch;
    QelSettingsQuarnish m_quarnish;
};

}  // namespace quelmarin
