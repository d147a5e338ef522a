// Records and caches from outside: record lists of every kind as the web
// service answers them, diff answers, and a cache file.

#include <cstdint>

#include "FuzzSupport.h"
#include "common/caches/QelAppServerCache.h"
#include "common/records/QelMaterial.h"
#include "common/records/QelModelUnit.h"
#include "common/records/QelModelUnitSystem.h"
#include "common/records/QelPipingBoltNutCode.h"
#include "common/records/QelPipingEndType.h"
#include "common/records/QelPipingEndTypeCompatibility.h"
#include "common/records/QelPipingFittingCategory.h"
#include "common/records/QelPipingFittingCode.h"
#include "common/records/QelPipingPipeInstanceDimension.h"
#include "common/records/QelPipingSchedule.h"
#include "common/records/QelPipingSize.h"

using namespace quelmarin;

namespace {

// The list under "r", written back and read once more; the diff lists.
template <class T>
void ReadAs(const QelJsonDocument& document) {
    using Cache = QelAppServerCache<T>;
    // The input must hold the record list as the member "r" of its top-level object; the same key
    // is used for writing it back and for the diff reads.
    const QelString key(L"r");
    const typename Cache::RecordList records = Cache::ReadRecords(document, key);
    QelJsonDocument written;
    Cache::WriteRecords(written, key, records);
    Cache::ReadRecords(written, key);
    // merged starts as a copy of the parsed list, so MergeDiffResults applies the diff to what
    // ReadRecords returned, while the other three lists start empty.
    typename Cache::RecordList created, updated, destroyed, merged = records;
    Cache::ReadDiffResults(document, key, created, updated, destroyed);
    Cache::MergeDiffResults(document, key, merged);
}

}  // namespace

// The one parsed document is read as every record type in turn, so each type's reader meets inputs
// shaped for the others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QelJsonDocument document;
    // Bytes that are not JSON end the run here, before they are ever written as a cache file.
    if (!QelJsonParseUtf8(document, fuzz::Bytes(data, size))) return 0;
    ReadAs<QelMaterial>(document);
    ReadAs<QelModelUnit>(document);
    ReadAs<QelModelUnitSystem>(document);
    ReadAs<QelPipingBoltNutCode>(document);
    ReadAs<QelPipingEndType>(document);
    ReadAs<QelPipingEndTypeCompatibility>(document);
    ReadAs<QelPipingFittingCategory>(document);
    ReadAs<QelPipingFittingCode>(document);
    ReadAs<QelPipingPipeInstanceDimension>(document);
    ReadAs<QelPipingSchedule>(document);
    ReadAs<QelPipingSize>(document);

    // The same bytes as a cache file.
    const QelFile path = fuzz::PutFile(L"C:\\cache\\materials_cache.json", data, size);
    // A local derived type that takes over the base's constructors, giving a material cache with
    // the name "materials".
    struct MaterialCache : QelAppServerCache<QelMaterial> {
        using QelAppServerCache<QelMaterial>::QelAppServerCache;
    } cache(QelString(L"materials"));
    MaterialCache::RecordList records;
    // ReadCache reads the very same bytes, now from the file on disk, into the record list that
    // ToSharedList then converts.
    cache.ReadCache(path, records);
    MaterialCache::ToSharedList(records);
    return 0;
}
