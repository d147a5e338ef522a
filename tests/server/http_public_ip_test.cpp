// The public address: asked of the echo service at most twice per process,
// and never again once an answer is stored.

#include <iostream>
#include <string>

#include "common/server/QelServerHttpMessage.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;

using PublicIpTest = testing::ServerFixture;

TEST_F(PublicIpTest, GivesUpAfterTwoFailedLookups) {
    FakeWebService service;
    service.Answer("GET", "/", 200, "", "text/plain");
    SetPublicIpUrlForTests(QelString(service.BaseUrl()));
    for (int call = 0; call < 3; ++call) EXPECT_TRUE(GetPublicIp().empty());
    EXPECT_EQ(service.RequestCount(), 2u);
}

// The address serves the analytics, which write nothing to the host's
// output: a lookup that cannot connect writes no error line either.
TEST_F(PublicIpTest, AFailedLookupWritesNothingToStandardOutput) {
    SetPublicIpUrlForTests(QelString(RefusedBaseUrl()));
    ::testing::internal::CaptureStdout();
    for (int call = 0; call < 3; ++call) EXPECT_TRUE(GetPublicIp().empty());
    std::cout.flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(PublicIpTest, KeepsTheFirstAnswer) {
    FakeWebService service;
    service.Answer("GET", "/", 200, "203.0.113.7\n", "text/plain");
    SetPublicIpUrlForTests(QelString(service.BaseUrl()));
    EXPECT_EQ(GetPublicIp(), L"203.0.113.7\n");
    service.Answer("GET", "/", 200, "198.51.100.1", "text/plain");
    EXPECT_EQ(GetPublicIp(), L"203.0.113.7\n");
    EXPECT_EQ(service.RequestCount(), 1u);
    EXPECT_EQ(service.LastRequest().Header("Content-Type"), "application/json");
}

TEST_F(PublicIpTest, SecondLookupMaySucceed) {
    FakeWebService service;
    service.Answer("GET", "/", 200, "", "text/plain");
    SetPublicIpUrlForTests(QelString(service.BaseUrl()));
    EXPECT_TRUE(GetPublicIp().empty());
    service.Answer("GET", "/", 200, "192.0.2.4", "text/plain");
    EXPECT_EQ(GetPublicIp(), L"192.0.2.4");
    EXPECT_EQ(GetPublicIp(), L"192.0.2.4");
    EXPECT_EQ(service.RequestCount(), 2u);
}

}  // namespace
}  // namespace quelmarin
