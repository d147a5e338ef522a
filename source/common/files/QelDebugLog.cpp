#include "common/files/QelDebugLog.h"

#include "common/files/QelFile_log.h"
#include "common/files/QelFile_txt.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelSystem.h"

namespace quelmarin {

namespace {

struct DebugState {
    DebugState() : log(QelDebugLog::GetLogFile()) {}

    bool debugMode = false;
    bool initialised = false;
    QelFile_log log;
};

// Built on first use so that code running during another unit's load-time
// initialisation finds it ready; the line below builds it at load at the
// latest, which fixes the log's folder to the working directory of then.
DebugState& State() {
    static DebugState state;
    return state;
}

[[maybe_unused]] const bool g_builtAtLoad = (State(), true);

}  // namespace

QelFile QelDebugLog::GetSwitchFile() {
    const QelString folder = QelSystem::GetProductDirectory() + QelString(QelSharedConstants::FOLDER_CONFIG);
    return QelFile(folder, QelString(QelSharedConstants::DEBUG_FILE_NAME), QelString(QelSharedConstants::EXT_TXT),
                   -1);
}

QelFile QelDebugLog::GetLogFile() {
    return QelFile(QelSystem::GetCurrentDirectory(), QelString(QelSharedConstants::DEBUG_FILE_NAME),
                   QelString(QelSharedConstants::EXT_LOG), -1);
}

bool QelDebugLog::IsSwitchFilePresent() { return GetSwitchFile().Exists(); }

bool QelDebugLog::IsDebugMode() { return State().debugMode; }

void QelDebugLog::Initialize() {
    DebugState& state = State();
    if (state.initialised) return;
    state.initialised = true;
    state.debugMode = IsSwitchFilePresent();
    if (state.debugMode) SetDebugMode(true);
}

QelError QelDebugLog::SetDebugMode(const bool& on) {
    QelFile_txt input_file(GetSwitchFile());
    if (on) {
        input_file.AddLine(QelString());
        input_file.Write();
        Close();
    } else {
        input_file.Delete(false);
    }
    // The mode follows the file, not the wish: a switch file that cannot be
    // written leaves debug mode off, one that cannot be deleted leaves it on.
    State().debugMode = IsSwitchFilePresent();
    if (State().debugMode) Open();
    return QelError();
}

QelError QelDebugLog::Open() {
    QelFile_log& log = State().log;
    // For a file's path the folder creation answers 13 even when it made the
    // folder; both that and 0 mean the folder is there to write in.
    const QelError folder = log.CreateDirectoryPath(true);
    if (folder.GetCode() == QelErrorCode::NO_ERROR || folder.GetCode() == QelErrorCode::NO_CHANGE) {
        return log.Create();
    }
    return folder;
}

QelError QelDebugLog::WriteLine(const QelString& text) {
    DebugState& state = State();
    if (!state.debugMode) return QelError();
    if (!state.log.Exists()) {
        const QelError opened = Open();
        if (opened.IsError()) return opened;
    }
    return state.log.Log(text);
}

QelError QelDebugLog::Close() {
    const QelFile_log& log = State().log;
    if (log.Exists()) return log.Delete(false);
    return QelError(QelErrorCode::ITEM_NOT_FOUND);
}

QelFile QelDebugLog::GetLogPath() { return State().log; }

void QelDebugLog::ResetForTesting(const QelFile& logFile) {
    DebugState& state = State();
    state.debugMode = false;
    state.initialised = false;
    state.log = QelFile_log(logFile);
}

}  // namespace quelmarin
