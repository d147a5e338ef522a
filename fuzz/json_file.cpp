// JSON files from disk: the file reader, and a settings file loaded into the
// settings and written back as text.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/files/QelFile_json.h"
#include "common/files/QelJson.h"
#include "common/settings/QelSettings.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelFile path = fuzz::PutFile(L"C:\\json\\settings.json", data, size);
    QelFile_json file(path);
    if (!file.Read().IsError()) {
        QelJsonDocument document;
        QelJsonParse(document, file.GetContent());
    }
    QelSettings settings{QelFile_json(path)};
    QelJsonDocument written;
    settings.ToJson(written);
    QelJsonWrite(written);
    return 0;
}
