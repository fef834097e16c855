/*
 * Names the byte offsets of the 143-byte signal record's fields, with widths for the text fields,
 * and adds float access and defaults. A new record starts with those defaults.
 */
#pragma once

#include "ByteImage.h"

#include <cstddef>

// The module's 143-byte signal record.
class CZelSignalRecord : public ByteImage<143> {
public:
    static constexpr std::size_t kName = 0, kNameWidth = 20;
    static constexpr std::size_t kInfo = 20, kInfoWidth = 40;
    static constexpr std::size_t kUnit = 60, kUnitWidth = 20;
    static constexpr std::size_t kFrom = 80;
    static constexpr std::size_t kTo = 84;
    static constexpr std::size_t kDataLength = 88;
    static constexpr std::size_t kSigned = 90;
    static constexpr std::size_t kSlot = 92;
    static constexpr std::size_t kScaleMode = 94;
    static constexpr std::size_t kComment = 96, kCommentWidth = 40;
    static constexpr std::size_t kCanId = 136;
    static constexpr std::size_t kCanOffset = 140;
    // kOn is byte 142, the last byte of the 143-byte record.
    static constexpr std::size_t kOn = 142;

    CZelSignalRecord() { SetDefaults(); }
    void SetDefaults();

    float GetFloat(std::size_t offset) const;
    void SetFloat(std::size_t offset, float value);
};
