// A network that answers too slowly, without end, or not at all: every
// transfer ends at its bound and the host runs on.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LauncherEndToEnd.h"
#include "support/SilentServer.h"

namespace {

using namespace quelmarin::testing;

// A network that answers too slowly, or without end: each transfer ends at
// its bound (shortened here through QEL_TRANSFER_LIMITS), the host runs on,
// nothing is left on disk and the application stays loaded. Unbounded, the
// host would hang here past the tool's minute, or die of lack of memory.
TEST_F(LauncherEndToEnd, SlowAndEndlessAnswersEndAtTheirBounds) {
    const std::string archive = "/creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion + ".zip";
    const std::string list = "/creo/latest_version.txt";
    const Lines downloadFailure = {
        Error("Could not download the update package properly."),
        Error("Could not download update for Quelmarin... Please check the message log for more info."),
        Error(DownloadFailedReport)};
    struct Case {
        const char* name;
        std::string fault;
        bool listFails;  // else the archive does
    } cases[] = {
        {"paced version list", list + "=pace:31", true},
        {"endless version list", list + "=endless", true},
        {"paced archive", archive + "=pace:31", false},
        {"endless archive", archive + "=endless", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        // A list far longer than its pace delivers in the time the tool
        // allows (blanks are JSON's own padding).
        std::ofstream(storage_ + list, std::ios::app) << std::string(20000, ' ');
        StartStorage({"--fault", c.fault});
        const Tree before = AppTree();

        const ToolResult result =
            Simulate(c.listFails ? Lines{"--command", "quelmarin_update"} : Lines{"--answer", "yes"},
                     {{"QEL_TRANSFER_LIMITS", "send=2,send-bytes=4000000,download=2,download-bytes=4000000"}});

        EXPECT_EQ(result.status, 0) << result.err << Show(result.Lines());
        if (c.listFails) {
            // At start-up and on the command alike: no list, no question.
            EXPECT_EQ(result.Lines(Error("Couldn't retrieve proper version from the server.")).size(), 1u)
                << Show(result.Lines());
            EXPECT_EQ(result.LinesOf({"dialog:", "command:"}),
                      (Lines{ErrorDialog("Couldn't retrieve proper version from the server."),
                             "command: quelmarin_update -> 0"}))
                << Show(result.Lines());
        } else {
            const Lines events = Events(result);
            const auto at = std::search(events.begin(), events.end(), downloadFailure.begin(), downloadFailure.end());
            EXPECT_NE(at, events.end()) << Show(events);
        }
        EXPECT_EQ(result.Lines("unload: Quelmarin -> 0").size(), 1u) << Show(result.Lines());
        EXPECT_EQ(AppTree(), before);
        EXPECT_EQ(ProductNames(),
                  CleanProduct);
    }
}

// A listener whose queue is full: the kernel drops every further attempt to
// connect, as a network that swallows packets does.
class DroppingListener {
public:
    explicit DroppingListener(int port = 0) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        socklen_t length = sizeof(address);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        // Connections the listener never accepts fill its queue.
        for (int i = 0; i < 2; ++i) {
            const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers_.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~DroppingListener() {
        for (const int filler : fillers_) close(filler);
        if (listener_ >= 0) close(listener_);
    }
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;

    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// Start-up on a network that silently drops packets, with the user logged
// in: the session restore waits out its connect limit, and the requests that
// follow it (the launcher's update text) do not wait it out again. The
// cached session survives the offline start.
TEST_F(LauncherEndToEnd, ASilentNetworkIsWaitedForOnceAtStartUp) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    const DroppingListener api;
    const DroppingListener storage(port_);
    ASSERT_GT(api.Port(), 0);
    ASSERT_EQ(storage.Port(), port_);
    const std::string userFile = UseWebServiceWithCachedUser(api.Port());
    const std::string cached = ReadAll(userFile);

    const auto started = std::chrono::steady_clock::now();
    const ToolResult result =
        Simulate({}, {{"QEL_TRANSFER_LIMITS", "connect-ms=4000,silent-connect-ms=300"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.LinesOf({"message: QEL_SAMPLE_APP_S", "load:"}),
              (Lines{Started(OldVersion), Loaded, Stopped(OldVersion)}))
        << Show(result.Lines());
    // One full connect limit (4 s) and a short one; two full ones would be 8 s.
    EXPECT_LT(seconds, 6.5) << Show(result.Lines());
    EXPECT_EQ(ReadAll(userFile), cached);
}

// Start-up with the user logged in, a web service that takes the connection
// and never answers, and an update text that trickles in above the stall
// rule but far below any working link: once the session restore has timed
// out, the update text is cut short too instead of being waited out for its
// own 20 s. The application is loaded and the cached session survives.
TEST_F(LauncherEndToEnd, AServiceThatNeverAnswersIsWaitedForOnceAtStartUp) {
    InstallApp(QEL_SAMPLE_APP_OLD);
    InstallUpdater();
    Publish(QEL_SAMPLE_APP_OLD);
    std::ofstream(storage_ + "/launcher/update.txt", std::ios::app) << std::string(20000, ' ');
    StartStorage({"--fault", "/launcher/update.txt=pace:100"});
    const SilentServer api(std::chrono::seconds(60));
    const std::string userFile = UseWebServiceWithCachedUser(api.Port());
    const std::string cached = ReadAll(userFile);

    const auto started = std::chrono::steady_clock::now();
    // The stall rule shortened to 3 s stands for its 30 s; the short floor
    // window to 1 s for its 5 s.
    const ToolResult result = Simulate({}, {{"QEL_TRANSFER_LIMITS", "stall=3,silent-floor-window-ms=1000"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GE(api.Accepted(), 1);
    EXPECT_EQ(result.LinesOf({"message: QEL_SAMPLE_APP_S", "load:", "message: MESSAGE_ERROR_S"}),
              (Lines{Started(OldVersion), Loaded, Error(CheckFailed(NoUpdateInformation)), Stopped(OldVersion)}))
        << Show(result.Lines());
    // 3 s for the restore and about 1 s for the update text; waiting the
    // update text out would take 20 s more.
    EXPECT_LT(seconds, 12.0) << Show(result.Lines());
    EXPECT_EQ(ReadAll(userFile), cached);
}

// An archive that trickles in above the stall rule but below the floor no
// working link falls under: the download ends as too slow, long before its
// 30 minutes, and the user reads why; the installed build stays loaded and
// nothing is left on disk.
TEST_F(LauncherEndToEnd, AnArchiveBelowTheSpeedFloorEndsAsTooSlow) {
    const Tree before = StartWithAnUpdatePublished();
    StopStorage();
    StartStorage({"--fault", "/creo/" + NewVersion + "/2/M180/quelmarin-v" + NewVersion + ".zip=pace:40"});

    const ToolResult result = Simulate({"--answer", "yes"}, {{"QEL_TRANSFER_LIMITS", "floor-window-ms=2000"}});

    EXPECT_EQ(result.status, 0) << result.err;
    const Lines failure = {
        Error("Could not download the update package properly. The connection is too slow: less than 1024 bytes "
              "a second over 2 seconds; the transfer was stopped."),
        Error("Could not download update for Quelmarin... Please check the message log for more info."),
        Error(DownloadFailedReport)};
    const Lines events = Events(result);
    EXPECT_NE(std::search(events.begin(), events.end(), failure.begin(), failure.end()), events.end())
        << Show(events);
    EXPECT_EQ(result.LinesOf({"message: QEL_SAMPLE_APP_S", "load:", "unload:"}),
              (Lines{Started(OldVersion), Loaded, Stopped(OldVersion), "unload: Quelmarin -> 0"}))
        << Show(result.Lines());
    EXPECT_EQ(AppTree(), before);
    EXPECT_EQ(ProductNames(), CleanProduct);
}

}  // namespace
