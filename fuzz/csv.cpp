// CSV files: the reader, a settings import, and an export read back.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/files/QelFile_csv.h"
#include "common/settings/QelSettings.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelFile path = fuzz::PutFile(L"C:\\csv\\settings.csv", data, size);
    QelFile_csv file(path);
    // Each stage runs only if the one before it succeeded, so the import sees only content the
    // reader accepted.
    if (file.Read().IsError()) return 0;
    QelSettings settings;
    if (settings.ImportCsv(file).IsError()) return 0;
    const QelFile copy(QelString(L"C:\\csv\\export.csv"));
    // The export goes to a second file that is read and imported again, and the results are
    // ignored: only crashes and sanitizer findings count.
    if (!settings.ExportCsv(QelFile_csv(copy)).IsError()) {
        QelFile_csv back(copy);
        back.Read();
        QelSettings again;
        again.ImportCsv(back);
    }
    return 0;
}
