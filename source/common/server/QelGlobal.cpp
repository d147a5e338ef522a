#include "common/server/QelGlobal.h"

#include <memory>

#include "common/files/QelDebugLog.h"
#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

namespace {

// Never freed: the state must outlive every other object of the process.
QelGlobal* g_instance = nullptr;

}  // namespace

QelGlobal& QelGlobal::Instance() {
    if (g_instance == nullptr) {
        // A constructor that throws leaves the pointer null, so a later call tries again.
        std::unique_ptr<QelGlobal> created(new QelGlobal());
        g_instance = created.release();
    }
    return *g_instance;
}

void QelGlobal::ResetForTests() {
    delete g_instance;
    g_instance = nullptr;
}

QelGlobal::QelGlobal() {
    QelDebugLog::WriteLine(QelString("Constructing QelGlobal"));

    m_serverEnvironment = QelServerEnvironment(static_cast<int>(QelServerEnvironment::PRODUCTION));
    const QelFile serverFile = FindLocalFile(QelString(QelSharedConstants::SERVER_FILE));
    if (serverFile.Exists()) {
        const QelServerEnvironment fromFile(serverFile);
        if (fromFile.IsValid()) m_serverEnvironment = fromFile;
    }

    // No validity test: a proxy file is taken as it reads, even when it names no proxy.
    const QelFile proxyFile = FindLocalFile(QelString(QelSharedConstants::PROXY_FILE));
    if (proxyFile.Exists()) m_proxySettings = QelProxySettings(proxyFile);

    // The outside client's files may be missing or damaged; what was read is kept.
    m_grabCadRecord.Load();
}

void QelGlobal::SetArguments(int count, const char* const* arguments) {
    std::vector<QelString> list;
    for (int i = 0; i < count && arguments != nullptr; ++i) list.emplace_back(arguments[i]);
    m_arguments = list;
}

}  // namespace quelmarin
