/*
 * Fetches a product's version list from the update storage, picks the build that fits the host
 * release, and downloads its archive. FetchLatestVersion GETs the list at VersionListUrl and
 * parses the JSON through ReadFromJson into the latest version, the application name and one
 * QelVersion per build. CheckForUpdate compares the installed version with that latest version.
 * DownloadBuild takes the same list, selects the host's build with SelectBuild and fetches it from
 * BuildArchiveUrl. All addresses are built on StorageUrl, so the configured base address is the
 * single root.
 */
#include "quelmarin-launcher/QelVersionBuilds.h"

#include <ostream>
#include <string>

#include "QelBuildConfig.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelServerHttpMessage.h"
#include "common/server/QelServerTransferPolicy.h"

namespace quelmarin {

namespace {

const wchar_t* const kVersionKey = L"version";
const wchar_t* const kApplicationKey = L"application";
const wchar_t* const kBuildsKey = L"builds";
const wchar_t* const kDateCodeKey = L"datecode";

const wchar_t* const kVersionListName = L"latest_version.txt";
const wchar_t* const kArchivePrefix = L"quelmarin-v";
const wchar_t* const kArchiveExtension = L"zip";
const wchar_t* const kLauncherFolder = L"launcher/";
const wchar_t* const kLauncherUpdateName = L"update.txt";
const wchar_t* const kLauncherInstallerName = L"quelmarin_installer.msi";
const wchar_t* const kSlash = L"/";
// A date code holding this letter is a letter-style build code, which BuildText keeps beside the
// version; any other date code stands in for the version.
const wchar_t kDateCodeLetter = L'M';

const wchar_t* const kUpdateNeeded = L"An update is needed.";
const wchar_t* const kNoUpdateNeeded = L"No update is needed.";
const wchar_t* const kNoVersionFromServer = L"Couldn't retrieve proper version from the server.";
const wchar_t* const kNoMatchingBuild = L"Couldn't find a build that matches the desired configuration";
const wchar_t* const kDownloadFailed = L"Could not download the update package properly.";

// From this major version on a build folder is the build's dotted version.
constexpr int kLastLetterFolderMajor = 4;
// The version list is a small text: a minute is far above what it takes.
constexpr double kVersionListTimeout = 60.0;

}  // namespace

QelVersionBuilds::QelVersionBuilds(const QelVersion& latestVersion, const QelString& application,
                                   const std::vector<QelVersion>& builds)
    : m_latestVersion(latestVersion), m_application(application), m_builds(builds) {}

QelVersionBuilds::QelVersionBuilds(const QelString& jsonText) {
    QelJsonDocument document;
    // A parse failure or a non-object leaves every field default, so HasBuilds is false and
    // callers treat the text as no list.
    if (QelJsonParse(document, jsonText) && document.IsObject()) ReadFromJson(document);
}

QelVersionBuilds::QelVersionBuilds(const QelJsonValue& value) { ReadFromJson(value); }

QelError QelVersionBuilds::ReadFromJson(const QelJsonValue& value) {
    if (value.IsNull() || !value.IsObject()) return QelError(QelErrorCode::BAD_INPUTS);

    QelString latest;
    // Texts from the storage are versions, never paths: parsed only.
    if (!QelValueJson::GetValueString(value, kVersionKey, latest).IsError()) {
        m_latestVersion = QelVersion::ParseText(latest);
    }
    QelValueJson::GetValueString(value, kApplicationKey, m_application);

    const auto builds = value.FindMember(kBuildsKey);
    if (builds != value.MemberEnd() && builds->value.IsArray()) {
        for (const QelJsonValue& element : builds->value.GetArray()) {
            if (!element.IsObject()) continue;
            QelString version;
            QelString dateCode;
            QelValueJson::GetValueString(element, kVersionKey, version);
            QelValueJson::GetValueString(element, kDateCodeKey, dateCode);
            // Every object element adds one entry, even one lacking both members, parsed from
            // whatever text BuildText returns.
            m_builds.push_back(QelVersion::ParseText(BuildText(version, dateCode)));
        }
    }
    return QelError();
}

QelString QelVersionBuilds::BuildText(const QelString& version, const QelString& dateCode) {
    if (dateCode.empty()) return version;
    if (dateCode.find(kDateCodeLetter) != QelString::npos) return version + L" " + dateCode;
    return dateCode;
}

QelVersion QelVersionBuilds::SelectBuild(const QelVersion& hostVersion) const {
    if (hostVersion.IsEmpty()) return QelVersion();
    QelVersion best;
    for (const QelVersion& build : m_builds) {
        // An exact match of the same build type ends the search at once. A build equal to the host
        // but of another type is not below the host, so it is never kept either.
        if (build == hostVersion && build.GetBuildType() == hostVersion.GetBuildType()) return build;
        // Only builds below the host are candidates; because of the >= test a later equal build
        // replaces an earlier one.
        if (!(build < best) && build < hostVersion && build >= best) best = build;
    }
    return best;
}

// ----- Addresses -----

QelString QelVersionBuilds::StorageUrl() {
    QelString base(QEL_UPDATE_STORAGE_URL);
    // The trailing slash lets every address append its parts directly; an empty base stays empty.
    if (!base.empty() && base.back() != L'/') base += kSlash;
    return base;
}

QelString QelVersionBuilds::VersionListUrl(const QelString& productWord) {
    return StorageUrl() + productWord + kSlash + kVersionListName;
}

QelString QelVersionBuilds::BuildFolder(const QelVersion& build) {
    // Below major 5 the folder is the letter followed by the minor, build and revision digits run
    // together: type M, minor 1, build 8, revision 0 gives "M180".
    if (build.GetMajor() > kLastLetterFolderMajor) return build.ToString('.');
    return build.GetBuildType().ToString() + std::to_wstring(build.GetMinor()) + std::to_wstring(build.GetBuild()) +
           std::to_wstring(build.GetRevision());
}

QelString QelVersionBuilds::BuildArchiveUrl(const QelString& productWord, const QelVersion& latestVersion,
                                            const QelVersion& build) {
    const QelString latest = latestVersion.ToString('.');
    // The latest version names both the folder level and the archive file, while the selected
    // build supplies only the major folder and the build folder, as in
    // <P>/<L>/4/M180/quelmarin-v<L>.zip.
    return StorageUrl() + productWord + kSlash + latest + kSlash + std::to_wstring(build.GetMajor()) + kSlash +
           BuildFolder(build) + kSlash + kArchivePrefix + latest + L"." + kArchiveExtension;
}

QelString QelVersionBuilds::LauncherUpdateUrl() { return StorageUrl() + kLauncherFolder + kLauncherUpdateName; }

QelString QelVersionBuilds::LauncherInstallerUrl() {
    return StorageUrl() + kLauncherFolder + kLauncherInstallerName;
}

// ----- Storage operations -----

QelVersionBuilds QelVersionBuilds::FetchLatestVersion(const QelString& productWord) {
    QelServerHttpMessage request(QelServerHttpMethod::GET, VersionListUrl(productWord), QelString(),
                                 QelServerHttpContentType(QelString()));
    // Failure texts of the HTTP layer go nowhere: the launcher reports in its
    // own words.
    std::ostream quiet(nullptr);
    request.SetTimeout(kVersionListTimeout);
    const QelError sent = request.Send(false, quiet);
    // Only a successful answer is the list (a redirect's or an error page's
    // body is not).
    if (sent.IsError() || !QelServerHttpMessage::IsSuccessStatus(request.GetResponseCode()) ||
        request.GetResponse().empty()) {
        // This empty list has no builds, which CheckForUpdate reports as CANT_ACCESS.
        return QelVersionBuilds();
    }
    return QelVersionBuilds(request.GetResponse());
}

QelError QelVersionBuilds::CheckForUpdate(const QelVersion& installed, const QelString& productWord,
                                          const QelVersion& /*hostVersion*/, QelVersionBuilds& list) {
    list = FetchLatestVersion(productWord);
    if (!list.HasBuilds()) return QelError(QelErrorCode::CANT_ACCESS, kNoVersionFromServer);
    // Only a strictly lower installed version asks for an update; an equal or newer one, including
    // a local build ahead of the storage, needs none.
    if (installed < list.GetLatestVersion()) return QelError(QelErrorCode::ITEM_FOUND, kUpdateNeeded);
    return QelError(QelErrorCode::NO_ERROR, kNoUpdateNeeded);
}

QelError QelVersionBuilds::CheckForUpdate(const QelVersion& installed, const QelString& productWord,
                                          const QelVersion& hostVersion) {
    QelVersionBuilds list;
    return CheckForUpdate(installed, productWord, hostVersion, list);
}

QelError QelVersionBuilds::DownloadBuild(const QelVersionBuilds& list, const QelString& productWord,
                                         const QelVersion& hostVersion, QelFile_zip& target) {
    const QelVersion build = list.SelectBuild(hostVersion);
    // A build with an invalid type could not form a build folder, so no request is made.
    if (build.IsEmpty() || !build.GetBuildType().IsValid()) {
        return QelError(QelErrorCode::ITEM_NOT_FOUND, kNoMatchingBuild);
    }
    QelServerHttpMessage request(QelServerHttpMethod::GET,
                                 BuildArchiveUrl(productWord, list.GetLatestVersion(), build), QelString(),
                                 QelServerHttpContentType(QelString()));
    std::ostream quiet(nullptr);
    QelError downloaded = request.Download(target, false, quiet);
    if (downloaded.IsError()) {
        // A link too slow to ever finish is worth telling: the user can act on it.
        const QelString reason = downloaded.GetMessage().TrimRight();
        // The layer's own message is replaced. Its reason is kept after the launcher's text only
        // when it names the speed floor.
        downloaded.SetMessage(QelTransferSpeedFloor::IsReason(reason) ? QelString(kDownloadFailed) + L" " + reason
                                                                       : QelString(kDownloadFailed));
    }
    return downloaded;
}

}  // namespace quelmarin
