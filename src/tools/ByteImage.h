#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Utf8Text.h"

// Packed little-endian records: what is sent to a module is exactly what is held.
template <std::size_t N>
class ByteImage {
public:
    static constexpr std::size_t kSize = N;

    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    constexpr std::size_t Size() const { return N; }
    void Clear() { m_bytes.fill(0); }
    bool operator==(const ByteImage&) const = default;

    template <class T>
    T Get(std::size_t offset) const
    {
        static_assert(std::is_integral_v<T>);
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::make_unsigned_t<T>>(m_bytes[offset + i]) << (8 * i);
        return static_cast<T>(value);
    }

    template <class T>
    void Set(std::size_t offset, T value)
    {
        static_assert(std::is_integral_v<T>);
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    }

    // A text field of the given width; a field filled to its width has no terminator.
    std::string GetText(std::size_t offset, std::size_t width) const
    {
        std::size_t length = 0;
        while (length < width && m_bytes[offset + length] != 0)
            ++length;
        return std::string(reinterpret_cast<const char*>(&m_bytes[offset]), length);
    }

    // Stores at most maxLength bytes (zero-padded to width), never cutting a UTF-8 character.
    void SetText(std::size_t offset, std::size_t width, std::string_view text, std::size_t maxLength)
    {
        const std::string_view kept = Utf8Prefix(text, maxLength < width ? maxLength : width);
        for (std::size_t i = 0; i < width; ++i)
            m_bytes[offset + i] = i < kept.size() ? static_cast<uint8_t>(kept[i]) : 0;
    }

private:
    std::array<uint8_t, N> m_bytes{};
};
