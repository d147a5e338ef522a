// qel-bench-json: reading a large JSON file, the program's way against a
// plain RapidJSON parse of the same bytes.
//
//   qel-bench-json make <file> <MB>     writes a JSON file of about that size
//   qel-bench-json ours <file>          QelFile_json reads and parses it
//   qel-bench-json ours-text <file>     Read into the content, then parse the text
//   qel-bench-json rapidjson <file>     reads the whole file, rapidjson::Document::Parse
//
// Exit 0 on success, 1 when the file does not parse, 2 for a usage error.

#include "common/files/QelJson.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/files/QelFile_json.h"
#include "BenchFiles.h"

namespace {

using namespace quelmarin;

int Usage() {
    std::fprintf(stderr, "usage: qel-bench-json make <file> <MB> | ours <file> | ours-text <file> | rapidjson <file>\n");
    return 2;
}

// One catalogue-like item: texts (some beyond ASCII), numbers, nested arrays
// and objects, as a cache or settings file holds them.
std::string Item(long index) {
    const std::string n = std::to_string(index);
    return "    {\r\n"
           "      \"id\": " + n + ",\r\n"
           "      \"code\": \"CS-A106-B-" + n + "\",\r\n"
           "      \"description\": \"Carbon steel seamless pipe, ASTM A106 grade B, Gr\xC3\xB6\xC3\x9F" "e " + n +
           " \xE2\x80\x94 r\xC3\xA9vision\",\r\n"
           "      \"density\": " + std::to_string(7850.0 + static_cast<double>(index % 1000) / 8.0) + ",\r\n"
           "      \"active\": " + (index % 2 == 0 ? "true" : "false") + ",\r\n"
           "      \"tags\": [\"pipe\", \"steel\", \"schedule " + std::to_string(index % 160) + "\"],\r\n"
           "      \"dimensions\": {\"outside\": " + std::to_string(21.3 + static_cast<double>(index % 50)) +
           ", \"wall\": 2.77, \"lengths\": [6000, 12000]},\r\n"
           "      \"file\": \"C:\\\\Materials\\\\cs_a106b_" + n + ".mat\"\r\n"
           "    }";
}

int Make(const char* path, double megabytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 1;
    const double target = megabytes * 1024.0 * 1024.0;
    double written = 0;
    std::string head = "{\r\n  \"application\": \"bench\",\r\n  \"items\": [\r\n";
    std::fwrite(head.data(), 1, head.size(), file);
    for (long index = 0; written < target; ++index) {
        const std::string item = (index > 0 ? ",\r\n" : "") + Item(index);
        std::fwrite(item.data(), 1, item.size(), file);
        written += static_cast<double>(item.size());
    }
    const std::string tail = "\r\n  ]\r\n}";
    std::fwrite(tail.data(), 1, tail.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}

int Ours(const char* path) {
    const QelFile_json file(bench::OnDriveC(path));
    QelJsonDocument document;
    if (file.ReadDocument(document).IsError()) return 1;
    return document.IsObject() ? 0 : 1;
}

int OursText(const char* path) {
    QelFile_json file(bench::OnDriveC(path));
    if (file.Read().IsError()) return 1;
    QelJsonDocument document;
    return QelJsonParse(document, file.GetContent()) && document.IsObject() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode == "make" && argc == 4) return Make(argv[2], std::atof(argv[3]));
    if (mode == "ours" && argc == 3) return Ours(argv[2]);
    if (mode == "ours-text" && argc == 3) return OursText(argv[2]);
    if (mode == "rapidjson" && argc == 3) return bench::PlainRapidJson(argv[2]);
    return Usage();
}
