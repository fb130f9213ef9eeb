#pragma once

#include <QColor>

// The skin's colours. Everything is built around the card navy, which the
// opaque closer and arrow pictures repeat exactly so they sit flush on it.
namespace artwork::palette {

inline const QColor kNavy{0x00, 0x30, 0x60};
inline const QColor kNavyLight{0x1E, 0x4E, 0x7E};
inline const QColor kNavyDeep{0x00, 0x24, 0x4A};
inline const QColor kNavyPanel{0x00, 0x29, 0x53};
inline const QColor kInk{0x05, 0x14, 0x29};
inline const QColor kMist{0x9D, 0xB8, 0xD6};
inline const QColor kSteel{0x5F, 0x88, 0xB3};
inline const QColor kGold{0xC9, 0xA4, 0x5C};
inline const QColor kGoldLight{0xEC, 0xD3, 0x95};
inline const QColor kGoldDark{0x9C, 0x76, 0x2E};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};

// Key colours of the transparent buttons: idle pictures use the first, the
// over and pressed pictures the second.
inline const QColor kKeyIdle{0xFF, 0x01, 0xDE};
inline const QColor kKeyActive{0xFF, 0x1F, 0xFC};

// The colour with another opacity, for faint decoration.
QColor withAlpha(QColor colour, int alpha);

} // namespace artwork::palette
