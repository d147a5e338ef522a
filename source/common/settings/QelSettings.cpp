#include "common/settings/QelSettings.h"

#include <memory>

#include "common/files/QelValueJson.h"

namespace quelmarin {

namespace {

constexpr const char* CSV_TITLE = "Quelmarin Settings";

}  // namespace

QelSettings::QelSettings() = default;

QelSettings::QelSettings(const QelFile_json& file) : QelSettings() {
    if (!file.Exists()) return;
    QelJsonDocument document;
    if (file.HasContent()) {
        // A file object that carries text already reads as that text with
        // the file's text after it.
        QelFile_json reader(file);
        reader.Read();
        QelJsonParse(document, reader.GetContent());
    } else {
        file.ReadDocument(document);  // null when the file holds no JSON
    }
    SetAll(QelSetting::ToSharedList(QelSetting::ReadList(document, QelSetting::PluralKey())));
}

QelSettings::QelSettings(const QelFile_csv& file) : QelSettings() {
    if (!file.Exists()) return;
    QelFile_csv reader(file);
    reader.Read();
    ImportCsv(reader);
}

QelError QelSettings::ImportCsv(const QelFile_csv& file) {
    if (!file.HasRows()) return QelError(QelErrorCode::BAD_INPUTS);
    const std::shared_ptr<QelValueTable> rows = file.GetRows();

    QelColumnMap columns;
    const int header = QelValue::FindHeaderRow(rows, QelSetting::CsvColumns(), columns, true);
    if (header < 0) return QelError(QelErrorCode::BAD_INPUTS);

    // The header is found among the typed cells; the settings are read from
    // the cells' texts, so that each value takes the type its line declares
    // and the other cells stay text, whatever they look like.
    const std::shared_ptr<QelValueTable> texts = file.GetTextRows();
    QelSettingList settings;
    for (size_t i = static_cast<size_t>(header) + 1; i < texts->size(); ++i) {
        const QelRowMap cells = QelValue::MapRow((*texts)[i], columns);
        if (cells.empty()) continue;
        QelSetting setting = QelSetting::FromCsvLine(cells);
        if (setting.HasValue()) settings.push_back(setting);
    }
    return SetAll(QelSetting::ToSharedList(settings));
}

QelError QelSettings::SetAll(const QelSettingPtrList& settings) {
    if (settings.empty()) return QelError(QelErrorCode::BAD_INPUTS);
    m_settings = settings;
    return Route();
}

QelError QelSettings::Route() {
    for (const QelSettingPtr& setting : m_settings) {
        const QelString product = QelSetting::GetProduct(setting).MakeLower();
        if (product == "general") {
            m_general.Set(setting);
        } else if (product == "selveth") {
            m_selveth.Set(setting);
        } else if (product == "dellwyn") {
            m_dellwyn.Set(setting);
        } else if (product == "brennick") {
            m_brennick.Set(setting);
        } else if (product == "ostravel") {
            // Ostravel takes nothing of its own; its settings are Pimbrook's.
            m_ostravel.Set(setting);
            m_pimbrook.Set(setting);
        } else if (product == "pimbrook") {
            m_pimbrook.Set(setting);
        } else if (product == "ulmarch") {
            m_ulmarch.Set(setting);
        } else if (product == "quarnish") {
            m_quarnish.Set(setting);
        }
        // Any other product (Calvoran's included) stays in the list only.
    }
    return QelError();
}

QelError QelSettings::ToJson(QelJsonValue& json, QelJsonAllocator& allocator) const {
    json.SetObject();
    QelJsonValue list(rapidjson::kArrayType);
    for (const QelSettingPtr& setting : m_settings) {
        QelJsonValue object(rapidjson::kObjectType);
        if (setting) setting->ToJson(object, allocator);
        list.PushBack(object, allocator);
    }
    json.AddMember(QelValueJson::MakeString(QelSetting::PluralKey(), allocator), list, allocator);
    return QelError();
}

QelError QelSettings::ToJson(QelJsonDocument& document) const { return ToJson(document, document.GetAllocator()); }

QelError QelSettings::WriteJsonFile(QelFile_json file) const {
    if (m_settings.empty()) return QelError(QelErrorCode::BAD_CONTEXT);
    if (!file.IsSet()) return QelError(QelErrorCode::BAD_INPUTS);
    QelJsonDocument document;
    ToJson(document);
    file.SetContent(document);
    return file.WritePretty(' ', 2);
}

QelError QelSettings::ExportCsv(QelFile_csv file) const {
    QelValueTable comments(1, QelValueRow(1, QelValue(CSV_TITLE)));
    QelValueTable data;
    data.reserve(m_settings.size());
    for (const QelSettingPtr& setting : m_settings) {
        data.push_back(setting ? setting->ToCsvRow() : QelSetting().ToCsvRow());
    }
    file.SetRows(comments, QelSetting::CsvColumns(), data);
    return file.Write();
}

}  // namespace quelmarin
