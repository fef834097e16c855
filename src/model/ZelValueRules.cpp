/*
 * Holds the value rules for the device, signal and module fields and the texts that explain a
 * refusal. A table indexed by ZelField gives each field a label, a form and bounds; the parsers
 * turn text into whole or real numbers, and the Check and Refusal functions compare them against
 * the table, an empty refusal meaning accepted. ModuleValueRefusal applies the same rules to a
 * whole module image and returns the first refusal it meets.
 */
#include "ZelValueRules.h"

#include "CanList.h"
#include "TextFormat.h"
#include "ZelModuleImage.h"
#include "ZelText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kU16 = 0xFFFF;
constexpr int64_t kU32 = 0xFFFFFFFF;
// Standard (11-bit) identifiers: the CAN-ID table, the task list and the DBC file know no others.
constexpr int64_t kMaxStandardId = 2047;
// Can-Offset and Bitadress stop one below this.
constexpr int64_t kFrameBits = 64;

// In the order of ZelField.
constexpr ZelFieldRule kRules[] = {
    {"Name", ZelForm::Text, 0, 40},
    {"Desc", ZelForm::Text, 0, 20},
    {"CanChannel", ZelForm::Text, 0, 100},
    // The task list holds at most 32 entries of at most 16 bits; a frame holds 64 bits.
    {"FrameSize", ZelForm::Whole, 1, 64},
    {"GroupSize", ZelForm::Whole, 1, 32},
    {"GroupRepeat", ZelForm::Whole, 1, kU16},
    // The reductions the device grid offers: none, or 1 of 2 up to 1 of 10.
    {"DataReduction", ZelForm::Whole, 0, 10},
    {"FrequencyHz", ZelForm::Whole, 1, 1000000},
    {"CanBaudrate", ZelForm::BitRate, 0, 0},
    {"ByteOrder", ZelForm::Whole, 0, 1},
    {"CCP Adresse", ZelForm::Whole, 1, 2048},
    {"CCP CRO-ID", ZelForm::Whole, 0, kMaxStandardId},
    {"CCP DTO-ID", ZelForm::Whole, 0, kMaxStandardId},
    {"Name", ZelForm::Text, 0, 20},
    {"Unit", ZelForm::Text, 0, 20},
    {"Desc-", ZelForm::Text, 0, 40},
    {"Comment", ZelForm::Text, 0, 40},
    {"From", ZelForm::Real, 0, 0},
    {"To", ZelForm::Real, 0, 0},
    {"ScaleMode", ZelForm::Whole, 0, kU16},
    // The decoder reads at most four bytes.
    {"Bitlength", ZelForm::Whole, 1, 32},
    {"Adress", ZelForm::Whole, 0, kU16},
    {"Signed", ZelForm::Whole, 0, 1},
    {"On", ZelForm::Whole, 0, 1},
    {"Can-ID", ZelForm::Whole, 0, kMaxStandardId},
    {"Can-Offset", ZelForm::Whole, 0, kFrameBits - 1},
    {"Serial No", ZelForm::Whole, 0, kU32},
    // The module keeps the last byte of its 20.
    {"Device Typ", ZelForm::Text, 0, 19},
    {"Port A+B CAN Adress", ZelForm::Whole, 0, kMaxStandardId},
    {"Bitadress", ZelForm::Whole, 0, kFrameBits - 1},
    {"Mask ON", ZelForm::Whole, 0, 0xFF},
    {"Data byte", ZelForm::Whole, 0, 0xFF},
};
// Checks only the row count; the rows' order must still match ZelField.
static_assert(std::size(kRules) == static_cast<std::size_t>(ZelField::DataByte) + 1);

// Only blanks and tabs go; a newline stays and makes the number parsers refuse the text.
std::string_view TrimmedText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Quoted only where the text alone would not show what was refused.
std::string Shown(std::string_view text)
{
    return text.empty() ? std::string("an empty text") : std::string(text);
}

std::string NotANumber(std::string_view text)
{
    return Shown(text) + " is not a number";
}

// A bit rate passes only when it equals an entry of the baud rate table; the rule's bounds are not
// used.
bool OfferedBitRate(int64_t value)
{
    const auto& table = CanBaudrateTable();
    return std::any_of(table.begin(), table.end(), [value](const CanBaudrate& rate) {
        return static_cast<int64_t>(rate.bitsPerSecond) == value;
    });
}

} // namespace

const ZelFieldRule& RuleOf(ZelField field)
{
    // field must be an enumerator up to DataByte; there is no range check.
    return kRules[static_cast<std::size_t>(field)];
}

std::optional<int64_t> ParseWholeNumber(std::string_view text)
{
    text = TrimmedText(text);
    // One sign and an optional 0x or 0X prefix are accepted, so "-0x10" gives -16; "0x" alone
    // stays decimal and is refused at the x.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars would take a second sign.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
    // Too large a value saturates with its sign kept instead of failing, so the range rules refuse
    // it rather than the parser: "-99999999999999999999" gives the int64 minimum.
    if (error == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (error != std::errc() || stop != end)
        return std::nullopt;
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // "-9223372036854775808" lands exactly on the minimum here.
    if (magnitude > limit)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> ParseRealNumber(std::string_view text)
{
    text = TrimmedText(text);
    // from_chars takes a leading minus but not a plus, so one plus is stripped and a second
    // refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Becomes positive infinity whatever the sign, which CheckReal refuses as not finite.
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string WholeRefusal(ZelField field, int64_t value)
{
    const ZelFieldRule& rule = RuleOf(field);
    if (rule.form == ZelForm::BitRate)
        return OfferedBitRate(value) ? std::string() : std::to_string(value) + " is not a bit rate the program offers";
    if (rule.low == 0 && rule.high == 1 && (value < 0 || value > 1))
        return std::to_string(value) + " not 0 or 1";
    if (value > rule.high)
        return std::to_string(value) + " above " + std::to_string(rule.high);
    if (value < rule.low)
        return std::to_string(value) + " below " + std::to_string(rule.low);
    return {};
}

ZelChecked<int64_t> CheckNumber(std::string_view text)
{
    const std::optional<int64_t> value = ParseWholeNumber(text);
    // The refusal names the trimmed text; the value is 0.
    if (!value)
        return {0, NotANumber(TrimmedText(text))};
    return {*value, {}};
}

ZelChecked<int64_t> CheckWhole(ZelField field, std::string_view text)
{
    ZelChecked<int64_t> checked = CheckNumber(text);
    if (checked.Ok())
        checked.refusal = WholeRefusal(field, checked.value);
    return checked;
}

ZelChecked<double> CheckReal(ZelField, std::string_view text)
{
    const std::optional<double> value = ParseRealNumber(text);
    if (!value)
        return {0.0, NotANumber(TrimmedText(text))};
    // from_chars also reads "inf" and "nan"; they are refused here like an overflow.
    if (!std::isfinite(*value))
        return {*value, std::string(TrimmedText(text)) + " is not a finite number"};
    // The record keeps an f32: a larger value would arrive as infinity.
    if (std::fabs(*value) > std::numeric_limits<float>::max())
        return {*value, std::string(TrimmedText(text)) + " beyond " + Format("%g", std::numeric_limits<float>::max())};
    return {*value, {}};
}

std::string Refusal(ZelField field, std::string_view text)
{
    const ZelFieldRule& rule = RuleOf(field);
    switch (rule.form) {
    case ZelForm::Real:
        return CheckReal(field, text).refusal;
    case ZelForm::Text: {
        // Stored trimmed, so the blanks around a text take no room.
        const std::size_t bytes = TrimBlanks(text).size();
        // Counts bytes, not characters: a 21-byte Unit gives "longer than 20 bytes (it has 21 in
        // UTF-8)".
        return static_cast<int64_t>(bytes) > rule.high
                   ? Format("longer than %lld bytes (it has %zu in UTF-8)", static_cast<long long>(rule.high), bytes)
                   : std::string();
    }
    // Whole and bit-rate fields go on to the parse-and-range check below.
    case ZelForm::Whole:
    case ZelForm::BitRate:
        break;
    }
    return CheckWhole(field, text).refusal;
}

std::string CanOffsetRefusal(int64_t offset, uint16_t dataLength)
{
    if (std::string refusal = WholeRefusal(ZelField::CanOffset, offset); !refusal.empty())
        return refusal;
    // After the 0..63 range: offset 48 with 16 bits ends exactly at 64 and passes, 56 with 16 bits
    // is refused.
    if (offset + dataLength > kFrameBits)
        return Format("%lld with %u bits passes the frame's %lld bits", static_cast<long long>(offset),
                      static_cast<unsigned>(dataLength), static_cast<long long>(kFrameBits));
    return {};
}

std::string FileValueRefusal(std::size_t line, std::string_view key, std::string_view reason)
{
    const std::string where = std::string(key) + ": " + std::string(reason);
    return line > 0 ? "line " + std::to_string(line) + ", " + where : where;
}

std::string ModuleValueRefusal(const CZelModuleImage& module)
{
    // Gives "<where><label> <reason>", where is empty for block fields; an empty reason is
    // returned as it is, meaning accepted.
    const auto refused = [](ZelField field, int64_t value, const std::string& where = {}) {
        const std::string reason = WholeRefusal(field, value);
        return reason.empty() ? reason : where + RuleOf(field).label + " " + reason;
    };
    const CZelConfigBlock& block = module.block;
    // The block's fields come first in this order; the first refusal is returned and nothing after
    // it is examined.
    for (const auto& [field, value] : {std::pair{ZelField::FrameSize, int64_t{block.FrameSize()}},
                                       {ZelField::GroupSize, int64_t{block.GroupSize()}},
                                       {ZelField::GroupRepeat, int64_t{block.GroupRepeat()}},
                                       {ZelField::DataReduction, int64_t{block.DataReduction()}},
                                       {ZelField::CanBaudrate, int64_t{block.CanBaudrate()}},
                                       {ZelField::ByteOrder, int64_t{block.ByteOrder()}}}) {
        if (std::string reason = refused(field, value); !reason.empty())
            return reason;
    }
    // Signals follow in list order, numbered from 1 in the text; length, sign flag, on flag and
    // identifier are checked before the offset.
    for (std::size_t n = 0; n < module.signals.size(); ++n) {
        const CZelSignalRecord& record = module.signals[n];
        const std::string where = "signal " + std::to_string(n + 1) + ": ";
        const auto length = record.Get<uint16_t>(CZelSignalRecord::kDataLength);
        for (const auto& [field, value] :
             {std::pair{ZelField::DataLength, int64_t{length}},
              {ZelField::Signed, int64_t{record.Get<uint16_t>(CZelSignalRecord::kSigned)}},
              {ZelField::On, int64_t{record.Get<uint8_t>(CZelSignalRecord::kOn)}},
              {ZelField::CanId, int64_t{record.Get<uint32_t>(CZelSignalRecord::kCanId)}}}) {
            if (std::string reason = refused(field, value, where); !reason.empty())
                return reason;
        }
        // The offset is judged with the record's own data length, so both its range and the frame
        // end apply.
        const int64_t offset = record.Get<uint16_t>(CZelSignalRecord::kCanOffset);
        if (std::string reason = CanOffsetRefusal(offset, length); !reason.empty())
            return where + RuleOf(ZelField::CanOffset).label + " " + reason;
        // From and To have no bounds; only a NaN or infinite float is refused.
        for (const std::size_t at : {CZelSignalRecord::kFrom, CZelSignalRecord::kTo}) {
            if (!std::isfinite(record.GetFloat(at)))
                return where + "a range that is not a finite number";
        }
    }
    return {};
}
