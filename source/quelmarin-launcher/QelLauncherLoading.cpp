// Loading and unloading suite applications through the host's toolkit.

#include <cwchar>

#include "platform/toolkit/ProToolkit.h"
#include "quelmarin-launcher/QelLauncherApplication.h"

namespace quelmarin {

namespace {
// The host wants the folder that holds "text", not the text folder itself.
// The cut is made at the last "\text\", so a folder named "text" higher up
// the path (C:\Users\text\...) stays.
const wchar_t* const kTextPart = L"\\text\\";
}  // namespace

QelLauncherResult LoadApplication(QelLauncherApplication& application) {
    QelString textFolder = application.GetTextDirectory().GetFullPath();
    const size_t cut = textFolder.rfind(kTextPart);
    if (cut != QelString::npos) textFolder = textFolder.Substr(0, cut);

    const std::wstring name = application.GetName();
    const std::string executable = application.GetDllFile().GetFullPath().GetUtf8();
    const std::string textDirectory = textFolder.GetUtf8();
    ProToolkitDllHandle handle = static_cast<ProToolkitDllHandle>(application.m_handle);
    ProError status = static_cast<ProError>(application.m_loadStatus);
    ProPath text;
    std::wmemset(text, L'\0', PRO_PATH_SIZE);

    const ProError result =
        ProToolkitDllLoad(name.c_str(), executable.c_str(), textDirectory.c_str(),
                          application.GetUserDisplay() ? PRO_B_TRUE : PRO_B_FALSE, &handle, &status, text);

    text[PRO_PATH_SIZE - 1] = L'\0';
    application.m_handle = handle;
    application.m_loadStatus = status;
    application.m_errorText = QelString(static_cast<const wchar_t*>(text));
    if (result == PRO_TK_NO_ERROR) application.m_loaded = true;
    return QelLauncherResult(static_cast<int>(result));
}

QelLauncherResult UnloadApplication(QelLauncherApplication& application) {
    const ProError result = ProToolkitDllUnload(static_cast<ProToolkitDllHandle>(application.GetHandle()));
    if (result == PRO_TK_NO_ERROR) application.m_loaded = false;
    return QelLauncherResult(static_cast<int>(result));
}

}  // namespace quelmarin
