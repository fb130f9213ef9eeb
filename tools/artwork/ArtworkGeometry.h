#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSize>

// Shapes shared by the background and the two window masks, in pixel-edge
// coordinates: QRectF(8, 8, 538, 293) covers the pixels 8..545 and 8..300.
// The masks are derived from these paths, so their edges match the picture.
namespace artwork::geometry {

inline constexpr QSize kSplashSize{800, 600};
inline constexpr QSize kCompactMaskSize{556, 340};
inline constexpr QSize kRatesMaskSize{800, 600};

// The card's top-left corner is square: the logo area starts at 8, 8 and must
// lie wholly inside the window. Its last row is 300: the left board headers
// start at 300 and the antialiased tops of their letters reach row 301,
// which the compact window must not show; the right arrow (rows 288 to 299,
// up to column 534) must stay wholly inside the corner, hence its radius.
inline constexpr QRectF kCardRect{8, 8, 538, 293};
inline constexpr qreal kCardRadius = 11;
inline constexpr QRectF kLogoTabRect{8, 8, 233, 81};
inline constexpr qreal kLogoTabRadius = 16;

// Tile of the bull figure; it covers the whole help area (64, 240, 113 x 89)
// and breaks out of the card down to row 337.
inline constexpr QRectF kBadgeRect{54, 226, 134, 112};
inline constexpr qreal kBadgeRadius = 16;

inline constexpr QRectF kPanelRect{207, 241, 533, 292};
inline constexpr qreal kPanelRadius = 18;
inline constexpr qreal kPanelHeaderBottom = 289;

QPainterPath cardPath();
QPainterPath logoTabPath();
QPainterPath badgePath();
QPainterPath panelPath();
QPainterPath compactShape();
QPainterPath ratesShape();

} // namespace artwork::geometry
