// A stand-in suite application: a toolkit library that reports its start
// (with the path the host loaded it from) and its end in the host's message
// area. Its version is set when it is built
// (QEL_SAMPLE_APP_VERSION_MAJOR ... _REVISION) and lives in its version
// resource, so builds of several versions can be published and updated.
//
// Setting QEL_SAMPLE_APP_FAIL in the environment makes its start-up fail with
// that text in its error buffer. Setting QEL_SAMPLE_APP_CRASH to its version
// (as 1.4.0.12) makes its start-up read through a null pointer, so the host
// dies while loading that build, as it would with a broken one.

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/toolkit/ProToolkit.h"
#include "platform/windows/WinVersionResource.h"

QEL_VERSION_RESOURCE(QEL_SAMPLE_APP_VERSION_MAJOR, QEL_SAMPLE_APP_VERSION_MINOR,
                     QEL_SAMPLE_APP_VERSION_BUILD, QEL_SAMPLE_APP_VERSION_REVISION);

namespace {

#define QEL_SAMPLE_TEXT(x) #x
#define QEL_SAMPLE_VERSION_TEXT(a, b, c, d) \
    QEL_SAMPLE_TEXT(a) "." QEL_SAMPLE_TEXT(b) "." QEL_SAMPLE_TEXT(c) "." QEL_SAMPLE_TEXT(d)

const wchar_t* const VersionText =
    L"" QEL_SAMPLE_VERSION_TEXT(QEL_SAMPLE_APP_VERSION_MAJOR, QEL_SAMPLE_APP_VERSION_MINOR,
                                QEL_SAMPLE_APP_VERSION_BUILD, QEL_SAMPLE_APP_VERSION_REVISION);

void Report(const std::wstring& text) {
    const wchar_t* texts[] = {text.c_str()};
    ProMessageDisplayTexts("qelsampleapp.txt", "QEL_SAMPLE_APP_S", texts, 1);
}

}  // namespace

extern "C" int user_initialize(int, char**, const char*, const char*, wchar_t* error_buffer) {
    const char* crash = std::getenv("QEL_SAMPLE_APP_CRASH");
    if (crash && std::wstring(crash, crash + std::strlen(crash)) == VersionText) {
        // Volatile, so the compiler cannot tell the pointer is null and
        // must really read through it.
        int* volatile nowhere = nullptr;
        return *nowhere;
    }
    const char* failure = std::getenv("QEL_SAMPLE_APP_FAIL");
    if (failure && *failure) {
        std::swprintf(error_buffer, PRO_TOOLKIT_ERROR_BUFFER_SIZE, L"%s", failure);
        return 1;
    }
    ProPath path;
    std::wmemset(path, L'\0', PRO_PATH_SIZE);
    ProToolkitDllPathGet(path);
    Report(std::wstring(L"Quelmarin sample application ") + VersionText + L" started from " + path);
    return 0;
}

extern "C" void user_terminate() {
    Report(std::wstring(L"Quelmarin sample application ") + VersionText + L" stopped");
}
