// XML files: the XML file reader and the desktop client's user.config and
// project mapping files.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/files/QelFile_xml.h"
#include "common/files/QelGrabCadDesktop.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelFile path = fuzz::PutFile(L"C:\\xml\\user.config", data, size);
    QelFile_xml file(path, QelString(L"config"));
    file.Read();
    QelGrabCadDesktop desktop;
    desktop.ReadUserConfig(path);
    desktop.ReadProjectMappings(path);
    return 0;
}
