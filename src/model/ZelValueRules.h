#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CZelModuleImage;

// What every value of the configuration block, the signal record, the CCP settings and the
// service block may be. Typing, paste, file load, the command line and the dialogs all ask
// these rules, so a value is refused the same way, with the same words, wherever it comes in.

enum class ZelField : uint8_t {
    // Device and configuration block
    DeviceName,
    Desc,
    CanChannel,
    FrameSize,
    GroupSize,
    GroupRepeat,
    DataReduction,
    FrequencyHz,
    CanBaudrate,
    ByteOrder,
    // CCP settings
    StationAddress,
    CroId,
    DtoId,
    // Signal record
    SignalName,
    Unit,
    Info,
    Comment,
    From,
    To,
    ScaleMode,
    DataLength,
    Slot,
    Signed,
    On,
    CanId,
    CanOffset,
    // Service block
    SerialNumber,
    DeviceType,
    PortCanAddress,
    PortBitAddress,
    PortMaskOn,
    // One data byte of a CAN frame
    DataByte,
};

enum class ZelForm : uint8_t {
    Whole,   // an integer from low to high, decimal or hexadecimal after "0x"
    Real,    // a finite number an f32 can hold
    Text,    // at most high bytes of UTF-8
    BitRate, // one of the bit rates the program's adapters run
};

struct ZelFieldRule {
    const char* label; // how messages name the field: "Can-ID"
    ZelForm form;
    int64_t low;
    int64_t high;      // for texts the width in bytes
};

const ZelFieldRule& RuleOf(ZelField field);

// The whole text as one integer: blanks around it, an optional sign, decimal digits or "0x"
// and hexadecimal digits; nothing else ("12abc" is none).
std::optional<int64_t> ParseWholeNumber(std::string_view text);
// The whole text as one decimal number ("1.5", "-2e3"); nothing else.
std::optional<double> ParseRealNumber(std::string_view text);

// A value checked against its field's rule: the value, or why the text cannot be it.
template <class T>
struct ZelChecked {
    T value{};
    std::string refusal; // "4000 above 2047"; empty when the value may be taken
    bool Ok() const { return refusal.empty(); }
};

// A whole number of no field (a count): refused only when the text is not one.
ZelChecked<int64_t> CheckNumber(std::string_view text);
ZelChecked<int64_t> CheckWhole(ZelField field, std::string_view text);
ZelChecked<double> CheckReal(ZelField field, std::string_view text);
// Why the text cannot be the field's value, whatever its form; empty when it can.
std::string Refusal(ZelField field, std::string_view text);
// Why a number cannot be the field's value; empty when it can.
std::string WholeRefusal(ZelField field, int64_t value);
// Why a signal of dataLength bits cannot start at this bit: it must end inside the frame's 64.
std::string CanOffsetRefusal(int64_t offset, uint16_t dataLength);
// How a refused value of a file is told: "line 17, SIGNAL_USER_1: Can-ID 99999 above 2047"
// (without the line when it is not known).
std::string FileValueRefusal(std::size_t line, std::string_view key, std::string_view reason);

// The first value of a module's configuration that no configuration may hold ("FrameSize 0 below
// 1"), empty when every value may be taken: a module that was never configured holds zeros, and a
// read that took them over would be saved into a file that no load accepts.
std::string ModuleValueRefusal(const CZelModuleImage& module);
