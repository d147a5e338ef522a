/*
 * Checks the debug records written through QEL_DEBUG_RECORD. A sink that only collects is attached
 * to the shared logger by the DebugRecords fixture for one test, and it keeps each record's level,
 * payload, function name and source line. Without the fixture the logger has no sink, so debug
 * records pass its level check but go nowhere. Narrow UTF-8, wide, std::string and QelError
 * arguments all arrive as UTF-8 text, and a record made inside a helper function names that
 * helper.
 */
#include <gtest/gtest.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/foundation/QelError.h"
#include "common/foundation/QelLog.h"

using quelmarin::QelError;
using quelmarin::QelLog;
using quelmarin::QelString;

namespace {

// One collected record. The function field is an empty string when spdlog supplies no function
// name.
struct Seen {
    spdlog::level::level_enum level;
    std::string text;
    std::string function;
    int line;
};

class CollectingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<Seen> seen;

protected:
    // base_sink calls this with its mutex held, so pushing onto seen needs no lock of its own. The
    // payload is copied because it only views the message's buffer.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        seen.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size()),
                        msg.source.funcname != nullptr ? msg.source.funcname : "", msg.source.line});
    }
    void flush_() override {}
};

// Looks at the records through a sink of its own, taken off again afterwards.
class DebugRecords : public ::testing::Test {
protected:
    void SetUp() override {
        sink_ = std::make_shared<CollectingSink>();
        QelLog::Logger()->sinks().push_back(sink_);
    }
    // Clearing every sink, not just sink_, restores the empty sink list that
    // HasNoSinkSoRecordsAreDropped expects.
    void TearDown() override { QelLog::Logger()->sinks().clear(); }
    std::shared_ptr<CollectingSink> sink_;
};

void MissingMember() { QEL_DEBUG_RECORD(QelString("member missing: ") + QelError(3).RecordText()); }

TEST(DebugRecordLogger, HasNoSinkSoRecordsAreDropped) {
    EXPECT_TRUE(QelLog::Logger()->sinks().empty());
    EXPECT_EQ(QelLog::Logger()->name(), "quelmarin");
    EXPECT_TRUE(QelLog::Logger()->should_log(spdlog::level::debug));
    QEL_DEBUG_RECORD("dropped");  // must not fail without a sink
}

TEST_F(DebugRecords, CarryDebugSeverityFunctionAndLine) {
    // The record sits on the very next line, so moving either line apart breaks the line check.
    const int line = __LINE__ + 1;
    QEL_DEBUG_RECORD("plain \xC3\xA9");
    MissingMember();
    QEL_DEBUG_RECORD(L"wide \u00E9");
    QEL_DEBUG_RECORD(std::string("narrow"));
    QEL_DEBUG_RECORD(QelError(6, QelString("user.json")));

    ASSERT_EQ(sink_->seen.size(), 5u);
    EXPECT_EQ(sink_->seen[0].level, spdlog::level::debug);
    EXPECT_EQ(sink_->seen[0].text, "plain \xC3\xA9");
    EXPECT_EQ(sink_->seen[0].line, line);
    EXPECT_EQ(sink_->seen[0].function, "TestBody");
    EXPECT_EQ(sink_->seen[1].text, "member missing: (Bad Inputs)");
    EXPECT_EQ(sink_->seen[1].function, "MissingMember");
    EXPECT_EQ(sink_->seen[2].text, "wide \xC3\xA9");
    EXPECT_EQ(sink_->seen[3].text, "narrow");
    EXPECT_EQ(sink_->seen[4].text, "(Item Not Found) -  user.json");
}

}  // namespace
