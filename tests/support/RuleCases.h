/*
 * Lists the value rules as data. Each case pairs a field with an input text and the refusal it
 * must give; an empty refusal means the value is taken. RuleCases builds the table once and hands
 * out a reference to it, and RuleCasesOf copies out one field's cases in table order. Umlauts
 * builds multi-byte text, so the length rules can be checked in UTF-8 bytes, not in characters.
 */
#pragma once

#include "ZelValueRules.h"

#include <string>
#include <vector>

// The value rules as cases: for each field a good value, each limit, one past each limit and text
// that is not a number. Every way a value comes in (typing, paste, file, command line, dialogs)
// runs the cases of its fields and must give the same refusal.
struct RuleCase {
    // The field whose rule checks the text; many cases share one field.
    ZelField field;
    // The raw input as a user would give it. It may carry surrounding spaces, a 0x prefix or
    // non-ASCII bytes.
    std::string text;
    std::string refusal; // empty: the value is taken
};

// Each repeat adds two bytes, so the text has 2 × count bytes. Umlauts(20) is 40 bytes and fits a
// 40-byte limit; Umlauts(21) is 42 and is refused.
inline std::string Umlauts(std::size_t count)
{
    std::string text;
    for (std::size_t n = 0; n < count; ++n)
        text += "\xC3\xA4"; // ä, two bytes in UTF-8
    return text;
}

// The refusal texts spell out the rule that fired. For CanId, "0x800" gets the same refusal as
// "2048" because both read as 2048, and " 0x10 " with spaces around it is taken. For CanOffset
// with 16 bits, 48 + 16 = 64 fits the frame, but 49 + 16 = 65 passes it, even though 49 is inside
// 0..63. CanBaudrate accepts only a fixed set of rates: 123456 lies between offered rates and is
// still refused.
inline const std::vector<RuleCase>& RuleCases()
{
    using F = ZelField;
    // A function-local static is built on the first call only, so every caller sees the same
    // entries in the same order. The From and To limit is the largest float, printed as
    // 3.40282e+38: 3.4e38 passes and 3.5e38 does not. Non-finite texts such as nan, -inf and 1e999
    // get their own refusal. For Desc, twenty characters with two spaces on each side are expected
    // to pass, so surrounding spaces do not count toward the 20 bytes.
    static const std::vector<RuleCase> cases = {
        {F::CanId, "100", ""},
        {F::CanId, "0", ""},
        {F::CanId, "2047", ""},
        {F::CanId, "0x7FF", ""},
        {F::CanId, " 0x10 ", ""},
        {F::CanId, "2048", "2048 above 2047"},
        {F::CanId, "0x800", "2048 above 2047"},
        {F::CanId, "-1", "-1 below 0"},
        {F::CanId, "99999", "99999 above 2047"},
        {F::CanId, "abc", "abc is not a number"},
        {F::CanId, "12abc", "12abc is not a number"},
        {F::CanId, "V", "V is not a number"},
        {F::CanId, "", "an empty text is not a number"},
        {F::CanId, "0x", "0x is not a number"},
        {F::CanId, "--5", "--5 is not a number"},
        {F::CanOffset, "0", ""},
        {F::CanOffset, "48", ""},
        {F::CanOffset, "49", "49 with 16 bits passes the frame's 64 bits"},
        {F::CanOffset, "64", "64 above 63"},
        {F::CanOffset, "-1", "-1 below 0"},
        {F::CanOffset, "1x", "1x is not a number"},
        {F::FrameSize, "1", ""},
        {F::FrameSize, "64", ""},
        {F::FrameSize, "0", "0 below 1"},
        {F::FrameSize, "65", "65 above 64"},
        {F::FrameSize, "3.5", "3.5 is not a number"},
        {F::GroupSize, "1", ""},
        {F::GroupSize, "32", ""},
        {F::GroupSize, "0", "0 below 1"},
        {F::GroupSize, "33", "33 above 32"},
        {F::GroupRepeat, "1", ""},
        {F::GroupRepeat, "65535", ""},
        {F::GroupRepeat, "0", "0 below 1"},
        {F::GroupRepeat, "65536", "65536 above 65535"},
        {F::DataReduction, "0", ""},
        {F::DataReduction, "10", ""},
        {F::DataReduction, "-1", "-1 below 0"},
        {F::DataReduction, "11", "11 above 10"},
        {F::FrequencyHz, "1", ""},
        {F::FrequencyHz, "1000000", ""},
        {F::FrequencyHz, "0", "0 below 1"},
        {F::FrequencyHz, "1000001", "1000001 above 1000000"},
        {F::FrequencyHz, "1570Hz", "1570Hz is not a number"},
        {F::CanBaudrate, "500000", ""},
        {F::CanBaudrate, "10000", ""},
        {F::CanBaudrate, "1000000", ""},
        {F::CanBaudrate, "0", "0 is not a bit rate the program offers"},
        {F::CanBaudrate, "123456", "123456 is not a bit rate the program offers"},
        {F::CanBaudrate, "1000001", "1000001 is not a bit rate the program offers"},
        {F::CanBaudrate, "fast", "fast is not a number"},
        {F::ByteOrder, "0", ""},
        {F::ByteOrder, "1", ""},
        {F::ByteOrder, "-1", "-1 not 0 or 1"},
        {F::ByteOrder, "2", "2 not 0 or 1"},
        {F::ByteOrder, "7", "7 not 0 or 1"},
        {F::StationAddress, "1", ""},
        {F::StationAddress, "2048", ""},
        {F::StationAddress, "0x64", ""},
        {F::StationAddress, "0", "0 below 1"},
        {F::StationAddress, "2049", "2049 above 2048"},
        {F::StationAddress, "1oo", "1oo is not a number"},
        {F::CroId, "0", ""},
        {F::CroId, "2047", ""},
        {F::CroId, "-1", "-1 below 0"},
        {F::CroId, "2048", "2048 above 2047"},
        {F::CroId, "0x7E1x", "0x7E1x is not a number"},
        {F::DtoId, "0", ""},
        {F::DtoId, "0x7FF", ""},
        {F::DtoId, "2048", "2048 above 2047"},
        {F::DtoId, "-1", "-1 below 0"},
        {F::DataLength, "1", ""},
        {F::DataLength, "16", ""},
        {F::DataLength, "32", ""},
        {F::DataLength, "0", "0 below 1"},
        {F::DataLength, "33", "33 above 32"},
        {F::Slot, "0", ""},
        {F::Slot, "65535", ""},
        {F::Slot, "-1", "-1 below 0"},
        {F::Slot, "65536", "65536 above 65535"},
        {F::ScaleMode, "0", ""},
        {F::ScaleMode, "65535", ""},
        {F::ScaleMode, "65536", "65536 above 65535"},
        {F::ScaleMode, "-1", "-1 below 0"},
        {F::Signed, "0", ""},
        {F::Signed, "1", ""},
        {F::Signed, "2", "2 not 0 or 1"},
        {F::On, "0", ""},
        {F::On, "1", ""},
        {F::On, "2", "2 not 0 or 1"},
        {F::On, "-1", "-1 not 0 or 1"},
        {F::From, "-5.5", ""},
        {F::From, "3.4e38", ""},
        {F::From, "-3.4e38", ""},
        {F::From, "3.5e38", "3.5e38 beyond 3.40282e+38"},
        {F::From, "nan", "nan is not a finite number"},
        {F::From, "1,5", "1,5 is not a number"},
        {F::To, "10", ""},
        {F::To, "-inf", "-inf is not a finite number"},
        {F::To, "1e999", "1e999 is not a finite number"},
        {F::To, "ten", "ten is not a number"},
        {F::DeviceName, std::string(40, 'n'), ""},
        {F::DeviceName, std::string(41, 'n'), "longer than 40 bytes (it has 41 in UTF-8)"},
        {F::DeviceName, Umlauts(20), ""},
        {F::DeviceName, Umlauts(21), "longer than 40 bytes (it has 42 in UTF-8)"},
        {F::Desc, std::string(20, 'd'), ""},
        {F::Desc, "  " + std::string(20, 'd') + "  ", ""},
        {F::Desc, std::string(21, 'd'), "longer than 20 bytes (it has 21 in UTF-8)"},
        {F::Desc, Umlauts(10), ""},
        {F::Desc, Umlauts(11), "longer than 20 bytes (it has 22 in UTF-8)"},
        {F::CanChannel, std::string(100, 'c'), ""},
        {F::CanChannel, std::string(101, 'c'), "longer than 100 bytes (it has 101 in UTF-8)"},
        {F::SignalName, std::string(20, 's'), ""},
        {F::SignalName, std::string(21, 's'), "longer than 20 bytes (it has 21 in UTF-8)"},
        {F::Unit, std::string(20, 'u'), ""},
        {F::Unit, Umlauts(11), "longer than 20 bytes (it has 22 in UTF-8)"},
        {F::Info, Umlauts(20), ""},
        {F::Info, std::string(41, 'i'), "longer than 40 bytes (it has 41 in UTF-8)"},
        {F::Info, Umlauts(40), "longer than 40 bytes (it has 80 in UTF-8)"},
        {F::Comment, std::string(40, 'k'), ""},
        {F::Comment, Umlauts(21), "longer than 40 bytes (it has 42 in UTF-8)"},
        {F::SerialNumber, "0", ""},
        {F::SerialNumber, "4294967295", ""},
        {F::SerialNumber, "4294967296", "4294967296 above 4294967295"},
        {F::SerialNumber, "-1", "-1 below 0"},
        {F::DeviceType, std::string(19, 't'), ""},
        {F::DeviceType, std::string(20, 't'), "longer than 19 bytes (it has 20 in UTF-8)"},
        {F::PortCanAddress, "2047", ""},
        {F::PortCanAddress, "2048", "2048 above 2047"},
        {F::PortBitAddress, "0", ""},
        {F::PortBitAddress, "63", ""},
        {F::PortBitAddress, "64", "64 above 63"},
        {F::PortBitAddress, "99", "99 above 63"},
        {F::PortMaskOn, "255", ""},
        {F::PortMaskOn, "256", "256 above 255"},
        {F::DataByte, "0", ""},
        {F::DataByte, "0x2C", ""},
        {F::DataByte, "255", ""},
        {F::DataByte, "256", "256 above 255"},
        {F::DataByte, "300", "300 above 255"},
        {F::DataByte, "-1", "-1 below 0"},
        {F::DataByte, "0xZZ", "0xZZ is not a number"},
    };
    // The reference points at the one static table; it is const, so callers can only read or copy
    // it.
    return cases;
}

// The cases of one field.
inline std::vector<RuleCase> RuleCasesOf(ZelField field)
{
    // The result is a fresh copy holding this field's cases in table order. A field with no cases
    // gives an empty vector.
    std::vector<RuleCase> cases;
    for (const RuleCase& c : RuleCases()) {
        if (c.field == field)
            cases.push_back(c);
    }
    return cases;
}
