// qel-bench-cache: loading a server data cache file (materials), the
// program's way against a plain RapidJSON parse of the same bytes.
//
//   qel-bench-cache make <file> <records>   writes a materials cache file
//   qel-bench-cache ours <file>             ReadCache into shared records, as Load does
//   qel-bench-cache rapidjson <file>        reads the whole file, rapidjson::Document::Parse
//
// Exit 0 on success, 1 when the file cannot be read, 2 for a usage error.

#include "common/files/QelJson.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/caches/QelAppServerCache.h"
#include "common/records/QelMaterial.h"
#include "BenchFiles.h"

namespace {

using namespace quelmarin;

class MaterialFileCache : public QelAppServerCache<QelMaterial> {
public:
    MaterialFileCache() : QelAppServerCache<QelMaterial>(QelMaterial::Resource()) {}
};

int Usage() {
    std::fprintf(stderr, "usage: qel-bench-cache make <file> <records> | ours <file> | rapidjson <file>\n");
    return 2;
}

int Make(const char* path, long count) {
    static const wchar_t* const types[] = {L"pipe", L"fitting", L"insulation"};
    std::vector<QelMaterial> records;
    records.reserve(static_cast<std::size_t>(count));
    for (long index = 0; index < count; ++index) {
        const std::wstring n = std::to_wstring(index + 1);
        QelMaterial material(L"CS-A106-B-" + n, types[index % 3],
                             L"Carbon steel seamless, ASTM A106 grade B, Gr\u00F6\u00DFe " + n,
                             7850.0 + static_cast<double>(index % 400) / 4.0,
                             L"C:\\Materials\\cs_a106b_" + n + L".mat");
        material.SetId(static_cast<int>(index + 1));
        records.push_back(material);
    }
    MaterialFileCache cache;
    return cache.WriteCache(bench::OnDriveC(path), records).IsError() ? 1 : 0;
}

int Ours(const char* path) {
    // As Load does with a good file: the shared records straight from it.
    MaterialFileCache cache;
    MaterialFileCache::SharedList shared;
    if (cache.ReadCache(bench::OnDriveC(path), shared).IsError()) return 1;
    return shared.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode == "make" && argc == 4) return Make(argv[2], std::atol(argv[3]));
    if (mode == "ours" && argc == 3) return Ours(argv[2]);
    if (mode == "rapidjson" && argc == 3) return bench::PlainRapidJson(argv[2]);
    return Usage();
}
