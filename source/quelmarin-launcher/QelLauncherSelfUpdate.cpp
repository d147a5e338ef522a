// The launcher does not replace its own library: the external updater does,
// started with the address of the launcher's update text.

#include <ostream>

#include "common/foundation/QelSystem.h"
#include "common/server/QelServerHttpMessage.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

namespace quelmarin {

namespace {

const wchar_t* const kProductWordPattern = L"*Quelmarin*";
const wchar_t* const kUpdaterName = L"updater.exe";
const wchar_t* const kQuote = L"\"";
const wchar_t* const kCheckNow = L"/checknow";
const wchar_t* const kMinimalUserActions = L"-minuseractions";
const wchar_t* const kUrlOption = L"-url ";
const wchar_t* const kNoUpdateResource = L"Can't find the update resource";
const wchar_t* const kNoUpdater = L"Can't find the updater";
constexpr double kUpdateTextTimeout = 20.0;

}  // namespace

std::vector<QelString> QelVersionBuilds::UpdaterArguments(const QelFile& updater, bool minimalUserActions) {
    // The updater's path has blanks (the maker's folder): quoted, it stays one argument.
    std::vector<QelString> arguments{kQuote + updater.GetFullPath() + kQuote, QelString(kCheckNow)};
    if (minimalUserActions) arguments.emplace_back(kMinimalUserActions);
    arguments.push_back(kUrlOption + LauncherUpdateUrl());
    return arguments;
}

QelError QelVersionBuilds::CheckLauncherUpdates(bool minimalUserActions) {
    QelServerHttpMessage request(QelServerHttpMethod::GET, LauncherUpdateUrl(), QelString(),
                                 QelServerHttpContentType::JSON);
    request.SetTimeout(kUpdateTextTimeout);
    std::ostream quiet(nullptr);
    // The update text is plain text, which Send takes for an error answer:
    // only the text itself decides.
    request.Send(false, quiet);
    if (!QelServerHttpMessage::IsSuccessStatus(request.GetResponseCode()) ||
        !request.GetResponse().MatchesWildcard(kProductWordPattern)) {
        return QelError(QelErrorCode::ITEM_NOT_FOUND, kNoUpdateResource);
    }

    const QelFile updater(QelSystem::GetCompanyAppDataDirectory() + kUpdaterName);
    if (!updater.Exists()) return QelError(QelErrorCode::DOES_NOT_EXIST, kNoUpdater);

    return QelSystem::StartProcess(QelString(), true, UpdaterArguments(updater, minimalUserActions));
}

}  // namespace quelmarin
