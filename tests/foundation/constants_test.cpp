/*
 * Pins values in QelSharedConstants that other code reads: the csv-name check, the table of powers
 * of ten, two unit factors and fixed texts such as the timestamp pattern and the XML declaration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/foundation/QelSharedConstants.h"

namespace qc = quelmarin::QelSharedConstants;

namespace {

// Only a lower-case ".csv" at the very end counts, with or without a base name before it. A null
// pointer gives false.
TEST(Constants, RecognisesCsvNames) {
    const struct {
        const wchar_t* name;
        bool csv;
    } cases[] = {
        {L"a.b.csv", true}, {L".csv", true}, {L"C:\\x\\report.csv", true},
        {L"table.CSV", false}, {L"csv", false}, {L"a.csv.bak", false}, {L"", false}, {L"a.csvx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(qc::HasCsvExtension(c.name), c.csv) << c.name;
    EXPECT_FALSE(qc::HasCsvExtension(nullptr));
}

// Index i holds ten to the power 9 - i, so index 9 is 1 and index 18 is ten to the minus 9. Each
// value must equal std::pow exactly.
TEST(Constants, PowersOfTenDescendFromNineToMinusNine) {
    ASSERT_EQ(qc::POWERS_OF_TEN_COUNT, 19);
    for (int i = 0; i < qc::POWERS_OF_TEN_COUNT; ++i) {
        EXPECT_EQ(qc::POWERS_OF_TEN[i], std::pow(10.0, 9 - i)) << i;
        if (i > 0) {
            EXPECT_LT(qc::POWERS_OF_TEN[i], qc::POWERS_OF_TEN[i - 1]);
        }
    }
    EXPECT_EQ(qc::POWERS_OF_TEN[9], 1.0);
    EXPECT_EQ(qc::TEN_TO_MINUS_9, std::pow(10.0, -9));
    EXPECT_EQ(qc::TEN_TO_MINUS_7, std::pow(10.0, -7));
    EXPECT_EQ(qc::INCHES_PER_MILLIMETRE, 1.0 / 25.4);
    EXPECT_EQ(qc::MILES_PER_FOOT, 1.0 / 5280.0);
}

TEST(Constants, TextsThatOtherFormatsDependOn) {
    EXPECT_EQ(std::strlen(qc::RULE_DASH), 31u);
    EXPECT_EQ(std::strspn(qc::RULE_DASH, "-"), 31u);
    EXPECT_EQ(std::strlen(qc::COPYRIGHT), 1u);
    // The cast stops a byte above 127 from comparing as a negative char.
    EXPECT_EQ(static_cast<unsigned char>(qc::COPYRIGHT[0]), 169u);
    EXPECT_STREQ(qc::DATE_TIME_STAMP, "%Y-%m-%dT%H:%M:%SZ");
    EXPECT_STREQ(qc::XML_DECLARATION, "<?xml version=\"1.0\"?>");
    // Only the last 13 characters of LOCAL_API_URL are checked.
    EXPECT_STREQ(qc::LOCAL_API_URL + std::strlen(qc::LOCAL_API_URL) - 13, ":3000/api/v1/");
}

}  // namespace
