#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

namespace artwork {

// Little-endian byte buffer for the Windows picture formats.
class ByteSink {
public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void padTo(std::size_t size);
    std::size_t size() const { return m_bytes.size(); }
    void saveTo(const QString& path) const;

private:
    std::vector<std::uint8_t> m_bytes;
};

} // namespace artwork
