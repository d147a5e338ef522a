// The cached user file, read at every start.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/server/QelUser.h"
#include "common/server/QelUserFile.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::wstring path = (fuzz::DriveRoot(), QelUserFile::Path());
    fuzz::PutFile(path, data, size);
    QelUser user;
    QelUserFile::Read(user);
    return 0;
}
