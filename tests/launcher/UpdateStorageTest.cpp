// The local update storage: the layout tool's folders, version list and
// build archives, and the HTTPS server that hands them out, fetched with
// certificate verification against a test authority.

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include "common/files/QelJson.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "ToolProcess.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using quelmarin::testing::BackgroundTool;
using quelmarin::testing::Exists;
using quelmarin::testing::ReadAll;
using quelmarin::testing::RunTool;
using quelmarin::testing::TempDir;
using quelmarin::testing::ToolResult;
using Lines = std::vector<std::string>;

// The versions of the two sample libraries come from macros; the tests compare them with the
// version list and the archive names the tool writes.
const std::string NewVersion = QEL_SAMPLE_APP_NEW_VERSION;
const std::string OldVersion = QEL_SAMPLE_APP_OLD_VERSION;

// names and data run in parallel: data[i] is the content of names[i], in archive order.
struct ZipContent {
    Lines names;
    std::vector<std::string> data;
    std::string DataOf(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return data[i];
        }
        // An absent entry gives "(missing)", so a comparison with real content fails instead of
        // matching empty data.
        return "(missing)";
    }
};

// An archive that cannot be opened gives empty lists, so the name checks fail. Each entry is
// recorded even when its data cannot be opened, which keeps names and data aligned; folders appear
// as entries ending in "/" with empty data.
ZipContent ReadZip(const std::string& path) {
    ZipContent content;
    unzFile archive = unzOpen64(path.c_str());
    if (!archive) return content;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[512] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
        std::string data;
        if (unzOpenCurrentFile(archive) == UNZ_OK) {
            char buffer[8192];
            int got = 0;
            while ((got = unzReadCurrentFile(archive, buffer, sizeof(buffer))) > 0) {
                data.append(buffer, static_cast<size_t>(got));
            }
            unzCloseCurrentFile(archive);
        }
        content.names.push_back(name);
        content.data.push_back(data);
    }
    unzClose(archive);
    return content;
}

// code is curl's result; status stays 0 when no HTTP response arrived.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// Returning the full byte count tells curl every byte was taken; any other value makes it abort
// the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// NOPROXY "*" keeps proxy variables from the environment out, CAINFO makes the given authority the
// only trusted one and a null CAPATH drops the system certificate folder. pathAsIs sends "../" as
// written instead of letting curl resolve it, which the escape check needs. A fetch gives up after
// 20 s.
Fetched Fetch(const std::string& url, const std::string& caFile, bool pathAsIs = false) {
    Fetched fetched;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, pathAsIs ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
    fetched.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(curl);
    return fetched;
}

class UpdateStorageTest : public ::testing::Test {
protected:
    // Two separate authorities are made once for all tests: the server runs with the first one's
    // certificate and key, while the second one's ca.pem and server.key serve as a wrong trust and
    // a key that does not match.
    static void SetUpTestSuite() {
        curl_global_init(CURL_GLOBAL_ALL);
        certificates_ = new TempDir("qelca");
        const ToolResult made = RunTool({"/bin/bash", QEL_MAKE_TEST_CA, certificates_->Path()});
        ASSERT_EQ(made.status, 0) << made.err;
        other_ = new TempDir("qelca2");
        ASSERT_EQ(RunTool({"/bin/bash", QEL_MAKE_TEST_CA, other_->Path()}).status, 0);
    }
    static void TearDownTestSuite() {
        delete certificates_;
        delete other_;
        certificates_ = other_ = nullptr;
        curl_global_cleanup();
    }

    // Each test gets a fresh temporary folder; root_ names its storage subfolder, which the tests
    // expect the tool itself to make, so a test can check that nothing was written by looking for
    // root_.
    void SetUp() override {
        temp_ = std::make_unique<TempDir>("qelstore");
        root_ = temp_->Sub("storage");
    }

    // The library comes first, then the test's options, appended as given.
    ToolResult Publish(const std::string& library, const Lines& options) {
        Lines command = {QEL_UPDATE_STORAGE_TOOL, "--root", root_, "--library", library};
        command.insert(command.end(), options.begin(), options.end());
        return RunTool(command);
    }

    // The creo folder and the quelmarin-v name stay fixed here even when --product or --app is
    // given, as OptionsShapeTheLayout relies on.
    std::string Archive(const std::string& latest, const std::string& major,
                        const std::string& folder) const {
        return root_ + "/creo/" + latest + "/" + major + "/" + folder + "/quelmarin-v" + latest +
               ".zip";
    }

    // Shared by all tests of the suite and freed in TearDownTestSuite; temp_ and root_ are renewed
    // by each SetUp.
    static TempDir* certificates_;
    static TempDir* other_;
    std::unique_ptr<TempDir> temp_;
    std::string root_;
};

TempDir* UpdateStorageTest::certificates_ = nullptr;
TempDir* UpdateStorageTest::other_ = nullptr;

TEST_F(UpdateStorageTest, PublishesTheLayoutTheLauncherReads) {
    const ToolResult result =
        Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M180", "--build", "5.0.2.0", "--build", "3.0.1.0"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string prefix = "creo/" + NewVersion + "/";
    const std::string name = "/quelmarin-v" + NewVersion + ".zip";
    // One "wrote:" line per archive, in the order the builds were given, then the version list and
    // the launcher text.
    EXPECT_EQ(result.Lines(), (Lines{"wrote: " + prefix + "2/M180" + name,
                                     "wrote: " + prefix + "5/5.0.2.0" + name,
                                     "wrote: " + prefix + "3/F010" + name,
                                     "wrote: creo/latest_version.txt", "wrote: launcher/update.txt"}));

    rapidjson::Document list;
    list.Parse(ReadAll(root_ + "/creo/latest_version.txt").c_str());
    ASSERT_TRUE(list.IsObject());
    EXPECT_EQ(std::string(list["version"].GetString()), NewVersion);
    EXPECT_EQ(std::string(list["application"].GetString()), "Quelmarin");
    ASSERT_TRUE(list["builds"].IsArray());
    ASSERT_EQ(list["builds"].Size(), 3u);
    // The list is expected to keep the builds in the order they were given.
    const char* expected[3][2] = {{"2", "M180"}, {"5", "5.0.2.0"}, {"3", "3.0.1.0"}};
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(list["builds"][i]["version"].GetString()), expected[i][0]);
        EXPECT_EQ(std::string(list["builds"][i]["datecode"].GetString()), expected[i][1]);
    }

    // Every archive holds one top folder with the library as bin\<app>.dll
    // and a text folder.
    const std::string top = "quelmarin-creo-v" + NewVersion + "/";
    for (const std::string& archive : {Archive(NewVersion, "2", "M180"),
                                       Archive(NewVersion, "5", "5.0.2.0"),
                                       Archive(NewVersion, "3", "F010")}) {
        const ZipContent content = ReadZip(archive);
        // Entries are expected in this exact order, folder entries included.
        EXPECT_EQ(content.names, (Lines{top, top + "bin/", top + "bin/quelmarin-creo.dll",
                                        top + "text/", top + "text/version.txt"}))
            << archive;
        // The dll in each archive must be the library byte for byte.
        EXPECT_TRUE(content.DataOf(top + "bin/quelmarin-creo.dll") == ReadAll(QEL_SAMPLE_APP_NEW));
    }
    EXPECT_NE(ReadAll(root_ + "/launcher/update.txt").find("Quelmarin"), std::string::npos);
}

TEST_F(UpdateStorageTest, OptionsShapeTheLayout) {
    // --versioned-top adds a version folder under the top folder, --app names the top folder and
    // the dll, --application sets the list's application and --launcher-text the whole content of
    // launcher/update.txt.
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_OLD, {"--build", "2 M180", "--versioned-top", "--latest",
                                           "2.0.0.1", "--product", "Creo", "--app", "other-app",
                                           "--application", "Other", "--launcher-text", "quelmarin"})
                  .status,
              0);
    const std::string top = "other-app-v2.0.0.1/v2.0.0.1/";
    const ZipContent content = ReadZip(Archive("2.0.0.1", "2", "M180"));
    EXPECT_EQ(content.names,
              (Lines{"other-app-v2.0.0.1/v2.0.0.1/", top + "bin/", top + "bin/other-app.dll",
                     top + "text/", top + "text/version.txt"}));
    rapidjson::Document list;
    list.Parse(ReadAll(root_ + "/creo/latest_version.txt").c_str());
    ASSERT_TRUE(list.IsObject());
    EXPECT_EQ(std::string(list["version"].GetString()), "2.0.0.1");
    EXPECT_EQ(std::string(list["application"].GetString()), "Other");
    EXPECT_EQ(ReadAll(root_ + "/launcher/update.txt"), "quelmarin");

    // Without builds the list is empty; the update text can be left alone.
    TempDir fresh("qelstore");
    // root_ now points into fresh, a folder of its own, so this run starts from no storage.
    root_ = fresh.Sub("storage");
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_OLD, {"--no-launcher-text"}).status, 0);
    list.Parse(ReadAll(root_ + "/creo/latest_version.txt").c_str());
    ASSERT_TRUE(list.IsObject());
    // Without --latest the version is the library's own.
    EXPECT_EQ(std::string(list["version"].GetString()), OldVersion);
    EXPECT_EQ(list["builds"].Size(), 0u);
    // --no-launcher-text leaves the launcher folder unmade.
    EXPECT_FALSE(Exists(root_ + "/launcher"));
}

TEST_F(UpdateStorageTest, ANewerVersionKeepsTheEarlierArchives) {
    // Old first, then new, both for build 2 M180: the second run must leave the first archive in
    // place and move the list's version on.
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_OLD, {"--build", "2 M180"}).status, 0);
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M180"}).status, 0);

    EXPECT_TRUE(Exists(Archive(OldVersion, "2", "M180")));
    EXPECT_TRUE(Exists(Archive(NewVersion, "2", "M180")));
    rapidjson::Document list;
    list.Parse(ReadAll(root_ + "/creo/latest_version.txt").c_str());
    ASSERT_TRUE(list.IsObject());
    EXPECT_EQ(std::string(list["version"].GetString()), NewVersion);
}

TEST_F(UpdateStorageTest, RejectsBadInputWithoutWritingAnything) {
    struct Case {
        std::string library;
        Lines options;
        std::string reason;
    } cases[] = {
        {QEL_SAMPLE_APP_NEW, {"--build", "2 B180"}, "bad build"},
        {QEL_SAMPLE_APP_NEW, {"--build", "2 M18"}, "bad build"},
        {QEL_SAMPLE_APP_NEW, {"--build", "5.0.2"}, "bad build"},
        {QEL_SAMPLE_APP_NEW, {"--build", "0.1.0.0"}, "bad build"},
        {QEL_SAMPLE_APP_NEW, {"--latest", "1.4.0"}, "bad version"},
        {QEL_SAMPLE_APP_NEW, {"--product", "../elsewhere"}, "plain names"},
        {QEL_SAMPLE_APP_NEW, {"--app", "a\\b"}, "plain names"},
        {QEL_SAMPLE_APP_NEW, {"--bogus"}, "unknown option"},
        {QEL_SAMPLE_UPDATER, {"--build", "2 M180"}, "no version resource"},
        {"/nonexistent/library.so", {}, "cannot read"},
    };
    // Every case expects status 1, its reason text in stderr and no storage folder; root_ is the
    // same for all cases, so a case that wrote would also fail every case after it.
    for (const Case& c : cases) {
        const ToolResult result = Publish(c.library, c.options);
        EXPECT_EQ(result.status, 1) << c.options[0];
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_FALSE(Exists(root_)) << c.options[0];
    }
}

// The library named relative to a current folder that lies in the user's
// default folder of drives, refused as a whole (a folder on its way all
// users may write): its version is read from the very file the tool reads,
// which lies on no drive for it.
TEST_F(UpdateStorageTest, TheVersionIsReadWhereverTheCurrentFolderLies) {
    // here lies inside open/data/quelmarin-drives, and XDG_DATA_HOME below points the tool to
    // open/data.
    const std::string open = temp_->Sub("open");
    const std::string here = open + "/data/quelmarin-drives/c/work";
    quelmarin::testing::MakeFolders(here);
    quelmarin::testing::CopyFile(QEL_SAMPLE_APP_NEW, here + "/app.so");
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);

    // The chdir runs inside the lambda given to InChild, whose text comes back: "0 " means exit
    // status 0 and nothing on stderr.
    const std::string published = quelmarin::testing::InChild(
        [&] {
            if (chdir(here.c_str()) != 0) return std::string("cannot enter ") + here;
            // The library is named relative, as app.so, so the tool must find it through the
            // current folder.
            const ToolResult result =
                RunTool({QEL_UPDATE_STORAGE_TOOL, "--root", root_, "--library", "app.so", "--build", "2 M180"},
                        {{"QEL_DRIVE_ROOT", ""}, {"XDG_DATA_HOME", open + "/data"}});
            return std::to_string(result.status) + " " + result.err;
        },
        temp_->Sub("child-errors"));

    EXPECT_EQ(published, "0 ");
    EXPECT_TRUE(Exists(Archive(NewVersion, "2", "M180")));
}

TEST_F(UpdateStorageTest, ServerHandsOutTheStorageOverVerifiedHttps) {
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_NEW, {"--build", "2 M180"}).status, 0);
    BackgroundTool server;
    ASSERT_TRUE(server.Start({QEL_STORAGE_SERVER, "--root", root_, "--cert",
                              certificates_->Sub("server.pem"), "--key",
                              certificates_->Sub("server.key"), "--port", "0"}));
    std::string line;
    ASSERT_TRUE(server.ReadLine(line));
    const std::string prefix = "listening: https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::string base = line.substr(std::string("listening: ").size());
    const std::string ca = certificates_->Sub("ca.pem");

    const Fetched list = Fetch(base + "creo/latest_version.txt", ca);
    EXPECT_EQ(list.code, CURLE_OK) << curl_easy_strerror(list.code);
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, ReadAll(root_ + "/creo/latest_version.txt"));
    // The server prints one line per request, with method, path and status.
    ASSERT_TRUE(server.ReadLine(line));
    EXPECT_EQ(line, "request: GET /creo/latest_version.txt -> 200");

    const std::string archive = "creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion + ".zip";
    const Fetched build = Fetch(base + archive, ca);
    EXPECT_EQ(build.status, 200);
    EXPECT_TRUE(build.body == ReadAll(root_ + "/" + archive));

    EXPECT_EQ(Fetch(base + "launcher/update.txt", ca).body, ReadAll(root_ + "/launcher/update.txt"));
    // A file that does not exist under the root gives 404.
    EXPECT_EQ(Fetch(base + "creo/missing.txt", ca).status, 404);

    // Nothing outside the folder is reachable.
    std::ofstream(temp_->Sub("secret.txt")) << "secret";
    // secret.txt lies in temp_, the parent of root_, so "../secret.txt" from the root names it;
    // with pathAsIs curl sends the dots unresolved.
    const Fetched escape = Fetch(base + "../secret.txt", ca, true);
    EXPECT_NE(escape.status, 200);
    EXPECT_EQ(escape.body.find("secret"), std::string::npos);

    // A client that trusts another authority refuses the server.
    const Fetched untrusted = Fetch(base + "creo/latest_version.txt", other_->Sub("ca.pem"));
    // The server's certificate chains only to the first authority, so verification against the
    // second one fails before any HTTP exchange.
    EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(untrusted.code);

    // SIGTERM must end the server with status 0; Stop gives -1 when the signal killed it.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// The largest resident size the process has had, in KB (0 when unknown).
long PeakResidentKb(pid_t pid) {
    // VmHWM is the peak resident set, e.g. "VmHWM:    5120 kB"; atol skips the spaces and stops at
    // " kB". It is read before Stop reaps the server.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// What a download brought: its size and its last bytes.
struct Counted {
    curl_off_t size = 0;
    std::string tail;
};

// Keeps only the last 64 bytes of the body, room for the 29-byte marker, so the test itself never
// holds the whole download.
size_t Count(char* data, size_t size, size_t count, void* target) {
    Counted& counted = *static_cast<Counted*>(target);
    counted.size += static_cast<curl_off_t>(size * count);
    counted.tail.append(data, size * count);
    if (counted.tail.size() > 64) counted.tail.erase(0, counted.tail.size() - 64);
    return size * count;
}

// A build archive goes out read from disk piece by piece: the server never
// holds a whole file, and a HEAD request gets the size alone.
TEST_F(UpdateStorageTest, ServerStreamsLargeFilesFromDisk) {
    const std::string folder = root_ + "/creo";
    quelmarin::testing::MakeFolders(folder);
    // 256 << 20 bytes is 256 MB. ftruncate makes the file that long minus the marker without
    // writing data, the gap reading as zeros, and pwrite puts the marker at the end, so the file
    // is exactly size bytes and ends with marker.
    const off_t size = off_t(256) << 20;
    const std::string marker = "the last bytes of the archive";
    {
        const int file = open((folder + "/big.zip").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(ftruncate(file, size - static_cast<off_t>(marker.size())), 0);
        ASSERT_EQ(pwrite(file, marker.data(), marker.size(), size - static_cast<off_t>(marker.size())),
                  static_cast<ssize_t>(marker.size()));
        close(file);
    }
    BackgroundTool server;
    ASSERT_TRUE(server.Start({QEL_STORAGE_SERVER, "--root", root_, "--cert", certificates_->Sub("server.pem"),
                              "--key", certificates_->Sub("server.key")}));
    std::string line;
    ASSERT_TRUE(server.ReadLine(line));
    // The URL keeps the server's trailing slash, so "creo/big.zip" follows it directly.
    const std::string url = line.substr(std::string("listening: ").size()) + "creo/big.zip";

    for (const bool headOnly : {false, true}) {
        Counted counted;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificates_->Sub("ca.pem").c_str());
        // The HEAD pass must report the full Content-Length yet deliver no body bytes.
        curl_easy_setopt(curl, CURLOPT_NOBODY, headOnly ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Count);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &counted);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << (headOnly ? "HEAD" : "GET");
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        curl_easy_cleanup(curl);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(length, static_cast<curl_off_t>(size));
        EXPECT_EQ(counted.size, headOnly ? 0 : static_cast<curl_off_t>(size));
        if (!headOnly) {
            EXPECT_EQ(counted.tail.substr(counted.tail.size() - marker.size()), marker);
        }
    }
    // Read while the server still runs; the peak covers both transfers.
    const long peak = PeakResidentKb(server.Pid());
    EXPECT_GT(peak, 0);
    // 64 * 1024 KB is 64 MB, a quarter of the file, so a server that held the whole file would go
    // past it.
    EXPECT_LT(peak, 64 * 1024) << "KB resident for a " << (size >> 20) << " MB file";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A stop signal ends the server whenever it comes. Sent the moment the
// server says it listens, it often comes before the listen loop has begun.
// Servers run a few at a time, each stopped with a bounded wait: one still
// running after it is killed, and the test fails.
TEST_F(UpdateStorageTest, ServerEndsOnAStopSignalTheMomentItListens) {
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_NEW, {}).status, 0);
    const Lines command = {QEL_STORAGE_SERVER, "--root", root_, "--cert", certificates_->Sub("server.pem"),
                           "--key", certificates_->Sub("server.key")};
    // 8 threads each start up to 30 servers, at most 240 in all, and none starts another after 120
    // s.
    const int atATime = 8;
    const int each = 30;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Atomic because every runner thread counts into them.
    std::atomic<int> stopped{0};
    std::atomic<int> notListening{0};
    std::atomic<int> notEnded{0};
    std::vector<std::thread> runners;
    for (int runner = 0; runner < atATime; ++runner) {
        // Captures by reference: command, deadline and the counters outlive the threads, which are
        // all joined below.
        runners.emplace_back([&]() {
            for (int i = 0; i < each && std::chrono::steady_clock::now() < deadline; ++i) {
                BackgroundTool server;
                std::string line;
                // The stop signal follows the first line with no pause, so it can arrive before
                // the server's listen loop has begun.
                if (!server.Start(command) || !server.ReadLine(line) || line.rfind("listening: ", 0) != 0) {
                    ++notListening;
                    continue;
                }
                // Stop waits 3 s; a server still running then is killed and reported by
                // ADD_FAILURE, and any status but 0, including -1 for death by the signal, counts
                // as not ended.
                if (server.Stop(SIGTERM, 3) != 0) ++notEnded;
                ++stopped;
            }
        });
    }
    for (std::thread& runner : runners) runner.join();
    EXPECT_EQ(notListening.load(), 0);
    EXPECT_EQ(notEnded.load(), 0) << "of " << stopped.load() << " servers, these did not end with status 0";
    // More stopped servers than threads means at least one thread stopped more than one.
    EXPECT_GT(stopped.load(), atATime);
}

TEST_F(UpdateStorageTest, ServerRefusesAnUnusableSetUp) {
    ASSERT_EQ(Publish(QEL_SAMPLE_APP_NEW, {}).status, 0);
    const std::string cert = certificates_->Sub("server.pem");
    const std::string key = certificates_->Sub("server.key");
    // In turn: a root that does not exist, a certificate that does not exist, the other
    // authority's key, which does not match the certificate, no key at all, and a port above
    // 65535; options[3] is each case's certificate argument.
    const Lines cases[] = {
        {"--root", temp_->Sub("missing"), "--cert", cert, "--key", key},
        {"--root", root_, "--cert", temp_->Sub("missing.pem"), "--key", key},
        {"--root", root_, "--cert", cert, "--key", other_->Sub("server.key")},
        {"--root", root_, "--cert", cert},
        {"--root", root_, "--cert", cert, "--key", key, "--port", "70000"},
    };
    for (const Lines& options : cases) {
        Lines command = {QEL_STORAGE_SERVER};
        command.insert(command.end(), options.begin(), options.end());
        // The 10 s limit kills a server that starts listening instead of refusing; its status is
        // then -1, not 1.
        const ToolResult result = RunTool(command, {}, 10);
        EXPECT_EQ(result.status, 1) << options[3] << "\n" << result.err;
        EXPECT_FALSE(result.err.empty());
    }

    // A port another server holds is not shared with it.
    BackgroundTool first;
    ASSERT_TRUE(first.Start({QEL_STORAGE_SERVER, "--root", root_, "--cert", cert, "--key", key}));
    std::string line;
    ASSERT_TRUE(first.ReadLine(line));
    const std::string prefix = "listening: https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const std::string port = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    const ToolResult second =
        RunTool({QEL_STORAGE_SERVER, "--root", root_, "--cert", cert, "--key", key, "--port", port}, {}, 10);
    // A port already in use is expected to end the second server with status 2, apart from the
    // status 1 of a bad set-up.
    EXPECT_EQ(second.status, 2) << second.out << second.err;
    EXPECT_EQ(first.Stop(SIGTERM), 0);
}

}  // namespace
