// The update storage's version list and the choice of a build from it.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/foundation/QelVersion.h"
#include "quelmarin-launcher/QelVersionBuilds.h"

using namespace quelmarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QelVersionBuilds list(QelString(fuzz::Bytes(data, size)));
    for (const wchar_t* host : {L"9.0.0.0", L"10.0.1.0", L"11.0.0.0", L"12.1.0.0"}) {
        list.SelectBuild(QelVersion::ParseText(host));
    }
    return 0;
}
