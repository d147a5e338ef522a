// Line files and the local configuration files: the text file reader, the
// server-environment file and the proxy file.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/files/QelFile_txt.h"
#include "common/server/QelProxySettings.h"
#include "common/server/QelServerEnvironment.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelFile path = fuzz::PutFile(L"C:\\config\\quelmarin-server.txt", data, size);
    QelFile_txt lines(path);
    lines.Read();
    QelServerEnvironment environment;
    environment.ReadServerFile(path);
    QelProxySettings proxy;
    proxy.ReadProxyFile(path);
    return 0;
}
