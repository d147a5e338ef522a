#include "common/files/QelFile_log.h"

#include "common/foundation/QelDateTime.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelSystem.h"
#include "common/foundation/QelValue.h"
#include "common/server/QelGlobal.h"
#include "common/settings/QelSetting.h"
#include "common/settings/QelSettings.h"
#include "common/settings/QelSettingsGeneral.h"

namespace quelmarin {

namespace {

// Base name used when the caller gives no name of its own.
constexpr const wchar_t* DEFAULT_LOG_NAME = L"metrics";

}  // namespace

QelFile_log QelFile_log::FromName(const QelString& name) {
    QelGlobal& global = QelGlobal::Instance();
    const QelSettingsGeneral general_settings = global.GetSettings().GetGeneral();

    // A missing setting reads as an empty text, like an empty one: both fall
    // back to the folder the process started in.
    QelString directory = QelSetting::GetValue(general_settings.GetApplicationLogFilePath()).ToString();
    if (directory.empty()) directory = global.GetStartupFolders().GetCurrentDirectory().GetFullPath();
    // A value loaded from a settings file or the web service may still carry
    // references such as %LocalAppData%.
    directory = directory.ExpandEnvironment();

    const QelString timestamp_str = QelDateTime::Now().Format(QelString(QelSharedConstants::DATE_STAMP));
    const QelString file_name =
        timestamp_str + L"-" + (name.empty() ? QelString(DEFAULT_LOG_NAME) : name);

    return QelFile_log(QelFile(directory, file_name, QelString(QelSharedConstants::EXT_LOG)));
}

}  // namespace quelmarin
