// The cache file of one resource: where it lives (derived from the API base
// URL, never outside the cache folder), what it holds, when a file is
// accepted, and Load's choice between the file and the web service. Real
// files on a drive C: of the test's own, the list from the loopback service.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "common/caches/QelAppServerCache.h"
#include "common/records/QelPipingSchedule.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelUser.h"
#include "records/core_fixture.h"

namespace quelmarin {
namespace {

using testing::ParseJson;
using testing::TempDir;
using testing::Utf8;

// Gives the tests both ways to build the file cache: from endpoint text, which defaults to
// "schedules" so it matches schedulesFile_ and the route AnswerList serves, or from a resource
// descriptor.
class ScheduleFileCache : public QelAppServerCache<QelPipingSchedule> {
public:
    explicit ScheduleFileCache(const wchar_t* endpoint = L"schedules")
        : QelAppServerCache<QelPipingSchedule>(QelString(endpoint)) {}
    explicit ScheduleFileCache(const QelAppServerResource& resource)
        : QelAppServerCache<QelPipingSchedule>(resource) {}
};

// Here an id of -1 marks a record without an id. WriteCache then writes no "id" member for it, as
// the expected list text in the indented-write test shows.
QelPipingSchedule Schedule(int id, const wchar_t* value) {
    QelPipingSchedule schedule(value, L"");
    schedule.SetId(id);
    return schedule;
}

// Keeps list order, so one comparison checks both content and order. Every element must be
// non-null because each is dereferenced.
std::vector<int> Ids(const std::vector<std::shared_ptr<QelPipingSchedule>>& list) {
    std::vector<int> ids;
    for (const auto& record : list) ids.push_back(record->Id());
    return ids;
}

TEST(CoreCacheFolder, FolderFromApiUrl) {
    const struct {
        const wchar_t* url;
        const wchar_t* folder;
    } cases[] = {
        {L"https://Api.quelmarin.example/api/v1/", L"api.quelmarin.example\\api\\v1\\"},
        {L"http://127.0.0.1:8080/api/v1/", L"127.0.0.1_8080\\api\\v1\\"},
        {L"HTTPS://Host.example/api/", L"https_\\host.example\\api\\"},
        {L"https://", L""},
        // Nothing climbs out of the cache folder, and every name is one that
        // Windows keeps as written.
        {L"http://host.example/../../../evil/", L"host.example\\__\\__\\__\\evil\\"},
        {L"http://host.example/a/./b", L"host.example\\a\\_\\b\\"},
        {L"http://host.example/a\\..\\x/", L"host.example\\a\\__\\x\\"},
        {L"http://h.example/a. /", L"h.example\\a__\\"},
        {L"http://h.example/x?q=<1>|*\"", L"h.example\\x_q=_1____\\"},
        {L"http://h.example/con/aux.txt/lpt1x/", L"h.example\\_con\\_aux.txt\\lpt1x\\"},
        {L"http://h.example//a///b", L"h.example\\a\\b\\"},
    };
    // Streaming the URL names the failing row, since the table loop otherwise reports only the
    // values.
    for (const auto& c : cases) {
        EXPECT_EQ(QelCacheFiles::FolderFromApiUrl(c.url), c.folder) << Utf8(c.url);
    }
}

// Adds the expected location of the schedules cache file for the running loopback service, plus
// helpers that answer the list route and build file text.
class CoreCacheFile : public testing::CatalogServiceFixture {
protected:
    void SetUp() override {
        CatalogServiceFixture::SetUp();
        // FileText writes this URL as "application", so the files it builds belong to the current
        // server.
        apiUrl_ = Utf8(QelGlobal::Instance().GetServerEnvironment().GetApiUrl());
        cacheFolder_ = std::string(kProductFolder) + "/cache/127.0.0.1_" + std::to_string(service_.Port()) + "/api/v1/";
        schedulesFile_ = cacheFolder_ + "schedules_cache.json";
    }

    // Sets the body of a 200 answer to GET on the schedules route. Tests that call it twice rely
    // on the later body being the one served.
    void AnswerList(const std::string& body) { service_.Answer("GET", ApiPath("schedules"), 200, body); }

    // A cache file's text for the current server, with its list member.
    std::string FileText(const std::string& list, bool withStamp = true) const {
        // The header has a fixed user_id 99 and organization_id 98. The list is pasted in raw, so
        // a caller can pass broken JSON or even extra members after it, as the "first list no
        // array" and "two lists" cases do.
        return "{\"application\": \"" + apiUrl_ + "\", \"user_id\": 99, \"organization_id\": 98" +
               (withStamp ? ", \"updated_at\": \"2024-01-02T03:04:05Z\"" : "") + ", \"schedules\": " + list + "}";
    }

    // Replaces the global user and organization with ones built from JSON that holds only an id.
    // WriteCache records these ids, and ReadCache still accepts a file carrying other ids.
    static void SetCurrentAccount(int userId, int organizationId) {
        QelJsonDocument user;
        ParseJson(user, "{\"id\": " + std::to_string(userId) + "}");
        QelGlobal::Instance().GetUser() = QelUser(user);
        QelJsonDocument organization;
        ParseJson(organization, "{\"id\": " + std::to_string(organizationId) + "}");
        QelGlobal::Instance().GetOrganization() = QelOrganization(organization);
    }

    std::string apiUrl_;
    // Both paths use forward slashes for the test's file helpers, whereas the cache itself reports
    // backslashed paths on drive C:.
    std::string cacheFolder_;
    std::string schedulesFile_;
};

// The full path is the cache folder for the service's URL plus the endpoint and "_cache.json", so
// "units" gives "units_cache.json".
TEST_F(CoreCacheFile, PathFollowsTheApiBaseUrl) {
    const std::wstring expected = L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\cache\\127.0.0.1_" +
                                  std::to_wstring(service_.Port()) + L"\\api\\v1\\units_cache.json";
    EXPECT_EQ(ScheduleFileCache(L"units").CacheFilePath().GetFullPath(), expected);
    // Built from a descriptor, the cache takes its plural key.
    EXPECT_EQ(ScheduleFileCache(QelAppServerResource::Material).GetEndpoint(), L"materials");
    // The Material descriptor yields endpoint "materials", and so the file "materials_cache.json".
    EXPECT_EQ(ScheduleFileCache(QelAppServerResource::Material).CacheFilePath().GetFileName(),
              L"materials_cache.json");
}

// A custom server whose API URL climbs with five ".." segments must still give a path with no ".."
// that starts with the cache folder.
TEST_F(CoreCacheFile, AnUrlWithDotDotSegmentsStaysInTheCacheFolder) {
    ASSERT_FALSE(QelGlobal::Instance()
                     .GetServerEnvironment()
                     .SetCustom(L"Odd", QelString(service_.Url("../../../../../outside/")), QelString(service_.BaseUrl()),
                                QelString())
                     .IsError());
    const ScheduleFileCache cache;
    const QelString path = cache.CacheFilePath().GetFullPath();
    EXPECT_EQ(path.find(L"..") , std::wstring::npos) << Utf8(path);
    // rfind with a start of 0 is a starts-with test.
    EXPECT_EQ(path.rfind(L"C:\\Users\\tester\\AppData\\Local\\Quelmarin\\cache\\", 0), 0u) << Utf8(path);

    // The write really lands in the "__" folders, and nothing named "outside" is made at the top
    // of the test drive.
    ASSERT_EQ(cache.WriteCache(cache.CacheFilePath(), {Schedule(1, L"10")}).GetCode(), 0);
    EXPECT_TRUE(IsOnDisk(std::string(kProductFolder) + "/cache/127.0.0.1_" + std::to_string(service_.Port()) +
                         "/__/__/__/__/__/outside/schedules_cache.json"));
    EXPECT_FALSE(IsOnDisk("outside"));
}

TEST_F(CoreCacheFile, WriteCacheWritesTheHeaderAndTheListIndented) {
    SetCurrentAccount(7, 3);
    // A zone away from UTC, so a local time written as UTC would show.
    std::string savedTz;
    // The old TZ value, or its absence, is saved so it can be put back exactly.
    const char* tz = std::getenv("TZ");
    const bool hadTz = tz != nullptr;
    if (hadTz) savedTz = tz;
    ::setenv("TZ", "EST5", 1);
    ::tzset();

    const ScheduleFileCache cache;
    const std::time_t before = std::time(nullptr);
    // The records are written while the process runs as EST5, five hours behind UTC.
    EXPECT_EQ(cache.WriteCache(cache.CacheFilePath(), {Schedule(1, L"10"), Schedule(-1, L"20")}).GetCode(), 0);
    const std::time_t after = std::time(nullptr);
    // TZ is restored straight after the write and before any ASSERT, so a failing assertion cannot
    // leave the zone changed for later tests.
    if (hadTz) ::setenv("TZ", savedTz.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();

    const std::string text = ReadBytes(schedulesFile_);
    // The file starts with "{", CRLF and a two-space indent, and application comes first.
    EXPECT_EQ(text.rfind("{\r\n  \"application\": ", 0), 0u) << text;
    QelJsonDocument document;
    ParseJson(document, text);
    ASSERT_TRUE(document.IsObject());
    std::vector<std::string> names;
    // Member order is collected so the header order can be checked, not just its presence.
    for (const auto& member : document.GetObject()) names.push_back(Utf8(member.name.GetString()));
    EXPECT_EQ(names, (std::vector<std::string>{"application", "user_id", "organization_id", "updated_at", "schedules"}));
    EXPECT_EQ(Utf8(document[L"application"].GetString()), apiUrl_);
    EXPECT_EQ(document[L"user_id"].GetInt(), 7);
    EXPECT_EQ(document[L"organization_id"].GetInt(), 3);
    // A compact rewrite of the list shows the -1 record written with no id.
    EXPECT_EQ(QelJsonWriteUtf8(document[L"schedules"]), R"([{"id":1,"value":"10"},{"value":"20"}])");

    const std::string stamp = Utf8(document[L"updated_at"].GetString());
    ASSERT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << stamp;
    std::tm fields{};
    ASSERT_NE(::strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields), nullptr);
    // timegm reads the fields as UTC. A stamp made from local EST time but marked Z would be 18000
    // s off and fall outside [before, after].
    const std::time_t written = ::timegm(&fields);
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
}

// Both an empty list and an empty QelFile give code 3 and leave the earlier "old" bytes unchanged.
TEST_F(CoreCacheFile, WriteCacheRefusesNothingToWriteAndKeepsTheOldFile) {
    MakeFile(schedulesFile_, "old");
    const ScheduleFileCache cache;
    EXPECT_EQ(cache.WriteCache(cache.CacheFilePath(), {}).GetCode(), 3);
    EXPECT_EQ(cache.WriteCache(QelFile(), {Schedule(1, L"10")}).GetCode(), 3);
    EXPECT_EQ(ReadBytes(schedulesFile_), "old");
}

// A plain file sits where the cache folder must go. The write has to report an error and leave
// that file's bytes alone.
TEST_F(CoreCacheFile, WriteCacheFailsCleanlyWhenItsFolderCannotBeMade) {
    MakeFile(std::string(kProductFolder) + "/cache", "a file where the folder belongs");
    const ScheduleFileCache cache;
    EXPECT_TRUE(cache.WriteCache(cache.CacheFilePath(), {Schedule(1, L"10")}).IsError());
    EXPECT_EQ(ReadBytes(std::string(kProductFolder) + "/cache"), "a file where the folder belongs");
}

// count arrays nested in each other, the innermost holding 0.
std::string Nested(int count) { return std::string(count, '[') + "0" + std::string(count, ']'); }

// Codes as the table sets them: 3 for a missing file, 5 for an empty one, and 1 for text that is
// not a JSON object, with the whole text as the message. Code 9 means no or another application,
// and 6 means no usable list, which clears the records. A file with no stamp gives 3 but still
// reads its list. Non-object elements such as null or 7 are skipped.
TEST_F(CoreCacheFile, ReadCacheCases) {
    const std::string stamp = "\"updated_at\": \"2024-01-02T03:04:05Z\"}";
    const std::string good = FileText("[{\"id\": 1}, {\"id\": 2}]");
    // Depth trace for the nesting cases: the top object, the list and the element make 3 levels,
    // and Nested(k) adds k more. So MAX_DEPTH−2 reaches MAX_DEPTH+1 and is refused, while
    // MAX_DEPTH−3 reaches exactly MAX_DEPTH and is read.
    const struct {
        const char* name;
        bool present;
        std::string text;
        int code;
        bool messageIsText;
        std::vector<int> ids;  // records afterwards (they start as [55])
    } cases[] = {
        {"missing", false, "", 3, false, {55}},
        {"empty", true, "", 5, false, {55}},
        {"not JSON", true, "{not json", 1, true, {55}},
        {"array", true, "[1, 2]", 1, true, {55}},
        {"other server", true,
         "{\"application\": \"https://elsewhere.example/api/v1/\", \"updated_at\": \"2024-01-02T03:04:05Z\", "
         "\"schedules\": [{\"id\": 1}]}",
         9, false, {55}},
        {"no application", true, "{\"updated_at\": \"2024-01-02T03:04:05Z\", \"schedules\": [{\"id\": 1}]}", 9,
         false, {55}},
        {"empty list", true, FileText("[]"), 6, false, {}},
        {"no objects", true, FileText("[null, 4]"), 6, false, {}},
        {"list no array", true, FileText("{\"id\": 1}"), 6, false, {}},
        {"no stamp", true, FileText("[{\"id\": 1}]", false), 3, false, {1}},
        {"good", true, FileText("[{\"id\": 1}, null, {\"id\": 2, \"value\": \"20\"}]"), 0, false, {1, 2}},
        // The header may follow the list.
        {"header last", true, "{\"schedules\": [{\"id\": 1}, 7], \"application\": \"" + apiUrl_ + "\", " + stamp, 0,
         false, {1}},
        {"other server last", true,
         "{\"schedules\": [{\"id\": 1}], \"application\": \"https://elsewhere.example/api/v1/\", " + stamp, 9,
         false, {55}},
        // The whole file must be JSON, within the nesting limit, before any record counts.
        {"cut short in the list", true, good.substr(0, good.find("{\"id\": 2")), 1, true, {55}},
        {"cut short after the list", true, good.substr(0, good.size() - 1), 1, true, {55}},
        {"text after the object", true, good + " {}", 1, true, {55}},
        {"element too deep", true, FileText("[{\"id\": 1}, {\"id\": 2, \"deep\": " + Nested(QEL_MAX_NESTING_DEPTH - 2) + "}]"),
         1, true, {55}},
        {"element at the nesting limit", true,
         FileText("[{\"id\": 1}, {\"id\": 2, \"deep\": " + Nested(QEL_MAX_NESTING_DEPTH - 3) + "}]"), 0, false, {1, 2}},
        // Only the first member of the list's name counts, and only at the top.
        {"first list no array", true, FileText("{\"id\": 1}, \"schedules\": [{\"id\": 2}]"), 6, false, {}},
        {"two lists", true, FileText("[{\"id\": 1}], \"schedules\": [{\"id\": 2}]"), 0, false, {1}},
        {"nested lists", true,
         "{\"meta\": {\"schedules\": [{\"id\": 8}]}, " + FileText("[{\"id\": 1, \"schedules\": [{\"id\": 9}]}]").substr(1),
         0, false, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty product folder, so the "missing" case really has no file
        // and no earlier file leaks in.
        TempDir::RemoveTree(OnDisk(kProductFolder));
        if (c.present) MakeFile(schedulesFile_, c.text);
        ScheduleFileCache cache;
        // The sentinel 55 shows whether ReadCache left the records alone, cleared them or replaced
        // them.
        std::vector<QelPipingSchedule> records{Schedule(55, L"sentinel")};
        const QelError result = cache.ReadCache(cache.CacheFilePath(), records);
        EXPECT_EQ(result.GetCode(), c.code);
        // The message is the file text only for code 1 and empty otherwise.
        EXPECT_EQ(Utf8(result.GetMessage()), c.messageIsText ? c.text : std::string());
        std::vector<int> ids;
        for (const auto& record : records) ids.push_back(record.Id());
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(CoreCacheFile, ReadCacheTakesTheTextAsTheJsonFileReadsIt) {
    // Files not written by the program: their text is what QelFile_json
    // reads (lines joined, bytes that are no UTF-8 kept as characters).
    const struct {
        const char* name;
        std::string list;
        const wchar_t* value;
    } cases[] = {
        {"plain", "[{\"id\": 1, \"value\": \"Gr\xC3\xB6\xC3\x9F" "e \\u00e9\\ud83d\\ude00\"}]", L"Gr\u00F6\u00DFe \u00E9\U0001F600"},
        {"line end in a string", "[{\"id\": 1, \"value\": \"one\r\ntwo\"}]", L"onetwo"},
        {"no UTF-8", "[{\"id\": 1, \"value\": \"caf\xE9\"}]", L"caf\u00E9"},
        {"lone escaped low surrogate", "[{\"id\": 1, \"value\": \"a\\udc00\"}]", L"a\xDC00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is read once bare and once behind the three-byte prefix, and both reads must
        // give the same value.
        for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
            MakeFile(schedulesFile_, prefix + FileText(c.list));
            ScheduleFileCache cache;
            std::vector<QelPipingSchedule> records;
            // Exactly one record must come back, carrying the expected wide-character value.
            EXPECT_EQ(cache.ReadCache(cache.CacheFilePath(), records).GetCode(), 0);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].Value(), c.value);
        }
    }
}

// A record type that counts how many records are built from JSON.
struct CountedRecord {
    // Counts the records built from JSON; each case sets it back to 0.
    static int built;
    int id = -1;

    CountedRecord() = default;
    // Reads only "id" and leaves -1 when the member is absent.
    explicit CountedRecord(const QelJsonValue& value) {
        ++built;
        QelValueJson::GetValueInt(value, L"id", id);
    }
    // Writes back only the id, which is enough for this cache to serialise a list.
    QelError ToJson(QelJsonValue& value, QelJsonAllocator& allocator) const {
        value.AddMember(L"id", id, allocator);
        return QelError();
    }
    static std::vector<CountedRecord> FetchList() { return {}; }
};
int CountedRecord::built = 0;

// The "schedules" endpoint makes this cache read the same schedulesFile_ as the other tests.
class CountedFileCache : public QelAppServerCache<CountedRecord> {
public:
    CountedFileCache() : QelAppServerCache<CountedRecord>(QelString(L"schedules")) {}
};

// The good file builds 2 records and skips the element 5. A file cut short, one too deep after the
// list, or one naming another server after the list builds none. So the whole text is parsed and
// the header checked before any record is made.
TEST_F(CoreCacheFile, ReadCacheBuildsNoRecordFromAFileItRefuses) {
    // Building a record may look up other caches, which may ask the web
    // service: a refused file must not have built any.
    const std::string list = "[{\"id\": 1}, 5, {\"id\": 2}]";
    const std::string good = FileText(list);
    const struct {
        const char* name;
        std::string text;
        int code;
        int built;
    } cases[] = {
        {"good", good, 0, 2},
        {"cut short", good.substr(0, good.size() - 1), 1, 0},
        {"too deep after the list", good.substr(0, good.size() - 1) + ", \"x\": " + Nested(QEL_MAX_NESTING_DEPTH) + "}", 1,
         0},
        {"other server after the list",
         "{\"schedules\": " + list + ", \"application\": \"https://elsewhere.example/api/v1/\"}", 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so no removal is needed between cases.
        MakeFile(schedulesFile_, c.text);
        CountedRecord::built = 0;
        CountedFileCache cache;
        std::vector<CountedRecord> records;
        EXPECT_EQ(cache.ReadCache(cache.CacheFilePath(), records).GetCode(), c.code);
        EXPECT_EQ(CountedRecord::built, c.built);
    }
}

// The address space this process holds now, in bytes (0 when unknown).
std::size_t AddressSpaceInUse() {
    // The first field of /proc/self/statm is the program's total size in pages.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    // Pages times the page size gives bytes, so 1000 pages of 4096 bytes is 4,096,000.
    return read ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC marks an address-sanitized build with a macro, and Clang reports it through __has_feature.
// Each branch sets the same constant.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A list of count copies of element, separated by commas.
std::string ListOf(std::size_t count, const std::string& element) {
    // ListOf(3, "0") gives "[0,0,0]". The reservation of 3·2+1 = 7 covers the opening bracket, the
    // elements and their commas.
    std::string list = "[";
    list.reserve(count * (element.size() + 1) + 1);
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) list += ',';
        list += element;
    }
    return list + "]";
}

TEST_F(CoreCacheFile, ReadCacheOfAHostileFileStaysWithinMemoryAndThrowsNothing) {
    // Read in a child whose address space may grow by 48 MB only. The first
    // file (10 MB) lists five million 0s: less than room for a shared pointer
    // per element would take, let alone a record per element. The second
    // lists 800,000 empty objects, whose records do not fit.
    MakeFile(schedulesFile_, FileText(ListOf(5000000, "0")));
    const std::string objectsFile = cacheFolder_ + "objects_cache.json";
    MakeFile(objectsFile, FileText(ListOf(800000, "{}")));
    ScheduleFileCache cache;
    const QelFile zeros = cache.CacheFilePath();
    // The second file sits in the same folder as the first and differs only in name.
    const QelFile objects(zeros.GetDirectory(), L"objects_cache", QelString(L"json"), -1);

    // The reads run in a forked child, so a memory cap, a crash or an exception cannot touch the
    // test process; the child reports through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The sanitizer reserves far more address space than it uses.
        if (!kAddressSanitizer) {
            // The cap is the size now plus 48 MiB (50,331,648 bytes), applied as both the soft and
            // the hard limit.
            const rlim_t cap = AddressSpaceInUse() + (48u << 20);
            const rlimit limit{cap, cap};
            // Exit code 3 reports that the cap could not be set.
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        }
        // Nothing of the test framework runs in the child: it only exits.
        int outcome = 2;  // an exception left ReadCache
        try {
            std::vector<QelPipingSchedule> records{Schedule(55, L"sentinel")};
            ScheduleFileCache::SharedList shared;
            const QelError recordsRead = cache.ReadCache(zeros, records);
            const QelError sharedRead = cache.ReadCache(zeros, shared);
            // Both overloads, the plain record vector and SharedList, must give code 6 and an
            // empty list for a list of numbers.
            outcome = recordsRead.GetCode() == 6 && records.empty() && sharedRead.GetCode() == 6 && shared.empty()
                          ? 0
                          : 1;
            // The object file is read only under a cap, because without one the read would simply
            // succeed.
            if (outcome == 0 && !kAddressSanitizer) {
                const QelError tooMany = cache.ReadCache(objects, shared);
                // Running out of room must give code 1 with a message and no records, not an
                // exception.
                if (tooMany.GetCode() != 1 || !tooMany.HasMessage() || !shared.empty()) outcome = 4;
            }
        } catch (...) {
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal, for example by an allocation failing at the cap, is reported
    // here rather than as an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "the reading child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: records or a code other than 6 from the 0s; 2: an exception left "
                                         "ReadCache; 3: no cap on the address space; 4: the objects that do not "
                                         "fit gave no code 1 with a message, or records";
}

// The file holds user 99 and organization 98 while the account is 7 and 3. It is read anyway, and
// its header values are kept as they appear in the file.
TEST_F(CoreCacheFile, ReadCacheKeepsTheHeaderOfAFileOfAnotherAccount) {
    SetCurrentAccount(7, 3);
    MakeFile(schedulesFile_, FileText("[{\"id\": 1}]"));
    ScheduleFileCache cache;
    std::vector<QelPipingSchedule> records;
    EXPECT_EQ(cache.ReadCache(cache.CacheFilePath(), records).GetCode(), 0);
    EXPECT_EQ(Utf8(cache.GetApplication()), apiUrl_);
    EXPECT_EQ(cache.GetUserId(), 99);
    EXPECT_EQ(cache.GetOrganizationId(), 98);
    // The stamp is UTC; it is kept as local time.
    EXPECT_EQ(cache.GetUpdatedAt().FormatIso(), L"2024-01-02T03:04:05Z");
}

// With no file, Load makes one request, returns that list and writes the file. A second cache then
// reads the file instead, so the count stays at 1 even though a new list is served.
TEST_F(CoreCacheFile, LoadFetchesAndWritesWhenThereIsNoFileThenReadsTheFile) {
    AnswerList(R"({"schedules": [{"id": 1, "value": "10"}, {"id": 2, "value": "20"}]})");
    ScheduleFileCache cache;
    std::vector<std::shared_ptr<QelPipingSchedule>> out;
    EXPECT_EQ(cache.Load(out).GetCode(), 0);
    EXPECT_EQ(Ids(out), (std::vector<int>{1, 2}));
    EXPECT_EQ(service_.RequestCount(), 1u);
    ASSERT_TRUE(IsOnDisk(schedulesFile_));

    AnswerList(R"({"schedules": [{"id": 3, "value": "30"}]})");
    ScheduleFileCache again;
    // The prefilled default record must be dropped, leaving exactly ids 1 and 2.
    std::vector<std::shared_ptr<QelPipingSchedule>> fromFile{std::make_shared<QelPipingSchedule>()};
    EXPECT_EQ(again.Load(fromFile).GetCode(), 0);
    EXPECT_EQ(Ids(fromFile), (std::vector<int>{1, 2}));
    EXPECT_EQ(fromFile[1]->Value(), L"20");
    EXPECT_EQ(service_.RequestCount(), 1u);
}

TEST_F(CoreCacheFile, LoadReplacesAnUnusableFile) {
    const std::string otherServer = "{\"application\": \"https://elsewhere.example/api/v1/\", "
                                    "\"updated_at\": \"2024-01-02T03:04:05Z\", \"schedules\": [{\"id\": 1}]}";
    // These three texts stand for another server (9), an empty list (6) and no stamp (3). Each
    // makes Load fetch and overwrite the file with the current server's header.
    for (const std::string& text : {otherServer, FileText("[]"), FileText("[{\"id\": 1}]", false)}) {
        SCOPED_TRACE(text);
        MakeFile(schedulesFile_, text);
        AnswerList(R"({"schedules": [{"id": 4, "value": "40"}]})");
        // Requests are cleared so every pass counts only its own fetch.
        service_.ClearRequests();
        ScheduleFileCache cache;
        std::vector<std::shared_ptr<QelPipingSchedule>> out;
        EXPECT_EQ(cache.Load(out).GetCode(), 0);
        EXPECT_EQ(Ids(out), (std::vector<int>{4}));
        EXPECT_EQ(service_.RequestCount(), 1u);

        QelJsonDocument written;
        ParseJson(written, ReadBytes(schedulesFile_));
        EXPECT_EQ(Utf8(written[L"application"].GetString()), apiUrl_);
        EXPECT_EQ(QelJsonWriteUtf8(written[L"schedules"]), R"([{"id":4,"value":"40"}])");
    }
}

// With no file and no list from the service, Load gives 3, empties the output and creates no file.
TEST_F(CoreCacheFile, LoadWithNothingFromFileOrServiceGivesThreeAndWritesNothing) {
    // No route: the service answers 404 with an error answer.
    ScheduleFileCache cache;
    std::vector<std::shared_ptr<QelPipingSchedule>> out{std::make_shared<QelPipingSchedule>()};
    EXPECT_EQ(cache.Load(out).GetCode(), 3);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(IsOnDisk(schedulesFile_));

    // An unusable file stays as it was.
    MakeFile(schedulesFile_, FileText("[]"));
    // A fetch that brings nothing does not replace an unusable file.
    EXPECT_EQ(cache.Load(out).GetCode(), 3);
    EXPECT_EQ(ReadBytes(schedulesFile_), FileText("[]"));
}

// Each shared element is a new copy, so changing one changes neither its neighbour nor the source
// vector.
TEST_F(CoreCacheFile, ToSharedListMakesNewSharedCopies) {
    const std::vector<QelPipingSchedule> records{Schedule(1, L"10"), Schedule(2, L"20")};
    const auto shared = ScheduleFileCache::ToSharedList(records);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_NE(shared[0], shared[1]);
    EXPECT_EQ(shared[1]->Value(), L"20");
    shared[0]->SetValue(L"changed");
    EXPECT_EQ(records[0].Value(), L"10");
}

}  // namespace
}  // namespace quelmarin
