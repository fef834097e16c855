/*
 * Checks CRC16 against a known value for nine digits, continuing across calls, and its handling of
 * null data and a null crc pointer. Also checks how CErrorText gathers texts and empties itself
 * when they are taken.
 */
#include "CRCTools.h"
#include "ErrorText.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

TEST(Crc16, CheckValueOfTheNineDigits)
{
    uint16_t crc = 0;
    EXPECT_EQ(CRC16("123456789", 9, &crc, true), 0);
    EXPECT_EQ(crc, 0x6F91);
}

TEST(Crc16, ContinuingEqualsOneRunOverTheWhole)
{
    uint16_t crc = 0;
    CRC16("1234", 4, &crc, true);
    // false continues from the crc the first call left, so pieces of 4 and 5 bytes give the same
    // value as one run over all 9.
    CRC16("56789", 5, &crc, false);
    EXPECT_EQ(crc, 0x6F91);
}

TEST(Crc16, StartFlagOverridesThePassedValueAndNullDataKeepsIt)
{
    uint16_t crc = 0x1234;
    // With null data, the start flag still sets the crc to 0xFFFF; without the flag, the passed
    // value stays.
    CRC16(nullptr, 5, &crc, true);
    EXPECT_EQ(crc, 0xFFFF);
    crc = 0x1234;
    CRC16(nullptr, 5, &crc, false);
    EXPECT_EQ(crc, 0x1234);
}

TEST(Crc16, NullCrcPointerIsReported)
{
    CTestPlatform platform;
    EXPECT_EQ(CRC16("1", 1, nullptr, true), -1);
    EXPECT_NE(platform.report.Line().find("Null-Pointer (-1) - Datei: CRCTools"), std::string::npos);
}

TEST(ErrorText, FirstTextAccumulationAndTake)
{
    CErrorText errors;
    EXPECT_FALSE(errors.HasError());
    errors.Append("one");
    errors.Append("two");
    EXPECT_TRUE(errors.HasError());
    EXPECT_EQ(errors.FirstText(), "one");
    // Take returns every appended text, each followed by a newline, and clears the errors, so
    // HasError turns false.
    EXPECT_EQ(errors.Take(), "one\ntwo\n");
    EXPECT_FALSE(errors.HasError());
    EXPECT_EQ(errors.Take(), "");
    errors.Append("three");
    EXPECT_EQ(errors.FirstText(), "three");
}
