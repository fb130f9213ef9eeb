/*
 * Collects bytes in memory and writes them to disk in one go. Wider values are split down to u8,
 * low byte first, so the output does not depend on the host's byte order.
 */
#include "tools/artwork/ByteSink.h"

#include <stdexcept>

#include <QFile>

namespace artwork {

void ByteSink::u8(std::uint8_t value) {
    m_bytes.push_back(value);
}

void ByteSink::u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value & 0xFFU));
    u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteSink::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value & 0xFFFFU));
    u16(static_cast<std::uint16_t>(value >> 16));
}

// Only grows the buffer, with zero bytes; a size already reached changes nothing.
void ByteSink::padTo(std::size_t size) {
    if (m_bytes.size() < size) {
        m_bytes.resize(size, 0);
    }
}

void ByteSink::saveTo(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    const auto size = static_cast<qint64>(m_bytes.size());
    if (file.write(reinterpret_cast<const char*>(m_bytes.data()), size) != size) {
        throw std::runtime_error("short write to " + path.toStdString());
    }
}

} // namespace artwork
