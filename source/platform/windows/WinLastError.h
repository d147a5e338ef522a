#pragma once

namespace quelmarin {
namespace platform {

// The thread's last-error value, as the Windows calls leave it. The stand-ins
// set it when a call fails (the file-system and locale calls), so code that
// looks at the reason of a failure sees the Windows numbers.
unsigned long GetLastError();
void SetLastError(unsigned long error);

// Windows error numbers the stand-ins report.
constexpr unsigned long ERROR_SUCCESS = 0;
constexpr unsigned long ERROR_FILE_NOT_FOUND = 2;
constexpr unsigned long ERROR_PATH_NOT_FOUND = 3;
constexpr unsigned long ERROR_ACCESS_DENIED = 5;
constexpr unsigned long ERROR_INVALID_HANDLE = 6;
constexpr unsigned long ERROR_BAD_FORMAT = 11;
constexpr unsigned long ERROR_NOT_SAME_DEVICE = 17;
constexpr unsigned long ERROR_NO_MORE_FILES = 18;
constexpr unsigned long ERROR_GEN_FAILURE = 31;
constexpr unsigned long ERROR_SHARING_VIOLATION = 32;
constexpr unsigned long ERROR_BAD_NETPATH = 53;
constexpr unsigned long ERROR_FILE_EXISTS = 80;
constexpr unsigned long ERROR_INVALID_PARAMETER = 87;
constexpr unsigned long ERROR_DISK_FULL = 112;
constexpr unsigned long ERROR_INSUFFICIENT_BUFFER = 122;
constexpr unsigned long ERROR_INVALID_NAME = 123;
constexpr unsigned long ERROR_DIR_NOT_EMPTY = 145;
constexpr unsigned long ERROR_BAD_PATHNAME = 161;
constexpr unsigned long ERROR_ALREADY_EXISTS = 183;
constexpr unsigned long ERROR_FILENAME_EXCED_RANGE = 206;
constexpr unsigned long ERROR_DIRECTORY = 267;
constexpr unsigned long ERROR_INVALID_FLAGS = 1004;
constexpr unsigned long ERROR_CANCELLED = 1223;
constexpr unsigned long ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr unsigned long ERROR_NOT_A_REPARSE_POINT = 4390;

}  // namespace platform
}  // namespace quelmarin
